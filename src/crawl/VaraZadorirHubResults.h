#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class VaraZadorirUrl;

// The result views of a crawl controller (tables, inspector, archive and autosave), which the crawl
// side calls at its start, pause and end. Every operation does nothing unless the results side
// overrides it.
class VaraZadorirHubResults {
public:
    virtual ~VaraZadorirHubResults();

    virtual void reloadData();
    virtual void reloadAllData();
    virtual void saveArchive(QObject *sender);
    virtual void autosaveData(QObject *sender);
    // The hint under the results; queryStringState is the state of the query-string option.
    virtual void displayHighlightingText(int queryStringState);
    virtual void filterRogueHttp(QObject *sender);
    // The insecure-content table (shown by the finish action for http links on an https site).
    virtual void reloadInsecureList();
    virtual void updateInspector();
    virtual void showInspector(const std::shared_ptr<VaraZadorirUrl> &record);
    // The finish actions of an unattended crawl (finish code 11); answers the names of those done.
    virtual QStringList takeScheduledScanActions();
};
