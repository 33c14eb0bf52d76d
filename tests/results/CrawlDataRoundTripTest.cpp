/*
 * Saves a small made-up crawl, loads it again and compares field by field, including the places
 * where the format does not give back what went in. A fixture holds three records and builds the
 * writer's source from them; the bytes go through the reader, and an owner that only takes notes
 * shows what the new records report while they are made. Other tests look at the raw archive for
 * what a save of bad links leaves out, at a value that cannot be archived, and at links with
 * missing or mistyped values.
 */
#include "CrawlDataReader.h"
#include "CrawlDataWriter.h"
#include "KeyedArchive.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"

#include <QPointF>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Record = VaraZadorirUrl::Ptr;

// Keeps what records tell their owner while they are made.
class RecordingOwner : public VaraZadorirUrlOwner {
public:
    // A repeated key would replace the earlier record, so the size of the hash shows how many
    // different addresses were reported.
    void addToLookup(const Record &record, const QString &key) override { lookup.insert(key, record); }
    // Appending keeps the order of the reports, which the test compares with the order in the
    // file.
    void addLink(const Record &record, const QString &forPage) override { byPage[forPage].append(record); }

    QHash<QString, Record> lookup;
    QHash<QString, QList<Record>> byPage;
};

// Made without an owner, so building the fixture reports to nobody; only loaded records get the
// recording owner.
Record link(const QString &url)
{
    Record r = VaraZadorirUrl::initWithOwner(nullptr);
    r->setLinkUrl(url, false);
    return r;
}

// A page with every field the file keeps, a redirected bad link found on it twice, and an image.
struct Crawl {
    // Three kinds of record: an ordinary page, a bad link that redirects, and an image found on no
    // page.
    Record page = link(QStringLiteral("http://site.test/a"));
    Record moved = link(QStringLiteral("http://site.test/old"));
    Record image = link(QStringLiteral("http://site.test/pic.PNG"));

