/*
 * Saves crawls to a file, loads them back and checks that records, page store, spelling index,
 * insecure list and finished state match what was saved. fillCrawl or a crawl of a loopback server
 * fills the first hub, its results side writes the file, and a second HubSide reads it, so nothing
 * can pass just by staying in memory. facts() flattens a record into texts, which lets two records
 * be compared in one step. Other tests cover a cancelled panel, damaged files, nothing to save,
 * too little disc space and a failed write, where the results or the edited mark must come out as
 * stated.
 */
#include "../crawl/CrawlRunSupport.h"
#include "HubResultsFixture.h"
#include "LoopbackServer.h"
#include "CaseName.h"
#include "CrawlDataWriter.h"
#include "KeyedArchive.h"
#include "StderrCapture.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Record = VaraZadorirUrl::Ptr;

// Every fact of a record the file keeps, as one text per field.
QStringList facts(const VaraZadorirUrl &r)
{
    // Flags become words so that a failed comparison prints something readable beside the other
    // texts.
    const auto flag = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    QStringList nofollow;
    for (bool b : r.getNofollowArray())
        nofollow.append(flag(b));
    // The position in this list is what identifies a field when two records are compared, and a
    // new field that the file keeps has to be added here or its loss in a round trip goes
    // unnoticed. The lists are joined with a bar, so a difference in order or in the number of
    // entries shows up as well.
    return {r.getLinkUrl(), r.getOnPageUrlArray().join(u'|'), r.getOnPageNameArray().join(u'|'),
            r.getOnPageLinkTextArray().join(u'|'), nofollow.join(u'|'), r.getLinkText(), r.getLinkPageTitle(),
            r.getStatus(), r.getRedir(), r.getMetaRefresh(), QString::number(r.getRedirectCount()),
            r.getActualurl(), r.getChangeFrequency(), r.getMetaDescription(), r.getCanonical(),
            r.getHeadings().value_or(QStringList()).join(u'|'), r.getKeywords(), r.getValidatorStatus(),
            r.getTargetLastModified().value_or(QStringLiteral("-")), r.getTimestamp(),
            QString::number(r.getFileSizeInBytes()), QString::number(r.getFilesize()),
            QString::number(r.getFilesizecompressed()), QString::number(r.getDistanceFromHome()),
            QString::number(r.getWordCount()), QString::number(r.getSpellingCount()),
            QString::number(r.getGrammarCount()), QString::number(r.getValidatorErrors()),
            QString::number(r.getValidatorWarnings()), QString::number(r.getResponseTime()),
            QString::number(r.getLoadTime()), flag(r.getIsHTML()), flag(r.getIsImage()), flag(r.isStartingPoint()),
            flag(r.isInternal()), flag(r.isBlacklisted()), flag(r.isInBadCollection()),
            flag(r.getHeadContainsNoIndex()), flag(r.getHeadContainsNoFollow()), flag(r.isKeywordStuffed())};
}

