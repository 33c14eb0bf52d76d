/*
 * Runs the match table together with its two popovers, the search among the new pages and the
 * field for a typed address. An action on a row makes it the selected row of the program, the
 * popover works on that row, and a chosen page or address is written to the match before the table
 * reloads. Tests mostly call the view's actions directly, and one sends real mouse events through
 * the cells. The results are read back from the match records, the models and a counter of
 * reloads.
 */
#include "MatchTableFixture.h"

#include "CustomUrlPopover.h"
#include "MatchTableView.h"
#include "SearchPopover.h"
#include "SearchResultsModel.h"
#include "VaraZadorirUrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace {

class MatchTableViewTest : public MatchTableFixture {
protected:
    void SetUp() override
    {
        // The crawl comes first, so the view opens on a filled match list.
        MatchTableFixture::SetUp();
        view = std::make_unique<MatchTableView>(&app);
        view->resize(900, 300);
        view->show();
        // Lets the pending show and layout events run, because cell rectangles and mouse positions
        // are only right after the layout.
        QApplication::processEvents();
        // Connected last, so the reloads caused by the crawl are not counted and each test starts
        // at 0.
        QObject::connect(&app, &HS_AppDelegate::matchesReloaded, [this] { ++reloads; });
    }

    void TearDown() override
    {
        // The view works on app, so it has to go before the base class takes its fixture down.
        view.reset();
        MatchTableFixture::TearDown();
    }

    // The view owns both popovers and reuses them, so text left in one could still be there at the
    // next opening.
    SearchPopover &search() { return *view->searchPopover(); }
    CustomUrlPopover &custom() { return *view->customUrlPopover(); }

    // Reads the addresses in the order the result list shows them, so comparisons also cover
    // sorting.
    QStringList listedUrls()
    {
        QStringList urls;
        const SearchResultsModel &model = *search().resultsModel();
        for (int row = 0; row < model.rowCount(); ++row)
            urls << model.index(row, SearchResultsModel::NewURL).data().toString();
        return urls;
    }

    void typeSearch(const QString &text)
    {
        search().searchField()->setText(text);
        // Filters by an explicit call, so the result does not depend on which signals the field
        // sends when its text is set by code.
        search().filterNewCollection();
    }

    void doubleClickSearchRow(int row)
    {
        // The double click action is given the table and no row, so the row has to be selected
        // beforehand.
        search().searchTableView()->selectRow(row);
        search().doubleClick(search().searchTableView());
    }

    std::unique_ptr<MatchTableView> view;
    int reloads = 0;
};

TEST_F(MatchTableViewTest, MatchButtonTogglesVerificationOrOpensTheSearch)
{
    target(0, 0, 10.0f);
    const QModelIndex icon = view->matchModel()->index(0, MatchTableModel::MatchIcon);
    EXPECT_EQ(icon.data(MatchTableModel::ImageNameRole).toString(), "icon-match-exact");
    view->tableViewNewMatchAction(0, false);
    EXPECT_EQ(icon.data(MatchTableModel::ImageNameRole).toString(), "icon-match-exact-verified");
    view->tableViewNewMatchAction(0, false);
    EXPECT_EQ(icon.data(MatchTableModel::ImageNameRole).toString(), "icon-match-exact");
    // Each toggle reloads the table once.
    EXPECT_EQ(reloads, 2);
    EXPECT_FALSE(search().isVisible());

    // The find icon of a row without a target opens the search at that row, without a reload.
    view->tableViewNewMatchAction(2, false);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(app.lastSelectedRow(), 2);
    EXPECT_TRUE(search().isVisible());
    // With nothing typed the search lists all new pages.
    EXPECT_EQ(listedUrls().size(), newPages.size());

    // Tags beyond the list do nothing.
    search().close();
    view->tableViewNewMatchAction(7, false);
    EXPECT_FALSE(search().isVisible());
    // The ignored tag 7 also leaves the selected row as it was.
    EXPECT_EQ(app.lastSelectedRow(), 2);
}

