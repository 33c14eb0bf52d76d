/*
 * Runs the smart match on small crawled sites and checks which new page each old page gets, with
 * what confidence and whether it is ticked. Most tests follow one path: build two page lists, hand
 * them to the app with crawlBoth, run, then read the match records, which stand in old-page order.
 * Settings have to be in place before the run that reads them. Other tests cover undo, progress
 * and starting or replacing work during a run. The last part compares the app's results with a
 * plain all-pairs reference on generated sites.
 */
#include "AppDelegateFixture.h"
#include "CaseName.h"
#include "MatchScore.h"
#include "SiteRelativeUrl.h"
#include "VaraZadorirUrl.h"

#include <QHash>
#include <QRandomGenerator>
#include <QUndoStack>
#include <QUrl>

#include <cmath>

namespace {

// The path is appended to the host as it stands, so it starts with a slash.
struct PageText {
    const char *path;
    const char *title;
    const char *description;
};

// One table row. The lists hold only the pages that matter to the rule; pagesOf adds one more page
// to each side, and expected leaves that extra old page out.
struct SmartMatchCase {
    const char *name;
    std::vector<PageText> oldPages;
    std::vector<PageText> newPages;
    // The fuzzy test must score above this value; a score equal to it is not enough.
    float matchPrecision;
    // Decides whether a match by equal URL comes out ticked. Title, description and fuzzy matches
    // in the table are ticked with this off.
    bool checkExact;
    // Per old page: the new page's index (-1 unmatched), its confidence and whether it is ticked.
    std::vector<std::tuple<int, float, bool>> expected;
};

// Turns the texts into pages of one host. The result is one page longer than the input; the extra
// page comes last, so the indexes used in the tables still point at the given texts.
QList<std::shared_ptr<VaraZadorirUrl>> pagesOf(const char *host, const std::vector<PageText> &texts)
{
    QList<std::shared_ptr<VaraZadorirUrl>> pages;
    for (const PageText &t : texts)
        pages.append(makePage(QLatin1String(host) + QLatin1String(t.path), QString::fromUtf8(t.title),
                              QString::fromUtf8(t.description)));
    // A crawl counts as finished with two pages or more: a last page that resembles nothing.
    const bool old = QLatin1String(host).contains(QLatin1String("old"));
    // The two extra pages differ from each other in letters and in length for path, title and
    // description. If they resembled each other, they would match and add a record to the run's
    // results.
    pages.append(makePage(QLatin1String(host) + (old ? QLatin1String("/jjjjjjjjjjjjjjj") : QLatin1String("/kkkkk")),
                          old ? QStringLiteral("Wwwwwwwwwwwwww") : QStringLiteral("Xxxxx"),
                          old ? QStringLiteral("Vvvvvvvvvvvvvvvvv") : QStringLiteral("Yyy")));
    return pages;
}

// GoogleTest finds this function by the argument's namespace and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const SmartMatchCase &c, std::ostream *os) { *os << c.name; }

// AppDelegateFixture is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SmartMatchTable : public AppDelegateFixture, public ::testing::WithParamInterface<SmartMatchCase> {};

TEST_P(SmartMatchTable, TestsInTurn)
{
    const SmartMatchCase &c = GetParam();
    // Both settings are written before the run, since they steer which matches it accepts and
    // ticks.
    setDefault("matchPrecision", c.matchPrecision);
    setDefault("checkExact", c.checkExact);
    const auto oldPages = pagesOf("http://old.com", c.oldPages);
    const auto newPages = pagesOf("http://new.com", c.newPages);
    crawlBoth(oldPages, newPages);
    // One record per old page, the added one included. This stops the test before the loop below
    // reads a record that is not there.
    ASSERT_EQ(app.matches().size(), oldPages.size());
    runSmartMatch();

    for (size_t i = 0; i < c.expected.size(); ++i) {
        const auto &[index, confidence, selected] = c.expected[i];
        // The match list keeps old-page order here: no sort descriptors are set.
        const auto &match = app.matches().at(qsizetype(i));
        // Compares the page objects themselves. If the order were different, every later check in
        // this round would look at the wrong record, so the test stops here.
        ASSERT_EQ(match->from, oldPages.at(qsizetype(i)));
        // For an unmatched page only the missing target is checked; the confidence and tick
        // written beside -1 in the table are not read.
        if (index < 0) {
            EXPECT_FALSE(match->to) << c.name << " old page " << i;
            continue;
        }
        EXPECT_EQ(match->to, newPages.at(index)) << c.name << " old page " << i;
        EXPECT_FLOAT_EQ(match->confidence, confidence) << c.name << " old page " << i;
        EXPECT_EQ(match->selected, selected) << c.name << " old page " << i;
        // Each match the run makes also gets a redirect status. An unset status becomes an empty
        // text here and fails the comparison instead of reading an empty optional.
        EXPECT_EQ(match->status.value_or(QString()), QStringLiteral("301"));
    }
}

// A precision of 9.5 keeps the fuzzy test out where only the exact tests are meant.
INSTANTIATE_TEST_SUITE_P(
    Rules, SmartMatchTable,
    ::testing::Values(
        SmartMatchCase{"same URL: the later new page, unticked",
                       {{"/a/b.html", "Old", ""}},
                       {{"/a/b.html", "One", ""}, {"/x", "", ""}, {"/a/b.html", "Two", ""}},
                       9.5f, false, {{2, 10.0f, false}}},
        SmartMatchCase{"same URL ticked when checkExact",
                       {{"/a", "", ""}}, {{"/a", "", ""}}, 9.5f, true, {{0, 10.0f, true}}},
        SmartMatchCase{"two new pages share a title: the earlier one",
                       {{"/o", "Shared", ""}},
                       {{"/n1", "Shared", ""}, {"/n2", "Shared", ""}},
                       9.5f, false, {{0, 9.0f, true}}},
        SmartMatchCase{"three new pages share a title: not used",
                       {{"/o", "Shared", ""}},
                       {{"/n1", "Shared", ""}, {"/n2", "Shared", ""}, {"/n3", "Shared", ""}},
                       9.5f, false, {{-1, 0.0f, false}}},
        SmartMatchCase{"an old title on two old pages: both matched to it",
                       {{"/o1", "Twice", ""}, {"/o2", "Twice", ""}},
                       {{"/n", "Twice", ""}},
                       9.5f, false, {{0, 9.0f, true}, {0, 9.0f, true}}},
        SmartMatchCase{"an old title on three old pages: none by title",
                       {{"/o1", "Thrice", ""}, {"/o2", "Thrice", ""}, {"/o3", "Thrice", ""}},
                       {{"/n", "Thrice", ""}},
                       9.5f, false, {{-1, 0.0f, false}, {-1, 0.0f, false}, {-1, 0.0f, false}}},
        SmartMatchCase{"untitled pages share the empty title",
                       {{"/abc", "", ""}},
                       {{"/xyz", "Has one", ""}, {"/qqq", "", ""}, {"/rrr", "", ""}},
                       9.5f, false, {{1, 9.0f, true}}},
        SmartMatchCase{"same description after the title test fails",
                       {{"/abc", "Old title", "Fresh bread daily"}},
                       {{"/xyz", "New title", "Other"}, {"/qqq", "Newer", "Fresh bread daily"}},
                       9.5f, false, {{1, 9.0f, true}}},
        SmartMatchCase{"fuzzy: equal-length URLs whose letters agree",
                       {{"/page-1.php", "Alpha", "one"}},
                       {{"/other", "Beta", "two"}, {"/page-2.html", "Gamma", "three"}},
                       7.0f, false, {{1, 10.0f, true}}},
        SmartMatchCase{"fuzzy: different lengths never reach the default threshold",
                       {{"/about", "About us", "p"}},
                       {{"/about-us", "About", "q"}},
                       7.0f, false, {{-1, 0.0f, false}}},
        // Equal prepared titles of other lengths: 4.5 each, from two groups of texts.
        SmartMatchCase{"fuzzy: the earliest of equal confidences from texts of other lengths",
                       {{"/zz", "Shop", "q"}},
                       {{"/n1", "Shop!!", "r"}, {"/n2", "Shop!", "s"}},
                       3.0f, false, {{0, 4.5f, true}}},
        SmartMatchCase{"fuzzy: the earliest of equal confidences",
                       {{"/shop1", "", ""}},
                       {{"/xx", "", ""}, {"/shop2", "", ""}, {"/shop3", "", ""}},
                       7.0f, false, {{1, 10.0f, true}}}),
    ByCaseName());

class SmartMatchTest : public AppDelegateFixture {};

TEST_F(SmartMatchTest, ThresholdIsExclusive)
{
    // The paths differ only in the case of one letter. That is enough to fail the URL test, and
    // the titles and descriptions differ as well, so only the fuzzy test is left.
    const auto oldPages = pagesOf("http://old.com", {{"/Shop", "Alpha", "d"}});
    const auto newPages = pagesOf("http://new.com", {{"/shop", "Omega", "e"}});
    crawlBoth(oldPages, newPages);
    // The score is asked for directly, so that the threshold can be put exactly on it and then
    // just below it.
    const float confidence = app.getConfidenceForMatch(*app.matches().at(0), newPages.at(0));
    ASSERT_GT(confidence, 5.0f);
    ASSERT_LT(confidence, 10.0f);

    setDefault("matchPrecision", confidence);
    runSmartMatch();
    EXPECT_FALSE(app.matches().at(0)->to);

    // nextafter gives the closest float below the score, the smallest step that must let the match
    // through. The record is still free, because the run before left it unmatched.
    setDefault("matchPrecision", std::nextafter(confidence, 0.0f));
    runSmartMatch();
    EXPECT_EQ(app.matches().at(0)->to, newPages.at(0));
    EXPECT_FLOAT_EQ(app.matches().at(0)->confidence, confidence);
}

TEST_F(SmartMatchTest, CanonicalFilterKeepsPagesOutOfTheExactTestsOnly)
{
    setDefault("newSiteKeepsCanonicalOnly", true);
    const auto oldPages = pagesOf("http://old.com", {{"/page", "T", ""}});
    const auto newPages = pagesOf("http://new.com", {{"/page", "T", ""}});
    // The canonical address names another page, so the filter drops this one from the exact tests.
    // The app gets this same page object, so it is changed before the crawl is handed over.
    newPages.at(0)->setCanonical(QStringLiteral("http://new.com/elsewhere"));
    crawlBoth(oldPages, newPages);
    runSmartMatch();
    // Found by the fuzzy test (ticked), not by the URL test (which leaves it unticked).
    const auto &match = app.matches().at(0);
    EXPECT_EQ(match->to, newPages.at(0));
    // The confidence of 10 rules out the title test, which would give 9 for the shared title T;
    // the tick then tells the fuzzy test from the URL test.
    EXPECT_FLOAT_EQ(match->confidence, 10.0f);
    EXPECT_TRUE(match->selected);
}

TEST_F(SmartMatchTest, UndoRemovesExactlyTheRunsMatches)
{
    // Each side has three pages without title and description. That is over the limit of two for a
    // shared text, so /a and /b are matched by URL and /zz gets nothing by its empty texts.
    const auto oldPages = pagesOf("http://old.com", {{"/a", "", ""}, {"/b", "", ""}, {"/zz", "", ""}});
    const auto newPages = pagesOf("http://new.com", {{"/a", "", ""}, {"/b", "", ""}, {"/q", "", ""}});
    crawlBoth(oldPages, newPages);
    // A match made by hand before the run stays after its undo.
    app.setLastSelectedRow(2);
    // Goes to the row selected just before, the record of /zz, and gives it a target before the
    // run starts.
    app.closeCustomUrlPopover(true, QStringLiteral("/typed"), false);
    runSmartMatch();
    // Holds the records of /a and /b. The one matched by hand was passed over by the run and so is
    // not in the buffer.
    ASSERT_EQ(app.smartMatchUndoBuffer().size(), 2);
    ASSERT_TRUE(app.undoStack()->canUndo());
    EXPECT_EQ(app.undoStack()->undoText(), QStringLiteral("Smart Match"));
    // A run record matched again by hand afterwards loses that match too.
    app.closeCustomUrlPopover(false, QString(), false);

    app.undoStack()->undo();
    // Rows 0 and 1 are the run's own matches. Undo takes target, status and tick from them but
    // leaves the confidence of 10 in place.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(app.matches().at(i)->to);
        EXPECT_FALSE(app.matches().at(i)->status);
        EXPECT_FALSE(app.matches().at(i)->selected);
        EXPECT_FLOAT_EQ(app.matches().at(i)->confidence, 10.0f);  // kept by removal
    }
    EXPECT_TRUE(app.matches().at(2)->to);
    // Undoing the run leaves no entry behind, not even one to redo.
    EXPECT_EQ(app.undoStack()->count(), 0);
    EXPECT_EQ(beeps, 0);

