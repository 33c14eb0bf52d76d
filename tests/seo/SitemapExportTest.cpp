#include "CaseName.h"
#include "Log.h"
#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "SitemapExport.h"
#include "SitemapFileSet.h"
#include "SitemapFixture.h"
#include "SitemapTestSupport.h"
#include "StderrCapture.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString withoutToday(QString text)
{
    return text.replace(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("EXPORT-DATE"));
}

TEST(SitemapExportSet, OneFileIsWrittenAtTheTarget)
{
    SitemapFixture f;
    f.addPages(3);
    ASSERT_TRUE(f.sitemap.exportXMLSitemapAndSaveTo(f.path(QStringLiteral("sitemap.xml"))).ok());
    EXPECT_EQ(f.filesIn(f.dir.path()), QStringList{QStringLiteral("sitemap.xml")});
    EXPECT_EQ(readText(f.path(QStringLiteral("sitemap.xml"))), f.sitemap.getXMLSitemap().value(0));
    EXPECT_EQ(f.sitemap.getXmlfilecount(), 1);
    EXPECT_FALSE(f.sitemap.getSitemapLocation());
}

TEST(SitemapExportSet, FiftyThousandAndOnePagesGiveTwoFilesAndAnIndex)
{
    SitemapFixture f;
    f.addPages(SitemapWriter::maxUrlsPerFile + 1);
    ASSERT_TRUE(f.sitemap.exportXMLSitemapAndSaveTo(f.path(QStringLiteral("sitemap.xml"))).ok());
    EXPECT_EQ(f.filesIn(f.dir.path()),
              (QStringList{QStringLiteral("sitemap-1.xml"), QStringLiteral("sitemap-2.xml"), QStringLiteral("sitemap.xml")}));
    EXPECT_EQ(f.sitemap.getXmlfilecount(), 2);
    const QString index = readText(f.path(QStringLiteral("sitemap.xml")));
    expectGolden(QStringLiteral("split-index.xml"), withoutToday(index));
    expectWellFormed(index, QStringLiteral("sitemapindex"));
    const QString second = readText(f.path(QStringLiteral("sitemap-2.xml")));
    expectGolden(QStringLiteral("split-second-file.xml"), second);
    expectWellFormed(second, QStringLiteral("urlset"));
    const QString first = readText(f.path(QStringLiteral("sitemap-1.xml")));
    EXPECT_EQ(expectWellFormed(first, QStringLiteral("urlset")).value(SitemapTemplate::sitemapNamespace() + QStringLiteral("|url")),
              SitemapWriter::maxUrlsPerFile);
}

TEST(SitemapExportSet, NumberedFilesStandBesideTheTarget)
{
    struct Case {
        const char *target;
        int number;
        const char *numbered;
    };
    const Case cases[] = {
        {"/d/sitemap.xml", 2, "/d/sitemap-2.xml"},   {"/d/site.map.xml", 1, "/d/site.map-1.xml"},
        {"/d/sitemap", 3, "/d/sitemap-3.xml"},       {"/d.x/sitemap", 1, "/d.x/sitemap-1.xml"},
        {"relative.xml", 12, "relative-12.xml"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SitemapFileSet::numberedPath(QString::fromUtf8(c.target), c.number), QString::fromUtf8(c.numbered))
            << c.target;
}

TEST(SitemapExportSet, IndexListsAbsoluteAddressesWithTheExportDate)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n\n");
    struct Case {
        const char *name;
        QStringList files;
        QString root;
        QDate date;
        QString entries;
    };
    const Case cases[] = {
        {"new year's eve keeps its year", {QStringLiteral("map-1.xml")}, QStringLiteral("https://example.test/"),
         QDate(2024, 12, 31),
         QStringLiteral("<sitemap>\n<loc>https://example.test/map-1.xml</loc>\n<lastmod>2024-12-31</lastmod>\n</sitemap>\n")},
        {"new year's day has the new year", {QStringLiteral("map-1.xml")}, QStringLiteral("https://example.test/"),
         QDate(2025, 1, 1),
         QStringLiteral("<sitemap>\n<loc>https://example.test/map-1.xml</loc>\n<lastmod>2025-01-01</lastmod>\n</sitemap>\n")},
        {"names are encoded and escaped", {QStringLiteral("a&b c-1.xml"), QStringLiteral("a&b c-2.xml")},
         QStringLiteral("http://example.test:8080/"), QDate(2025, 3, 9),
         QStringLiteral("<sitemap>\n<loc>http://example.test:8080/a%26b%20c-1.xml</loc>\n<lastmod>2025-03-09</lastmod>\n</sitemap>\n"
                        "<sitemap>\n<loc>http://example.test:8080/a%26b%20c-2.xml</loc>\n<lastmod>2025-03-09</lastmod>\n</sitemap>\n")},
        {"without a site root the bare name", {QStringLiteral("a&b-1.xml")}, QString(), QDate(2025, 3, 9),
         QStringLiteral("<sitemap>\n<loc>a&amp;b-1.xml</loc>\n<lastmod>2025-03-09</lastmod>\n</sitemap>\n")},
    };
    for (const Case &c : cases) {
        const QString text = SitemapFileSet::indexText(c.files, c.root, c.date);
        EXPECT_EQ(text, head + c.entries + QStringLiteral("\n</sitemapindex>")) << c.name;
        expectWellFormed(text, QStringLiteral("sitemapindex"));
    }
}