TEST_F(MatchTableViewTest, PopoverIsAnchoredBesideTheRowsMatchCell)
{
    const QRect cell = view->visualRect(view->matchModel()->index(1, MatchTableModel::kPopoverAnchorColumn));
    const QRect anchor = view->popoverAnchorRect(1, false);
    EXPECT_EQ(anchor.topLeft(), cell.topLeft());
    // The anchor starts at the cell's corner but is twice as wide as it is high, whatever the
    // column's width. A cell 20 high gives an anchor of 40 by 20.
    EXPECT_EQ(anchor.size(), QSize(cell.height() * 2, cell.height()));
    EXPECT_TRUE(view->popoverAnchorRect(5, true).isEmpty());

    // Placement: right of the anchor and centred on it; flipped left at the screen's edge.
    const QRect screen(0, 0, 1000, 800);
    // The anchor ends at x = 100 + 40 = 140, where the popup starts. Its middle is at y = 310, so
    // a popup 100 high starts at 310 - 50 = 260.
    EXPECT_EQ(AnchoredPopup::placement(QRect(100, 300, 40, 20), QSize(200, 100), screen),
              QRect(140, 260, 200, 100));
    // To the right it would reach 940 + 200 = 1140, beyond the screen's 1000, so it ends at the
    // anchor's left edge instead: 900 - 200 = 700.
    EXPECT_EQ(AnchoredPopup::placement(QRect(900, 300, 40, 20), QSize(200, 100), screen),
              QRect(700, 260, 200, 100));
    // Neither side has room for a width of 950, so the popup is pushed back inside the screen: x =
    // 1000 - 950 = 50. Centring would put its bottom at 840, so y becomes 800 - 100 = 700.
    EXPECT_EQ(AnchoredPopup::placement(QRect(100, 780, 40, 20), QSize(950, 100), screen),
              QRect(50, 700, 950, 100));
}