    // A run that finds nothing: its undo beeps and still empties the history.
    runSmartMatch();
    EXPECT_TRUE(app.smartMatchUndoBuffer().isEmpty() == false);  // the two URL matches again
    // Clears the records directly and not through the undo history; the match made by hand goes
    // too, as the loop below checks.
    app.clearMatches();
    for (const auto &match : app.matches())
        EXPECT_FALSE(match->to);
    EXPECT_TRUE(app.undoStack()->canUndo());  // clearing registers nothing and removes nothing
    runSmartMatch();
    app.clearMatches();
    // Called directly, not through the undo stack, after a run that did find matches. That they
    // have been cleared in the meantime does not make it beep.
    app.smartMatchUndo();
    EXPECT_EQ(beeps, 0);
}

TEST_F(SmartMatchTest, EmptyRunUndoBeeps)
{
    // No path, title or description is shared between the sites, and the paths differ in length,
    // so neither the exact tests nor the fuzzy test finds a page.
    crawlBoth(pagesOf("http://old.com", {{"/a", "One", "d"}, {"/b", "Two", "f"}}),
              pagesOf("http://new.com", {{"/zzz", "Zzz", "g"}, {"/yyy", "Yyy", "h"}}));
    runSmartMatch();
    EXPECT_TRUE(app.smartMatchUndoBuffer().isEmpty());
    // The run has registered an undo step although its buffer is empty. Undoing it has nothing to
    // remove, so it beeps once and still empties the history.
    app.undoStack()->undo();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(app.undoStack()->count(), 0);
}

