/*
 * Saves crawl results to one file per site id, autosave/<id>.plist under the work folder, and
 * reads them back. Each test sets the "autosave" default through ScopedDefaults, drives a HubSide,
 * and then looks at the files on disk and at the edited flag. That flag links the paths: closing a
 * window writes only when it is set, and a successful save on closing or quitting clears it.
 * Quitting differs in that the answer may come later, through a callback that needs the event loop
 * to run.
 */
#include "CaseName.h"
#include "HubResultsFixture.h"
#include "EventWait.h"
#include "StderrCapture.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

using Record = VaraZadorirUrl::Ptr;

// Hidden files are included so that a stray one also breaks the "nothing was written" checks. The
// order is unspecified, which is harmless while callers expect one file at most.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

struct IdCase {
    const char *name;
    QString id;
    bool accepted;
};

// HubResultsTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AutosaveIdTest : public HubResultsTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(AutosaveIdTest, NamesAFileInsideTheAutosaveFolderOrNone)
{
    HubSide s;
    const Result<QString> path = s.side.autosaveFileForSiteID(GetParam().id);
    ASSERT_EQ(path.ok(), GetParam().accepted) << (path ? path->toStdString() : path.error().toStdString());
    if (path) {
        // Folder and name are checked apart: the first shows that the id did not move the file
        // elsewhere, the second that the id is kept unchanged, so "a.b" gives "a.b.plist" and its
        // dot is not taken for an extension.
        EXPECT_EQ(QFileInfo(*path).absolutePath(), QDir(work.path()).filePath(QStringLiteral("autosave")));
        EXPECT_EQ(QFileInfo(*path).fileName(), GetParam().id + QStringLiteral(".plist"));
    }
}

// Two leading dots are enough for a refusal, even in "..x", which would be an ordinary file name;
// the single inner dot of "a.b" is accepted. The case names contain spaces, which gtest does not
// allow in test names, so they go through caseName.
INSTANTIATE_TEST_SUITE_P(
    HubResults, AutosaveIdTest,
    ::testing::Values(IdCase{"plain", QStringLiteral("site-7"), true}, IdCase{"dotted", QStringLiteral("a.b"), true},
                      IdCase{"empty", QString(), false}, IdCase{"slash", QStringLiteral("a/b"), false},
                      IdCase{"leading slash", QStringLiteral("/etc/x"), false},
                      IdCase{"backslash", QStringLiteral("a\\b"), false}, IdCase{"parent", QStringLiteral(".."), false},
                      IdCase{"parent prefix", QStringLiteral("..x"), false},
                      IdCase{"nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false}),
    [](const ::testing::TestParamInfo<IdCase> &info) { return caseName(info.param.name); });

TEST_F(HubResultsTest, WithAutosaveAbsentNothingIsReadOrWritten)
{
    ScopedDefaults off;
    // The key is removed, not set to false, to show that a missing setting counts as off. The site
    // id and the edited flag are both set below, so neither of them can be what stops the write.
    off.remove(QStringLiteral("autosave"));
    HubSide s;
    s.config.id = QStringLiteral("site-7");
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    s.hub.setDataEdited(true);
    EXPECT_FALSE(s.side.windowDelegateWillCloseForSiteID(QStringLiteral("site-7")));
    EXPECT_FALSE(s.side.LoadDataIfAvailableForSiteID(QStringLiteral("site-7")));
    EXPECT_TRUE(filesUnder(work.path()).isEmpty());
    // The refused load must leave the hub as it was: the record is still there and the data still
    // counts as edited.
    EXPECT_EQ(s.hub.getCount(), 1);
    EXPECT_TRUE(s.side.dataEdited());
}

TEST_F(HubResultsTest, AnEmptySiteIdWritesNoAutosave)
{
    ScopedDefaults on{{QStringLiteral("autosave"), true}};
    HubSide s;
    // The config's site id is left as HubSide made it, so with the setting on, the missing id is
    // what ends the save.
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    StderrCapture log;
    s.side.autosaveData(&s.hub);
    EXPECT_TRUE(log.text().contains("didn't autosave because config manager didn't supply ID for current site."));
    EXPECT_TRUE(filesUnder(work.path()).isEmpty());
}

TEST_F(HubResultsTest, AnAutosaveIsFoundAndLoadedForItsSite)
{
    ScopedDefaults on{{QStringLiteral("autosave"), true}};
    HubSide saved;
    saved.config.id = QStringLiteral("site-7");
    saved.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), true);
    // addRecord hands back the record, which is marked bad here so that the load can be seen to
    // restore the bad count.
    saved.addRecord(QStringLiteral("http://127.0.0.1/b"), QStringLiteral("404 Not Found"), false)
        ->setIsInBadCollection(true);
    saved.side.autosaveData(&saved.hub);
    const QString file = QDir(work.path()).filePath(QStringLiteral("autosave/site-7.plist"));
    EXPECT_EQ(filesUnder(work.path()), QStringList{file});
    EXPECT_TRUE(saved.side.dataOnDiscForSiteId(QStringLiteral("site-7")));
    EXPECT_FALSE(saved.side.dataOnDiscForSiteId(QStringLiteral("site-8")));
    // Joined to the autosave folder, this id would lead back to the file that does exist, so a
    // false answer shows that the id itself is refused.
    EXPECT_FALSE(saved.side.dataOnDiscForSiteId(QStringLiteral("../autosave/site-7")));

    HubSide loaded;
    // Gives the second hub traces of another crawl, a record, a page index entry and a count of 5,
    // so the checks after the load can tell replacing from merging.
    const Record earlier = loaded.addRecord(QStringLiteral("http://127.0.0.1/earlier"), QStringLiteral("200 OK"), true);
    earlier->addOnPageUrl(QStringLiteral("http://127.0.0.1/home"));
    loaded.hub.setDubiousCollectionCount(5);
    EXPECT_TRUE(loaded.side.LoadDataIfAvailableForSiteID(QStringLiteral("site-7")));
    // An ASSERT, because the next line needs two records. Indexes start at 0, so number 1 is the
    // second one saved and the order has survived.
    ASSERT_EQ(loaded.hub.getCount(), 2);
    EXPECT_EQ(loaded.hub.getnthRecord(1)->getLinkUrl(), QStringLiteral("http://127.0.0.1/b"));
    EXPECT_EQ(loaded.hub.getBadCollectionCount(), 1);
    // The earlier crawl's index and counts are gone, as after the load command.
    EXPECT_EQ(loaded.hub.getDubiousCollectionCount(), 0);
    EXPECT_TRUE(loaded.hub.linksOnPage(QStringLiteral("http://127.0.0.1/home")).isEmpty());
    EXPECT_EQ(loaded.hub.lcurlForUrl(QStringLiteral("http://127.0.0.1/earlier")), nullptr);
    EXPECT_EQ(loaded.store.getCollection().size(), 1);
    EXPECT_TRUE(loaded.hub.isCrawlFinished());

    StderrCapture log;
    EXPECT_FALSE(loaded.side.LoadDataIfAvailableForSiteID(QStringLiteral("site-8")));
    EXPECT_TRUE(log.text().contains("autosave is on but no file found at"));
}