TEST(SitemapExportSet, SiteRootIsTheOriginOfAWebAddress)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://example.test/start/page?x=1#top", "https://example.test/"},
        {"HTTP://Example.TEST:8080/a", "http://example.test:8080/"},
        {"https://ann:secret@example.test/", "https://example.test/"},
        {"https://bücher.example/", "https://xn--bcher-kva.example/"},
        {"ftp://example.test/", ""},
        {"/home/ann/site", ""},
        {"", ""},
    };
    for (const auto &[address, root] : cases)
        EXPECT_EQ(SitemapFileSet::siteRootOf(QString::fromUtf8(address)), QString::fromUtf8(root)) << address;
}

// Without a start address the index takes the root of the sitemap's first page.
TEST(SitemapExportSet, IndexFallsBackToThePagesRoot)
{
    SitemapFixture f;
    f.config.startingUrl.clear();
    // Two files from two pages: the first entry alone passes the length limit.
    f.store.add(sitemapPage(QStringLiteral("https://pages.example/") + QString(SitemapWriter::maxFileLength, u'a')));
    f.store.add(sitemapPage(QStringLiteral("https://pages.example/b")));
    ASSERT_TRUE(f.sitemap.exportXMLSitemapAndSaveTo(f.path(QStringLiteral("s.xml"))).ok());
    EXPECT_TRUE(readText(f.path(QStringLiteral("s.xml"))).contains(QStringLiteral("<loc>https://pages.example/s-1.xml</loc>")));
}

