// What the end of a crawl leads to, the prompts after it, and the work folders.

#include "VaraZadorirHub.h"

#include "Localization.h"
#include "Log.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "WorkFolder.h"
#include "v7MainTabView.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/statvfs.h>

QStringList VaraZadorirHub::takeAction(qint32 code)
{
    QStringList done;
    switch (code) {
    case FinishShowResults:
        if (mainTabView)
            mainTabView->showResultsChoice(this);
        break;
    case FinishScheduledScan:
        // The actions themselves belong to the results side.
        if (mainTabView)
            mainTabView->crawlHasFinished(this);
        if (results)
            done = results->takeScheduledScanActions();
        if (mainTabView)
            mainTabView->showResultsChoice(this);
        break;
    case FinishShowInsecure:
        if (results)
            results->reloadInsecureList();
        if (mainTabView)
            mainTabView->showResultsRogue(this);
        break;
    case FinishSearch:
        if (mainTabView)
            mainTabView->showResultsSitemap(this);
        break;
    default:
        // The orphan-page check is not offered by this program; its code stays reserved and does
        // nothing, like every other code.
        break;
    }
    return done;
}

void VaraZadorirHub::alertToRogueHttp()
{
    if (!defaults->boolForKey(QStringLiteral("alertRogueHttp")))
        return;
    const int answer = UserInteraction::alert(
        QStringLiteral("links found to http site"),
        QStringLiteral("You've scanned a secure (https://) site but links were found to the http:// site. Do you want "
                       "to see details of the links?\n\nYou can return to the full link results by choosing 'All' "
                       "from the filter button\n\nYou can switch this alert off in Preferences"),
        {QStringLiteral("Yes"), QStringLiteral("No")});
    if (answer == 0) {
        if (results)
            results->filterRogueHttp(this);
        setActionWhenFinished(FinishShowInsecure);
    }
}

void VaraZadorirHub::offerHelp()
{
    defaults->setObject(true, QStringLiteral("needNoHelp"));
    defaults->synchronize();
    if (controls)
        controls->showOfferHelpPanel();
}

namespace {

// The work folder itself (never its parents) is made when missing; failures are ignored.
QString ensureWorkFolder()
{
    return WorkFolder::root();
}

void removeSubFolder(const char *name)
{
    const QString root = ensureWorkFolder();
    if (root.isEmpty())
        return;
    QDir sub(root + u'/' + QLatin1String(name));
    if (sub.exists())
        sub.removeRecursively();
}

} // namespace

void VaraZadorirHub::clearTempFolder()
{
    removeSubFolder("temp");
}

void VaraZadorirHub::clearArchiveFolder()
{
    removeSubFolder("archive");
}

void VaraZadorirHub::emptyTempFolder()
{
    clearTempFolder();
    WorkFolder::temp();
}

void VaraZadorirHub::archivePage(const Record &page)
{
    if (!page)
        return;
    const std::optional<QByteArray> body = page->getData();
    if (!body || body->size() <= 1)
        return;
    const QString folder = WorkFolder::archive();
    if (folder.isEmpty())
        return;
    const std::optional<QString> name = VaraZadorirUrl::archiveFileNameFor(page->getActualLinkUrl());
    if (!name)
        return;
    QSaveFile file(folder + u'/' + *name);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(*body);
    file.commit();
}

quint64 VaraZadorirHub::getFreeDiskspacePrivate()
{
    // Asked after every page: one system call, where a storage-info object would read the whole
    // mount table each time.
    struct statvfs stats {};
    if (::statvfs("/", &stats) != 0)
        return 0;
    return static_cast<quint64>(stats.f_bfree) * static_cast<quint64>(stats.f_frsize);
}