// A small crawl: a starting page with every fact, a redirected bad link found twice, an image and a
// link not checked yet; the page store holds the page, the spelling index and insecure list are set.
void fillCrawl(HubSide &s)
{
    // This id is what getDataBelongsToID() has to give after the load.
    s.config.id = QStringLiteral("site-7");
    s.controls.setValue(CrawlControl::checkSpelling, 1);
    // The last argument decides whether the record also goes into the page store. It is true for
    // this record alone, which is why the loaded store is expected to hold one page.
    const Record page = s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), true);
    page->addOnPageUrl(QStringLiteral("http://127.0.0.1/"));
    page->addOnPageName(QStringLiteral("Home"));
    page->addOnPageLinkText(QStringLiteral("A page"));
    page->addNofollow(false);
    page->setLinkText(QStringLiteral("A page"));
    page->setLinkPageTitle(QStringLiteral("Page A"));
    page->setMetaRefresh(QStringLiteral("http://127.0.0.1/b"));
    page->setMetaDescription(QStringLiteral("About A"));
    page->setHeadings(QStringList{QStringLiteral("Title"), QStringLiteral("\tSub")});
    page->setTargetLastModified(QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
    // The sizes are not round, so a change of unit or a lost fraction shows: the 1500 below is
    // expected to read back from getFilesizecompressed() as exactly 1.0.
    page->setFileSize(2047);
    page->setFileSizeCompressed(1500);
    page->setWordCount(321);
    page->setValidatorErrors(5);
    page->setResponseTimeInterval(0.25);
    page->setIsStartingPoint(true);
    page->setKeywordStuffed(true);

    const Record moved = s.addRecord(QStringLiteral("http://127.0.0.1/old"), QStringLiteral("404 Not Found"), false);
    // The URL, name and link text lists run in parallel, one entry for each place where the link
    // was found, so each round must add to all three.
    for (const char *on : {"http://127.0.0.1/", "http://127.0.0.1/a"}) {
        moved->addOnPageUrl(QString::fromLatin1(on));
        moved->addOnPageName(QStringLiteral("untitled"));
        moved->addOnPageLinkText(QStringLiteral("old"));
    }
    // One flag for each of the two places above, set in one go: nofollow on the first page and not
    // on the second. Mixed values reveal a load that swaps or merges them.
    moved->setNoFollowArray(QList<bool>{true, false});
    moved->setRedir(QStringLiteral("http://127.0.0.1/new"));
    moved->setRedirectCount(1);
    moved->setIsInBadCollection(true);
    moved->setIsBlacklisted(true);

    const Record image = s.addRecord(QStringLiteral("http://127.0.0.1/pic.png"), QStringLiteral("200 OK"), false);
    image->setIsHTML(false);
    page->addLinkedImage(image);
    // The empty status marks a link that has not been checked. It makes this crawl 3 checked out
    // of 4.
    s.addRecord(QStringLiteral("http://127.0.0.1/later"), QString(), false);

    // The word goes in with a capital, while the round trip test looks it up as "teh", so the
    // index has to be keyed by the lower-case form.
    s.store.addWords({QStringLiteral("Teh")}, page);
    s.hub.getInsecureList() = {
        QVariantMap{{"type", 1}, {"url", "http://127.0.0.1/a"}, {"array", QStringList{"http://x.test/i.js"}}}};
}

Record nth(VaraZadorirHub &hub, int n)
{
    return hub.getnthRecord(n);
}