TEST_F(MatchTableViewTest, SearchFiltersByEveryWordInAnyCase)
{
    view->tableViewNewMatchAction(0, false);
    struct Case {
        const char *text;
        QStringList urls;
    };
    // Each word must occur somewhere in the address or the title, in any order. "html our" finds
    // /products.html, with "html" in the address and "our" in "Our products". "html old" leaves
    // out /contact.html, which lacks the second word.
    const Case cases[] = {
        {"ARCHIVE  news", {"/news/archive.html"}},  // two spaces: the empty word is ignored
        {"about", {"/about/"}},
        {"html our", {"/products.html"}},
        {"news/archive.html old", {"/news/archive.html"}},
        {"archive.html old", {"/news/archive.html"}},
        {"html old", {"/news/archive.html"}},
        {"zzz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Every search starts again from all new pages. Otherwise /products.html could not be
        // found right after "about" had narrowed the list.
        typeSearch(QString::fromUtf8(c.text));
        EXPECT_EQ(listedUrls(), c.urls);
    }
    // A word never spans the space between address and title.
    typeSearch(QStringLiteral("html Old"));
    EXPECT_EQ(listedUrls(), QStringList{"/news/archive.html"});
    typeSearch(QStringLiteral("htmlold"));
    EXPECT_TRUE(listedUrls().isEmpty());
}

TEST_F(MatchTableViewTest, UnsortedSearchIsOrderedByConfidenceAndAHeaderClickOrdersByColumn)
{
    view->tableViewNewMatchAction(1, false);  // old page /contact.html "Contact"
    const QStringList byConfidence = listedUrls();
    ASSERT_FALSE(byConfidence.isEmpty());
    EXPECT_EQ(byConfidence.first(), QStringLiteral("/contact.html"));
    // Starts above the highest confidence of 10, so the first entry passes the comparison.
    double previous = 11.0;
    for (const HS_AppDelegate::SearchEntry &entry : app.filteredNewPages()) {
        EXPECT_LE(entry.match, previous);
        previous = entry.match;
    }

    // Setting the indicator stands in for a click on the header, and the empty search after it
    // fills the list again in the new order.
    search().searchTableView()->horizontalHeader()->setSortIndicator(SearchResultsModel::NewURL,
                                                                      Qt::DescendingOrder);
    typeSearch(QString());
    // Sorted by column, every entry carries a match value of 0: the confidence plays no part in
    // this order.
    EXPECT_EQ(listedUrls(), (QStringList{"/products.html", "/news/archive.html", "/contact.html", "/about/"}));
    for (const HS_AppDelegate::SearchEntry &entry : app.filteredNewPages())
        EXPECT_EQ(entry.match, 0.0f);

    // Opening the search again starts unsorted with an empty field.
    search().close();
    // Typed while the popover is closed, so the empty field below shows that opening clears it.
    search().searchField()->setText(QStringLiteral("about"));
    view->tableViewNewMatchAction(1, false);
    EXPECT_EQ(search().searchField()->text(), QString());
    // Qt reports section -1 when no column is sorted, and this brings back the order by
    // confidence.
    EXPECT_EQ(search().searchTableView()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(listedUrls(), byConfidence);
}

TEST_F(MatchTableViewTest, DoubleClickMakesThePageTheTarget)
{
    struct Case {
        const char *name;
        int row;
        const char *search;
        float confidence;
        const char *image;
    };
    // A page picked by hand gets 10 when its path equals the old one, as with /contact.html, and 9
    // otherwise, as with /news.html and the archive page. Either way the match becomes verified
    // and selected and receives status 301.
    const Case cases[] = {
        {"same path", 1, "contact", 10.0f, "icon-match-exact-verified"},
        {"other page", 2, "archive", 9.0f, "icon-match-redirect-verified"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->tableViewNewMatchAction(c.row, false);
        typeSearch(QString::fromUtf8(c.search));
        // The search must leave exactly one page, or the double click on row 0 could pick another
        // one.
        ASSERT_EQ(listedUrls().size(), 1);
        doubleClickSearchRow(0);
        EXPECT_FALSE(search().isVisible());
        EXPECT_FLOAT_EQ(match(c.row).confidence, c.confidence);
        EXPECT_TRUE(match(c.row).isVerified());
        EXPECT_TRUE(match(c.row).selected);
        EXPECT_EQ(match(c.row).status, QStringLiteral("301"));
        EXPECT_EQ(view->matchModel()->index(c.row, MatchTableModel::MatchIcon).data(MatchTableModel::ImageNameRole),
                  QString::fromLatin1(c.image));
    }
}

TEST_F(MatchTableViewTest, CancelAndEmptyResultsLeaveTheMatchAlone)
{
    view->tableViewNewMatchAction(0, false);
    search().cancelButton()->click();
    EXPECT_FALSE(search().isVisible());
    EXPECT_FALSE(match(0).isMatched());

    view->tableViewNewMatchAction(0, false);
    typeSearch(QStringLiteral("nothing-like-this"));
    // The list is empty, so no row is selected and the double click has nothing to take over.
    search().doubleClick(search().searchTableView());
    EXPECT_FALSE(match(0).isMatched());
    EXPECT_EQ(reloads, 0);
}

TEST_F(MatchTableViewTest, TypedAddressIsAcceptedOrRefused)
{
    struct Case {
        const char *name;
        bool accept;
        const char *typed;
        bool external;
        std::optional<float> confidence;  // none: the match stays unmatched
        const char *shown;
    };
    const Case cases[] = {
        {"cancelled", false, "/somewhere.html", false, std::nullopt, ""},
        {"path on the new site", true, "/news-2024.html", false, 9.0f, "/news-2024.html"},
        {"same path as the old page", true, "http://new.com/news.html", false, 10.0f, "http://new.com/news.html"},
        {"external page", true, "https://elsewhere.org/news", true, 9.0f, "https://elsewhere.org/news"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use row 2, and a target left by the previous one would make the match button
        // toggle verification instead of opening the search.
        HS_AppDelegate::deletMatch(match(2));
        view->tableViewNewMatchAction(2, false);
        search().switchButton()->click();
        EXPECT_FALSE(search().isVisible());
        ASSERT_TRUE(custom().isVisible());
        // The field is empty and the box unticked at each opening, even after a case that filled
        // them.
        EXPECT_EQ(custom().customUrlField()->text(), QString());
        EXPECT_FALSE(custom().customUrlIsExternal()->isChecked());

        custom().customUrlField()->setText(QString::fromUtf8(c.typed));
        custom().customUrlIsExternal()->setChecked(c.external);
        (c.accept ? custom().okButton() : custom().cancelButton())->click();
        EXPECT_FALSE(custom().isVisible());
        // Stops the test on a mismatch, before the confidence is looked at. The cancelled case
        // ends here because it has no target to inspect.
        ASSERT_EQ(match(2).isMatched(), c.confidence.has_value());
        if (!c.confidence)
            continue;
        EXPECT_FLOAT_EQ(match(2).confidence, *c.confidence);
        EXPECT_TRUE(match(2).isCustom());
        EXPECT_TRUE(match(2).isVerified());
        EXPECT_EQ(match(2).isExternal(), c.external);
        EXPECT_EQ(view->matchModel()->index(2, MatchTableModel::NewURL).data().toString(), QString::fromUtf8(c.shown));
    }
}

TEST_F(MatchTableViewTest, OptionDeleteEditsATypedAddressAndOtherwiseOnlyTraces)
{
    view->tableViewNewMatchAction(2, false);
    search().switchButton()->click();
    custom().customUrlField()->setText(QStringLiteral("https://elsewhere.org/news"));
    custom().customUrlIsExternal()->setChecked(true);
    custom().okButton()->click();
    target(0, 0, 7.5f);
    // Accepting the typed address may already have reloaded the table, so the check below counts
    // from here.
    const int reloadsBefore = reloads;

    // A typed target: the popover opens filled with it.
    custom().prefill(QString(), false);
    // The popover was emptied just before, so the address and the tick it shows now must have been
    // read from the match.
    view->tableViewNewDeleteMatchAction(2, true);
    ASSERT_TRUE(custom().isVisible());
    EXPECT_EQ(custom().customUrlField()->text(), QStringLiteral("https://elsewhere.org/news"));
    EXPECT_TRUE(custom().customUrlIsExternal()->isChecked());
    // Cancelling the edit keeps the typed target, although the popover was opened by the delete
    // button.
    custom().cancelButton()->click();
    EXPECT_TRUE(match(2).isMatched());

    // A Smart Match target: nothing opens and the match is kept; the trace goes through the match
    // button, which reloads the table.
    view->tableViewNewDeleteMatchAction(0, true);
    EXPECT_FALSE(custom().isVisible());
    EXPECT_FALSE(search().isVisible());
    EXPECT_TRUE(match(0).isMatched());
    EXPECT_EQ(reloads, reloadsBefore + 1);

    // Without Option the target goes.
    view->tableViewNewDeleteMatchAction(0, false);
    EXPECT_FALSE(match(0).isMatched());
    EXPECT_EQ(app.lastSelectedRow(), 0);
}

TEST_F(MatchTableViewTest, MouseClicksOnTheCellsReachTheirButtons)
{
    const auto clickCell = [this](int row, int column) {
        // Item views receive the mouse on their viewport, and visualRect gives the cell in the
        // viewport's coordinates, so the centre needs no conversion.
        const QPoint at = view->visualRect(view->matchModel()->index(row, column)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A click is a press followed by a release. The release names the left button as its
            // cause, but no button is held any more.
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
    };
    target(0, 0, 10.0f);
    clickCell(0, MatchTableModel::MatchIcon);
    EXPECT_TRUE(match(0).isVerified());
    clickCell(1, MatchTableModel::Delete);  // no target: the button has no action
    // Still the one reload from the match button, so the click on the delete cell of row 1 did
    // nothing.
    EXPECT_EQ(reloads, 1);
    clickCell(0, MatchTableModel::Delete);
    EXPECT_FALSE(match(0).isMatched());
    // Deleting a target also clears the tick of its row.
    EXPECT_FALSE(match(0).selected);
    EXPECT_EQ(reloads, 2);

    // Selecting a row makes it the row the popovers act on.
    clickCell(2, MatchTableModel::OldTitle);
    EXPECT_EQ(app.lastSelectedRow(), 2);
}

TEST_F(MatchTableViewTest, StatusColumnCanBeHidden)
{
    view->setStatusColumnHidden(true);
    EXPECT_TRUE(view->isColumnHidden(MatchTableView::statusColumn()));
    // Ties the column number to its identifier, so a change in the order of the columns cannot
    // make the view hide a different one unnoticed.
    EXPECT_EQ(MatchTableModel::columnIdentifier(MatchTableView::statusColumn()), QStringLiteral("status"));
    view->setStatusColumnHidden(false);
    EXPECT_FALSE(view->isColumnHidden(MatchTableView::statusColumn()));
}

} // namespace
