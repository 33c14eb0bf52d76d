/*
 * Exercises HS_AppDelegate through its public methods, with fake crawls whose results the tests
 * choose and with alerts and beeps recorded by the fixture. Pages come in either from a crawl, by
 * handleControl() and then finishWith() on the fake, or from a list file through
 * loadSiteFromFile(). Once both sites have pages the controller builds its match records, and the
 * later tests search, edit, delete and sort these. Settings are written to the user defaults
 * before the call that is to read them, so the order of the steps matters.
 */
#include "AppDelegateFixture.h"
#include "CaseName.h"
#include "StderrCapture.h"
#include "VaraZadorirUrl.h"

#include <QColor>

namespace {

class HS_AppDelegateTest : public AppDelegateFixture {};

TEST_F(HS_AppDelegateTest, RegistersTheDefaultsAndLaunchesEmpty)
{
    // These are the values registered by the application itself; a key added to or removed from
    // them changes the count below.
    const QVariantMap defaults = HS_AppDelegate::registeredDefaults();
    EXPECT_EQ(defaults.size(), 36);
    UserDefaults &d = UserDefaults::standard();
    EXPECT_EQ(d.stringForKey("newSiteLinksLimit"), QStringLiteral("200000"));
    EXPECT_EQ(d.stringForKey("oldSiteLevelsLimit"), QStringLiteral("100"));
    EXPECT_TRUE(d.boolForKey("oldSiteSlashButton"));
    EXPECT_FALSE(d.boolForKey("newSiteQSButton"));
    EXPECT_EQ(d.stringForKey("status"), QStringLiteral("301"));
    EXPECT_EQ(d.floatForKey("matchPrecision"), 7.0f);
    EXPECT_EQ(d.floatForKey("newSiteTimeout"), 30.0f);
    EXPECT_EQ(d.integerForKey("oldSiteIncludes"), 1);
    EXPECT_TRUE(d.boolForKey("hs_animateDockIcon"));
    EXPECT_FALSE(d.boolForKey("animateDockIcon"));
    EXPECT_EQ(d.objectForKey("v7DubiousColour").value<QColor>(), QColor::fromRgbF(1.0f, 0.8f, 0.4f));
    // The check is for the absence of a value, not for a stored false.
    EXPECT_FALSE(d.objectExists("checkExact"));

    // After launch: "verbosity" 1 whatever was set, output controls off, no lists.
    setDefault("verbosity", 3);
    app.applicationDidFinishLaunching();
    EXPECT_EQ(d.integerForKey("verbosity"), 1);
    EXPECT_FALSE(app.outputControlsEnabled());
    EXPECT_FALSE(app.smartMatchEnabled());
    // The list is an optional: no value means that no pages were taken yet, which is different
    // from a list without pages.
    EXPECT_FALSE(app.collection(Site::Old));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(HS_AppDelegateTest, NewProjectAsksUnlessStartedByItself)
{
    // Two pages for each site, because a new-site crawl that ends with a single page only raises
    // the warning and does not count as finished.
    crawlBoth({makePage("http://old.com/1"), makePage("http://old.com/2")},
              {makePage("http://new.com/1"), makePage("http://new.com/2")});
    // Answer 1 refuses: the call returns false and both records stay. Answer 0 lets the same call
    // clear them, and the alert is raised both times.
    alertAnswer = 1;
    EXPECT_FALSE(app.newMenuItem(nullptr));
    EXPECT_EQ(app.matches().size(), 2);
    alertAnswer = 0;
    EXPECT_TRUE(app.newMenuItem(nullptr));
    EXPECT_EQ(alerts, (QStringList{"New project", "New project"}));
    EXPECT_TRUE(app.matches().isEmpty());
    EXPECT_FALSE(app.collection(Site::Old));
    EXPECT_FALSE(app.outputControlsEnabled());
    EXPECT_TRUE(app.getHubFinished(Site::Old));  // the finished flags stay
}

TEST_F(HS_AppDelegateTest, BothCrawlsFinishedBuildOneRecordPerOldPage)
{
    QList<bool> dock;
    // Collects the on and off values in the order of the signals, so the last one tells how the
    // animation was left.
    QObject::connect(&app, &HS_AppDelegate::dockIconAnimation, [&dock](bool on) { dock.append(on); });
    auto a = makePage("http://old.com/a");
    a->setStatus(QStringLiteral("200 OK"));
    auto b = makePage("http://old.com/b");
    b->setCanonical(QStringLiteral("http://old.com/a"));
    app.handleControl(Site::Old);
    EXPECT_EQ(oldCrawl.clears, 1);
    EXPECT_EQ(oldCrawl.goes, 1);
    EXPECT_EQ(app.scanButtonTitle(Site::Old), QStringLiteral("Pause"));
    oldCrawl.finishWith({a, b});
    EXPECT_TRUE(app.getHubFinished(Site::Old));
    // One finished site is not enough: the records wait until the other site has its pages too.
    EXPECT_TRUE(app.matches().isEmpty());

    // A new-site crawl with one page: the warning, nothing else.
    app.handleControl(Site::New);
    newCrawl.finishWith({makePage("http://new.com/")});
    EXPECT_TRUE(app.isWarningShown(Site::New));
    EXPECT_FALSE(app.isWarningShown(Site::Old));
    EXPECT_FALSE(app.getHubFinished(Site::New));
    // A new scan is what takes the warning down. This is checked before the crawl ends, so the
    // better result cannot be the cause.
    app.handleControl(Site::New);
    EXPECT_FALSE(app.isWarningShown(Site::New));
    newCrawl.finishWith({makePage("http://new.com/"), makePage("http://new.com/x")});

    ASSERT_EQ(app.matches().size(), 2);
    EXPECT_EQ(app.matches().at(0)->from, a);
    EXPECT_EQ(app.matches().at(0)->fromstatus, QStringLiteral("200 OK"));
    EXPECT_FALSE(app.matches().at(0)->selected);
    // A new record starts without a score: confidence 0, with confidenceIsFloat still false.
    EXPECT_EQ(app.matches().at(0)->confidence, 0.0f);
    EXPECT_FALSE(app.matches().at(0)->confidenceIsFloat);
    EXPECT_TRUE(app.outputControlsEnabled());
    EXPECT_TRUE(app.smartMatchEnabled());
    ASSERT_FALSE(dock.isEmpty());
    EXPECT_FALSE(dock.last());

    // Canonical pages only: the page naming another page gets no record.
    setDefault("oldSiteKeepsCanonicalOnly", true);
    // The setting takes effect when the records are built, so they are built again here from the
    // pages already held.
    app.initialPopulation();
    ASSERT_EQ(app.matches().size(), 1);
    EXPECT_EQ(app.matches().at(0)->from, a);
}

TEST_F(HS_AppDelegateTest, OldSiteIncludesEveryInternalRecordWhenNotOne)
{
    auto page = makePage("http://old.com/");
    auto image = makePage("http://old.com/logo.png");
    auto external = makePage("http://elsewhere.org/");
    external->setIsInternal(false);
    // With oldSiteIncludes at 0 the records come from this list and not from the internal pages
    // given to crawlBoth(). Of the three links the external one drops out, which leaves two. The
    // image in second place proves the source, since the internal pages would have put /x there.
    oldCrawl.links = {page, image, external};
    setDefault("oldSiteIncludes", 0);
    crawlBoth({page, makePage("http://old.com/x")}, {makePage("http://new.com/1"), makePage("http://new.com/2")});
    ASSERT_EQ(app.matches().size(), 2);
    EXPECT_EQ(app.matches().at(1)->from, image);
}

// One run of the list file test. The file is taken from the fixtures' app folder, dropQuery
// becomes the site's QS button setting, and urls are the expected addresses in the order of the
// file.
struct ListCase {
    const char *name;
    const char *file;
    bool newSite;
    bool dropQuery;
    QStringList urls;
};

class ListFiles : public AppDelegateFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListFiles, ReadAsTokensOrSitemap)
{
    const ListCase &c = GetParam();
    const Site site = c.newSite ? Site::New : Site::Old;
    // The settings of the two sites differ by this prefix: "new" put into "%1FileBaseUrl" gives
    // "newFileBaseUrl".
    const char *prefix = c.newSite ? "new" : "old";
    // Source 0 makes the list file the site's source.
    setDefault(QStringLiteral("%1SiteSource").arg(prefix).toLatin1(), 0);
    setDefault(QStringLiteral("%1FileBaseUrl").arg(prefix).toLatin1(),
               QStringLiteral(HS_FIXTURES "/app/") + QLatin1String(c.file));
    setDefault(QStringLiteral("%1SiteQSButton").arg(prefix).toLatin1(), c.dropQuery);
    ASSERT_TRUE(app.loadSiteFromFile(site));
    QStringList urls;
    // A missing list is turned into an empty one, so it shows up as a difference in the addresses
    // instead of an access to an empty optional.
    const auto pages = app.collection(site).value_or(QList<HS_AppDelegate::Page>{});
    for (const auto &page : pages) {
        urls.append(page->getLinkUrl());
        EXPECT_EQ(page->getOwner(), nullptr);
    }
    EXPECT_EQ(urls, c.urls);
    EXPECT_TRUE(app.getHubFinished(site));
    EXPECT_EQ(app.fileProgress(site), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ListFiles,
    ::testing::Values(
        ListCase{"old list keeps queries", "list.txt", false, false,
                 {"http://old.com/a?x=1", "http://old.com/b", "http://old.com/c?y=2"}},
        ListCase{"old list drops queries", "list.txt", false, true,
                 {"http://old.com/a", "http://old.com/b", "http://old.com/c"}},
        ListCase{"new sitemap keeps queries", "sitemap.xml", true, false, {"http://new.com/p?q=1", "http://new.com/r"}},
        ListCase{"new sitemap drops queries", "sitemap.xml", true, true, {"http://new.com/p", "http://new.com/r"}}),
    ByCaseName());

TEST_F(HS_AppDelegateTest, ListFileSourcesBuildMatchesWithoutSmartMatch)
{
    setDefault("oldSiteSource", 0);
    setDefault("oldFileBaseUrl", QStringLiteral(HS_FIXTURES "/app/list.txt"));
    // Marks the path as edited but not loaded; the successful load below has to remove the mark.
    app.fileUrlTextDidChange(Site::Old, QStringLiteral(HS_FIXTURES "/app/list.txt"));
    EXPECT_TRUE(app.isFileUrlEdited(Site::Old));
    ASSERT_TRUE(app.loadSiteFromFile(Site::Old));
    EXPECT_FALSE(app.isFileUrlEdited(Site::Old));
    app.handleControl(Site::New);
    newCrawl.finishWith({makePage("http://new.com/1"), makePage("http://new.com/2")});
    // The list file gives three old addresses, hence three records, although the new site has two
    // pages.
    EXPECT_EQ(app.matches().size(), 3);
    EXPECT_EQ(app.matches().at(0)->fromstatus, QString());
    EXPECT_TRUE(app.outputControlsEnabled());
    // A single site read from a file is enough to keep Smart Match off. Output needs no more than
    // the records.
    EXPECT_FALSE(app.smartMatchEnabled());
}

TEST_F(HS_AppDelegateTest, UnreadableListFilesBeepAndChangeNothing)
{
    setDefault("oldSiteSource", 0);
    // A missing file and an empty one are treated alike: the load returns false, writes a line to
    // standard error and beeps once, which makes two beeps for the loop.
    for (const char *file : {"/app/missing.txt", "/app/empty.txt"}) {
        setDefault("oldFileBaseUrl", QStringLiteral(HS_FIXTURES) + QLatin1String(file));
        StderrCapture capture;
        EXPECT_FALSE(app.loadSiteFromFile(Site::Old));
        EXPECT_TRUE(capture.text().contains(QStringLiteral("** unable to")));
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(app.collection(Site::Old));
    EXPECT_FALSE(app.getHubFinished(Site::Old));
}

// The first search after the new site's crawl compares against the pages just taken, and a new
// page list gets new comparison texts.
TEST_F(HS_AppDelegateTest, SearchComparesAgainstTheCurrentNewPages)
{
    const auto target = makePage("http://new.com/about", "About");
    crawlBoth({makePage("http://old.com/about", "About"), makePage("http://old.com/zz", "Zz")},
              {makePage("http://new.com/other", "Other"), target});
    app.tableViewShouldSelectRow(0);
    StderrCapture capture;
    EXPECT_EQ(app.tableViewNewMatchAction(0, false), HS_AppDelegate::MatchButtonResult::OpenSearch);
    EXPECT_FALSE(capture.text().contains(QStringLiteral("not found in newCollection")));
    // Both new pages are listed with the best one first. The target was second in the crawl, but
    // its path and title equal those of the old page, so it moves to the front with the score 10.
    ASSERT_EQ(app.filteredNewPages().size(), 2);
    EXPECT_EQ(app.filteredNewPages().at(0).object, target);
    EXPECT_FLOAT_EQ(app.filteredNewPages().at(0).match, 10.0f);

    // The new site crawled again: the texts follow the new list.
    const auto second = makePage("http://new.com/about-us", "About");
    app.handleControl(Site::New);
    newCrawl.finishWith({makePage("http://new.com/q"), second});
    // The new crawl has rebuilt the records, so the row to search for is set again before
    // filtering.
    app.setLastSelectedRow(0);
    // Case and the doubled space do not matter. Both "about" and "us" have to occur, which holds
    // for /about-us and not for /q.
    app.filterNewCollection(QStringLiteral("ABOUT  us"));
    ASSERT_EQ(app.filteredNewPages().size(), 1);
    EXPECT_EQ(app.filteredNewPages().at(0).object, second);
    EXPECT_GT(app.filteredNewPages().at(0).match, 0.0f);

    // The argument is a row of the filtered list, which holds just the second page; the record
    // that receives it is the one in the selected row.
    app.doubleClick(0);
    const auto &match = app.matches().at(0);
    EXPECT_EQ(match->to, second);
    // The titles are equal but the paths /about and /about-us are not, so the score is 9 and not
    // the 10 of the first target.
    EXPECT_FLOAT_EQ(match->confidence, 9.0f);
    EXPECT_TRUE(match->isVerified());
    EXPECT_TRUE(match->selected);
}

TEST_F(HS_AppDelegateTest, TableOperations)
{
    const auto newA = makePage("http://new.com/a");
    crawlBoth({makePage("http://old.com/a"), makePage("http://old.com/b")}, {newA, makePage("http://new.com/c")});
    auto &first = *app.matches().at(0);
    app.addToLcurl(newA, first, 10.0f);
    ASSERT_TRUE(first.to);

    // Tags outside the list do nothing.
    for (qsizetype tag : {qsizetype(-1), qsizetype(2)}) {
        app.tableViewNewSelectAction(tag);
        EXPECT_EQ(app.tableViewNewMatchAction(tag, false), HS_AppDelegate::MatchButtonResult::Nothing);
        EXPECT_EQ(app.tableViewNewDeleteMatchAction(tag, false), HS_AppDelegate::DeleteButtonResult::Nothing);
    }
    app.tableViewNewSelectAction(0);
    EXPECT_FALSE(first.selected);
    // For a record with a target the match button toggles the verified mark; for one without a
    // target it opens the search, as in the test before.
    EXPECT_EQ(app.tableViewNewMatchAction(0, false), HS_AppDelegate::MatchButtonResult::VerifiedToggled);
    EXPECT_TRUE(first.isVerified());
    {
        StderrCapture capture;
        // The second argument stands for the Option key: the record is traced to standard error
        // instead of being toggled.
        EXPECT_EQ(app.tableViewNewMatchAction(0, true), HS_AppDelegate::MatchButtonResult::Traced);
        EXPECT_TRUE(capture.text().contains(QStringLiteral("urls have a near match with confidence 10.00")));
    }
    app.endEditingText(0, QStringLiteral("302"));
    EXPECT_EQ(first.status, QStringLiteral("302"));
    app.tableViewSetObjectValue(QStringLiteral("status"), 0, QStringLiteral("307"));
    EXPECT_EQ(first.status, QStringLiteral("307"));

    // Deleting removes the target, the status and the verified mark together, but the confidence
    // of 10 stays on the record.
    EXPECT_EQ(app.tableViewNewDeleteMatchAction(0, false), HS_AppDelegate::DeleteButtonResult::Deleted);
    EXPECT_FALSE(first.to);
    EXPECT_FALSE(first.status);
    EXPECT_FALSE(first.isVerified());
    EXPECT_FLOAT_EQ(first.confidence, 10.0f);

    // A typed external target; Option-delete offers it for editing.
    app.setLastSelectedRow(1);
    app.closeCustomUrlPopover(true, QStringLiteral("http://other.org/b"), true);
    auto &second = *app.matches().at(1);
    EXPECT_TRUE(second.isCustom());
    EXPECT_TRUE(second.isExternal());
    EXPECT_FLOAT_EQ(second.confidence, 10.0f);  // its path is the old page's path
    EXPECT_EQ(app.toUrlForDisplayFromMatch(second), QStringLiteral("http://other.org/b"));
    EXPECT_EQ(app.tableViewNewDeleteMatchAction(1, true), HS_AppDelegate::DeleteButtonResult::EditCustom);
    EXPECT_EQ(app.customUrlPrefill().url, QStringLiteral("http://other.org/b"));
    EXPECT_TRUE(app.customUrlPrefill().external);
    app.deletMatch(second);
    EXPECT_TRUE(second.isExternal());
}

// Option-delete of a picked target goes through the match button: the trace, then a reload. Of a
// typed target it only offers the target for editing.
TEST_F(HS_AppDelegateTest, DeleteButtonWithAndWithoutOption)
{
    using Result = HS_AppDelegate::DeleteButtonResult;
    // The expected effect of one press of the delete button: what it returns, how often it reloads
    // the table, whether it traces the record, and whether the target is still there afterwards.
    struct Case {
        const char *name;
        bool typed;
        bool option;
        Result result;
        int reloads;
        bool traced;
        bool keepsTarget;
    };
    const Case cases[] = {
        {"delete", false, false, Result::Deleted, 1, false, false},
        {"option, picked target", false, true, Result::Traced, 1, true, true},
        {"option, typed target", true, true, Result::EditCustom, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Begins each case with an empty project, so no record or target of the case before is
        // left.
        ASSERT_TRUE(app.newMenuItem(&app));
        const auto newA = makePage("http://new.com/a");
        crawlBoth({makePage("http://old.com/a"), makePage("http://old.com/b")}, {newA, makePage("http://new.com/c")});
        auto &match = *app.matches().at(0);
        app.setLastSelectedRow(0);
        // Both ways lead to the same address, so the cases differ in how the target was set and
        // not in where it points.
        if (c.typed)
            app.closeCustomUrlPopover(true, QStringLiteral("http://new.com/a"), false);
        else
            app.addToLcurl(newA, match, 10.0f);
        // Another row is selected on purpose: the check for row 0 below then proves that the
        // button selects its own row.
        app.setLastSelectedRow(1);

        int reloads = 0;
        // Connected just before the press so that reloads during the setup are not counted, and
        // disconnected again before the counter, which the lambda holds by reference, goes out of
        // scope.
        const auto connection = QObject::connect(&app, &HS_AppDelegate::matchesReloaded, [&] { ++reloads; });
        StderrCapture capture;
        EXPECT_EQ(app.tableViewNewDeleteMatchAction(0, c.option), c.result);
        QObject::disconnect(connection);
        EXPECT_EQ(app.lastSelectedRow(), 0);
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_EQ(capture.text().contains(QStringLiteral("urls have a near match with confidence 10.00")), c.traced);
        EXPECT_EQ(bool(match.to), c.keepsTarget);
    }
}

TEST_F(HS_AppDelegateTest, SortingByDescriptors)
{
    crawlBoth({makePage("http://old.com/b"), makePage("http://old.com/a"), makePage("http://old.com/c")},
              {makePage("http://new.com/1"), makePage("http://new.com/2")});
    const auto before = app.matches();
    // A descriptor with an empty key must leave the order of the crawl untouched.
    app.setSortDescriptors({{QString(), true}});
    app.tableViewDidClickTableColumn();
    EXPECT_EQ(app.matches(), before);
    // False means descending: the crawl order b, a, c becomes c, b, a.
    app.setSortDescriptors({{QStringLiteral("fromrelative"), false}});
    app.tableViewDidClickTableColumn();
    QStringList order;
    for (const auto &match : app.matches())
        order.append(match->from->getLinkUrl());
    EXPECT_EQ(order, (QStringList{"http://old.com/c", "http://old.com/b", "http://old.com/a"}));
}

TEST_F(HS_AppDelegateTest, TermTest)
{
    // Terms that are not empty must each occur, whatever their case, and empty ones are skipped.
    // With no terms at all the text passes.
    EXPECT_TRUE(HS_AppDelegate::string(QStringLiteral("/about Us"), {"", "ABOUT", "", "us"}));
    EXPECT_FALSE(HS_AppDelegate::string(QStringLiteral("/about Us"), {"about", "x"}));
    EXPECT_TRUE(HS_AppDelegate::string(QStringLiteral("x"), {}));
}

} // namespace