TEST_F(HubResultsTest, SavedFileLoadsBackThroughTheLoadCommand)
{
    HubSide saved;
    fillCrawl(saved);
    panelAnswer = pathIn(QStringLiteral("crawl.corvexa"));
    saved.hub.setDataEdited(true);
    // This form asks the panel for the path, whereas the form used in later tests is given one.
    // True saves the good links too; false keeps to the bad ones.
    ASSERT_TRUE(saved.side.writeDatabase(true).ok());
    EXPECT_FALSE(saved.side.dataEdited());
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, FilePanelRequest::Kind::Save);
    EXPECT_EQ(panels[0].extensions, QStringList{"corvexa"});

    HubSide loaded;
    // A record that is there before the load shows that loading replaces the results: the count
    // must be 4, not 5, and this URL must no longer be found.
    loaded.addRecord(QStringLiteral("http://127.0.0.1/earlier"), QStringLiteral("200 OK"), true);
    const Result<void> read = loaded.side.loadLinks(&loaded.hub);
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(panels[1].kind, FilePanelRequest::Kind::Open);
    EXPECT_TRUE(panels[1].extensions.contains("corvexa") && panels[1].extensions.contains("plist"));

    // This has to stop the test on a wrong count, because the loop below dereferences records 0 to
    // 3.
    ASSERT_EQ(loaded.hub.getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(facts(*nth(loaded.hub, i)), facts(*nth(saved.hub, i))) << i;
    // Linked images are not read back; the rest of the crawl's state is.
    EXPECT_TRUE(nth(loaded.hub, 0)->getFlattenedLinkedImagesArray().isEmpty());
    EXPECT_EQ(nth(loaded.hub, 0)->getFilesizecompressed(), 1.0f);
    EXPECT_EQ(loaded.store.getCollection().size(), 1);
    // Compares pointers, not contents: the store and the hub must share one record, or a later
    // change to one would not reach the other.
    EXPECT_EQ(loaded.store.getCollection().value(0), nth(loaded.hub, 0));
    EXPECT_EQ(loaded.store.getMisspelledWordDictionary().value("teh"), QList<Record>{nth(loaded.hub, 0)});
    EXPECT_EQ(loaded.hub.getInsecureList(), saved.hub.getInsecureList());
    EXPECT_TRUE(loaded.hub.getScanningHttpsSite());
    EXPECT_EQ(loaded.hub.getDataBelongsToID(), QStringLiteral("site-7"));
    EXPECT_EQ(loaded.hub.lcurlForUrl(QStringLiteral("http://127.0.0.1/earlier")), nullptr);
    // Records 0 and 1 both list the home page among the pages they were found on; the image and
    // the unchecked link list none. The lookup by page must therefore be rebuilt from the loaded
    // records, in their order.
    EXPECT_EQ(loaded.hub.linksOnPage(QStringLiteral("http://127.0.0.1/")),
              (QList<Record>{nth(loaded.hub, 0), nth(loaded.hub, 1)}));

    // The finished state: 3 of 4 checked, so the loaded-not-all-checked finish code.
    EXPECT_TRUE(loaded.hub.isCrawlFinished());
    EXPECT_TRUE(loaded.store.getCrawlFinished());
    // A 404 counts as checked too. What matters is that a status is present, so just the last
    // record is left out.
    EXPECT_EQ(loaded.hub.getNumberDone(), 3u);
    EXPECT_EQ(loaded.hub.getBadCollectionCount(), 1);
    EXPECT_EQ(loaded.hub.getActionWhenFinished(), VaraZadorirHub::FinishLoadedNotAllChecked);
    // The domain is the bare host of the first link, without scheme or path.
    EXPECT_EQ(loaded.hub.getDomains(), QStringList{"127.0.0.1"});
}

