/*
 * Checks the text that the exporter builds from a store and a window state, as CSV and as HTML.
 * The tests set columns, search term or selected tab in the window state, ask a newly built
 * exporter for one format and mostly compare the whole result, so even spacing counts. Three rules
 * recur: which pages are written, whether hidden columns are written, and how quotes and markup
 * characters are turned into something the format can hold. The filtered and missing-alt-text
 * exports give none, not a bare header, when no row qualifies.
 */
#include "SeoLogicFixture.h"

#include "SEOExportText.h"
#include "SEOExports.h"
#include "StderrCapture.h"
#include "twDataSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

const QString pageHead = QStringLiteral(
    "<html><head><title>Data Export from Corvexa</title><meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=UTF-8\" /></head><body>");
const QString pageTail = QStringLiteral("</body></html>");

twColumn column(const char *key, const char *title, bool hidden = false)
{
    return twColumn{QLatin1String(key), QLatin1String(title), hidden};
}

// Three pages, the second with a quoted title and hidden by the results filter; every table shows the
// URL and title and hides the description.
struct ExportStore : SeoLogicFixture {
    QList<VaraZadorirUrl::Ptr> pages;
    ExportStore()
    {
        window.state.checkSpelling = true;
        const QList<twColumn> columns{column("linkurl", "URL"), column("linkpagetitle", "Title"),
                                      column("metadescription", "Description", true)};
        for (SEOTable t : {SEOTable::SEOTableView, SEOTable::sitemapTableView, SEOTable::spellingTableView})
            window.state.table(t).columns = columns;
        // The pages are added at depths 2, 0 and 1, so crawl order and depth order differ and a
        // test can tell which one an export follows.
        const QList<std::tuple<const char *, const char *, int>> specs{
            {"https://example.test/x/y/", "Deep", 2}, {"http://example.test/", "Say \"hi\"", 0},
            {"https://example.test/x", "Mid", 1}};
        for (const auto &[url, title, depth] : specs) {
            SeoPage p;
            p.url = QLatin1String(url);
            p.title = QLatin1String(title);
            p.description = QStringLiteral("About");
            p.distance = depth;
            pages.append(add(p));
        }
        // Only the visibility flag is cleared; the page stays in the store, which is why some
        // exports still write it.
        pages[1]->setVisible(false);
    }
    SEOExports exports() { return SEOExports(store, window.state); }
};

