/*
 * Checks the table model that presents the program's match list: texts, icons, the status dot, the
 * delete button, ticking, editing, sorting and reloading. The tests change the match records
 * through the fixture and then read cells by role, so no view is needed. Edits made through the
 * model are checked in the records, which hold the data. The model follows the list through the
 * program's reloads and reports either changed data or a reset to its listeners.
 */
#include "MatchTableFixture.h"

#include <QPixmap>

namespace {

class MatchTableModelTest : public MatchTableFixture {
protected:
    // Asks for the index first, as a view would, so a row beyond the list reaches data as an
    // invalid index.
    QVariant cell(int row, MatchTableModel::Column column, int role = Qt::DisplayRole)
    {
        return model.data(model.index(row, column), role);
    }

    // Built before SetUp crawls the two sites, so its three rows show that it follows the list.
    // The app belongs to the base class and therefore outlives the model that points to it.
    MatchTableModel model{&app};
};

TEST_F(MatchTableModelTest, ShowsOneRowPerMatchWithTheDisplayTexts)
{
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), int(MatchTableModel::ColumnCount));
    // Identifiers and column numbers must convert both ways for every column, or a lookup by
    // identifier would land in the wrong one.
    for (int column = 0; column < MatchTableModel::ColumnCount; ++column)
        EXPECT_EQ(MatchTableModel::columnForIdentifier(MatchTableModel::columnIdentifier(column)), column);
    EXPECT_EQ(MatchTableModel::kPopoverAnchorColumn, 4);

    // Row 0 gets the new page /about/. Its status was not set here, yet the cell below reads 301:
    // a match receives that status together with its target.
    target(0, 0, 7.5f);
    EXPECT_EQ(cell(0, MatchTableModel::OldURL).toString(), QStringLiteral("/about.html"));
    EXPECT_EQ(cell(0, MatchTableModel::OldTitle).toString(), QStringLiteral("About"));
    EXPECT_EQ(cell(0, MatchTableModel::NewURL).toString(), QStringLiteral("/about/"));
    EXPECT_EQ(cell(0, MatchTableModel::NewTitle).toString(), QStringLiteral("About us"));
    EXPECT_EQ(cell(0, MatchTableModel::NewURL, Qt::ToolTipRole).toString(), QStringLiteral("/about/"));
    EXPECT_EQ(cell(0, MatchTableModel::Status).toString(), QStringLiteral("301"));

    // Without a target: empty texts and no tool tip.
    EXPECT_EQ(cell(1, MatchTableModel::NewURL).toString(), QString());
    EXPECT_FALSE(cell(1, MatchTableModel::NewURL, Qt::ToolTipRole).isValid());
    EXPECT_EQ(cell(1, MatchTableModel::Status).toString(), QString());

    // Rows beyond the list answer nothing.
    EXPECT_FALSE(model.data(model.index(3, MatchTableModel::OldURL)).isValid());
}