TEST_F(HubResultsTest, ACrawlOfTheLoopbackSiteComesBackWhole)
{
    LoopbackServer server;
    // Without a listening server the crawl would fail for a reason that has nothing to do with
    // saving.
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/"),
                 LoopbackResponse::html("<html><head><title>Home</title><meta name=\"description\" content=\"Start\">"
                                        "</head><body><h1>Welcome</h1><a href=\"/a\">A</a> <a href=\"/gone\">Gone</a> "
                                        "<a href=\"/moved\" rel=\"nofollow\">Moved</a></body></html>"));
    // This page links back to the home page, so the saved crawl contains a cycle.
    server.route(QStringLiteral("/a"), LoopbackResponse::html("<html><head><title>Page A</title></head><body>"
                                                              "<h2>Part</h2><a href=\"/\">Home</a></body></html>"));
    server.route(QStringLiteral("/gone"), LoopbackResponse::html("<html><body>no</body></html>", 404));
    server.route(QStringLiteral("/moved"), LoopbackResponse::redirect(301, "/a"));
    CrawlRig<> rig;
    ASSERT_TRUE(rig.crawl(server.url().toString()));
    // These are lower bounds to prove that the crawl found enough to be worth saving. The exact
    // numbers are compared with the loaded hub further down.
    ASSERT_GE(rig.hub.getCount(), 4);
    ASSERT_GE(rig.hub.countBadCollection(), 1);
    // The rig brings its own hub, so a results side is put on top of it for the save.
    HubResultsSide saving(rig.hub);
    // Reports 2^50 free bytes, which keeps the test independent of the real disc. The cast comes
    // before the shift because shifting a 32-bit int by 50 places is undefined.
    saving.setFreeSpaceQuery([](const QString &) { return quint64(1) << 50; });
    const QString path = pathIn(QStringLiteral("crawl.corvexa"));
    ASSERT_TRUE(saving.writeDatabase(path, true).ok());

    HubSide loaded;
    ASSERT_TRUE(loaded.side.readDatabaseFromLocation(path).ok());
    // Loading by path is done in two steps here, and the counts and domains are checked after the
    // second. loadLinks in the first test reaches the same finished state in one call.
    loaded.side.actionsAfterLoadingLinks();
    ASSERT_EQ(loaded.hub.getCount(), rig.hub.getCount());
    for (int i = 0; i < rig.hub.getCount(); ++i)
        EXPECT_EQ(facts(*nth(loaded.hub, i)), facts(*nth(rig.hub, i))) << i;
    EXPECT_EQ(loaded.store.getCollection().size(), rig.store.getCollection().size());
    EXPECT_EQ(loaded.hub.getBadCollectionCount(), rig.hub.getBadCollectionCount());
    // The crawl has finished, so each record has been checked and the number done equals the
    // count.
    EXPECT_EQ(loaded.hub.getNumberDone(), quint64(rig.hub.getCount()));
    EXPECT_EQ(loaded.hub.getDomains(), QStringList{"127.0.0.1"});
}

TEST_F(HubResultsTest, TenRecordsEightCheckedLoadAsEightDone)
{
    HubSide saved;
    // p0 to p7 get a status, while p8 and p9 stay empty and so count as unchecked.
    for (int i = 0; i < 10; ++i)
        saved.addRecord(QStringLiteral("http://127.0.0.1/p%1").arg(i), i < 8 ? QStringLiteral("200 OK") : QString(),
                        false);
    const QString path = pathIn(QStringLiteral("ten.plist"));
    ASSERT_TRUE(saved.side.writeDatabase(path, true).ok());

    HubSide loaded;
    ASSERT_TRUE(loaded.side.readDatabaseFromLocation(path).ok());
    loaded.side.actionsAfterLoadingLinks();
    EXPECT_EQ(loaded.hub.getNumberDone(), 8u);
    EXPECT_EQ(loaded.hub.getActionWhenFinished(), 6);
}

TEST_F(HubResultsTest, AFirstLinkWithoutAHostGivesNoDomain)
{
    HubSide saved;
    // A file URL with three slashes has an empty host, so no domain can be taken from it.
    saved.addRecord(QStringLiteral("file:///tmp/page.html"), QStringLiteral("200 OK"), false);
    const QString path = pathIn(QStringLiteral("local.plist"));
    ASSERT_TRUE(saved.side.writeDatabase(path, true).ok());
    HubSide loaded;
    // An old domain is set first, so the empty list at the end proves that the load cleared it and
    // did not just leave it unset.
    loaded.hub.setDomains({QStringLiteral("old.test")});
    ASSERT_TRUE(loaded.side.readDatabaseFromLocation(path).ok());
    loaded.side.actionsAfterLoadingLinks();
    EXPECT_TRUE(loaded.hub.getDomains().isEmpty());
    // The single record has a status, so this load is complete and gives a different finish code
    // from the partly checked one above.
    EXPECT_EQ(loaded.hub.getActionWhenFinished(), 0);
}

