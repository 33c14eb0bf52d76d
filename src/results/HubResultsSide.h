#pragma once

#include "FlatLinkReport.h"
#include "FullReport.h"
#include "Result.h"
#include "ScheduledScanActions.h"
#include "SummaryReport.h"
#include "VaraZadorirHubResults.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;
class VaraZadorirHub;

// The results side of one crawl controller: saving its records to a file, loading them back and
// bringing the controller into the state of a finished crawl, the per-site autosave files, and the
// reports and finish actions (each its own class, reached through the accessors below).
//
// Main thread only (it drives the controller, its page store and the panels of UserInteraction).
// Failures answer a Result whose text says why; a refused or failed load leaves the controller's
// results as they were, and a refused or failed save leaves them marked as edited.
class HubResultsSide : public VaraZadorirHubResults {
public:
    // Free bytes of the file system holding the folder.
    using FreeSpaceQuery = std::function<quint64(const QString &folder)>;

    // Room a save leaves free beside the archive itself (750 MiB).
    static constexpr quint64 kSpareDiscSpace = 786'432'000;

    explicit HubResultsSide(VaraZadorirHub &hub);

    // Tests answer the free space themselves; none restores the file system's answer.
    void setFreeSpaceQuery(FreeSpaceQuery query);
    static bool enoughSpace(quint64 freeBytes, quint64 archiveBytes);

    // ---- Saving ----
    void saveLinksMenuItem();
    // Asks for a "corvexa" file to write to; a cancelled panel writes nothing.
    Result<void> writeDatabase(bool allLinks);
    // Writes the records (all, or the bad ones) to the path. No qualifying record writes no file and
    // counts as done.
    Result<void> writeDatabase(const QString &location, bool allLinks);
    bool dataEdited() const;

    // ---- Loading ----
    void loadLinksMenuItem();
    // Asks for a file and loads it; without a sender nothing is asked and the load fails.
    Result<void> loadLinks(QObject *sender);
    // The open panel, then readDatabaseFromLocation.
    Result<void> readDatabase();
    // Reads and checks the whole file first; only a good file replaces the current results.
    Result<void> readDatabaseFromLocation(const QString &path);
    // Counts, scope and views of a finished crawl, after a load.
    void actionsAfterLoadingLinks();

    // ---- Autosave ----
    // Makes the work and autosave folders when missing; "" when they cannot be made.
    QString createAutosaveFolder();
    // The site's autosave file, refused for an id that is empty or could name a path outside the folder.
    Result<QString> autosaveFileForSiteID(const QString &siteID);
    void autosaveData(QObject *sender) override;
    bool dataOnDiscForSiteId(const QString &siteID);
    bool windowDelegateWillCloseForSiteID(const QString &siteID);
    bool windowControllerDidLoadNibForSiteID(const QString &) { return false; }
    bool LoadDataIfAvailableForSiteID(const QString &siteID);

    // ---- Reports and finish actions ----
    SummaryReport &summaryReport() { return summary; }
    FullReport &fullReport() { return full; }
    ScheduledScanActions &finishActions() { return finish; }
    // The report data source of the flat link list; whoever wires the controller hands it in.
    FlatLinkReport &flatLinkReport() { return flatLinks; }
    QStringList takeScheduledScanActions() override { return finish.takeScheduledScanActions(); }

    // ---- Page archive ----
    // The end of a crawl with its archive option on: PageArchive hands the archive to the user.
    void saveArchive(QObject *sender) override;

    // ---- Quitting, with this controller as the application's delegate ----
    enum class TerminateReply { Now = 1, Later = 2 };
    // Called once the save at quit is over, on the main thread; true lets the application quit.
    using TerminateCallback = std::function<void(bool)>;
    // Empties the temp and archive folders; with autosave on, saves on a worker thread and answers
    // Later, the reply following on the main thread once the save is over.
    TerminateReply applicationShouldTerminate(TerminateCallback replyToApplicationShouldTerminate);
    // The save at quit: all records to the current site's autosave file on a worker thread (a crawl
    // still running is stopped first, so that the records stay as they are), then the reply.
    void saveBeforeTerminate(TerminateCallback replyToApplicationShouldTerminate);

private:
    static bool autosaveOn();
    void emptyForLoad();
    // Off the main thread the alert is shown on the main thread while the writer waits.
    Result<void> writeArchive(const QString &location, const QByteArray &archive, qsizetype links, bool onWorker);

    VaraZadorirHub &hub;
    FreeSpaceQuery freeSpace;
    SummaryReport summary{hub};
    FullReport full{hub, summary};
    ScheduledScanActions finish{hub, summary};
    FlatLinkReport flatLinks{hub};
};