TEST_F(HubResultsTest, ClosingAWindowSavesOnlyEditedData)
{
    ScopedDefaults on{{QStringLiteral("autosave"), true}};
    HubSide s;
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    // Adding a record does not by itself mark the data as edited, so this close has nothing to
    // save.
    EXPECT_FALSE(s.side.windowDelegateWillCloseForSiteID(QStringLiteral("site-7")));
    EXPECT_FALSE(s.side.dataOnDiscForSiteId(QStringLiteral("site-7")));

    s.hub.setDataEdited(true);
    EXPECT_TRUE(s.side.windowDelegateWillCloseForSiteID(QStringLiteral("site-7")));
    EXPECT_TRUE(s.side.dataOnDiscForSiteId(QStringLiteral("site-7")));
    EXPECT_FALSE(s.side.dataEdited());

    // The save above cleared the flag, so it is set again; otherwise the close would be turned
    // down for lack of edits and not for its id.
    s.hub.setDataEdited(true);
    EXPECT_FALSE(s.side.windowDelegateWillCloseForSiteID(QStringLiteral("../escape")));
    // This is where "../escape" would land: one level above the autosave folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(work.path()).filePath(QStringLiteral("escape.plist"))));
    // The edits were not written, so the flag must stay set.
    EXPECT_TRUE(s.side.dataEdited());
}

}  // namespace

namespace {

// The reply and the write are separate expectations, because a quit can be answered later and
// still write nothing.
struct QuitCase {
    const char *name;
    bool autosave;
    QString siteID;
    HubResultsSide::TerminateReply reply;
    bool writes;
};

class QuitTest : public HubResultsTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, SavesOnAWorkerThenRepliesOrQuitsAtOnce)
{
    const QuitCase &c = GetParam();
    ScopedDefaults setting;
    if (c.autosave)
        setting.set(QStringLiteral("autosave"), true);
    else
        setting.remove(QStringLiteral("autosave"));
    HubSide s;
    s.config.id = c.siteID;
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    s.hub.setDataEdited(true);
    const QString temp = WorkFolder::temp();
    // With an empty path, the later check that the folder is gone would pass without proving
    // anything.
    ASSERT_FALSE(temp.isEmpty());

    int replies = 0;
    bool allowed = false;
    // The callback writes to locals by reference, so a delayed reply has to arrive before the test
    // returns; the wait below sees to that.
    EXPECT_EQ(s.side.applicationShouldTerminate([&](bool ok) {
        ++replies;
        allowed = ok;
    }),
              c.reply);
    // Checked before any waiting: the temporary folder is gone when the call returns, whichever
    // reply it gives.
    EXPECT_FALSE(QFileInfo::exists(temp));
    if (c.reply == HubResultsSide::TerminateReply::Later) {
        ASSERT_TRUE(waitUntil([&] { return replies == 1; }));
        EXPECT_TRUE(allowed);
    }
    // Runs the event loop a little longer so that a second reply, or one after Now, would still be
    // counted.
    pump(20);
    EXPECT_EQ(replies, c.reply == HubResultsSide::TerminateReply::Later ? 1 : 0);
    const QStringList files = filesUnder(work.path());
    EXPECT_EQ(files.size(), c.writes ? 1 : 0);
    EXPECT_EQ(s.side.dataEdited(), !c.writes);
}

// With no site id the reply is still Later and the callback still allows the quit, though nothing
// is saved and the data stays edited: a save that cannot be made does not hold up quitting.
INSTANTIATE_TEST_SUITE_P(
    HubResults, QuitTest,
    ::testing::Values(QuitCase{"autosave off", false, QStringLiteral("site-7"), HubResultsSide::TerminateReply::Now, false},
                      QuitCase{"autosave on", true, QStringLiteral("site-7"), HubResultsSide::TerminateReply::Later, true},
                      QuitCase{"no site id", true, QString(), HubResultsSide::TerminateReply::Later, false}),
    [](const ::testing::TestParamInfo<QuitCase> &info) { return caseName(info.param.name); });

}  // namespace