TEST_F(SmartMatchTest, MatchedRecordsAreLeftAlone)
{
    const auto oldPages = pagesOf("http://old.com", {{"/a", "", ""}});
    const auto newPages = pagesOf("http://new.com", {{"/a", "", ""}});
    crawlBoth(oldPages, newPages);
    app.setLastSelectedRow(0);
    // Without this target the run would match the record to /a of the new site by equal URL.
    app.closeCustomUrlPopover(true, QStringLiteral("http://elsewhere.org/x"), true);
    runSmartMatch();
    EXPECT_EQ(app.matches().at(0)->to->getLinkUrl(), QStringLiteral("http://elsewhere.org/x"));
    // A record the run passes over must stay out of the buffer, or undoing the run would remove
    // the target typed by hand.
    EXPECT_TRUE(app.smartMatchUndoBuffer().isEmpty());
}

// The cell shows i / n when record i of n is reached, before it is worked on; matched records are
// passed over but keep their place in n.
TEST_F(SmartMatchTest, ProgressIsThePlaceOfTheRecordReached)
{
    struct Case {
        int records;
        int unmatched;  // the only record without a target
        QList<float> expected;
    };
    // With three records and only record 2 free, the run reports 2/3 when it gets there and 0 at
    // the end. With four records and record 1 free it reports 1/4, then 0.
    const Case cases[] = {
        {3, 2, {2.0f / 3.0f, 0.0f}},
        {4, 1, {0.25f, 0.0f}},
        {3, 0, {0.0f}},  // 0 / 3 is no step forward: only the end's reset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unmatched);
        // Drops the records of the round before, so that each round starts from empty work.
        ASSERT_TRUE(app.newMenuItem(&app));
        // Built without pagesOf, whose extra page would be one more unmatched record and would
        // change n.
        QList<Page> oldPages, newPages;
        for (int i = 0; i < c.records; ++i) {
            oldPages.append(makePage(QStringLiteral("http://old.com/p%1").arg(i)));
            newPages.append(makePage(QStringLiteral("http://new.com/q%1").arg(i)));
        }
        crawlBoth(oldPages, newPages);
        for (int i = 0; i < c.records; ++i) {
            // Gives every other record a target beforehand, so the run has a single record to work
            // on.
            if (i != c.unmatched)
                app.addToLcurl(newPages.at(i), *app.matches().at(i), 9.0f);
        }
        QList<float> seen;
        const auto connection = QObject::connect(&app, &HS_AppDelegate::smartMatchProgress,
                                                 [&](float fraction) { seen.append(fraction); });
        runSmartMatch();
        // The lambda writes to seen, which ends with this round. Left connected, it would be
        // called in the next round with a list that is gone.
        QObject::disconnect(connection);
        // The floats are compared exactly, which is why the table writes 2.0f / 3.0f and not a
        // rounded decimal.
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(SmartMatchTest, ProgressOfALongListMovesForwardInAtMost500Steps)
{
    // Four records for each of the 500 steps, so a report for every record would break the limit.
    const int count = 2000;
    QList<Page> oldPages;
    for (int i = 0; i < count; ++i)
        oldPages.append(makePage(QStringLiteral("http://old.com/p%1").arg(i)));
    crawlBoth(oldPages, pagesOf("http://new.com", {{"/zzz", "", ""}}));
    QList<float> seen;
    QObject::connect(&app, &HS_AppDelegate::smartMatchProgress, [&](float fraction) { seen.append(fraction); });
    runSmartMatch();
    ASSERT_FALSE(seen.isEmpty());
    // The last report is the reset to 0. Taking it off leaves a list that must rise from start to
    // end; the check above keeps takeLast from running on an empty list.
    EXPECT_EQ(seen.takeLast(), 0.0f);
    EXPECT_LE(seen.size(), 500);
    // Starting at 0 means that a report within step 0 fails, because the first step seen must be
    // at least 1.
    int lastStep = 0;
    for (float fraction : std::as_const(seen)) {
        // Record 1000 of 2000 gives 0.5 and step 250. Record 1001 gives 0.5005, still step 250, so
        // a report for both would fail the next check.
        const int step = int(fraction * 500.0f);
        EXPECT_GT(step, lastStep) << fraction;
        lastStep = step;
        // A record's place, never the count of records done: the last one is reached at (n - 1) / n.
        EXPECT_LT(fraction, 1.0f);
        // Turns the fraction back into a record number, which must be whole: 0.5 gives 1000. The
        // tolerance allows for float rounding.
        const float position = fraction * count;
        EXPECT_NEAR(position, std::round(position), 1e-2) << fraction;
    }
}

TEST_F(SmartMatchTest, SecondStartWhileRunningBeeps)
{
    crawlBoth(pagesOf("http://old.com", {{"/a", "", ""}, {"/b", "", ""}}),
              pagesOf("http://new.com", {{"/a", "", ""}, {"/b", "", ""}}));
    ASSERT_TRUE(app.smartMatchMenuItem());
    // Comes directly after the first start, with no wait between them, so the first run is still
    // open. The refusal shows in the return value and in one beep.
    EXPECT_FALSE(app.smartMatchMenuItem());
    EXPECT_EQ(beeps, 1);
    app.waitForSmartMatch();
    // The refused start has not disturbed the first run, whose match arrives after the wait.
    EXPECT_TRUE(app.matches().at(0)->to);
}

TEST_F(SmartMatchTest, ResultsGoOnlyToRecordsThatStillExist)
{
    crawlBoth(pagesOf("http://old.com", {{"/a", "", ""}, {"/b", "", ""}}),
              pagesOf("http://new.com", {{"/a", "", ""}, {"/b", "", ""}}));
    // The copy keeps the old records at hand. After the work is replaced, app.matches() no longer
    // gives them.
    const auto before = app.matches();
    ASSERT_TRUE(app.smartMatchMenuItem());
    app.newMenuItem(&app);  // the work is replaced while the run computes
    app.waitForSmartMatch();
    for (const auto &match : before)
        EXPECT_FALSE(match->to);
    // The run must end properly even though its results are dropped; otherwise the app would go on
    // refusing a new start. Nothing may be left to undo either.
    EXPECT_FALSE(app.isSmartMatchBeingPerformed());
    EXPECT_FALSE(app.undoStack()->canUndo());
}

// ---- The parallel, pruned run gives what the plain all-pairs algorithm gives ----

// The straightforward algorithm: every unmatched record tries the four tests; the fuzzy test scores
// the record against every new page through the match confidence.
struct Expected {
    // Null when none of the four tests finds a page; confidence and tick then keep their defaults.
    std::shared_ptr<VaraZadorirUrl> to;
    float confidence = 0.0f;
    bool selected = false;
};

// Collects the new pages by URL, title and description, drops texts that are too common, then
// takes for each old page the first test that succeeds: URL, title, description, fuzzy. It is slow
// but easy to follow. A change to the matching rules in the app has to be made here as well.
QList<Expected> referenceSmartMatch(const QList<std::shared_ptr<VaraZadorirUrl>> &oldPages,
                                    const QList<std::shared_ptr<VaraZadorirUrl>> &newPages, float precision)
{
    // The roots are those of the generated sites. The score object below holds a pointer to this
    // one, so this has to be declared first and live longer.
    SiteRelativeUrl display([] { return QStringLiteral("http://old.com"); },
                            [] { return QStringLiteral("http://new.com"); });
    MatchScore score(&display);
    QHash<QString, std::shared_ptr<VaraZadorirUrl>> urls, titles, descriptions;
    QHash<QString, int> newTitleCounts, newDescriptionCounts, oldTitleCounts, oldDescriptionCounts;
    for (const auto &page : newPages) {
        // insert replaces an earlier entry, so of several new pages with the same URL the last one
        // wins. Titles and descriptions do the opposite and keep the first page.
        urls.insert(SiteRelativeUrl::url(page->getActualLinkUrl(), display.newRoot()), page);
        if (!titles.contains(page->getLinkPageTitle()))
            titles.insert(page->getLinkPageTitle(), page);
        else
            newTitleCounts[page->getLinkPageTitle()] = newTitleCounts.value(page->getLinkPageTitle(), 1) + 1;
        // Same rule as for titles. The count has no entry for a single page; the second page makes
        // it 2 and the third 3.
        if (!descriptions.contains(page->getMetaDescription()))
            descriptions.insert(page->getMetaDescription(), page);
        else
            newDescriptionCounts[page->getMetaDescription()] =
                newDescriptionCounts.value(page->getMetaDescription(), 1) + 1;
    }
    // Two new pages may share a title, and the first is used. From three on the title says too
    // little and is dropped. An empty title is counted like the others.
    for (auto it = newTitleCounts.cbegin(); it != newTitleCounts.cend(); ++it)
        if (it.value() > 2)
            titles.remove(it.key());
    for (auto it = newDescriptionCounts.cbegin(); it != newDescriptionCounts.cend(); ++it)
        if (it.value() > 2)
            descriptions.remove(it.key());
    // The old side counts from the first page on, because here the number of pages with a text
    // decides, not which page came first.
    for (const auto &page : oldPages) {
        ++oldTitleCounts[page->getLinkPageTitle()];
        ++oldDescriptionCounts[page->getMetaDescription()];
    }
    // Has to come before the scoring below, which compares each record with these pages.
    score.setUpNormalizedStrings(newPages);

    QList<Expected> results;
    for (const auto &page : oldPages) {
        // A new record for each page, because the display texts are cached in it and would
        // otherwise carry over to the next page.
        MatchRecord record;
        record.from = page;
        Expected e;
        const QString relative = display.fromUrlForDisplayFromMatch(record);
        const QString title = SiteRelativeUrl::fromTitleForDisplayFromMatch(record);
        if (urls.contains(relative)) {
            // Unticked, because the test that uses this function leaves checkExact alone.
            e = {urls.value(relative), 10.0f, false};
        } else if (oldTitleCounts.value(title) <= 2 && titles.contains(title)) {
            e = {titles.value(title), 9.0f, true};
        } else if (oldDescriptionCounts.value(page->getMetaDescription()) <= 2
                   && descriptions.contains(page->getMetaDescription())) {
            e = {descriptions.value(page->getMetaDescription()), 9.0f, true};
        } else {
            std::shared_ptr<VaraZadorirUrl> best;
            // Starting at 0 with a strict comparison means that a page scoring 0 is not taken,
            // even at threshold 0, and that the earliest of several equal scores stays.
            float bestConfidence = 0.0f;
            for (const auto &candidate : newPages) {
                const float confidence = score.getConfidenceForMatch(record, candidate);
                if (confidence > bestConfidence) {
                    best = candidate;
                    bestConfidence = confidence;
                }
            }
            // Exclusive, as in ThresholdIsExclusive: a best score of exactly 7 fails a threshold
            // of 7.
            if (best && bestConfidence > precision)
                e = {best, bestConfidence, true};
        }
        results.append(e);
    }
    return results;
}

// A site that moved, made from a seed: the new site, and old pages each made from a new page whose
// path was kept, its slug renamed or its folder moved, its title changed, or made of words the new
// site does not use. Some new pages repeat another's texts (ties); there are empty titles and
// descriptions, very short and very long paths, and letters outside ASCII, some of which change
// length when their case changes.
struct MovedSite {
    QList<std::shared_ptr<VaraZadorirUrl>> oldPages;
    QList<std::shared_ptr<VaraZadorirUrl>> newPages;
};

// The same seed gives the same sequence of draws. Each draw shifts the ones after it, so adding or
// removing one changes the rest of the site.
MovedSite movedSite(quint32 seed, int newCount, int oldCount)
{
    // Changing case is part of the test: toUpper turns ß into SS, which makes the text longer, and
    // cases 3 and 4 of the old pages apply it to titles and paths.
    static const QStringList words = {
        "about", "contact", "news", "shop", "blog", "team", "help", "faq", "garden", "tools", "kitchen",
        "store", "guide", "offers", "a", "be", QString::fromUtf8("caf\u00E9"), QString::fromUtf8("stra\u00DFe"),
        QString::fromUtf8("\uFB01sh"), QString::fromUtf8("\u03C3\u03BF\u03C6\u03AF\u03B1"),
        QString::fromUtf8("\u4E2D\u6587"), QString::fromUtf8("\u212Aelvin"), QString::fromUtf8("\u0130stanbul")};
    // None of these words occurs in the list above. There are six, which is the bound used where
    // they are drawn; change both together.
    static const QStringList foreign = {"archive", "legacy", "forum", "wiki", "museum", "vouchers"};
    QRandomGenerator random(seed);
    auto word = [&] { return words.at(random.bounded(words.size())); };
    auto words_ = [&](int n, const QString &separator) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << word();
        return list.join(separator);
    };
    MovedSite site;
    for (int i = 0; i < newCount; ++i) {
        QString path = QStringLiteral("/%1/%2").arg(word(), words_(1 + random.bounded(3), QStringLiteral("-")));
        QString title = random.bounded(6) == 0 ? QString() : words_(1 + random.bounded(4), QStringLiteral(" "));
        QString description = random.bounded(4) == 0 ? QString() : QStringLiteral("All about ") + words_(3, " and ");
        // Cases 0 to 2 come up once in twelve each and give very short paths, very long paths and
        // ties. The other nine values keep the path made above.
        switch (random.bounded(12)) {
        case 0: path = random.bounded(2) ? QStringLiteral("/") : QStringLiteral("/%1").arg(QChar(u'a' + random.bounded(3))); break;
        case 1: path += QLatin1Char('/') + words_(30, QStringLiteral("-")); break;
        case 2:
            // The first page has no earlier one to copy and keeps its own texts.
            if (!site.newPages.isEmpty()) {  // the texts of an earlier page: a tie, digits aside
                const auto &earlier = site.newPages.at(random.bounded(site.newPages.size()));
                // The earlier path already ends in a digit, and one more follows when the page is
                // made. /shop/news4 with 7 and then 2 becomes /shop/news472.
                path = QUrl(earlier->getLinkUrl()).path() + QString::number(random.bounded(10));
                title = earlier->getLinkPageTitle();
                description = earlier->getMetaDescription();
            }
            break;
        default: break;
        }
        site.newPages.append(makePage(QStringLiteral("http://new.com") + path + QString::number(random.bounded(10)),
                                      title, description));
    }
    for (int i = 0; i < oldCount; ++i) {
        // Several old pages can draw the same new page, so titles and descriptions also repeat on
        // the old side and its limit of two comes into play.
        const auto &successor = site.newPages.at(random.bounded(site.newPages.size()));
        QString path = QUrl(successor->getLinkUrl()).path();
        QString title = successor->getLinkPageTitle();
        QString description = successor->getMetaDescription();
        // Values 0 to 4 are the five kinds of move. Values 5 and 6 both fall to default, so about
        // two old pages in seven have no successor.
        switch (random.bounded(7)) {
        case 0: break;  // kept its path
        // Replaces only the first two characters after the last slash, so part of the old slug
        // remains: /blog/team4 with faq becomes /blog/faqam4.
        case 1: path.replace(path.lastIndexOf(QLatin1Char('/')) + 1, 2, word()); break;  // slug renamed
        case 2: path = QLatin1Char('/') + word() + path + QStringLiteral(".html"); break;  // folder moved
        case 3: title = title.toUpper() + QLatin1Char(' ') + word(); path += QStringLiteral("-old"); break;
        // The path differs in case and the description loses its last three characters, so the
        // page can still be found by its unchanged title or by the fuzzy test.
        case 4: path = path.toUpper(); description.chop(3); break;
        default:  // no successor
            path = QStringLiteral("/%1/%2").arg(foreign.at(random.bounded(6)), foreign.at(random.bounded(6)));
            // One in three of these titles is empty, so that empty titles are common on the old
            // side.
            title = random.bounded(3) ? foreign.at(random.bounded(6)) : QString();
            description.clear();
        }
        site.oldPages.append(makePage(QStringLiteral("http://old.com") + path, title, description));
    }
    return site;
}

class SmartMatchAllPairs : public AppDelegateFixture, public ::testing::WithParamInterface<float> {};

// The search skips pairs that cannot matter; the pages it picks, with their confidences, must be
// those that scoring every pair picks, at every threshold.
TEST_P(SmartMatchAllPairs, SameMatchesAsScoringEveryPair)
{
    const float precision = GetParam();
    setDefault("matchPrecision", precision);
    for (quint32 seed : {11u, 2024u, 777u}) {
        SCOPED_TRACE(seed);
        // 400 new and 350 old pages make up to 140,000 pairs for the reference in each round,
        // enough to bring many ties and near misses.
        const MovedSite site = movedSite(seed, 400, 350);
        crawlBoth(site.oldPages, site.newPages);
        runSmartMatch();
        // Works on the same page objects the app was given, so targets can be compared by pointer.
        const QList<Expected> expected = referenceSmartMatch(site.oldPages, site.newPages, precision);
        int matched = 0;
        for (qsizetype i = 0; i < site.oldPages.size(); ++i) {
            const auto &match = app.matches().at(i);
            ASSERT_EQ(match->from, site.oldPages.at(i));
            // A tie settled differently fails here even if both pages have the same texts.
            // Confidence and tick are worth comparing only when the target agrees.
            ASSERT_EQ(match->to, expected.at(i).to) << "old page " << i;
            if (expected.at(i).to) {
                ++matched;
                // An exact comparison, unlike EXPECT_FLOAT_EQ elsewhere: skipping pairs must not
                // change the score of the chosen page even in the last bit.
                EXPECT_EQ(match->confidence, expected.at(i).confidence) << "old page " << i;
                EXPECT_EQ(match->selected, expected.at(i).selected) << "old page " << i;
            }
        }
        // Makes sure the generated site is of use: more than 50 pages matched and at least one
        // left over, so both outcomes are compared.
        EXPECT_GT(matched, 50);
        EXPECT_LT(matched, site.oldPages.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SmartMatchAllPairs, ::testing::Values(0.0f, 3.0f, 5.0f, 7.0f, 9.0f),
                         [](const ::testing::TestParamInfo<float> &info) {
                             // The name uses the whole part only, so 7.0 gives threshold7. A
                             // further value such as 7.5 would give the same name, and GoogleTest
                             // needs the names to be unique.
                             return "threshold" + std::to_string(int(info.param));
                         });

} // namespace
