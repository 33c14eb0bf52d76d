/*
 * Takes the application from page lists or crawls to saved redirect rules and a reopened project,
 * working through the window. Each test loads its two sites from list files, a loopback server or
 * local folders, then compares the match table with expected rows; two of them go on to edit
 * matches, compare the rules with golden files and reopen the project. The helpers use a table row
 * number as an index into the application's matches too, so both must keep the same order. File
 * panels are answered with panelAnswer, which must be set before a save or open is triggered.
 */
#include "CustomUrlPopover.h"
#include "HS_AppDelegate.h"
#include "HS_MainTabView.h"
#include "LoopbackServer.h"
#include "MainWindow.h"
#include "MatchTableModel.h"
#include "MatchTableView.h"
#include "OutputSheet.h"
#include "SearchPopover.h"
#include "ScopedDefaults.h"
#include "SearchResultsModel.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirUrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives a marker with its path instead of empty bytes. Two unreadable
// files therefore still differ, and the failed comparison shows which path was at fault.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable " + path.toUtf8() + ">");
}

// What the user sees of one match, and the decisions that the project file must keep.
struct Row {
    QString oldUrl;
    QString newUrl;
    float confidence = 0.0f;
    bool selected = false;
    QString status;
    bool verified = false;
    bool custom = false;
    bool external = false;

