/*
 * Turns a results outline into text and hands that text to ExportFile. The data source produces
 * the rows, the functions here add the page around them for HTML, and the two export functions
 * pass on the writer's result unchanged.
 */
#include "ResultsExport.h"

#include "ExportFile.h"
#include "twDataSource.h"

// Compares the whole identifier, so an empty or unlisted one gives None.
ResultsExport::Source ResultsExport::sourceForTab(const QString &identifier)
{
    if (identifier == QLatin1String("1"))
        return Source::ByLink;
    if (identifier == QLatin1String("2"))
        return Source::FlatList;
    if (identifier == QLatin1String("3"))
        return Source::ByPage;
    if (identifier == QLatin1String("6"))
        return Source::ByStatus;
    return Source::None;
}

// The table and its first row are opened here, so the text passed in must start with that row's
// cells, not with a table tag of its own.
QString ResultsExport::htmlPage(const QString &table)
{
    return twDataSource::htmlExportPage(twDataSource::htmlExportTableStyle() + QStringLiteral("<table><tr>") + table);
}

QString ResultsExport::outlineAsHTMLPage(const twDataSource &source, const twOutlineModel &outline)
{
    return htmlPage(source.getDataAsHTMLusingOutlineView(&outline));
}

QString ResultsExport::outlineAsCSV(const twDataSource &source, const twOutlineModel &outline)
{
    return source.getDataAsCSVusingOutlineView(&outline);
}

Result<void> ResultsExport::exportAsHTMLFromOutlineView(const twDataSource &source, const twOutlineModel &outline,
                                                        const QString &path)
{
    return ExportFile::write(path, outlineAsHTMLPage(source, outline));
}

Result<void> ResultsExport::exportAsCSVFromOutlineView(const twDataSource &source, const twOutlineModel &outline,
                                                       const QString &path)
{
    return ExportFile::write(path, outlineAsCSV(source, outline));
}
