/*
 * Exports a two-level outline to CSV and HTML and compares the files byte for byte with fixed
 * texts. PagesOutline supplies rows through the data source calls, twOutlineModel adds columns and
 * the expanded state, and ResultsExport reads both to write a file. Further tests check how a
 * failed write is reported and which view belongs to which tab.
 */
#include "ExportFile.h"
#include "ResultsExport.h"
#include "ScopedDefaults.h"
#include "StderrCapture.h"
#include "twDataSource.h"
#include "twOutlineModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A row can hold rows of its own, but PagesOutline serves two levels: pages and the links below
// them.
struct Row {
    QString url;
    QString title;
    QList<Row> children;
};

// A results outline of pages with the links found on them; an item is the path of row numbers.
class PagesOutline : public twDataSource {
public:
    QList<Row> rows;

    // Turns a path into its row: {"0"} is the first page and {"0", "1"} the second link on it. The
    // path must have at least one entry and point to existing rows. The reference stays valid
    // while rows is unchanged.
    const Row &rowOf(const QVariant &item) const
    {
        const QStringList path = item.toStringList();
        const Row &top = rows.at(path.first().toInt());
        return path.size() == 1 ? top : top.children.at(path.at(1).toInt());
    }
    int outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *, const QVariant &item) const override
    {
        // An invalid item stands for the root, and it has to be caught before rowOf, which needs a
        // path.
        if (!item.isValid())
            return int(rows.size());
        return item.toStringList().size() == 1 ? int(rowOf(item).children.size()) : 0;
    }
    QVariant outlineViewChildOfItem(const QAbstractItemModel *, int index, const QVariant &item) const override
    {
        // The root converts to an empty list, so its child 0 becomes {"0"}, and child 1 of that
        // becomes {"0", "1"}.
        return item.toStringList() + QStringList{QString::number(index)};
    }
    bool outlineViewIsItemExpandable(const QAbstractItemModel *, const QVariant &item) const override
    {
        // Decided by depth alone, so a page without links counts as expandable too.
        return item.toStringList().size() == 1;
    }
    QString outlineViewObjectValueForTableColumn(const QAbstractItemModel *, const QString &column,
                                                 const QVariant &item) const override
    {
        return column == QLatin1String("url") ? rowOf(item).url : rowOf(item).title;
    }
};

// Crawled texts that CSV and HTML must carry intact: quotes, commas, markup, ampersands, non-ASCII
// letters and a title with a line break.
struct OutlineFixture {
    PagesOutline source;
    // Takes the address of source, which is why source is declared first.
    twOutlineModel outline{&source};

    OutlineFixture()
    {
        source.rows = {{QStringLiteral("http://site.test/a,b?x=\"1\""),
                        QStringLiteral("Tom & \"Jerry\", <b>hi</b>"),
                        {{QStringLiteral("http://site.test/caf\u00e9"), QStringLiteral("Line one\nline two"), {}},
                         {QStringLiteral("not a link <i>"), QStringLiteral("\u00dcn\u00efc\u00f6d\u00e9 & co"), {}}}}};
        outline.addColumn(QStringLiteral("url"), QStringLiteral("URL"));
        outline.addColumn(QStringLiteral("title"), QStringLiteral("Title"));
        // The rows are filled before this, because index(0, 0) needs a row to point to. The
        // expected texts contain both child rows.
        outline.setExpanded(outline.index(0, 0), true);
    }
};

// Each field is quoted and inner quotes are doubled, so x="1" turns into x=""1"". A child row is
// marked by a tab inside the quotes of its first field, and the line break in a title stays as it
// is.
const QString kCsv = QStringLiteral("\"URL\",\"Title\"\n"
                                    "\"http://site.test/a,b?x=\"\"1\"\"\",\"Tom & \"\"Jerry\"\", <b>hi</b>\"\n"
                                    "\"\thttp://site.test/caf\u00e9\",\"Line one\nline two\"\n"
                                    "\"\tnot a link <i>\",\"\u00dcn\u00efc\u00f6d\u00e9 & co\"\n");

