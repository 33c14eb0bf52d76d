/*
 * Moves a crawl's results between the hub and the disc. A save gathers a Source from the hub, has
 * CrawlDataWriter turn it into bytes, checks the free space and writes the file. A load has
 * CrawlDataReader check the bytes before the hub is emptied and refilled; actionsAfterLoadingLinks
 * must follow to bring counts, scope and views up to date. Menu commands and autosave share these
 * two paths and differ in where the file path comes from. The save at quit does its archiving and
 * writing on a worker thread and posts everything that touches the hub back to the hub's thread.
 */
#include "HubResultsSide.h"

#include "AtomicFile.h"
#include "CrawlControls.h"
#include "CrawlDataReader.h"
#include "CrawlDataWriter.h"
#include "HlvnConfigManager.h"
#include "HlvnReportDataSource.h"
#include "Localization.h"
#include "Log.h"
#include "PageArchive.h"
#include "SEOManager.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>

namespace {

const QString kAutosaveKey = QStringLiteral("autosave");

quint64 fileSystemFreeSpace(const QString &folder)
{
    QStorageInfo storage(folder);
    // An unknown volume counts as full, so the save is refused. Without this test the signed -1
    // that Qt gives for an invalid volume would turn into a huge unsigned number and pass any
    // space check.
    if (!storage.isValid())
        return 0;
    return static_cast<quint64>(storage.bytesAvailable());
}

using Record = VaraZadorirUrl::Ptr;

void lowDiscSpaceAlert()
{
    UserInteraction::alert(
        QStringLiteral("Low disc space"),
        QStringLiteral("Unable to autosave data because of low disc space. Note that you can manage autosaved data "
                       "using 'Manage Autosaved Data' under the Tools menu, or switch off Autosave in Preferences > "
                       "General. With Autosave switched off, you can still save data manually from the File menu."),
        {QStringLiteral("OK")});
}

// Collects what the writer needs. The callbacks keep the page store's pointer and a reference to
// the hub, so both must outlive the Source. The progress callback calls the hub directly and
// therefore suits only a save on the hub's own thread; saveBeforeTerminate replaces it for its
// worker.
CrawlDataWriter::Source sourceOf(VaraZadorirHub &hub)
{
    CrawlDataWriter::Source source;
    source.collection = hub.getLinksCollection();
    if (SEOManager *store = hub.getSeoManager()) {
        source.inPageStore = [store](const Record &record) { return store->isInSEOManagersCollection(record); };
        CrawlControls *controls = hub.getControls();
        // Misspelt words go into the file only while the spelling control is on; with no controls
        // at all it counts as off.
        source.checkSpelling = controls && controls->state(CrawlControl::checkSpelling) == 1;
        if (source.checkSpelling)
            source.misspelledWords = store->getMisspelledWordDictionary();
    }
    source.insecureList = hub.getInsecureList();
    if (HlvnConfigManager *config = hub.getConfigManager()) {
        source.siteID = config->getIDForCurrentSite();
        source.siteName = config->getNameForCurrentSite();
    }
    source.progress = [&hub](const QString &status, int max, int value) { hub.updateSaveDbStatus(status, max, value); };
    return source;
}

// The number is used only for the log line after a successful write. Items that are not
// VaraZadorirUrl records are passed over.
qsizetype linksToWrite(const VaraZadorirHub &hub, bool allLinks)
{
    qsizetype count = 0;
    for (const auto &item : hub.getLinksCollection()) {
        const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (record && (allLinks || record->isInBadCollection()))
            ++count;
    }
    return count;
}

// The misspelt-word index of a file, with each page URL mapped back to its loaded record.
QHash<QString, QList<Record>> wordsToRecords(const VaraZadorirHub &hub, const QHash<QString, QStringList> &words)
{
    QHash<QString, QList<Record>> index;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        // The entry is made before the URLs are looked up, so a word stays in the index with an
        // empty list when none of its pages is found.
        QList<Record> &pages = index[it.key()];
        for (const QString &url : it.value()) {
            if (Record record = hub.lcurlForUrl(url))
                pages.append(record);
            else
                hsLog(1, QStringLiteral("unable to find lcurl for %1").arg(url));
        }
    }
    return index;
}

}  // namespace

