#include "SeoLogicFixture.h"

#include "SEOExportText.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

const QString seoHeader = QStringLiteral("<table><tr><th class = linkurl>URL</th><th class = linkpagetitle>Title</th></tr>");

// Two pages, one without a description, read through URL and title; the description column is hidden.
struct TwoPageStore : SeoLogicFixture {
    VaraZadorirUrl::Ptr a;
    VaraZadorirUrl::Ptr b;
    TwoPageStore()
    {
        SeoPage p;
        p.url = QStringLiteral("https://example.test/a");
        p.title = QStringLiteral("Fish & <Chips>");
        p.description = QStringLiteral("Fried");
        a = add(p);
        p = SeoPage();
        p.url = QStringLiteral("https://example.test/b");
        p.title = QStringLiteral("Home");
        b = add(p);
        window.state.seoTable.columns = {twColumn{QStringLiteral("linkurl"), QStringLiteral("URL")},
                                         twColumn{QStringLiteral("linkpagetitle"), QStringLiteral("Title")},
                                         twColumn{QStringLiteral("metadescription"), QStringLiteral("Description"), true}};
        window.state.spellingTable.columns = window.state.seoTable.columns;
        store.updateStatusFields();
    }
};

QString row(const char *url, const char *title, bool alt)
{
    const QString cls = alt ? QStringLiteral("class = \"%1 alt\" ") : QStringLiteral("class = %1 ");
    return QStringLiteral("<tr><td ") + cls.arg(QStringLiteral("linkurl")) + QStringLiteral(">")
           + QStringLiteral("<a href = \"%1\" >%1</a></td><td ").arg(QLatin1String(url)) + cls.arg(QStringLiteral("linkpagetitle"))
           + QStringLiteral(">") + QLatin1String(title) + QStringLiteral("</td></tr>");
}