TEST(SitemapExportSet, FailedWritesAreLoggedAndTheRestWritten)
{
    SitemapFixture f;
    ScopedDefaults verbose{{QStringLiteral("verbosity"), 1}};
    const QString blocked = f.path(QStringLiteral("blocked"));
    const QStringList texts = {QStringLiteral("one"), QStringLiteral("two")};
    // The second numbered file's name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("map-2.xml"))));
    StderrCapture capture;
    const Result<void> written = SitemapFileSet::write(texts, f.path(QStringLiteral("map.xml")), QString(), QDate(2025, 1, 1));
    const QString log = capture.text();
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("map-2.xml"))) << written.error().toStdString();
    EXPECT_EQ(readText(f.path(QStringLiteral("map-1.xml"))), QStringLiteral("one"));
    EXPECT_TRUE(readText(f.path(QStringLiteral("map.xml"))).contains(QStringLiteral("<loc>map-2.xml</loc>")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error writing xml: "))) << log.toStdString();

    StderrCapture missing;
    EXPECT_FALSE(SitemapFileSet::write(texts, blocked + QStringLiteral("/no/such/map.xml"), QString(), QDate(2025, 1, 1)).ok());
    const QString missingLog = missing.text();
    EXPECT_TRUE(missingLog.contains(QStringLiteral("Error writing xml index file: "))) << missingLog.toStdString();
    EXPECT_TRUE(missingLog.contains(QStringLiteral("does not exist"))) << missingLog.toStdString();
}

// ---- The user's export ----

struct OptionsCase {
    const char *name;
    int options;
    bool panelAnswered;
    bool panelShown;
    bool written;
    bool sheetOffered;
    bool inWorkFolder;
};

class SitemapExportOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(SitemapExportOptions, ChooseWhereTheSitemapGoesAndWhetherTheSheetFollows)
{
    const OptionsCase &c = GetParam();
    SitemapFixture f;
    f.defaults.set(QStringLiteral("sitemapOptions"), c.options);
    f.addPages(2);
    f.panelAnswer = c.panelAnswered ? f.path(QStringLiteral("chosen.xml")) : QString();
    int sheets = 0;
    ASSERT_TRUE(f.sitemap.exportXML([&sheets] { ++sheets; }).ok());

    ASSERT_EQ(f.panels.size(), c.panelShown ? 1 : 0);
    if (c.panelShown) {
        EXPECT_EQ(f.panels[0].kind, FilePanelRequest::Kind::Save);
        EXPECT_EQ(f.panels[0].extensions, QStringList{QStringLiteral("xml")});
        EXPECT_EQ(f.panels[0].directory, QStringLiteral("/start/folder"));
        EXPECT_EQ(f.panels[0].fileName, QStringLiteral("start.xml"));
    }
    EXPECT_EQ(sheets, c.sheetOffered ? 1 : 0);
    const QString expected = c.inWorkFolder ? WorkFolder::temp() + QStringLiteral("/sitemap.xml") : f.path(QStringLiteral("chosen.xml"));
    EXPECT_EQ(f.sitemap.getSitemapLocation(), c.written ? std::optional(expected) : std::nullopt);
    EXPECT_EQ(QFileInfo::exists(expected), c.written);
    EXPECT_EQ(f.config.saveCalls, c.written ? 1 : 0);
    if (c.written) {
        EXPECT_EQ(f.config.savedDirectory, c.panelShown ? std::optional(f.dir.path()) : std::nullopt);
        EXPECT_EQ(f.config.savedFilename, c.panelShown ? std::optional(QStringLiteral("chosen.xml")) : std::nullopt);
    }
}

const OptionsCase kOptions[] = {
    {"panel only", 0, true, true, true, false, false},
    {"below zero behaves as zero", -1, true, true, true, false, false},
    {"panel then the sheet", 1, true, true, true, true, false},
    {"cancelled panel writes nothing and offers nothing", 1, false, true, false, false, false},
    {"work folder then the sheet", 2, false, false, true, true, true},
    {"above two writes nothing", 3, true, false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Options, SitemapExportOptions, ::testing::ValuesIn(kOptions), ByCaseName());

// A set that was not written whole is not offered for upload.
TEST(SitemapExportUser, FailedWriteOffersNoUpload)
{
    SitemapFixture f;
    f.defaults.set(QStringLiteral("sitemapOptions"), 1);
    f.addPages(1);
    f.panelAnswer = f.path(QStringLiteral("missing/folder/chosen.xml"));
    int sheets = 0;
    EXPECT_FALSE(f.sitemap.exportXML([&sheets] { ++sheets; }).ok());
    EXPECT_EQ(sheets, 0);
    f.sitemap.getFtpDetails().server = QStringLiteral("ftp://127.0.0.1:1");
    const Result<void> sent = f.sitemap.transferFiles(false);
    EXPECT_FALSE(sent.ok());
    ASSERT_EQ(f.alerts.size(), 1);
    EXPECT_EQ(f.alerts[0].title, QStringLiteral("ftp unsuccessful"));
}

TEST(SitemapExportUser, NoPagesWriteNothing)
{
    SitemapFixture f;
    f.defaults.set(QStringLiteral("sitemapOptions"), 2);
    StderrCapture capture;
    ScopedDefaults verbose{{QStringLiteral("verbosity"), 1}};
    int sheets = 0;
    const Result<void> results[] = {f.sitemap.exportXML([&sheets] { ++sheets; }),
                                    f.sitemap.exportXMLSitemapAndSaveTo(f.path(QStringLiteral("s.xml"))),
                                    f.sitemap.exportXMLSitemapAndFTP(f.path(QStringLiteral("s.xml")), true)};
    const QString log = capture.text();
    for (const Result<void> &r : results)
        EXPECT_EQ(r.error(), QStringLiteral("no files returned by getXMLSitemap"));
    EXPECT_EQ(log.count(QStringLiteral("no files returned by getXMLSitemap")), 3);
    EXPECT_EQ(sheets, 0);
    EXPECT_TRUE(f.panels.isEmpty());
    EXPECT_TRUE(f.filesIn(f.dir.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WorkFolder::temp() + QStringLiteral("/sitemap.xml")));
}

} // namespace