    // Confidence is compared exactly, which works for the expected 9.0 and 10.0 because a float
    // holds both without rounding.
    bool operator==(const Row &) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints failed row comparisons
// with it instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Row &r)
{
    return out << r.oldUrl.toStdString() << " -> " << r.newUrl.toStdString() << " (" << r.confidence
               << (r.selected ? ", ticked" : "") << ", status " << r.status.toStdString()
               << (r.verified ? ", verified" : "") << (r.custom ? ", typed" : "") << (r.external ? ", external" : "")
               << ")";
}

// The whole application, offscreen: the delegate and the main window with its real crawls, driven
// through the window's controls, menus, popovers and sheets as a user would.
class EndToEndTest : public ::testing::Test {
protected:
    using Site = HS_AppDelegate::Site;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The store and the handlers are set before the delegate is built, so its construction and
        // launch already run with them.
        UserDefaults::standard().useVolatileStore();
        UserInteraction::setBeepHandler([this] { ++beeps; });
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r.title);
            return 0;  // OK
        });
        // The request is recorded before it is answered, so a test can check its kind and
        // extensions later. panelAnswer is read at the moment of the call.
        UserInteraction::setFilePanelHandler([this](const FilePanelRequest &r) {
            panels.append(r);
            return panelAnswer;
        });
        app = std::make_unique<HS_AppDelegate>();
        app->awakeFromNib();
        window = std::make_unique<MainWindow>(app.get());
        window->applicationDidFinishLaunching(false);
        window->show();
    }

    void TearDown() override
    {
        app->waitForSmartMatch();
        // The window was built on a plain pointer to the delegate, so it is destroyed first.
        window.reset();
        app.reset();
        UserInteraction::setBeepHandler({});
        UserInteraction::setAlertHandler({});
        UserInteraction::setFilePanelHandler({});
        UserDefaults::standard().useVolatileStore();
    }

    template <typename T = QObject>
    T *find(const char *name) const
    {
        // The search covers the window's descendants and needs both the object name and the type T
        // to fit. Without a match the failure is recorded and null is returned.
        T *object = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    void type(const char *field, const QString &text)
    {
        auto *edit = find<QLineEdit>(field);
        // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent by
        // hand to reach what listens for user edits.
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // The preferences window's controls, as the user types into them.
    void setPreference(const char *field, const QString &text)
    {
        // The preferences are shown before the field is looked up, because find sees it only once
        // it exists below the main window.
        window->showPreferences();
        type(field, text);
        window->preferencesWindow()->close();
    }

    MatchTableView *table() const { return window->matchTableView(); }
    MatchTableModel *model() const { return table()->matchModel(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }

    int rowOf(const QString &oldUrl) const
    {
        // The row is looked up by address on each call, so callers do not depend on the current
        // sort order. The first equal address wins; with none, the test is marked failed and the
        // answer is -1.
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (cell(row, MatchTableModel::OldURL) == oldUrl)
                return row;
        }
        ADD_FAILURE() << "no row for " << oldUrl.toStdString();
        return -1;
    }

    // The find icon of an unmatched row, a search, and a double click on the only page listed.
    void chooseBySearch(const QString &oldUrl, const QString &words, const QString &expectedNewUrl)
    {
        const int row = rowOf(oldUrl);
        // The row number from the model is used directly as an index into the matches.
        ASSERT_FALSE(app->matches().at(row)->isMatched());
        table()->tableViewNewMatchAction(row, false);
        SearchPopover *search = table()->searchPopover();
        ASSERT_TRUE(search->isVisible());
        search->searchField()->setText(words);
        search->filterNewCollection();
        ASSERT_EQ(search->resultsModel()->rowCount(), 1) << words.toStdString();
        EXPECT_EQ(search->resultsModel()->index(0, SearchResultsModel::NewURL).data().toString(), expectedNewUrl);
        // doubleClick receives the view but no row, so the row to take is selected beforehand.
        search->searchTableView()->selectRow(0);
        search->doubleClick(search->searchTableView());
        EXPECT_FALSE(search->isVisible());
    }

    // From the search to the custom-address popover, where the target is typed.
    void typeTarget(const QString &oldUrl, const QString &typed, bool external)
    {
        const int row = rowOf(oldUrl);
        table()->tableViewNewMatchAction(row, false);
        table()->searchPopover()->switchButton()->click();
        CustomUrlPopover *custom = table()->customUrlPopover();
        ASSERT_TRUE(custom->isVisible());
        custom->customUrlField()->setText(typed);
        // The external mark is set before OK is clicked, since the click is what submits both the
        // address and the mark.
        custom->customUrlIsExternal()->setChecked(external);
        custom->okButton()->click();
    }

    void flipTick(const QString &oldUrl)
    {
        // The model is sent Checked whichever way the tick goes, and the request acts as a toggle:
        // "/contact.html" goes from ticked to unticked in one test, "/index.html" from unticked to
        // ticked in another.
        model()->setData(model()->index(rowOf(oldUrl), MatchTableModel::Select), Qt::Checked, Qt::CheckStateRole);
    }

    void editStatus(const QString &oldUrl, const QString &status)
    {
        model()->setData(model()->index(rowOf(oldUrl), MatchTableModel::Status), status, Qt::EditRole);
    }

    QList<Row> rows() const
    {
        QList<Row> out;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const MatchRecord &m = *app->matches().at(row);
            // The texts and the tick come from the model as the table shows them, the confidence
            // and the other flags from the match record at the same index.
            out.append({cell(row, MatchTableModel::OldURL), cell(row, MatchTableModel::NewURL), m.confidence,
                        model()->index(row, MatchTableModel::Select).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                        cell(row, MatchTableModel::Status), m.isVerified(), m.isCustom(), m.isExternal()});
        }
        return out;
    }

    // The output sheet, opened from the menu, previews the rules through the chosen template; Save
    // writes them where the save panel says. Answers the preview; the saved bytes go to `saved`.
    QString renderAndSave(const QString &templateName, const QString &path, QByteArray &saved)
    {
        find<QAction>("viewRedirectsMenuItem")->trigger();
        OutputSheet *sheet = window->outputSheet();
        EXPECT_TRUE(sheet->isVisible());
        QComboBox *chooser = sheet->viewOutputTemplateSelector();
        const int index = chooser->findText(templateName);
        EXPECT_GE(index, 0) << templateName.toStdString();
        chooser->setCurrentIndex(index);
        // A combo box emits activated when the user picks an entry, not when setCurrentIndex is
        // called, so the pick is completed by hand.
        emit chooser->activated(index);
        // The preview is read before Save is clicked, as saving closes the sheet.
        const QString preview = sheet->previewText();
        panelAnswer = path;
        sheet->saveButton()->click();
        EXPECT_FALSE(sheet->isVisible());
        saved = fileBytes(path);
        return preview;
    }

    void expectRulesAsGolden(const char *goldenStem)
    {
        struct Case {
            const char *templateName;
            const char *extension;
        };
        for (const Case &c : {Case{"htaccess", "txt"}, Case{"csv", "csv"}}) {
            SCOPED_TRACE(c.templateName);
            // The stem and the extension make the golden name: "e2e-lists-rules" with "txt" gives
            // "/app/e2e-lists-rules.txt" below the fixtures folder.
            const QString golden = QStringLiteral(HS_FIXTURES "/app/%1.%2").arg(QLatin1String(goldenStem), QLatin1String(c.extension));
            const QString path = dir.filePath(QStringLiteral("rules.") + QLatin1String(c.extension));
            QByteArray saved;
            const QString preview = renderAndSave(QLatin1String(c.templateName), path, saved);
            EXPECT_EQ(saved.toStdString(), fileBytes(golden).toStdString());
            // The preview and the saved file must agree byte for byte, so what the user reads in
            // the sheet is what is written.
            EXPECT_EQ(preview.toUtf8(), saved);
            ASSERT_FALSE(panels.isEmpty());
            EXPECT_EQ(panels.last().extensions, QStringList{QLatin1String(c.extension)});
        }
    }

    // Save, start a new project, open the file again: the same rows come back, typed targets included.
    void roundTripThroughAProjectFile()
    {
        const QList<Row> before = rows();
        const QString path = dir.filePath(QStringLiteral("work.vph"));
        // This one path answers the save panel here and the open panel further down.
        panelAnswer = path;
        find<QAction>("saveProjectMenuItem")->trigger();
        ASSERT_TRUE(QFile::exists(path));

        // Earlier alerts are dropped so that the list compared below holds just the one for the
        // new project.
        alerts.clear();
        find<QAction>("newProjectMenuItem")->trigger();
        EXPECT_EQ(alerts, QStringList{QStringLiteral("New project")});
        // The project must be empty at this point; otherwise the final comparison could pass on
        // rows that were never read from the file.
        ASSERT_TRUE(app->matches().isEmpty());
        EXPECT_EQ(model()->rowCount(), 0);
        EXPECT_FALSE(find<QPushButton>("nextButton")->isEnabled());

        find<QAction>("openProjectMenuItem")->trigger();
        ASSERT_EQ(panels.last().kind, FilePanelRequest::Kind::Open);
        EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("1"));
        EXPECT_TRUE(find<QPushButton>("nextButton")->isEnabled());

        EXPECT_EQ(rows(), before);
    }

    // Both Scan buttons, then "Smart Match and Next" once both crawls have ended; rows by old address.
    void crawlBothAndSmartMatch(const QString &oldStart, const QString &newStart)
    {
        type("oldSiteStartingUrl", oldStart);
        type("newSiteStartingUrl", newStart);
        find<QPushButton>("oldSiteScanButton")->click();
        find<QPushButton>("newSiteScanButton")->click();
        QDeadlineTimer deadline(30000);
        // The crawls advance while events are processed, so the loop keeps processing them, up to
        // 20 ms a round. It also ends after 30 seconds, and the assertions below then report which
        // site did not finish.
        while (!(app->getHubFinished(Site::Old) && app->getHubFinished(Site::New)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(app->getHubFinished(Site::Old));
        ASSERT_TRUE(app->getHubFinished(Site::New));
        ASSERT_EQ(app->matches().size(), 7);

        ASSERT_TRUE(find<QPushButton>("smartMatchandNextButton")->isEnabled());
        find<QPushButton>("smartMatchandNextButton")->click();
        app->waitForSmartMatch();
        // Events queued by the end of the matching are handled before the tab and the table are
        // looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("1"));
        // Sorting by old address gives the callers a fixed row order that does not depend on the
        // order in which pages were crawled.
        table()->sortByColumn(MatchTableModel::OldURL, Qt::AscendingOrder);
    }

    ScopedDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<HS_AppDelegate> app;
    std::unique_ptr<MainWindow> window;
    QStringList alerts;
    QList<FilePanelRequest> panels;
    QString panelAnswer;
    int beeps = 0;
};

TEST_F(EndToEndTest, ListFilesMatchedByHandRenderedSavedAndReopened)
{
    // The old site from a text list, the new one from a sitemap, both chosen on the start tab.
    for (const char *source : {"oldSiteSourceSwitch", "newSiteSourceSwitch"})
        ASSERT_TRUE(find<QWidget>(source));
    defaults.set("oldSiteSource", 0);
    defaults.set("newSiteSource", 0);
    // The source settings were changed in the store, not in the controls, so the controls are told
    // to read them again.
    window->reloadSettingsControls();
    type("oldSiteFileUrl", QStringLiteral(HS_FIXTURES "/app/e2e-old-list.txt"));
    type("newSiteFileUrl", QStringLiteral(HS_FIXTURES "/app/e2e-new-sitemap.xml"));
    find<QPushButton>("oldSiteLoadFileButton")->click();
    find<QPushButton>("newSiteLoadFileButton")->click();
    // A site without a collection counts as an empty list here, so the assertion fails with size
    // 0. The files are loaded within the clicks above: no events are processed in between.
    ASSERT_EQ(app->collection(Site::New).value_or(HS_AppDelegate::PageList()).size(), 4);
    EXPECT_EQ(beeps, 0);

    // Smart Match needs two crawled sites; the output is offered and "Next" shows the match table.
    EXPECT_FALSE(find<QAction>("smartMatchButton")->isEnabled());
    ASSERT_TRUE(find<QPushButton>("nextButton")->isEnabled());
    find<QPushButton>("nextButton")->click();
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("1"));
    ASSERT_EQ(model()->rowCount(), 4);
    // Nothing has sorted the table yet: "/index.html" stands before "/about.html".
    EXPECT_EQ((QStringList{cell(0, MatchTableModel::OldURL), cell(1, MatchTableModel::OldURL),
                           cell(2, MatchTableModel::OldURL), cell(3, MatchTableModel::OldURL)}),
              (QStringList{"/index.html", "/about.html", "/contact.html", "/press.html?id=7"}));

    setPreference("root", QStringLiteral("https://www.acme.example/"));
    // The searches differ on purpose: "ABOUT" must find a lower-case address, and "support html"
    // must find "/support.html" although the two words are not written that way in it.
    chooseBySearch(QStringLiteral("/index.html"), QStringLiteral("index"), QStringLiteral("/index.html"));
    chooseBySearch(QStringLiteral("/about.html"), QStringLiteral("ABOUT"), QStringLiteral("/about-us/"));
    chooseBySearch(QStringLiteral("/contact.html"), QStringLiteral("support html"), QStringLiteral("/support.html"));
    flipTick(QStringLiteral("/contact.html"));
    typeTarget(QStringLiteral("/press.html?id=7"), QStringLiteral("https://press.acme.example/releases"), true);
    editStatus(QStringLiteral("/press.html?id=7"), QStringLiteral("302"));

    // A page chosen by hand counts as verified. It gets 10 when both addresses are equal, as for
    // "/index.html", and 9 otherwise; the typed target also gets 9 and is marked custom and
    // external.
    const QList<Row> expected = {
        {"/index.html", "/index.html", 10.0f, true, "301", true, false, false},
        {"/about.html", "/about-us/", 9.0f, true, "301", true, false, false},
        {"/contact.html", "/support.html", 9.0f, false, "301", true, false, false},
        {"/press.html?id=7", "https://press.acme.example/releases", 9.0f, true, "302", true, true, true},
    };
    EXPECT_EQ(rows(), expected);

    expectRulesAsGolden("e2e-lists-rules");
    roundTripThroughAProjectFile();
    // The opened project's settings are in the controls again.
    EXPECT_EQ(find<QLineEdit>("newSiteFileUrl")->text(), QStringLiteral(HS_FIXTURES "/app/e2e-new-sitemap.xml"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("root")), QStringLiteral("https://www.acme.example/"));
}

