/*
 * Supplies what the report tests share: fakes for the SEO texts, the sitemap files and the chart
 * window, a small crawl wired to them, and a test base that notes opened addresses. The fakes
 * answer fixed texts and keep a list of calls, so a test can check the output as well as the
 * requests behind it. The constructor of ReportCrawl joins them to the store and the hub. A test
 * then adds its records and calls finish, or calls smallCrawl, which does both.
 */
#pragma once

#include "HubResultsFixture.h"
#include "RadarChart.h"
#include "SEOManagerWindow.h"
#include "SEORadarChart.h"
#include "SEOReportSource.h"
#include "SitemapService.h"
#include "TWPieChartView.h"
#include "UrlOpener.h"
#include "twDataSource.h"

#include <QFile>

// The SEO side as the reports see it: fixed sections and CSV texts, each call noted.
class FakeReportSource : public SEOReportSource {
public:
    // Holds the CSV calls in the order they were made; the three getters that answer HTML add
    // nothing to it.
    QStringList calls;
    // Makes the CSV getters answer nullopt; saving to a file is governed by saveSucceeds instead.
    bool answerNothing = false;
    bool saveSucceeds = true;

    QString getSEOReport() override { return QStringLiteral("<h1>SEO</h1>\n<p>seo table</p>\n"); }
    QString getBadSpellingShortSummary() override
    {
        return QStringLiteral("<h1>Spelling</h1>\n<p>2 page(s) included, 1 with spelling issues</p>\n");
    }
    QString getBadSpellingAndGrammarShortSummary() override
    {
        return QStringLiteral(
            "<h1>Spelling &amp; grammar</h1>\n<p>2 page(s) included, 3 spelling issues, 4 grammar issues</p>\n");
    }
    std::optional<QString> exportSEOAsCSVFilteredFor(int tag) override
    {
        calls << QStringLiteral("filter %1").arg(tag);
        return answer(QStringLiteral("filter,%1\n").arg(tag));
    }
    bool exportSEOAsCSVAndSaveTo(const QString &path) override
    {
        calls << QStringLiteral("save SEO");
        // With saveSucceeds off, the write is skipped altogether, so the call is noted but no file
        // appears.
        return saveSucceeds && twDataSource::writeTextFile(path, QStringLiteral("seo\n"));
    }
    std::optional<QString> getImagesWithoutAltText() override
    {
        calls << QStringLiteral("images");
        return answer(QStringLiteral("image\n"));
    }
    std::optional<QString> getmisspelledWordReportAllExanded() override
    {
        calls << QStringLiteral("spelling");
        return answer(QStringLiteral("word\n"));
    }

private:
    std::optional<QString> answer(const QString &text) const
    {
        // The type is spelled out because the two branches of the conditional need a common one.
        return answerNothing ? std::nullopt : std::optional<QString>(text);
    }
};

// Sitemap files as the finish actions use them; a failing one answers a failure.
class FakeSitemapService : public SitemapService {
public:
    QStringList calls;
    // Affects the save and the FTP export; exportXML and transferFiles succeed regardless.
    bool fail = false;
    FtpDetails details;

    Result<void> exportXML(const std::function<void()> &) override { return {}; }
    FtpDetails &getFtpDetails() override { return details; }
    Result<void> transferFiles(bool unattended) override
    {
        // The flag is written as a number, so an unattended transfer reads "transfer 1".
        calls << QStringLiteral("transfer %1").arg(unattended);
        return {};
    }

    Result<void> exportXMLSitemapAndSaveTo(const QString &path) override
    {
        calls << QStringLiteral("save ") + path;
        // The flag is tested before the write, so a failure asked for leaves no file. A real write
        // error gives the same answer.
        if (fail || !twDataSource::writeTextFile(path, QStringLiteral("<urlset/>\n")))
            return Failure{QStringLiteral("no sitemap")};
        return {};
    }
    Result<void> exportXMLSitemapAndFTP(const QString &path, bool unattended) override
    {
        calls << QStringLiteral("ftp %1 %2").arg(path).arg(unattended);
        if (fail)
            return Failure{QStringLiteral("ftp unsuccessful")};
        return {};
    }
};