TEST(CsvExports, QuotesBecomeApostrophesInEveryExport)
{
    ExportStore f;
    const QString header = QStringLiteral("\"URL\",\"Title\"\n");
    const QString deep = QStringLiteral("\"https://example.test/x/y/\",\"Deep\"\n");
    const QString root = QStringLiteral("\"http://example.test/\",\"Say 'hi'\"\n");
    const QString mid = QStringLiteral("\"https://example.test/x\",\"Mid\"\n");
    struct Case {
        const char *name;
        std::function<QString()> text;
        QString expected;
    };
    // The hidden second page is written by all but the sitemap export, and the hidden description
    // by the last two only. Tag 0 lets every page through; a missing result would become an empty
    // string and fail the comparison.
    const QList<Case> cases{
        {"seo table, cell values", [&] { return f.exports().exportSEOAsCSV(); }, header + deep + root + mid},
        {"sitemap leaves out what the results filter hides", [&] { return f.exports().exportSitemapAsCSV(); },
         header + deep + mid},
        {"spelling writes hidden columns too", [&] { return f.exports().exportSpellingAsCSV(); },
         QStringLiteral("\"URL\",\"Title\",\"Description\"\n\"https://example.test/x/y/\",\"Deep\",\"About\"\n"
                        "\"http://example.test/\",\"Say 'hi'\",\"About\"\n\"https://example.test/x\",\"Mid\",\"About\"\n")},
        {"filtered export writes hidden columns", [&] { return f.exports().exportSEOAsCSVFilteredFor(0).value_or(QString()); },
         QStringLiteral("\"URL\",\"Title\",\"Description\"\n\"https://example.test/x/y/\",\"Deep\",\"About\"\n"
                        "\"http://example.test/\",\"Say 'hi'\",\"About\"\n\"https://example.test/x\",\"Mid\",\"About\"\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text(), c.expected);
    }
}

TEST(CsvExports, FilteredExportIsNoneWithoutPagesAndLeavesTheWindowsTag)
{
    ExportStore f;
    // A tag unlike the ones passed below: the filtered export works with its argument, and the
    // window's own 3 must still be there at the end.
    f.window.state.issueTag = 3;
    EXPECT_FALSE(f.exports().exportSEOAsCSVFilteredFor(1).has_value()) << "every page has a title";
    // The deepest page is at 2, so none is found. Below, the depths become 9, 0 and 1 with the
    // limit at 1: 9 is past it, while 1 is only equal and stays out.
    const std::optional<QString> deep = f.exports().exportSEOAsCSVFilteredFor(13);
    EXPECT_FALSE(deep.has_value());
    f.pages[0]->setDistanceFromHome(9);
    f.setDefaults({{"minDeepContent", 1}});
    EXPECT_EQ(f.exports().exportSEOAsCSVFilteredFor(13),
              QStringLiteral("\"URL\",\"Title\",\"Description\"\n\"https://example.test/x/y/\",\"Deep\",\"About\"\n"));
    EXPECT_EQ(f.window.state.issueTag, 3);
    // The report source reached through the store has to give the same text as the exporter
    // itself.
    EXPECT_EQ(f.store.getReportSource()->exportSEOAsCSVFilteredFor(13), f.exports().exportSEOAsCSVFilteredFor(13));
}

TEST(CsvExports, ImagesWithoutAltTextAreNoneOrTheirRows)
{
    ExportStore f;
    // Alt is hidden, which the images tab's export respects and the report of missing alt text
    // does not.
    f.window.state.imagesTable.columns = {column("linkurl", "Image"), column("linktext", "Alt", true)};
    // None covers two situations: no image list at all, and, further down, a list whose only image
    // has alt text.
    EXPECT_FALSE(f.exports().getImagesWithoutAltText().has_value()) << "no image list";
    // The link text carries the alt text after the [img alt] mark; the mark alone means there is
    // none.
    const auto image = [](const char *url, const char *text) {
        VaraZadorirUrl::Ptr i = VaraZadorirUrl::create();
        i->setLinkUrl(QLatin1String(url), false);
        i->setLinkText(QLatin1String(text));
        return i;
    };
    f.store.setImagesCollection(SEOManager::RecordList{image("https://example.test/a.png", "[img alt]: door")});
    EXPECT_FALSE(f.exports().getImagesWithoutAltText().has_value());
    f.store.setImagesCollection(SEOManager::RecordList{image("https://example.test/a.png", "[img alt]: door"),
                                                       image("https://example.test/b.png", "[img alt]")});
    EXPECT_EQ(f.reports.getImagesWithoutAltText(),
              QStringLiteral("\"Image\",\"Alt\"\n\"https://example.test/b.png\",\"[img alt]\"\n"));
    // The same call that writes the pages elsewhere now writes both images, with or without alt
    // text, because the tab picks the table.
    f.window.state.seoTab = QStringLiteral("1");
    EXPECT_EQ(f.exports().exportSEOAsCSV(),
              QStringLiteral("\"Image\"\n\"https://example.test/a.png\"\n\"https://example.test/b.png\"\n"))
        << "the images tab exports the images table";
}

TEST(CsvExports, TheSEOTableSavedToAFileOrAFailureLogged)
{
    ExportStore f;
    f.window.state.seoTable.columns.removeLast();  // an optional column the user removed
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seo.csv"));
    ASSERT_TRUE(f.reports.exportSEOAsCSVAndSaveTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\"URL\",\"Title\"\n\"https://example.test/x/y/\",\"Deep\"\n"
                                         "\"http://example.test/\",\"Say 'hi'\"\n\"https://example.test/x\",\"Mid\"\n"));

    f.defaults.set(QStringLiteral("verbosity"), 1);
    StderrCapture log;
    // The folder named missing was not created, so the file cannot be written; the failure has to
    // show both in the returned result and in the log.
    const Result<void> failed = f.exports().exportSEOAsCSVAndSaveTo(dir.filePath(QStringLiteral("missing/seo.csv")));
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error writing SEO: ")));
    StderrCapture saveLog;
    EXPECT_FALSE(SEOExports::saveExport(dir.filePath(QStringLiteral("missing/x.html")), QStringLiteral("x")).ok());
    EXPECT_TRUE(saveLog.text().contains(QStringLiteral("Unsuccessful exporting data to ") + dir.filePath(QStringLiteral("missing/x.html"))));
    // The accented letter tells encodings apart: in UTF-8 it takes the two bytes C3 A9, and a
    // byte-order mark would add three more in front.
    EXPECT_TRUE(SEOExports::saveExport(dir.filePath(QStringLiteral("x.html")), QStringLiteral("é")).ok());
    QFile saved(dir.filePath(QStringLiteral("x.html")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xc3\xa9")) << "UTF-8 without byte-order mark";
}

TEST(HtmlExports, TablePageHasTheStyleAndOneTable)
{
    ExportStore f;
    // The filter is not run after the term is set, so the stored counts are 0 and the titles read
    // (0); the URL column is not counted and shows no number.
    f.window.state.searchTerm = QStringLiteral("zzz");  // cells show the counts the filter stored
    const QString html = f.exports().exportSEOAsHTML();
    // The second row carries the extra class alt, and its two class names then stand in quotes.
    // Quotes in the title become an entity here, not apostrophes as in the CSV.
    const QString expected =
        pageHead + twDataSource::htmlExportTableStyle()
        + QStringLiteral("<table><tr><th class = linkurl>URL</th><th class = linkpagetitle>Title</th></tr>"
                         "<tr><td class = linkurl ><a href = \"https://example.test/x/y/\" >https://example.test/x/y/</a></td>"
                         "<td class = linkpagetitle >(0) Deep</td></tr>"
                         "<tr><td class = \"linkurl alt\" ><a href = \"http://example.test/\" >http://example.test/</a></td>"
                         "<td class = \"linkpagetitle alt\" >(0) Say &quot;hi&quot;</td></tr>"
                         "<tr><td class = linkurl ><a href = \"https://example.test/x\" >https://example.test/x</a></td>"
                         "<td class = linkpagetitle >(0) Mid</td></tr>"
                         "</table><br />")
        + pageTail;
    EXPECT_EQ(html, expected) << "every row, the hidden one too; only the counted columns show a count";
    EXPECT_TRUE(twDataSource::htmlExportTableStyle().startsWith(QStringLiteral("<style> table{padding:2px;")));
    EXPECT_EQ(f.exports().exportSpellingAsHTML().count(QStringLiteral("<table>")), 1);
    EXPECT_TRUE(f.exports().exportSpellingAsHTML().contains(QStringLiteral("<th class = metadescription>Description</th>")))
        << "the spelling page writes every column";
}

TEST(HtmlExports, SitemapListsByDepthAndByAddress)
{
    ExportStore f;
    const QString deep = QStringLiteral("<a href = \"https://example.test/x/y/\">Deep</a><br />\n");
    const QString root = QStringLiteral("<a href = \"http://example.test/\">Say &quot;hi&quot;</a><br />\n");
    const QString mid = QStringLiteral("<a href = \"https://example.test/x\">Mid</a><br />\n");
    EXPECT_EQ(f.exports().exportSitemapAsHTML(), pageHead + root + mid + deep + pageTail)
        << "depth 0, then 1, then 2; hidden pages stay";
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    // The root has neither indent nor bullet, /x has one indent and /x/y/ two. The http root heads
    // the https pages, so the scheme does not split the list.
    EXPECT_EQ(f.exports().exportSitemapAsHeirarcicalHTML(),
              pageHead + root + indent + QStringLiteral("&bull;&nbsp;") + mid + indent + indent
                  + QStringLiteral("&bull;&nbsp;") + deep + pageTail);

    // A separate store, since ExportStore holds only web addresses. The file URL gives plain text,
    // with the angle brackets in its title escaped.
    SeoLogicFixture local;
    SeoPage p;
    p.url = QStringLiteral("file:///srv/site/index.html");
    p.title = QStringLiteral("Local <page>");
    local.add(p);
    EXPECT_EQ(SEOExports(local.store, local.window.state).exportSitemapAsHTML(),
              pageHead + QStringLiteral("Local &lt;page&gt;<br />\n") + pageTail)
        << "only web addresses become links";
    // Without pages the result is still a complete document, with an empty body.
    SeoLogicFixture empty;
    EXPECT_EQ(SEOExports(empty.store, empty.window.state).exportSitemapAsHeirarcicalHTML(), pageHead + pageTail);
}

TEST(SpellingExports, TheSelectedTabChoosesWordsOrPages)
{
    SeoLogicFixture f;
    // The tab is kept as text, and 2, which is neither the words nor the pages tab, gives Nothing
    // instead of falling back to one of them.
    const QList<QPair<QString, SEOExports::SpellingExport>> cases{
        {"1", SEOExports::SpellingExport::Words}, {"0", SEOExports::SpellingExport::Pages}, {"2", SEOExports::SpellingExport::Nothing}};
    for (const auto &[tab, expected] : cases) {
        f.window.state.spellingTab = tab;
        EXPECT_EQ(SEOExports(f.store, f.window.state).spellingExportForSelectedTab(), expected) << tab.toStdString();
    }
}

}  // namespace
