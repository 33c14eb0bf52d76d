/*
 * Checks how the hub turns control values and saved defaults into crawl settings, and which
 * records it admits to the sitemap. The tests change a control or a default and then ask the same
 * hub again, so an answer must follow the current values and not those at construction. The
 * inclusion rule combines a record's own marks and status with the hub's robots terms, its finish
 * action and two defaults, and each case gets a fresh hub so that nothing carries over.
 */
#include "CrawlTestSupport.h"
#include "ScopedDefaults.h"

#include <gtest/gtest.h>

namespace {

TEST(HubSettingsTest, AnswersFromControlsWithNeutralAbsentControls)
{
    HubFixture f;
    VaraZadorirHub bare;  // no controls at all
    EXPECT_EQ(bare.getDetectedEncoding(), HsEncoding::UTF8);
    EXPECT_FALSE(bare.shouldIgnoreSlash());
    EXPECT_EQ(bare.getAuthenticationPassword(), QString());

    EXPECT_EQ(f.hub.getDetectedEncoding(), HsEncoding::UTF8);
    f.hub.setDetectedEncoding(HsEncoding::ISOLatin1);
    EXPECT_EQ(f.hub.getDetectedEncoding(), HsEncoding::ISOLatin1);

    EXPECT_FALSE(f.hub.shouldArchive());
    // Counting keywords is enough to need the archive; no other control has been set yet.
    f.controls.setValue(CrawlControl::countKeywords, 1);
    EXPECT_TRUE(f.hub.shouldArchive());
    f.controls.setValue(CrawlControl::checkGrammar, 1);
    EXPECT_TRUE(f.hub.shouldCacheData());
    f.controls.setValue(CrawlControl::slashButton, true);
    EXPECT_TRUE(f.hub.shouldIgnoreSlash());
    // The field is free text: the leading number is read and the unit after it is ignored.
    f.controls.setValue(CrawlControl::timeoutField, QStringLiteral("12.5s"));
    EXPECT_FLOAT_EQ(f.hub.getTimeoutInterval(), 12.5f);
    f.controls.setValue(CrawlControl::multipleSearchTerms, 1);
    EXPECT_TRUE(f.hub.getMultipleTermSearch());
    f.hub.setIgnoreQS();
    EXPECT_TRUE(f.hub.shouldTrim());
    EXPECT_FALSE(f.hub.getCheckImages());
    f.hub.setActionWhenFinished(VaraZadorirHub::FinishOrphanCheck);
    // Images are checked once the orphan check is the finish action and this default is on; both
    // are set before asking again.
    ScopedDefaults defaults{{"checkForOrphanedImages", true}};
    EXPECT_TRUE(f.hub.getCheckImages());
}

TEST(HubSettingsTest, ChangeFrequencyTags)
{
    // The position in this array is the tag, so the order matters: 0 is none and 7 is never.
    const char *names[] = {"none", "always", "hourly", "daily", "weekly", "monthly", "yearly", "never"};
    for (int tag = 0; tag < 8; ++tag)
        EXPECT_EQ(VaraZadorirHub::getChangeFrequencyForTag(tag), QString::fromLatin1(names[tag]));
    // Tags outside 0 to 7 give an empty string, not "none".
    EXPECT_EQ(VaraZadorirHub::getChangeFrequencyForTag(8), QStringLiteral(""));
    EXPECT_EQ(VaraZadorirHub::getChangeFrequencyForTag(-1), QStringLiteral(""));
}

// The table fills these fields by position and gives all ten in every row, so a new field belongs
// at the end or every row has to change.
struct InclusionCase {
    const char *name;
    const char *url;
    const char *status;
    bool internal = true;
    bool html = true;
    bool image = false;
    bool observeRobots = false;
    qint32 action = VaraZadorirHub::FinishShowResults;
    bool pdfsInSitemap = false;
    bool included = false;
};

TEST(HubSettingsTest, PageStoreInclusionRule)
{
    // An empty status is admitted like 200 and 301. A PDF gets in without being HTML, but only
    // with its default on, and a robots term excludes a page only when observed and the finish
    // action is not a search.
    const InclusionCase cases[] = {
        {"200", "http://h/a", "200 OK", true, true, false, false, 0, false, true},
        {"301", "http://h/a", "301 Moved Permanently", true, true, false, false, 0, false, true},
        {"empty status", "http://h/a", "", true, true, false, false, 0, false, true},
        {"404", "http://h/a", "404 Not Found", true, true, false, false, 0, false, false},
        {"500", "http://h/a", "500 Internal Server Error", true, true, false, false, 0, false, false},
        {"timed out", "http://h/a", "The request timed out.", true, true, false, false, 0, false, false},
        {"image", "http://h/a.png", "200 OK", true, true, true, false, 0, false, false},
        {"external", "http://x/a", "200 OK", false, true, false, false, 0, false, false},
        {"not html", "http://h/a.css", "200 OK", true, false, false, false, 0, false, false},
        {"pdf without the default", "http://h/a.pdf", "200 OK", true, false, false, false, 0, false, false},
        {"pdf with the default", "http://h/a.pdf", "200 OK", true, false, false, false, 0, true, true},
        {"robots term ignored by default", "http://h/private/a", "200 OK", true, true, false, false, 0, false, true},
        {"robots term observed", "http://h/private/a", "200 OK", true, true, false, true, 0, false, false},
        {"robots term, search finish action", "http://h/private/a", "200 OK", true, true, false, true, 17, false, true},
    };
    for (const InclusionCase &c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture f;
        // Set for every case, so the cases outside /private/ also show that the term leaves other
        // addresses alone.
        f.hub.setRobotsBlacklistArray(QStringList{QStringLiteral("/private/")});
        f.hub.setActionWhenFinished(c.action);
        // Must stay in scope until the rule has been asked, since it reads both defaults.
        ScopedDefaults defaults{{"sitemapObservesRobotsTxt", c.observeRobots},
                                {"includepdfsinsitemap", c.pdfsInSitemap}};
        const auto r = f.addRecord(QString::fromUtf8(c.url), QString::fromUtf8(c.status), c.internal);
        r->setIsHTML(c.html);
        r->setIsImage(c.image);
        EXPECT_EQ(f.hub.shouldBeInSitemapCollection(r), c.included);
    }
}

TEST(HubSettingsTest, FileExtensionSet)
{
    HubFixture f;
    f.addRecord(QStringLiteral("http://h/a.cfm"));
    // An address ending in a slash has no extension and must not put an empty string into the set.
    f.addRecord(QStringLiteral("http://h/dir/"));
    const QSet<QString> set = f.hub.getFileExtensionSet();
    EXPECT_TRUE(set.contains(QStringLiteral("cfm")));
    // These four are present although no record has them; cfm comes from the first record.
    for (const char *e : {"html", "htm", "php", "asp"})
        EXPECT_TRUE(set.contains(QString::fromLatin1(e)));
    EXPECT_FALSE(set.contains(QStringLiteral("pdf")));
    EXPECT_FALSE(set.contains(QStringLiteral("")));
}

} // namespace