// The SEO window's radar chart drawn by the results' own chart code.
class ChartImage : public SEORadarChart {
public:
    RadarChart chart;
    void clear() override { chart.clear(); }
    void setColour(const QColor &colour) override { chart.setColour(colour); }
    void addItemWithPercent(float percent) override { chart.addItemWithPercent(percent); }
    QByteArray getPNGImage() const override { return chart.getPNGImage(); }
    // There is no view to redraw: the picture is fetched through getPNGImage.
    void setNeedsDisplay(bool) override {}
};

class ChartWindow : public SEOManagerWindow {
public:
    ChartImage radar;
    // The interface has a const getter that hands out a chart to be changed. The cast is valid as
    // long as the ChartWindow object itself is not declared const.
    SEORadarChart *seoRadarChartView() const override { return const_cast<ChartImage *>(&radar); }
};

// A finished crawl of three records, two of them pages, one bad link found on the start page; the
// SEO side, the pie chart and the flat link report wired in.
struct ReportCrawl : HubSide {
    FakeReportSource source;
    FakeSitemapService sitemap;
    ChartWindow window;
    TWPieChartView pie;

    ReportCrawl()
    {
        // The store and the hub are handed pointers to members of this object, so it has to stay
        // in place while they are in use.
        store.setReportSource(&source);
        store.setSitemapService(&sitemap);
        store.setWindow(&window);
        hub.setLinksPieChartView(&pie);
        hub.setReportManager(&side.flatLinkReport());
        hub.setUrlField(QStringLiteral("http://127.0.0.1/"));
        hub.setDataBelongsToID(QStringLiteral("site-1"));
    }

    VaraZadorirUrl::Ptr addBad(const QString &url, const QString &onPage, const QString &linkText)
    {
        VaraZadorirUrl::Ptr record = addRecord(url, QStringLiteral("404 Not Found"), false);
        record->setIsInBadCollection(true);
        record->addOnPageUrl(onPage);
        record->addOnPageName(QStringLiteral("Home"));
        record->addOnPageLinkText(linkText);
        return record;
    }

    // Only the start page gets a time stamp; as the first record it supplies the "started at" text
    // of the summary.
    void smallCrawl()
    {
        addRecord(QStringLiteral("http://127.0.0.1/"), QStringLiteral("200 OK"), true)
            ->setTimestamp(QStringLiteral("18 Dec 2026 12:00:00"));
        addRecord(QStringLiteral("http://127.0.0.1/about"), QStringLiteral("200 OK"), true);
        addBad(QStringLiteral("http://127.0.0.1/gone"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("Gone"));
        finish();
    }

    // Call it after the records have been added: the bad links are counted here, and the summary
    // report refuses to run until the finished flag is set. The pie shares are fixed numbers that
    // suit one bad link in three and are not worked out from the records.
    void finish()
    {
        hub.countBadCollection();
        hub.setCrawlFinished(true);
        pie.clear();
        pie.addItemWithPercent(33.0f, QColor(Qt::red));
        pie.addItemWithPercent(67.0f, QColor(Qt::white));
    }
};

class ReportTest : public HubResultsTest {
protected:
    void SetUp() override
    {
        HubResultsTest::SetUp();
        // Answering true reports the address as opened without starting a browser.
        UrlOpener::setHandler([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is.
        UrlOpener::setHandler(nullptr);
        HubResultsTest::TearDown();
    }

    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString tempDir() const { return pathIn(QStringLiteral("temp")); }
    // The one file of the work folder's temp folder whose name starts with the prefix.
    QString tempFileStartingWith(const QString &prefix) const
    {
        const QStringList names = QDir(tempDir()).entryList({prefix + QLatin1Char('*')}, QDir::Files);
        // Two matches give an empty name just as none does. Image names carry the minute, so look
        // the name up before a second save can add another.
        return names.size() == 1 ? names.first() : QString();
    }

    QList<QUrl> opened;
};