    Crawl()
    {
        page->addOnPageUrl(QStringLiteral("http://site.test/"));
        page->addOnPageName(QStringLiteral("Home"));
        page->addOnPageLinkText(QStringLiteral("A page"));
        page->addNofollow(false);
        page->setLinkText(QStringLiteral("A page"));
        page->setLinkPageTitle(QStringLiteral("Page A"));
        page->setStatus(QStringLiteral("200 OK"));
        page->setMetaRefresh(QStringLiteral("http://site.test/b"));
        page->setChangeFrequency(QStringLiteral("daily"));
        page->setMetaDescription(QStringLiteral("About A"));
        page->setCanonical(QStringLiteral("http://site.test/a"));
        // The leading tab is part of the heading and has to survive the round trip.
        page->setHeadings(QStringList{QStringLiteral("Title"), QStringLiteral("\tSub")});
        page->setKeywords(QStringLiteral("a, b"));
        page->setValidatorStatus(QStringLiteral("valid"));
        page->setTargetLastModified(QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
        page->setTimestamp(QStringLiteral("2030-01-01 10:00:00"));
        // Chosen to tell cutting off from rounding: 2047 bytes are just short of 2 KB, and 1500
        // are about 1.46 KB. Both must come back as 1 KB.
        page->setFileSize(2047);
        page->setFileSizeCompressed(1500);
        page->setDistanceFromHome(1);
        page->setWordCount(321);
        page->setSpellingCount(4);
        page->setGrammarCount(2);
        page->setValidatorErrors(5);
        page->setValidatorWarnings(6);
        // A quarter and one and a half are exact in binary, so they can be compared without
        // tolerance.
        page->setResponseTimeInterval(0.25);
        page->setLoadTimeInterval(1.5);
        page->setIsStartingPoint(true);
        page->setHeadContainsNoIndex(true);
        page->setHeadContainsNoFollow(true);
        page->setKeywordStuffed(true);
        page->addLinkedImage(image);

        // Two occurrences, one entry per list and page; position i in each list describes the same
        // occurrence.
        for (const char *on : {"http://site.test/", "http://site.test/a"}) {
            moved->addOnPageUrl(QString::fromLatin1(on));
            moved->addOnPageName(QStringLiteral("untitled"));
            moved->addOnPageLinkText(QStringLiteral("old"));
        }
        // The nofollow flags belong to the same positions: true for the home page, false for the
        // page "a".
        moved->setNoFollowArray(QList<bool>{true, false});
        moved->setStatus(QStringLiteral("200 OK < 301 Moved Permanently"));
        moved->setRedir(QStringLiteral("http://site.test/new"));
        moved->setRedirectCount(1);
        moved->setIsInternal(false);
        moved->setIsBlacklisted(true);
        // This flag alone makes the link part of a save of bad links only.
        moved->setIsInBadCollection(true);

        image->setIsHTML(false);
    }

    CrawlDataWriter::Source source() const
    {
        CrawlDataWriter::Source s;
        s.collection = {page, moved, image};
        // Compares the records themselves, so only the page counts as stored. The function keeps a
        // pointer to this Crawl, which must outlive the source it returns.
        s.inPageStore = [this](const Record &r) { return r == page; };
        s.checkSpelling = true;
        // Words are given with their records, but the file keeps only addresses, and those are
        // what loading returns.
        s.misspelledWords.insert(QStringLiteral("teh"), {page, moved});
        s.insecureList = {
            QVariantMap{{"type", 1}, {"url", "http://site.test/a"}, {"array", QStringList{"http://x.test/i.js"}}}};
        s.orphanCollection = {QStringLiteral("http://site.test/lost")};
        s.siteID = QStringLiteral("site-7");
        s.siteName = QStringLiteral("Site");
        return s;
    }
};

// Opens and loads in one step. Returning a value rules out ASSERT here, so a refused archive is
// recorded as a failure and gives empty contents; callers then stop at their check of the record
// count.
CrawlDataReader::Contents load(const QByteArray &bytes, VaraZadorirUrlOwner *owner)
{
    CrawlDataReader reader;
    const Result<void> opened = reader.open(bytes);
    EXPECT_TRUE(opened) << opened.error().toStdString();
    return opened ? reader.loadDataFromDictionary(owner) : CrawlDataReader::Contents{};
}

TEST(CrawlDataRoundTrip, EveryFieldComesBackWithTheFormatsOwnAsymmetries)
{
    const Crawl crawl;
    std::vector<std::pair<int, int>> progress;
    CrawlDataWriter::Source source = crawl.source();
    // Called by the writer during the save; it only collects the numbers, which are compared as a
    // whole afterwards.
    source.progress = [&](const QString &status, int max, int value) {
        EXPECT_EQ(status, QStringLiteral("Autosaving data"));
        progress.emplace_back(max, value);
    };
    const auto written = CrawlDataWriter::getDataWithAllLinks(source, true);
    ASSERT_TRUE(written) << written.error().toStdString();
    ASSERT_TRUE(written->has_value());
    // One report for each of the three records, before it is done: 0, 1 and 2 times 100 / 3, cut
    // to 0, 33 and 66. The save itself never reports 100.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{100, 0}, {100, 33}, {100, 66}}));

    RecordingOwner owner;
    const CrawlDataReader::Contents got = load(**written, &owner);
    ASSERT_EQ(got.records.size(), 3);
    // Same order as the records: only the page was in the page store.
    EXPECT_EQ(got.inPageStore, (std::vector<bool>{true, false, false}));

    const VaraZadorirUrl &a = *got.records[0];
    // Loaded records belong to the owner passed to the load, though the saved ones had none.
    EXPECT_EQ(a.getOwner(), &owner);
    EXPECT_EQ(a.getLinkUrl(), QStringLiteral("http://site.test/a"));
    EXPECT_EQ(a.getOnPageUrlArray(), QStringList{"http://site.test/"});
    EXPECT_EQ(a.getOnPageNameArray(), QStringList{"Home"});
    EXPECT_EQ(a.getOnPageLinkTextArray(), QStringList{"A page"});
    EXPECT_EQ(a.getNofollowArray(), QList<bool>{false});
    EXPECT_EQ(a.getLinkText(), QStringLiteral("A page"));
    EXPECT_EQ(a.getLinkPageTitle(), QStringLiteral("Page A"));
    EXPECT_EQ(a.getStatus(), QStringLiteral("200 OK"));
    EXPECT_EQ(a.getMetaRefresh(), QStringLiteral("http://site.test/b"));
    EXPECT_EQ(a.getChangeFrequency(), QStringLiteral("daily"));
    EXPECT_EQ(a.getMetaDescription(), QStringLiteral("About A"));
    EXPECT_EQ(a.getCanonical(), QStringLiteral("http://site.test/a"));
    EXPECT_EQ(a.getHeadings(), (QStringList{"Title", "\tSub"}));
    EXPECT_EQ(a.getKeywords(), QStringLiteral("a, b"));
    EXPECT_EQ(a.getValidatorStatus(), QStringLiteral("valid"));
    EXPECT_EQ(a.getTargetLastModified(), QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
    EXPECT_EQ(a.getTimestamp(), QStringLiteral("2030-01-01 10:00:00"));
    // Bytes kept, KB recomputed; the transferred size travels in KB only.
    EXPECT_EQ(a.getFileSizeInBytes(), 2047);
    // Only whole KB count: 2047 / 1024 and 1500 / 1024 both give 1.
    EXPECT_EQ(a.getFilesize(), 1.0f);
    EXPECT_EQ(a.getFilesizecompressed(), 1.0f);
    EXPECT_EQ(a.getDistanceFromHome(), 1);
    EXPECT_EQ(a.getWordCount(), 321);
    EXPECT_EQ(a.getSpellingCount(), 4);
    EXPECT_EQ(a.getGrammarCount(), 2);
    EXPECT_EQ(a.getValidatorErrors(), 5);
    EXPECT_EQ(a.getValidatorWarnings(), 6);
    EXPECT_DOUBLE_EQ(a.getResponseTime(), 0.25);
    EXPECT_DOUBLE_EQ(a.getLoadTime(), 1.5);
    EXPECT_TRUE(a.getIsHTML() && a.isStartingPoint() && a.isInternal() && a.getHeadContainsNoIndex() &&
                a.getHeadContainsNoFollow() && a.isKeywordStuffed());
    EXPECT_FALSE(a.isBlacklisted() || a.isInBadCollection());
    // Linked images are written for other readers, not read back.
    EXPECT_TRUE(a.getFlattenedLinkedImagesArray().isEmpty());

    const VaraZadorirUrl &moved = *got.records[1];
    EXPECT_EQ(moved.getRedir(), QStringLiteral("http://site.test/new"));
    // The actual address of a redirected link is the target of the redirect.
    EXPECT_EQ(moved.getActualurl(), QStringLiteral("http://site.test/new"));
    EXPECT_EQ(moved.getRedirectCount(), 1);
    EXPECT_EQ(moved.getNofollowArray(), (QList<bool>{true, false}));
    EXPECT_EQ(moved.getOnPageUrlArray(), (QStringList{"http://site.test/", "http://site.test/a"}));
    EXPECT_TRUE(moved.isBlacklisted() && moved.isInBadCollection());
    EXPECT_FALSE(moved.isInternal());
    // Two texts that were never set come back differently: the meta refresh as an empty text, the
    // last-modified date as no value at all.
    EXPECT_EQ(moved.getMetaRefresh(), QString());
    EXPECT_EQ(moved.getTargetLastModified(), std::nullopt);
    EXPECT_TRUE(got.records[2]->getIsImage());
    EXPECT_FALSE(got.records[2]->getIsHTML());

    // The owner was told every address and every occurrence, in file order.
    EXPECT_EQ(owner.lookup.size(), 3);
    EXPECT_EQ(owner.lookup.value("http://site.test/old"), got.records[1]);
    // Page and moved link were both found on the home page, and the page comes first in the file.
    // The image was found nowhere, so it appears in the lookup only.
    EXPECT_EQ(owner.byPage.value("http://site.test/"), (QList<Record>{got.records[0], got.records[1]}));
    EXPECT_EQ(owner.byPage.value("http://site.test/a"), QList<Record>{got.records[1]});

    // Addresses in the order in which the records were given for the word.
    EXPECT_EQ(got.misspelledWords.value("teh"), (QStringList{"http://site.test/a", "http://site.test/old"}));
    EXPECT_EQ(got.orphanCollection, QVariantList{"http://site.test/lost"});
    ASSERT_EQ(got.insecureList.size(), 1);
    EXPECT_EQ(got.insecureList[0].value("type").toInt(), 1);
    EXPECT_EQ(got.insecureList[0].value("url").toString(), QStringLiteral("http://site.test/a"));
    EXPECT_EQ(got.insecureList[0].value("array").toStringList(), QStringList{"http://x.test/i.js"});
    EXPECT_EQ(got.siteID, QStringLiteral("site-7"));
    EXPECT_EQ(got.siteName, QStringLiteral("Site"));
}

TEST(CrawlDataRoundTrip, BadLinksOnlyAndTheSectionsThatAreLeftOut)
{
    Crawl crawl;
    CrawlDataWriter::Source source = crawl.source();
    // The misspelled word stays in the source, so it is this switch alone that keeps the section
    // out of the file.
    source.checkSpelling = false;
    source.insecureList.clear();
    source.orphanCollection.clear();
    // False restricts the save to links marked as bad; here that is one of the three.
    const auto written = CrawlDataWriter::getDataWithAllLinks(source, false);
    ASSERT_TRUE(written && written->has_value());
    // Unpacked without the reader, so the stored values are seen before defaults and conversions
    // change them. Dereferencing relies on the bytes having just been written.
    const QVariantMap root = *KeyedArchive::rootDictionary(*KeyedArchive::unarchive(**written));
    // A QVariantMap sorts its keys, so this order says nothing about the order in the file.
    EXPECT_EQ(root.keys(), (QStringList{"selectedSiteID", "selectedSiteName", "varazadorirUrls"}));
    const QVariantList links = root.value("varazadorirUrls").toList();
    ASSERT_EQ(links.size(), 1);
    const QVariantMap moved = links[0].toMap();
    EXPECT_EQ(moved.value("linkUrl"), QVariant(QStringLiteral("http://site.test/old")));
    EXPECT_EQ(moved.value("actualLinkUrl"), QVariant(QStringLiteral("http://site.test/new")));
    // These two keys are left out when the record has no value for them.
    EXPECT_FALSE(moved.contains("metaRefresh") || moved.contains("targetLastModified"));
    // Headings that were never set are still written, as an empty list, so a reader finds the key
    // in any case.
    EXPECT_EQ(moved.value("headings"), QVariant(QVariantList()));
    // Stored for each link from the page store test in the source, which accepts only the page.
    EXPECT_EQ(moved.value("isInSEOManagersCollection"), QVariant(false));

    // Nothing qualifies: no data, not a failure.
    crawl.moved->setIsInBadCollection(false);
    // The source shares its records with the fixture, so the cleared flag counts, and none of the
    // three links is bad any more.
    const auto none = CrawlDataWriter::getDataWithAllLinks(crawl.source(), false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

TEST(CrawlDataRoundTrip, AListTheArchiveCannotHoldFailsTheSaveWithAReason)
{
    const Crawl crawl;
    CrawlDataWriter::Source source = crawl.source();
    // A point is a valid QVariant but has no counterpart in the archive. The list is handed on as
    // it is, so the trouble shows only while writing.
    source.orphanCollection = {QVariant::fromValue(QPointF(1, 2))};
    const auto written = CrawlDataWriter::getDataWithAllLinks(source, true);
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().isEmpty());
}

// Mistyped values must not refuse the file as a wrong list at the top level does; each field falls
// back on its own, and the rest of the link is still read.
TEST(CrawlDataRoundTrip, AbsentAndMistypedValuesReadAsNeutral)
{
    // Another writer's link: numbers of other kinds, texts where numbers belong and the reverse.
    const QVariantMap stored{
        {"linkUrl", "http://site.test/x"},
        {"linkText", 5},
        {"onPageUrl", QVariantList{7, "http://site.test/"}},
        {"onPageName", "not a list"},
        {"headings", "not a list"},
        {"redirectCount", 2.9},
        {"fileSizeBytes", true},
        {"fileSizeCompressed", 3},
        {"distanceFromHome", "12"},
        {"isBlacklisted", 1.0},
        {"loadTimeInterval", 4},
    };
    // Archived directly, since the writer would store proper kinds for all of these keys.
    const QByteArray bytes = *KeyedArchive::archive(QVariantMap{{"varazadorirUrls", QVariantList{stored}}});
    const CrawlDataReader::Contents got = load(bytes, nullptr);
    ASSERT_EQ(got.records.size(), 1);
    const VaraZadorirUrl &x = *got.records[0];
    EXPECT_EQ(x.getLinkUrl(), QStringLiteral("http://site.test/x"));
    // A number is not turned into text: the 5 is dropped.
    EXPECT_EQ(x.getLinkText(), QString());
    // The entry that is no text is replaced, not removed, so the address after it keeps its
    // position and still matches the other lists.
    EXPECT_EQ(x.getOnPageUrlArray(), (QStringList{"no url", "http://site.test/"}));
    EXPECT_TRUE(x.getOnPageNameArray().isEmpty());
    // A wrong kind counts as no headings known, which is not the same as an empty list.
    EXPECT_EQ(x.getHeadings(), std::nullopt);
    // Numbers of another kind are converted, and fractions are cut off: 2.9 becomes 2, not 3.
    EXPECT_EQ(x.getRedirectCount(), 2);
    // A boolean counts as a number, so true is 1 byte.
    EXPECT_EQ(x.getFileSizeInBytes(), 1);
    EXPECT_EQ(x.getFilesizecompressed(), 3.0f);
    // A text is not parsed even when it looks like a number, so "12" gives 0.
    EXPECT_EQ(x.getDistanceFromHome(), 0);
    // Conversion also works towards flags: a real of 1.0 is true.
    EXPECT_TRUE(x.isBlacklisted());
    EXPECT_DOUBLE_EQ(x.getLoadTime(), 4.0);
    // Absent numbers and flags are 0 and false, where a fresh record has -1 and true.
    EXPECT_EQ(x.getWordCount(), 0);
    EXPECT_EQ(x.getValidatorErrors(), 0);
    EXPECT_FALSE(x.getIsHTML() || x.isInternal() || x.isKeywordStuffed());
    EXPECT_TRUE(x.getNofollowArray().isEmpty());
    // Without the stored flag the link is not in the page store, but it still gets its entry, so
    // flags and records stay equally long.
    EXPECT_EQ(got.inPageStore, std::vector<bool>{false});
    // A missing site ID stays without a value and does not become an empty text.
    EXPECT_EQ(got.siteID, std::nullopt);
    EXPECT_TRUE(got.insecureList.isEmpty() && got.misspelledWords.isEmpty());
}

}  // namespace