TEST(ReportSections, TwoPagesWithChecksOffGiveTheirGoldenTexts)
{
    TwoPageStore f;
    const QString summary = QStringLiteral("1 pages without description, keyword density not checked, images not checked, ");
    const QString bothRows = row("https://example.test/a", "Fish &amp; &lt;Chips&gt;", false)
                             + row("https://example.test/b", "Home", false).replace(QStringLiteral("class = linkurl "), QStringLiteral("class = \"linkurl alt\" "))
                                   .replace(QStringLiteral("class = linkpagetitle "), QStringLiteral("class = \"linkpagetitle alt\" "));
    const QString noRows = seoHeader + QStringLiteral("</table><br />");
    const QString spelling = QStringLiteral("<h1>Spelling</h1>\n<p>2 page(s) included, 0 with spelling issues");
    const QString both = QStringLiteral("<h1>Spelling &amp; grammar</h1>\n<p>2 page(s) included, 0 spelling issues, 0 grammar issues");

    struct Case {
        const char *name;
        std::function<QString()> section;
        QString expected;
    };
    const QList<Case> cases{
        {"seo", [&] { return f.reports.getSEOReport(); },
         QStringLiteral("<h1>SEO</h1>\n<p>2 page(s) included, ") + summary + QStringLiteral("</p>\n") + seoHeader + bothRows
             + QStringLiteral("</table><br />\n")},
        {"bad seo lists the page without description", [&] { return f.reports.getBadSEOReport(); },
         QStringLiteral("<h1>SEO</h1>\n<p>2 page(s) included, ") + summary
             + QStringLiteral("</p><p>(Pages without title or description listed below)</p>\n") + seoHeader
             + row("https://example.test/b", "Home", false) + QStringLiteral("</table><br />\n")},
        {"spelling with the checks off has no rows", [&] { return f.reports.getSpellingReport(); },
         spelling + QStringLiteral("</p>\n") + noRows + QStringLiteral("\n")},
        {"bad spelling short", [&] { return f.reports.getBadSpellingReport(); }, spelling + QStringLiteral("</p><p>&nbsp;</p>\n")},
        {"spelling and grammar", [&] { return f.reports.getSpellingAndGrammarReport(); },
         both + QStringLiteral("</p>\n") + noRows + QStringLiteral("\n")},
        {"bad spelling and grammar short", [&] { return f.reports.getBadSpellingAndGrammarReport(); },
         both + QStringLiteral("</p><p>&nbsp;</p>\n")},
        {"spelling summary", [&] { return f.reports.getBadSpellingShortSummary(); }, spelling + QStringLiteral("</p>\n")},
        {"spelling and grammar summary", [&] { return f.reports.getBadSpellingAndGrammarShortSummary(); },
         both + QStringLiteral("</p>\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.section(), c.expected);
    }
    EXPECT_EQ(f.store.getReportSource(), &f.reports);
}

TEST(ReportSections, SpellingListingsKeepTheirPagesInTableOrderWithEveryColumn)
{
    SeoLogicFixture f;
    f.window.state.checkSpelling = true;
    f.window.state.checkGrammar = true;
    f.window.state.spellingTable.columns = {twColumn{QStringLiteral("linkurl"), QStringLiteral("URL")},
                                            twColumn{QStringLiteral("spelling"), QStringLiteral("Spelling"), true}};
    f.window.state.spellingTable.sortDescriptors = {{QStringLiteral("linkurl"), false}};
    const auto add = [&](const char *url, int spelling, int grammar, bool visible) {
        SeoPage p;
        p.url = QLatin1String(url);
        p.spelling = spelling;
        p.grammar = grammar;
        f.add(p)->setVisible(visible);
    };
    add("https://example.test/1", 2, 0, true);
    add("https://example.test/2", 0, 1, true);
    add("https://example.test/3", 0, 0, true);
    add("https://example.test/4", 5, 0, false);
    f.store.updateStatusFields();

    const QString head = QStringLiteral("<table><tr><th class = linkurl>URL</th><th class = spelling>Spelling</th></tr>");
    const auto cells = [](const char *url, const char *count, bool alt) {
        const QString a = alt ? QStringLiteral("class = \"linkurl alt\" ") : QStringLiteral("class = linkurl ");
        const QString s = alt ? QStringLiteral("class = \"spelling alt\" ") : QStringLiteral("class = spelling ");
        return QStringLiteral("<tr><td %1><a href = \"%2\" >%2</a></td><td %3>%4</td></tr>")
            .arg(a, QLatin1String(url), s, QLatin1String(count));
    };
    EXPECT_EQ(f.reports.getBadSpellingReport(),
              QStringLiteral("<h1>Spelling</h1>\n<p>4 page(s) included, 2 with spelling issues, </p>\n") + head
                  + cells("https://example.test/1", "2", false) + QStringLiteral("</table><br />\n"))
        << "the hidden page has issues but the results filter keeps it out";
    EXPECT_EQ(f.reports.getBadSpellingAndGrammarReport(),
              QStringLiteral("<h1>Spelling &amp; grammar</h1>\n<p>4 page(s) included, 2 spelling issues, 1 grammar issues</p>\n")
                  + head + cells("https://example.test/2", "0", false) + cells("https://example.test/1", "2", true)
                  + QStringLiteral("</table><br />\n"));
    EXPECT_TRUE(f.reports.getSpellingReport().contains(
        QStringLiteral("<table><tr><th class = linkurl>URL</th></tr><tr><td class = linkurl ><a href = \"https://example.test/3\"")))
        << "the plain spelling table shows only the columns that are not hidden";
}

TEST(ReportSections, ShortAndFullFormsFollowTheWholeStore)
{
    struct Case {
        const char *name;
        bool secondHasTitle;
        bool secondVisible;
        QString expectedEnd;
    };
    const QList<Case> cases{
        {"titled pages give the short form whatever the filter", true, false,
         QStringLiteral(" page(s) checked, </p><p>&nbsp;</p>\n")},
        {"a hidden untitled page gives the full form with no rows", false, false,
         QStringLiteral("<table><tr><th class = linkurl>URL</th></tr></table><br />\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoLogicFixture f;
        f.window.state.countKeywords = true;
        f.window.state.checkImages = true;
        f.window.state.seoTable.columns = {twColumn{QStringLiteral("linkurl"), QStringLiteral("URL")}};
        SeoPage p;
        p.title = QStringLiteral("One");
        p.description = QStringLiteral("First");
        f.add(p);
        p.title = c.secondHasTitle ? QStringLiteral("Two") : QString();
        p.description = QStringLiteral("Second");
        f.add(p)->setVisible(c.secondVisible);
        f.store.updateStatusFields();
        const QString report = f.reports.getBadSEOReport();
        EXPECT_TRUE(report.endsWith(c.expectedEnd)) << report.toStdString();
    }
    SeoLogicFixture empty;
    empty.window.state.countKeywords = true;
    empty.window.state.checkImages = true;
    empty.store.updateStatusFields();
    EXPECT_EQ(empty.reports.getSEOReport(), QStringLiteral("<h1>SEO</h1>\n<p>0 page(s) included, </p>\n<table><tr></tr></table><br />\n"));
    EXPECT_EQ(empty.reports.getSitemapWithoutTitle(), 0.0);
}

TEST(ReportTable, LinksOnlyForWebAddressesShortenedAndEscaped)
{
    SeoLogicFixture f;
    f.defaults.set(QStringLiteral("markupValidatorAddress"), QStringLiteral("http://127.0.0.1:9"));
    const QString long51 = QStringLiteral("https://example.test/") + QString(30, u'p');
    const QString long50 = long51.left(50);
    struct Case {
        const char *name;
        QString value;
        bool validator;
        QString cell;
    };
    const QList<Case> cases{
        {"a web address after other text stays text", QStringLiteral("see https://example.test/"), false,
         QStringLiteral("see https://example.test/")},
        {"51 characters are shortened in the middle", long51, false,
         QStringLiteral("<a href = \"%1\" >%2...%3</a>").arg(long51, long51.left(23), long51.right(27))},
        {"50 characters stay whole", long50, false, QStringLiteral("<a href = \"%1\" >%1</a>").arg(long50)},
        {"markup is escaped", QStringLiteral("<b>\"x\" & y</b>"), false,
         QStringLiteral("&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;")},
        {"a mail address is no link", QStringLiteral("mailto:a@example.test"), false, QStringLiteral("mailto:a@example.test")},
        {"the validator checks the whole address, encoded", QStringLiteral("https://example.test/?a=1&b=\"2\"#x"), true,
         QStringLiteral("<a href = \"http://127.0.0.1:9/check?uri=https%3A%2F%2Fexample.test%2F%3Fa%3D1%26b%3D%222%22%23x\" >"
                        "https://example.test/?a=1&amp;b=&quot;2&quot;#x</a>")},
    };
    const QList<twColumn> columns{twColumn{QStringLiteral("linkpagetitle"), QStringLiteral("T<1>")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeoPage p;
        p.title = c.value;
        const QString table = SEOExportText::reportTable(
            f.store, columns, {f.page(p)}, [](const VaraZadorirUrl::Ptr &r, const QString &k) { return r->getFieldByName(k); },
            c.validator);
        EXPECT_EQ(table, QStringLiteral("<table><tr><th class = linkpagetitle>T&lt;1&gt;</th></tr><tr><td class = linkpagetitle >")
                             + c.cell + QStringLiteral("</td></tr></table><br />"));
    }
}

TEST(ReportTable, RowsAlternateByWrittenRowsOnly)
{
    SeoLogicFixture f;
    f.window.state.seoTable.columns = {twColumn{QStringLiteral("linkpagetitle"), QStringLiteral("Title")}};
    for (const char *title : {"one", "hidden", "two", "three"}) {
        SeoPage p;
        p.title = QLatin1String(title);
        f.add(p)->setVisible(QLatin1String(title) != QLatin1String("hidden"));
    }
    f.store.updateStatusFields();
    const QString report = f.reports.getSEOReport();
    EXPECT_TRUE(report.contains(QStringLiteral("<tr><td class = linkpagetitle >one</td></tr>"
                                               "<tr><td class = \"linkpagetitle alt\" >two</td></tr>"
                                               "<tr><td class = linkpagetitle >three</td></tr></table>")))
        << report.toStdString();
}

TEST(ReportCounts, FieldTextsReadAsTheirLeadingInteger)
{
    const QList<QPair<QString, int>> cases{{"12", 12}, {" 7 pages", 7}, {"-3", -3}, {"+4", 4}, {"Not checked", 0},
                                           {"", 0}, {"x12", 0}, {"99999999999", INT_MAX}};
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SEOReports::leadingInteger(text), value);
    }
}

}  // namespace