HubResultsSide::HubResultsSide(VaraZadorirHub &hub) : hub(hub), freeSpace(fileSystemFreeSpace) {}

void HubResultsSide::setFreeSpaceQuery(FreeSpaceQuery query)
{
    // An empty query falls back to the file system's answer, which keeps freeSpace callable;
    // writeArchive calls it without a test.
    freeSpace = query ? std::move(query) : FreeSpaceQuery(fileSystemFreeSpace);
}

bool HubResultsSide::enoughSpace(quint64 freeBytes, quint64 archiveBytes)
{
    // An exact fit is enough. An archive of 1,000,000 bytes needs 787,432,000 bytes free: itself
    // plus the 786,432,000 spare.
    return freeBytes >= archiveBytes + kSpareDiscSpace;
}

bool HubResultsSide::autosaveOn()
{
    const UserDefaults &defaults = UserDefaults::standard();
    // A setting that was never stored counts as off.
    return defaults.objectExists(kAutosaveKey) && defaults.boolForKey(kAutosaveKey);
}

bool HubResultsSide::dataEdited() const
{
    return hub.getDataEdited();
}

// ---------------------------------------------------------------------------------------------------
// Saving

void HubResultsSide::saveLinksMenuItem()
{
    if (Result<void> saved = writeDatabase(true); !saved)
        hsLog(1, saved.error());
}

Result<void> HubResultsSide::writeDatabase(bool allLinks)
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.extensions = QStringList{QStringLiteral("corvexa")};
    const QString path = UserInteraction::filePanel(request);
    // Cancelling is not an error: the caller gets success, and the edited mark stays as it was.
    if (path.isEmpty())
        return {};
    return writeDatabase(path, allLinks);
}

Result<void> HubResultsSide::writeDatabase(const QString &location, bool allLinks)
{
    // Three outcomes are possible: a failure, success without bytes (no record qualifies), and
    // success with bytes. The second clears the edited mark and leaves a file already at the
    // location untouched.
    Result<std::optional<QByteArray>> archive = CrawlDataWriter::getDataWithAllLinks(sourceOf(hub), allLinks);
    if (archive && !archive->has_value()) {
        hub.setDataEdited(false);
        return {};
    }
    hsLog(2, QStringLiteral("archiving data"));
    if (!archive) {
        // The data stays marked as edited: nothing of it reached the disc.
        hsLog(1, QStringLiteral("unable to archive database"));
        return Failure{archive.error()};
    }
    return writeArchive(location, **archive, linksToWrite(hub, allLinks), false);
}

Result<void> HubResultsSide::writeArchive(const QString &location, const QByteArray &archive, qsizetype links,
                                          bool onWorker)
{
    // The target's own file system, which need not be the one holding "/".
    const QString folder = QFileInfo(location).absolutePath();
    // Checked before anything is written, so a refusal leaves an existing file at the location as
    // it was.
    if (!enoughSpace(freeSpace(folder), static_cast<quint64>(archive.size()))) {
        // The blocking call makes the worker wait until the user has closed the alert. Used from
        // the hub's own thread it would deadlock, so onWorker must tell truthfully which thread
        // this is.
        if (onWorker)
            QMetaObject::invokeMethod(&hub, lowDiscSpaceAlert, Qt::BlockingQueuedConnection);
        else
            lowDiscSpaceAlert();
        return Failure{QStringLiteral("There is not enough free disc space to save the data.")};
    }
    hsLog(2, QStringLiteral("writing data"));
    if (Result<void> written = AtomicFile::write(location, archive); !written) {
        hsLog(1, QStringLiteral("links not written successfully to %1").arg(location));
        return written;
    }
    hsLog(2, QStringLiteral("%1 links written successfully").arg(links));
    // The mark belongs to the hub's thread; for a worker save, saveBeforeTerminate clears it there
    // once the result is known.
    if (!onWorker)
        hub.setDataEdited(false);
    return {};
}

// ---------------------------------------------------------------------------------------------------
// Loading

void HubResultsSide::loadLinksMenuItem()
{
    (void)loadLinks(&hub);
}