TEST_F(MatchTableModelTest, MatchIconFollowsConfidenceAndVerification)
{
    struct Case {
        const char *name;
        std::optional<float> confidence;  // none: no target
        bool verified;
        const char *image;
        double opacity;
    };
    // A confidence of 10 gives the exact icon and a lower one the redirect icon, with an opacity
    // of a tenth of the confidence: 7.5 becomes 0.75. A target with confidence 0 still counts as a
    // target, so it gets the redirect icon at opacity 0. Without a target the find icon is shown
    // at full opacity.
    const Case cases[] = {
        {"exact", 10.0f, false, "icon-match-exact", 1.0},
        {"exact verified", 10.0f, true, "icon-match-exact-verified", 1.0},
        {"fuzzy", 7.5f, false, "icon-match-redirect", 0.75},
        {"same title verified", 9.0f, true, "icon-match-redirect-verified", 0.9},
        {"no confidence", 0.0f, false, "icon-match-redirect", 0.0},
        {"no target", std::nullopt, false, "icon-match-find", 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the target left by the previous case. The confidence stays behind, so the last
        // case also shows that the find icon ignores the leftover 0 of the case before it.
        HS_AppDelegate::deletMatch(match(0));
        if (c.confidence)
            target(0, 0, *c.confidence);
        match(0).verified = c.verified;
        EXPECT_EQ(cell(0, MatchTableModel::MatchIcon, MatchTableModel::ImageNameRole).toString(),
                  QString::fromLatin1(c.image));
        // The comparison tolerates only rounding in the last digits of a double. Dividing 9.0 by
        // 10 as a float would give about 0.89999998 and fail, so the division has to be done in
        // double.
        EXPECT_DOUBLE_EQ(cell(0, MatchTableModel::MatchIcon, MatchTableModel::ImageOpacityRole).toDouble(), c.opacity);
        // A name alone is not enough: the image behind it must really load.
        EXPECT_FALSE(cell(0, MatchTableModel::MatchIcon, Qt::DecorationRole).value<QPixmap>().isNull());
    }
}

TEST_F(MatchTableModelTest, StatusDotFromTheOldPagesStatus)
{
    struct Case {
        const char *fromstatus;
        const char *image;
    };
    // An error at the front gives red even when a redirect follows it. A redirect gives yellow
    // whether it stands alone or behind a 200. A plain 200, an unchecked page and an empty status
    // get no dot.
    const Case cases[] = {
        {"301 Moved Permanently", "status-dot-yellow"},
        {"200 OK < 301 Moved Permanently", "status-dot-yellow"},
        {"404 Not Found < 301 Moved Permanently", "status-dot-red"},
        {"503 Service Unavailable", "status-dot-red"},
        {"200 OK", ""},
        {"Not checked", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fromstatus);
        match(0).fromstatus = QString::fromUtf8(c.fromstatus);
        EXPECT_EQ(cell(0, MatchTableModel::Dot, MatchTableModel::ImageNameRole).toString(),
                  QString::fromLatin1(c.image));
        // Without a dot the decoration is an invalid value and not an empty picture.
        EXPECT_EQ(cell(0, MatchTableModel::Dot, Qt::DecorationRole).isValid(), *c.image != '\0');
        EXPECT_EQ(cell(0, MatchTableModel::Dot).toString(), QString());  // a dot, no text
    }
    // The statuses the crawl left on the fixture's pages.
    EXPECT_EQ(cell(1, MatchTableModel::Dot, MatchTableModel::ImageNameRole).toString(), "status-dot-yellow");
    EXPECT_EQ(cell(2, MatchTableModel::Dot, MatchTableModel::ImageNameRole).toString(), "status-dot-red");
}

TEST_F(MatchTableModelTest, DeleteButtonOnlyForRowsWithATarget)
{
    target(1, 1, 10.0f);
    // The tag carries the row number to the button's action, and -1 marks a button that has none.
    EXPECT_EQ(cell(1, MatchTableModel::Delete, MatchTableModel::ButtonTagRole).toInt(), 1);
    EXPECT_EQ(cell(1, MatchTableModel::Delete, MatchTableModel::ImageNameRole).toString(), "icon-stop");
    EXPECT_TRUE(cell(1, MatchTableModel::Delete, Qt::DecorationRole).isValid());

    EXPECT_EQ(cell(0, MatchTableModel::Delete, MatchTableModel::ButtonTagRole).toInt(), -1);
    EXPECT_EQ(cell(0, MatchTableModel::Delete, MatchTableModel::ImageNameRole).toString(), QString());
    EXPECT_FALSE(cell(0, MatchTableModel::Delete, Qt::DecorationRole).isValid());
}

TEST_F(MatchTableModelTest, TickingFlipsWhateverStateIsPassedAndRepaints)
{
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    const QModelIndex tick = model.index(2, MatchTableModel::Select);
    ASSERT_TRUE(model.flags(tick) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The box is unticked and Unchecked is passed, yet it becomes ticked: the model ignores the
    // value and flips the stored state. Passing Checked next unticks it again.
    ASSERT_TRUE(model.setData(tick, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(match(2).selected);
    EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    ASSERT_TRUE(model.setData(tick, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(match(2).selected);
    // One notification for each flip, which is what makes a view repaint the cell.
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(match(1).selected);
}

TEST_F(MatchTableModelTest, EditingTheStatusStoresItAndDeletingDropsIt)
{
    target(0, 0, 7.5f);
    match(0).external = true;
    const QModelIndex status = model.index(0, MatchTableModel::Status);
    ASSERT_TRUE(model.flags(status) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, MatchTableModel::OldURL)) & Qt::ItemIsEditable);

    ASSERT_TRUE(model.setData(status, QStringLiteral("302"), Qt::EditRole));
    EXPECT_EQ(match(0).status, QStringLiteral("302"));
    EXPECT_EQ(status.data(Qt::EditRole).toString(), QStringLiteral("302"));

    // Other columns ignore edits.
    EXPECT_FALSE(model.setData(model.index(0, MatchTableModel::NewURL), QStringLiteral("/x"), Qt::EditRole));

    HS_AppDelegate::deletMatch(match(0));
    EXPECT_EQ(status.data().toString(), QString());
    // Deleting drops the target and the status but leaves the confidence and the external flag.
    // Code that reads these two must first check that the match has a target.
    EXPECT_FLOAT_EQ(match(0).confidence, 7.5f);
    EXPECT_TRUE(match(0).isExternal());
    EXPECT_EQ(model.index(0, MatchTableModel::MatchIcon).data(MatchTableModel::ImageNameRole).toString(),
              "icon-match-find");
}

TEST_F(MatchTableModelTest, HeaderClicksSortTheMatchListUnlessTheKeyIsEmpty)
{
    const auto oldUrls = [this] {
        QStringList urls;
        for (int row = 0; row < model.rowCount(); ++row)
            urls << model.index(row, MatchTableModel::OldURL).data().toString();
        return urls;
    };
    model.sort(MatchTableModel::OldURL, Qt::DescendingOrder);
    EXPECT_EQ(oldUrls(), (QStringList{"/news.html", "/contact.html", "/about.html"}));

    // The delete column has no key: the order stays.
    EXPECT_TRUE(MatchTableModel::sortKeyForColumn(MatchTableModel::Delete).isEmpty());
    model.sort(MatchTableModel::Delete, Qt::AscendingOrder);
    EXPECT_EQ(oldUrls(), (QStringList{"/news.html", "/contact.html", "/about.html"}));

    // Latest click first, earlier ones break ties.
    target(2, 0, 9.0f);
    target(0, 1, 9.0f);
    // After the first sort row 2 is /about.html and row 0 is /news.html, and both now have 9.0.
    // The tie is broken by the earlier click, old URL descending, which puts /news.html first.
    // /contact.html has no target and comes last.
    model.sort(MatchTableModel::MatchIcon, Qt::DescendingOrder);
    ASSERT_GE(model.sortDescriptors().size(), 2);
    EXPECT_EQ(model.sortDescriptors().first().key, QStringLiteral("confidence"));
    EXPECT_EQ(oldUrls(), (QStringList{"/news.html", "/about.html", "/contact.html"}));
}

TEST_F(MatchTableModelTest, ReloadFollowsTheListSize)
{
    int reset = 0;
    int changed = 0;
    // The two signals are counted apart because a reset makes attached views drop their selection,
    // while changed data only repaints them.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    app.tableViewNewSelectAction(0);  // same size: a repaint
    EXPECT_EQ(reset, 0);
    EXPECT_EQ(changed, 1);

    // The number of rows changes from three to none, which a repaint cannot express, so the model
    // has to reset.
    ASSERT_TRUE(app.newMenuItem(&app));  // the list is emptied
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