TEST_F(HubResultsTest, CancellingTheOpenPanelKeepsTheResults)
{
    HubSide s;
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), true);
    // An empty answer stands for a cancelled panel.
    panelAnswer.clear();
    StderrCapture log;
    EXPECT_FALSE(s.side.loadLinks(&s.hub).ok());
    const QString lines = log.text();
    EXPECT_TRUE(lines.contains("Not OK button")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("loading links not successful")) << lines.toStdString();
    EXPECT_EQ(s.hub.getCount(), 1);
    EXPECT_EQ(s.store.getCollection().size(), 1);
    EXPECT_NE(s.hub.lcurlForUrl(QStringLiteral("http://127.0.0.1/a")), nullptr);
    // Without a sender nothing is asked.
    EXPECT_FALSE(s.side.loadLinks(nullptr).ok());
    // Still the one request from the first call: a null sender has to be turned away before the
    // panel opens.
    EXPECT_EQ(panels.size(), 1);
}

// One damaged file. The content comes from a function, so it is built while the test runs and not
// when the cases are registered, which matters for the case that saves a whole crawl first.
struct CorruptCase {
    const char *name;
    QByteArray (*bytes)();  // none: the file does not exist
};

// Joins the results fixture, with its temporary folder and panel answers, to the list of cases.
class CorruptFileTest : public HubResultsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, LeavesTheResultsAndSaysWhy)
{
    HubSide s;
    // The record, the insecure list and the id are set up front because a load that clears before
    // it has checked the file would lose them.
    const Record kept = s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), true);
    s.hub.getInsecureList() = {QVariantMap{{"type", 1}}};
    s.hub.setDataBelongsToID(QStringLiteral("mine"));
    const QString path = pathIn(QStringLiteral("bad.plist"));
    // The block closes the file at its end, so the bytes are on disc before the load opens it.
    if (GetParam().bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().bytes());
    }
    panelAnswer = path;
    const Result<void> read = s.side.loadLinks(&s.hub);
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().isEmpty());
    EXPECT_EQ(s.hub.getCount(), 1);
    // The very same record must remain, not an equal one built anew.
    EXPECT_EQ(s.hub.getnthRecord(0), kept);
    EXPECT_EQ(s.store.getCollection().size(), 1);
    EXPECT_EQ(s.hub.getInsecureList().size(), 1);
    EXPECT_EQ(s.hub.getDataBelongsToID(), QStringLiteral("mine"));
    EXPECT_EQ(s.hub.lcurlForUrl(QStringLiteral("http://127.0.0.1/a")), kept);
}

QByteArray archiveOf(const QVariant &root)
{
    Result<QByteArray> bytes = KeyedArchive::archive(root);
    return bytes ? *bytes : QByteArray();
}

// Gives the bytes of a real one-record save, or an empty array if the save or the read fails. The
// temporary folder lives until the return, and the file, declared after it, is closed before the
// folder is removed.
QByteArray savedCrawl()
{
    HubSide s;
    s.addRecord(QStringLiteral("http://127.0.0.1/x"), QStringLiteral("200 OK"), false);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("x.plist"));
    if (!s.side.writeDatabase(path, true))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The cases go deeper step by step: no file, bytes that are no archive, a truncated archive, a
// wrong root type, a missing link list, an empty one and a wrong element type. Test name suffixes
// may hold just letters, digits and underscores, so the spaced names pass through caseName.
INSTANTIATE_TEST_SUITE_P(
    HubResults, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"missing file", nullptr},
        CorruptCase{"not an archive", [] { return QByteArray("hello, world"); }},
        CorruptCase{"cut short", [] { return savedCrawl().chopped(40); }},
        CorruptCase{"root is a list", [] { return archiveOf(QVariantList{QStringLiteral("x")}); }},
        CorruptCase{"no links", [] { return archiveOf(QVariantMap{{"selectedSiteID", "x"}}); }},
        CorruptCase{"empty link list", [] { return archiveOf(QVariantMap{{"varazadorirUrls", QVariantList()}}); }},
        CorruptCase{"a link that is not a dictionary",
                    [] { return archiveOf(QVariantMap{{"varazadorirUrls", QVariantList{QStringLiteral("x")}}}); }}),
    [](const ::testing::TestParamInfo<CorruptCase> &info) { return caseName(info.param.name); });