// A child is indented by two hard spaces in the first column, and the second of the three rows
// carries the alt class. A URL becomes a link, with quotes escaped in both the address and the
// text, while text that is no URL is just escaped.
const QString kHtml = QStringLiteral(
    "<html><head><title>Data Export from Corvexa</title><meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=UTF-8\" /></head><body>"
    "<style> table{padding:2px;margin:2px;border:none; font-family:monospace;text-align:left} "
    "th{background:#eee;} td{height:1em;white-space:nowrap;overflow:hidden;} td.alt{background:#f0f0ff;} "
    "p{font-family:arial,sans-serif;}</style><table><tr>"
    "<table><tr><th class = url>URL</th><th class = title>Title</th></tr>"
    "<tr><td class = url ><a href = \"http://site.test/a,b?x=&quot;1&quot;\" "
    ">http://site.test/a,b?x=&quot;1&quot;</a></td>"
    "<td class = title >Tom &amp; &quot;Jerry&quot;, &lt;b&gt;hi&lt;/b&gt;</td></tr>"
    "<tr><td class = \"url alt\" >&nbsp;&nbsp;<a href = \"http://site.test/caf\u00e9\" "
    ">http://site.test/caf\u00e9</a></td>"
    "<td class = \"title alt\" >Line one\nline two</td></tr>"
    "<tr><td class = url >&nbsp;&nbsp;not a link &lt;i&gt;</td>"
    "<td class = title >\u00dcn\u00efc\u00f6d\u00e9 &amp; co</td></tr></table><br />"
    "</body></html>");

// The word returned on failure makes a file that was not written differ from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

}  // namespace

TEST(ExportOutline, FilesHoldTheGoldenTextsInUtf8)
{
    OutlineFixture f;
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("out.csv"));
    const QString htmlPath = dir.filePath(QStringLiteral("out.html"));
    ASSERT_TRUE(ResultsExport::exportAsCSVFromOutlineView(f.source, f.outline, csvPath).ok());
    ASSERT_TRUE(ResultsExport::exportAsHTMLFromOutlineView(f.source, f.outline, htmlPath).ok());
    // Compares encoded bytes, so the accented letters also prove that the files are in UTF-8.
    EXPECT_EQ(fileBytes(csvPath).toStdString(), kCsv.toUtf8().toStdString());
    EXPECT_EQ(fileBytes(htmlPath).toStdString(), kHtml.toUtf8().toStdString());
}

TEST(ExportOutline, FailedWriteIsLoggedAndReported)
{
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 1}};
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    // A plain file where a folder is needed makes the later write fail whatever rights the user
    // has.
    ASSERT_TRUE(ExportFile::write(blocker, QStringLiteral("x")).ok());
    const QString path = blocker + QStringLiteral("/out.csv");  // a folder that is a file
    StderrCapture capture;
    const Result<void> written = ExportFile::write(path, QStringLiteral("a,b\n"));
    const QString log = capture.text();
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(path)) << written.error().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Unsuccessful exporting data to ") + path + QStringLiteral("\n")))
        << log.toStdString();
    // The failed write must not have touched the file that stood in its way.
    EXPECT_EQ(fileBytes(blocker), QByteArray("x"));
}

TEST(ExportOutline, FrontTabChoosesTheExportedView)
{
    using Source = ResultsExport::Source;
    // "16" gives no view although "1" and "6" do, so the whole identifier has to match and not
    // just its first or last character. An unknown or empty identifier gives None.
    const std::vector<std::pair<QString, Source>> cases = {
        {QStringLiteral("1"), Source::ByLink}, {QStringLiteral("2"), Source::FlatList},
        {QStringLiteral("3"), Source::ByPage}, {QStringLiteral("6"), Source::ByStatus},
        {QStringLiteral("4"), Source::None},   {QStringLiteral(""), Source::None},
        {QStringLiteral("16"), Source::None}};
    for (const auto &[identifier, source] : cases)
        EXPECT_EQ(ResultsExport::sourceForTab(identifier), source) << identifier.toStdString();
}