Result<void> HubResultsSide::loadLinks(QObject *sender)
{
    hsLog(2, QStringLiteral("loading links"));
    // The sender is only tested for null and not used otherwise. A cancelled panel also comes back
    // as a failure, so the follow-up actions are skipped and the present results stay.
    Result<void> loaded = sender ? readDatabase() : Result<void>(Failure{QStringLiteral("No file was chosen.")});
    if (!loaded) {
        hsLog(1, loaded.error());
        hsLog(1, QStringLiteral("loading links not successful"));
        return loaded;
    }
    hsLog(2, QStringLiteral("loading links successful"));
    actionsAfterLoadingLinks();
    return {};
}

Result<void> HubResultsSide::readDatabase()
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Open;
    // Files written by the save command and the autosave files alike.
    request.extensions = QStringList{QStringLiteral("corvexa"), QStringLiteral("plist")};
    request.prompt = QStringLiteral("Open");
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty()) {
        hsLog(2, QStringLiteral("Not OK button"));
        return Failure{QStringLiteral("No file was chosen.")};
    }
    return readDatabaseFromLocation(path);
}

// Fills the hub but leaves counts, scope and views alone, so a caller has to run
// actionsAfterLoadingLinks afterwards.
Result<void> HubResultsSide::readDatabaseFromLocation(const QString &path)
{
    if (path.isEmpty())
        return Failure{QStringLiteral("No file was chosen.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1 could not be read: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    CrawlDataReader reader;
    // The last point at which the load can fail. The old results are dropped only after this, and
    // no later step returns an error.
    if (Result<void> opened = reader.open(bytes); !opened)
        return Failure{QStringLiteral("%1: %2").arg(path, opened.error())};

    emptyForLoad();
    CrawlDataReader::Contents contents = reader.loadDataFromDictionary(&hub);
    SEOManager *store = hub.getSeoManager();
    // The records and the inPageStore flags run in parallel: flag i tells whether record i also
    // goes into the page store.
    for (qsizetype i = 0; i < contents.records.size(); ++i) {
        hub.add(contents.records[i]);
        if (store && contents.inPageStore[static_cast<size_t>(i)])
            store->add(contents.records[i]);
    }
    // Has to come after the loop above, because the file names pages by URL and the hub is asked
    // for the record of each one.
    if (store && !contents.misspelledWords.isEmpty())
        store->setMisspelledWordDictionary(wordsToRecords(hub, contents.misspelledWords));
    hub.getInsecureList() = contents.insecureList;
    if (!contents.insecureList.isEmpty())
        hub.setScanningHttpsSite(true);
    reloadInsecureList();
    // HubReportQueries compares against this ID, so its availability checks answer for the loaded
    // site from here on.
    hub.setDataBelongsToID(contents.siteID);
    return {};
}

// Empties the hub, the report data source and the page store together, so that records of the
// previous crawl do not mix with those about to be added.
void HubResultsSide::emptyForLoad()
{
    hub.dropVisibleItemCache();
    hub.clear(&hub);
    if (HlvnReportDataSource *report = hub.getReportManager())
        report->clear(&hub);
    if (SEOManager *store = hub.getSeoManager())
        store->clear(&hub);
    hub.dropByPageDictionary();
    hub.setDubiousCollectionCount(0);
}

void HubResultsSide::actionsAfterLoadingLinks()
{
    hub.setCrawlFinished(true);
    hsLog(2, QStringLiteral("actionsAfterLoadingLinks calling doReport"));
    if (HlvnReportDataSource *report = hub.getReportManager()) {
        VaraZadorirHub *owner = &hub;
        // The report is built on its own thread, and nothing here waits for it. The hub and the
        // data source must stay alive until it ends; the thread object then deletes itself.
        QThread *thread = QThread::create([report, owner] { report->doReport(owner); });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }
    hub.countBadCollection();

    const QList<VaraZadorirHub::Item> &records = hub.getLinksCollection();
    // A record counts as done once it has a status. With 120 records of which 90 have one, done is
    // 90, and since 90 is below 120 the finish action is set to loaded but not all checked.
    quint64 done = 0;
    for (const auto &item : records) {
        const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (record && !record->getStatus().isEmpty())
            ++done;
    }
    hub.setNumberDone(done);
    if (done < static_cast<quint64>(records.size()))
        hub.setActionWhenFinished(VaraZadorirHub::FinishLoadedNotAllChecked);

    if (!records.isEmpty()) {
        QStringList domains;
        // The first record stands for the whole crawl: its host becomes the only domain. An
        // address that strict parsing rejects, such as one with a raw space, is percent-encoded
        // and parsed again. If there is still no host, the domain list is set empty.
        if (const Record first = hub.getnthRecord(0)) {
            QUrl url(first->getLinkUrl(), QUrl::StrictMode);
            if (!url.isValid())
                url = QUrl(URLEncoding::encodedURLString(first->getLinkUrl()));
            if (!url.host().isEmpty())
                domains.append(url.host());
        }
        hub.setDomains(domains);
        hsLog(2, QStringLiteral("actionsAfterLoadingLinks: domains is: (%1)").arg(domains.join(QStringLiteral(", "))));
    }
    if (HlvnConfigManager *config = hub.getConfigManager())
        hub.setScopeLists(config->getCheckBlacklistArray(), config->getFollowBlacklistArray(),
                          VaraZadorirHub::trimEachItemInArray(config->getFollowWhitelistArray()));
    hub.updateV7CountFields();
    reloadAllData();
    if (SEOManager *store = hub.getSeoManager()) {
        // The store hands its window update to its own thread when called from another one; here it
        // runs at once, which a loaded crawl's page count allows.
        store->updateStatusFields();
        store->setCrawlFinished(true);
        store->reloadAllData();
    }
    hub.refillLinksPieChart();
}

// ---------------------------------------------------------------------------------------------------
// Autosave

QString HubResultsSide::createAutosaveFolder()
{
    return WorkFolder::autosave();
}

// Turns a site ID into a file path in two steps: IDs with separators, "..", or a null character
// are refused, then the finished path must still lie directly in the autosave folder. "site1"
// gives site1.plist, while "a/b" and "a..b" are refused. Getting the folder may create it, even
// when a caller only wants to know whether a file exists.
Result<QString> HubResultsSide::autosaveFileForSiteID(const QString &siteID)
{
    if (siteID.isEmpty() || siteID.contains(u'/') || siteID.contains(u'\\') || siteID.contains(QStringLiteral(".."))
        || siteID.contains(QChar(0)))
        return Failure{QStringLiteral("\"%1\" cannot name an autosave file.").arg(siteID)};
    const QString folder = createAutosaveFolder();
    if (folder.isEmpty())
        return Failure{QStringLiteral("The autosave folder could not be made.")};
    const QString path = QDir::cleanPath(folder + u'/' + siteID + QStringLiteral(".plist"));
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(folder))
        return Failure{QStringLiteral("\"%1\" cannot name an autosave file.").arg(siteID)};
    return path;
}

// Saves on the calling thread and returns when the write is over. Failures go to the log only, as
// there is no result to hand back.
void HubResultsSide::autosaveData(QObject *)
{
    hsLog(2, QStringLiteral("beginning autosave."));
    createAutosaveFolder();
    HlvnConfigManager *config = hub.getConfigManager();
    const QString siteID = config ? config->getIDForCurrentSite() : QString();
    if (siteID.isEmpty()) {
        hsLog(1, QStringLiteral("didn't autosave because config manager didn't supply ID for current site."));
        return;
    }
    Result<QString> path = autosaveFileForSiteID(siteID);
    if (!path) {
        hsLog(1, path.error());
        return;
    }
    if (Result<void> written = writeDatabase(*path, true); !written)
        hsLog(1, written.error());
}

bool HubResultsSide::dataOnDiscForSiteId(const QString &siteID)
{
    Result<QString> path = autosaveFileForSiteID(siteID);
    // Only the file's presence is tested; whether it can be loaded shows when it is read.
    return path && QFileInfo::exists(*path);
}

// True means that the save succeeded, which includes having no record to write. False covers
// unedited data, autosave being off and a failed save alike, so it does not by itself signal an
// error.
bool HubResultsSide::windowDelegateWillCloseForSiteID(const QString &siteID)
{
    if (!hub.getDataEdited() || !autosaveOn())
        return false;
    hsLog(2, QStringLiteral("autosave is on and we have changes - saving."));
    Result<QString> path = autosaveFileForSiteID(siteID);
    Result<void> written = path ? writeDatabase(*path, true) : Result<void>(Failure{path.error()});
    if (!written)
        hsLog(1, written.error());
    return written.ok();
}

bool HubResultsSide::LoadDataIfAvailableForSiteID(const QString &siteID)
{
    // Answers false, with the hub untouched, when autosave is off, the ID cannot name a file or no
    // file exists yet.
    if (!autosaveOn())
        return false;
    Result<QString> path = autosaveFileForSiteID(siteID);
    if (!path) {
        hsLog(1, path.error());
        return false;
    }
    if (!QFileInfo::exists(*path)) {
        hsLog(1, QStringLiteral("autosave is on but no file found at %1").arg(*path));
        return false;
    }
    hsLog(2, QStringLiteral("reading autosaved database from %1").arg(*path));
    if (Result<void> read = readDatabaseFromLocation(*path); !read)
        hsLog(1, read.error());
    actionsAfterLoadingLinks();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Quitting

HubResultsSide::TerminateReply HubResultsSide::applicationShouldTerminate(TerminateCallback reply)
{
    // Both folders are emptied whichever reply follows. With Now the callback is not called; with
    // Later it delivers the decision.
    hub.clearTempFolder();
    hub.clearArchiveFolder();
    if (!autosaveOn())
        return TerminateReply::Now;
    saveBeforeTerminate(std::move(reply));
    return TerminateReply::Later;
}

void HubResultsSide::saveBeforeTerminate(TerminateCallback reply)
{
    createAutosaveFolder();
    HlvnConfigManager *config = hub.getConfigManager();
    const QString siteID = config ? config->getIDForCurrentSite() : QString();
    Result<QString> path = autosaveFileForSiteID(siteID);
    if (!path) {
        hsLog(1, siteID.isEmpty()
                     ? QStringLiteral("didn't autosave because config manager didn't supply ID for current site.")
                     : path.error());
        // Posted rather than called, so that applicationShouldTerminate has returned Later before
        // the reply arrives. The answer is true because a missing autosave path does not hold up
        // quitting.
        QMetaObject::invokeMethod(&hub, [reply] { reply(true); }, Qt::QueuedConnection);
        return;
    }
    // A running crawl titles its go button "Pause"; stopped, it changes no record while they are read.
    CrawlControls *controls = hub.getControls();
    // The test compares displayed text, so it works only while the button's title comes from the
    // same translated "Pause".
    if (controls && controls->text(CrawlControl::goButton) == hsHalvorn(QStringLiteral("Pause")))
        hub.fullStop();
    // Made here, on the main thread; the worker reads the records only and sends its progress back.
    CrawlDataWriter::Source source = sourceOf(hub);
    VaraZadorirHub *owner = &hub;
    // Replaces the direct call set by sourceOf, which would run the hub's status update on the
    // worker thread.
    source.progress = [owner](const QString &status, int max, int value) {
        QMetaObject::invokeMethod(owner, [owner, status, max, value] { owner->updateSaveDbStatus(status, max, value); },
                                  Qt::QueuedConnection);
    };
    const qsizetype links = linksToWrite(hub, true);
    // The worker uses this object and the hub, so both must outlive it. The main thread must not
    // block waiting for the worker, since a low disc space alert needs the main event loop to run.
    QThread *thread = QThread::create([this, owner, source = std::move(source), location = *path, links, reply] {
        Result<std::optional<QByteArray>> archive = CrawlDataWriter::getDataWithAllLinks(source, true);
        bool written = archive && !archive->has_value();  // nothing to write counts as done
        if (!archive)
            hsLog(1, QStringLiteral("unable to archive database"));
        else if (archive->has_value())
            written = writeArchive(location, **archive, links, true).ok();
        // Back on the hub's thread, the edited mark is cleared before the reply, as the
        // application may quit on it. The reply is true after a failed save too; the mark then
        // stays set.
        QMetaObject::invokeMethod(owner, [owner, written, reply] {
            if (written)
                owner->setDataEdited(false);
            reply(true);
        }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void HubResultsSide::saveArchive(QObject *)
{
    PageArchive(hub).saveArchive();
}