TEST_F(HubResultsTest, NothingToSaveWritesNoFileAndClearsTheEdit)
{
    // An empty hub is not a failure: the save reports success, writes nothing and treats the edit
    // as dealt with.
    HubSide s;
    s.hub.setDataEdited(true);
    const QString path = pathIn(QStringLiteral("none.plist"));
    EXPECT_TRUE(s.side.writeDatabase(path, true).ok());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(s.side.dataEdited());

    // Only good records and a bad-links-only save: nothing qualifies either.
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    // The save above cleared the mark, so it has to be set again for the second check to mean
    // anything.
    s.hub.setDataEdited(true);
    EXPECT_TRUE(s.side.writeDatabase(path, false).ok());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(s.side.dataEdited());
}

TEST(HubResultsSpace, TheArchivePlusSpareRoomMustBeFree)
{
    struct Case {
        quint64 free, archive;
        bool enough;
    };
    // The spare room is 786,432,000 bytes, so an archive of 300,000,000 needs 1,086,432,000 free.
    // One byte less is refused and the exact amount is enough. An empty archive still needs the
    // spare room.
    for (const Case &c : {Case{1'000'000'000, 300'000'000, false}, Case{1'086'431'999, 300'000'000, false},
                          Case{1'086'432'000, 300'000'000, true}, Case{786'432'000, 0, true}})
        EXPECT_EQ(HubResultsSide::enoughSpace(c.free, c.archive), c.enough) << c.free << " " << c.archive;
}

TEST_F(HubResultsTest, LowSpaceOnTheTargetRefusesTheWriteAndKeepsTheEdit)
{
    HubSide s;
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    // The file sits in a subfolder so that the test can tell whether the space query is asked
    // about the file's own folder or about some other one.
    const QString path = pathIn(QStringLiteral("sub/low.plist"));
    QDir(work.path()).mkdir(QStringLiteral("sub"));
    QString askedFor;
    quint64 freeBytes = 0;
    // The lambda captures by reference, so raising freeBytes later changes the answer without
    // setting a new query.
    s.side.setFreeSpaceQuery([&](const QString &folder) {
        askedFor = folder;
        return freeBytes;
    });
    s.hub.setDataEdited(true);
    // This archive also holds one record, and its URL differs from the one above in the last
    // letter only, so its size serves as the size of the file to be written.
    const QByteArray archive = savedCrawl();
    ASSERT_FALSE(archive.isEmpty());

    // One byte short of archive plus spare room. Adding 1 further down lands exactly on the limit,
    // where the same save must succeed.
    freeBytes = HubResultsSide::kSpareDiscSpace + quint64(archive.size()) - 1;
    EXPECT_FALSE(s.side.writeDatabase(path, true).ok());
    EXPECT_EQ(askedFor, pathIn(QStringLiteral("sub")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(s.side.dataEdited());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Low disc space"));
    EXPECT_EQ(alerts[0].buttons, QStringList{"OK"});

    freeBytes += 1;
    EXPECT_TRUE(s.side.writeDatabase(path, true).ok());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(s.side.dataEdited());
}

TEST_F(HubResultsTest, AFailedWriteSaysSoAndKeepsTheEdit)
{
    HubSide s;
    s.addRecord(QStringLiteral("http://127.0.0.1/a"), QStringLiteral("200 OK"), false);
    s.hub.setDataEdited(true);
    // The save does not create missing folders, so this path cannot be opened for writing. The
    // error and the log must both name it.
    const QString path = pathIn(QStringLiteral("no-such-folder/x.plist"));
    StderrCapture log;
    const Result<void> written = s.side.writeDatabase(path, true);
    const QString lines = log.text();
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains(path)) << written.error().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("links not written successfully to %1").arg(path)));
    EXPECT_TRUE(s.side.dataEdited());
}

}  // namespace
