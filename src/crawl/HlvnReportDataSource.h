#pragma once

#include <QString>

class QObject;
class VaraZadorirHub;

// The report hook a crawl controller calls when a crawl pauses, ends or a recheck is over. doReport
// may run on a background thread.
class HlvnReportDataSource {
public:
    virtual ~HlvnReportDataSource();

    virtual void doReport(VaraZadorirHub *hub);
    virtual void clear(QObject *sender = nullptr);
    virtual void reloadData();
    // Whether the adapter can export the bad links (the default cannot).
    virtual bool exportBadLinksAsFlatCSVAndSaveTo(const QString &path);
};
