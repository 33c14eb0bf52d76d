#pragma once

#include <QString>

class QObject;
class VaraZadorirHub;
class twTableModel;

// The report hook a crawl controller calls when a crawl pauses, ends or a recheck is over. doReport
// may run on a background thread.
class HlvnReportDataSource {
public:
    virtual ~HlvnReportDataSource();

    virtual void doReport(VaraZadorirHub *hub);
    virtual void clear(QObject *sender = nullptr);
    virtual void reloadData();
    // Whether the adapter wrote the bad links as CSV to the path (the default cannot).
    virtual bool exportBadLinksAsFlatCSVAndSaveTo(const QString &path);
    // The table of the hub's flat link list (none by default) and its visible rows as an HTML table
    // ("" by default). The table stays the adapter's.
    virtual twTableModel *getTableView(VaraZadorirHub *hub);
    virtual QString getDataAsHTMLusingTableView(const twTableModel *table);
};