TEST_F(EndToEndTest, CrawledSitesSmartMatchedEditedRenderedSavedAndReopened)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    // Both sites share one server and differ by folder. The table shows addresses relative to that
    // folder: "/old/about.html" appears as "/about.html".
    server.serveFolder(QStringLiteral("/old"), QStringLiteral(HS_FIXTURES "/sites/redirect-old"));
    server.serveFolder(QStringLiteral("/new"), QStringLiteral(HS_FIXTURES "/sites/redirect-new"));

    crawlBothAndSmartMatch(server.url(QStringLiteral("/old/index.html")).toString(),
                           server.url(QStringLiteral("/new/index.html")).toString());

    // The four tests of Smart Match, each met once or twice; two pages have no likely target.
    struct Expected {
        const char *oldUrl;
        const char *newUrl;
        float confidence;  // 0: a fuzzy value above the threshold
        bool selected;
    };
    const Expected smart[] = {
        {"/about.html", "/about.html", 10.0f, false},  // same address: not ticked by default
        {"/catalogue.html", "/products/widget-catalogue.html", 0.0f, true},  // fuzzy
        {"/contact.html", "", 0.0f, false},
        {"/history.html", "/story.html", 9.0f, true},  // same description
        {"/index.html", "/index.html", 10.0f, false},
        {"/press.html", "", 0.0f, false},
        {"/team.html", "/people/", 9.0f, true},  // same title
    };
    // This must stop the test on a different count, because the loop indexes the expected rows
    // with the model's row number.
    ASSERT_EQ(model()->rowCount(), int(std::size(smart)));
    for (int row = 0; row < model()->rowCount(); ++row) {
        const Expected &e = smart[row];
        SCOPED_TRACE(e.oldUrl);
        const MatchRecord &m = *app->matches().at(row);
        EXPECT_EQ(cell(row, MatchTableModel::OldURL), QLatin1String(e.oldUrl));
        EXPECT_EQ(cell(row, MatchTableModel::NewURL), QLatin1String(e.newUrl));
        EXPECT_EQ(m.selected, e.selected);
        // Rows with an expected 0 take one of two ways: a matched one, such as "/catalogue.html",
        // must lie strictly between 7 and 10, while an unmatched one, such as "/contact.html", has
        // no confidence check.
        if (e.confidence > 0.0f) {
            EXPECT_FLOAT_EQ(m.confidence, e.confidence);
        } else if (m.isMatched()) {
            EXPECT_GT(m.confidence, 7.0f);
            EXPECT_LT(m.confidence, 10.0f);
        }
    }

    // The user's review: one exact match ticked, a status changed, a page chosen, a path typed.
    setPreference("root", QStringLiteral("https://www.acme.example/"));
    flipTick(QStringLiteral("/index.html"));
    editStatus(QStringLiteral("/team.html"), QStringLiteral("302"));
    chooseBySearch(QStringLiteral("/contact.html"), QStringLiteral("customer"), QStringLiteral("/support.html"));
    typeTarget(QStringLiteral("/press.html"), QStringLiteral("/newsroom/"), false);
    // A typed path that is not external keeps the text as entered and is ticked, verified and
    // custom, with status 301 and confidence 9.
    EXPECT_EQ(rows().at(rowOf(QStringLiteral("/press.html"))),
              (Row{"/press.html", "/newsroom/", 9.0f, true, "301", true, true, false}));

    expectRulesAsGolden("e2e-crawl-rules");
    roundTripThroughAProjectFile();
}

TEST_F(EndToEndTest, LocalFoldersAreCrawledWithTheirFolderPages)
{
    // Start addresses typed as paths; a link to a folder ("people/") reads the folder's index.html.
    crawlBothAndSmartMatch(QStringLiteral(HS_FIXTURES "/sites/redirect-old/index.html"),
                           QStringLiteral(HS_FIXTURES "/sites/redirect-new/index.html"));
    QStringList newUrls;
    for (const Row &r : rows())
        newUrls << r.newUrl;
    // The order follows the old addresses sorted by the helper: about, catalogue, contact,
    // history, index, press, team. The empty entries are contact and press, the same two left
    // unmatched when the sites come from the server.
    EXPECT_EQ(newUrls, (QStringList{"/about.html", "/products/widget-catalogue.html", "", "/story.html", "/index.html",
                                    "", "/people/"}));
    const int team = rowOf(QStringLiteral("/team.html"));
    // rowOf answers -1 when the address is missing, so the test stops here before reading a cell.
    ASSERT_GE(team, 0);
    // The title shows that the folder's page was really read, although the address stays
    // "/people/".
    EXPECT_EQ(cell(team, MatchTableModel::NewTitle), QStringLiteral("Meet the team"));
}

} // namespace
