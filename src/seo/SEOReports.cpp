/*
 * Writes the HTML sections of a report: a heading, a line of counts and usually a table. The plain
 * reports list the visible rows, while the "Bad" ones narrow them with a test and leave out the
 * table when their counts are zero. Each table goes through listing, which also demands the
 * visible flag; countPages ignores that flag, so a count can be higher than the number of rows
 * shown. The last methods only pass requests on to SEOExports and the word outline.
 */
#include "SEOReports.h"

#include "MisspeltWordOutline.h"
#include "SEOExportText.h"
#include "SEOExports.h"
#include "SEOTables.h"

#include <QRegularExpression>

namespace {

// Both headings leave a paragraph open. Whatever is built on them must add the closing tag after
// the counts.
const QString spellingHeading = QStringLiteral("<h1>Spelling</h1>\n<p>");
const QString spellingAndGrammarHeading = QStringLiteral("<h1>Spelling &amp; grammar</h1>\n<p>");

// For reports without a narrowing test. listing still drops null and invisible pages.
bool always(const VaraZadorirUrl &) { return true; }
bool hasSpellingIssues(const VaraZadorirUrl &page) { return page.getSpellingCount() > 0; }
bool hasSpellingOrGrammarIssues(const VaraZadorirUrl &page)
{
    return page.getSpellingCount() > 0 || page.getGrammarCount() > 0;
}

}  // namespace

// Reads the number at the start of a text and ignores what follows: " 12 pages" gives 12 and
// "-3.7" gives -3. A text without a leading number gives 0, which the caller cannot tell from a
// real zero.
int SEOReports::leadingInteger(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok);
    if (!ok)  // too long for any integer: the far end of the range, as the sign says
        return match.captured(1).startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    // A value can fit 64 bits and still be too large for int: 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

QString SEOReports::joinedSummary()
{
    // Puts a summary of several lines on one: "a", line feed, "b" becomes "a, b".
    return store.getShortSummary().replace(QLatin1Char('\n'), QStringLiteral(", "));
}

QString SEOReports::spellingCounts() const
{
    return QStringLiteral("%1 page(s) included, %2 with spelling issues")
        .arg(QString::number(pagesIncluded()), QString::number(pagesWithSpelling()));
}

QString SEOReports::spellingAndGrammarCounts() const
{
    return QStringLiteral("%1 page(s) included, %2 spelling issues, %3 grammar issues")
        .arg(QString::number(pagesIncluded()), QString::number(pagesWithSpelling()),
             QString::number(pagesWithGrammar()));
}

QString SEOReports::listing(const QList<twColumn> &columns, const SEOManager::RecordList &pages, bool validator,
                            const Keep &keep) const
{
    SEOManager::RecordList kept;
    for (const SEOManager::Record &page : pages) {
        // The null test must come first, and keep runs last because it takes the page by
        // reference. The order of the pages is preserved.
        if (page && page->getVisible() && keep(*page))
            kept.append(page);
    }
    // Cells are the records' own field texts, not the cellValue texts that the HTML export of the
    // same table uses.
    return SEOExportText::reportTable(
        store, columns, kept, [](const SEOManager::Record &r, const QString &c) { return r->getFieldByName(c); },
        validator);
}

QString SEOReports::table(SEOTable which, const QList<twColumn> &columns, const Keep &keep)
{
    const SEOManager::RecordList rows = SEOTables(store, state).rows(which);
    // The table's identifier, not the column list, decides whether the cells get validator links.
    return listing(columns, rows, state.table(which).identifier == QLatin1String("validator"), keep);
}

QString SEOReports::getSEOReport()
{
    const QString summary = joinedSummary();
    const QString seoTable = table(SEOTable::SEOTableView, SEOExportText::shownColumns(state.seoTable.columns), always);
    // The three texts go in with one arg call, so percent codes in the listed addresses are not
    // mistaken for place markers.
    return QStringLiteral("<h1>SEO</h1>\n<p>%1 page(s) included, %2</p>\n%3\n")
        .arg(QString::number(pagesIncluded()), summary, seoTable);
}

QString SEOReports::getBadSEOReport()
{
    const QString summary = joinedSummary();
    // Both counts must be zero to skip the list; one page without a description is enough to build
    // it.
    if (getSitemapWithoutTitle() == 0 && getSitemapWithoutDescription() == 0) {
        return QStringLiteral("<h1>SEO</h1>\n<p>%1 page(s) checked, %2</p><p>&nbsp;</p>\n")
            .arg(QString::number(pagesIncluded()), summary);
    }
    // Collected from the store, in its order, and not from the SEO table's rows. listing then
    // applies the visible flag and the test.
    SEOManager::RecordList pages;
    for (const SEOManager::Item &item : store.getCollection()) {
        if (const SEOManager::Record page = std::dynamic_pointer_cast<VaraZadorirUrl>(item))
            pages.append(page);
    }
    const QString list = listing(SEOExportText::shownColumns(state.seoTable.columns), pages,
                                 state.seoTable.identifier == QLatin1String("validator"), [](const VaraZadorirUrl &p) {
                                     // Either gap is enough. A page lacking both is listed once,
                                     // though it adds one to each of the two counts tested above.
                                     return p.getLinkPageTitle().isEmpty() || p.getMetaDescription().isEmpty();
                                 });
    return QStringLiteral("<h1>SEO</h1>\n<p>%1 page(s) included, %2</p><p>(Pages without title or description "
                          "listed below)</p>\n%3\n")
        .arg(QString::number(pagesIncluded()), summary, list);
}

