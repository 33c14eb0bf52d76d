/*
 * Supplies report hooks that produce no report: doReport only writes a log line, and the others
 * ignore their arguments, so callers must expect false, a null table or empty text.
 */
#include "HlvnReportDataSource.h"

#include "Log.h"

HlvnReportDataSource::~HlvnReportDataSource() = default;

void HlvnReportDataSource::doReport(VaraZadorirHub *)
{
    hsLog(2, QStringLiteral("Strategic point: hub has finished or at least paused"));
}

void HlvnReportDataSource::clear(QObject *) {}
void HlvnReportDataSource::reloadData() {}
bool HlvnReportDataSource::exportBadLinksAsFlatCSVAndSaveTo(const QString &) { return false; }
twTableModel *HlvnReportDataSource::getTableView(VaraZadorirHub *) { return nullptr; }
QString HlvnReportDataSource::getDataAsHTMLusingTableView(const twTableModel *) { return QString(); }
