#include "ResultsExport.h"

#include "ExportFile.h"
#include "twDataSource.h"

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

QString ResultsExport::htmlPage(const QString &table)
{
    static const QString head =
        QStringLiteral("<html><head><title>Data Export from Corvexa</title><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=UTF-8\" /></head><body>");
    static const QString style = QStringLiteral(
        "<style> table{padding:2px;margin:2px;border:none; font-family:monospace;text-align:left} "
        "th{background:#eee;} td{height:1em;white-space:nowrap;overflow:hidden;} td.alt{background:#f0f0ff;} "
        "p{font-family:arial,sans-serif;}</style>");
    return head + style + QStringLiteral("<table><tr>") + table + QStringLiteral("</body></html>");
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