QString SEOReports::getSpellingReport()
{
    const QString spelling =
        table(SEOTable::spellingTableView, SEOExportText::shownColumns(state.spellingTable.columns), always);
    return spellingHeading + spellingCounts() + QStringLiteral("</p>\n") + spelling + QLatin1Char('\n');
}

QString SEOReports::getBadSpellingReport()
{
    // With nothing to list, the section ends after the counts and no table is built.
    if (pagesWithSpelling() == 0)
        return spellingHeading + spellingCounts() + QStringLiteral("</p><p>&nbsp;</p>\n");
    // The full column list is passed, so hidden columns appear here, while getSpellingReport shows
    // only the visible ones.
    const QString list = table(SEOTable::spellingTableView, state.spellingTable.columns, hasSpellingIssues);
    return spellingHeading + spellingCounts() + QStringLiteral(", </p>\n") + list + QLatin1Char('\n');
}

QString SEOReports::getSpellingAndGrammarReport()
{
    const QString spelling =
        table(SEOTable::spellingTableView, SEOExportText::shownColumns(state.spellingTable.columns), always);
    return spellingAndGrammarHeading + spellingAndGrammarCounts() + QStringLiteral("</p>\n") + spelling
           + QLatin1Char('\n');
}

QString SEOReports::getBadSpellingAndGrammarReport()
{
    // No spelling pages but two grammar pages still leads to the list. The test used for the rows
    // accepts either kind, in line with this condition.
    if (pagesWithSpelling() == 0 && pagesWithGrammar() == 0)
        return spellingAndGrammarHeading + spellingAndGrammarCounts() + QStringLiteral("</p><p>&nbsp;</p>\n");
    const QString list = table(SEOTable::spellingTableView, state.spellingTable.columns, hasSpellingOrGrammarIssues);
    return spellingAndGrammarHeading + spellingAndGrammarCounts() + QStringLiteral("</p>\n") + list
           + QLatin1Char('\n');
}

QString SEOReports::getBadSpellingShortSummary()
{
    // The same heading and counts as the spelling reports, without a table and with the same form
    // when the counts are zero.
    return spellingHeading + spellingCounts() + QStringLiteral("</p>\n");
}

QString SEOReports::getBadSpellingAndGrammarShortSummary()
{
    return spellingAndGrammarHeading + spellingAndGrammarCounts() + QStringLiteral("</p>\n");
}

// Counts over the whole collection, passing over items that are not pages. The result is a double
// but holds a whole number, so comparing it with 0 is exact.
double SEOReports::countPages(const std::function<bool(const VaraZadorirUrl &)> &test) const
{
    double n = 0;
    for (const SEOManager::Item &item : store.getCollection()) {
        const auto page = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (page && test(*page))
            n += 1;
    }
    return n;
}

double SEOReports::getSitemapWithoutTitle() const
{
    // Only an empty title counts as missing; one made of spaces does not.
    return countPages([](const VaraZadorirUrl &page) { return page.getLinkPageTitle().isEmpty(); });
}

double SEOReports::getSitemapWithoutDescription() const
{
    return countPages([](const VaraZadorirUrl &page) { return page.getMetaDescription().isEmpty(); });
}

std::optional<QString> SEOReports::exportSEOAsCSVFilteredFor(int tag)
{
    // The exporter only holds references to the store and the state, so making one for each call
    // is cheap and it sees their current content.
    return SEOExports(store, state).exportSEOAsCSVFilteredFor(tag);
}

bool SEOReports::exportSEOAsCSVAndSaveTo(const QString &path)
{
    // Reduces the result to true or false. The error text is not lost, as the exporter has already
    // logged it.
    return SEOExports(store, state).exportSEOAsCSVAndSaveTo(path).ok();
}

std::optional<QString> SEOReports::getImagesWithoutAltText()
{
    return SEOExports(store, state).getImagesWithoutAltText();
}

std::optional<QString> SEOReports::getmisspelledWordReportAllExanded()
{
    // Passes the outline's columns as they are, without removing hidden ones. Unlike the exports
    // above, this call changes what the window shows, because the outline is left expanded.
    return words.getmisspelledWordReportAllExanded(state.misspelledWordOutline.columns);
}
