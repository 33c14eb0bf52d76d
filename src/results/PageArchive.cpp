/*
 * Takes the finished archive to a destination folder in one of two ways, chosen by a setting: a
 * plain recursive copy, or a page-by-page conversion into a tree of folders. The destination is
 * settled first, from the configuration or a folder panel, and an empty answer ends the operation.
 * In the conversion, the path and folder depth worked out for a page drive both where it is
 * written and how its links are rewritten. The copy stops at its first failure, while the
 * conversion logs a failed page and goes on.
 */
#include "PageArchive.h"

#include "ArchiveName.h"
#include "AtomicFile.h"
#include "CrawlControls.h"
#include "HlvnConfigManager.h"
#include "LinkRelativizer.h"
#include "Log.h"
#include "SummaryReport.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFolderPrefix = QStringLiteral("Corvexa archived pages ");
// Folders below the archive that a copy follows; the crawl writes none, so this only bounds a folder
// someone else filled.
constexpr int kCopyDepth = 32;

// Recursive, with depth 0 for the archive itself. A folder at depth 33 makes the whole copy fail
// rather than being left out, and whatever was copied before a failure stays on disk.
bool copyFolder(const QString &from, const QString &to, int depth)
{
    // mkdir fails on a folder that exists already, so a copy is never merged into older content.
    if (depth > kCopyDepth || !QDir().mkdir(to))
        return false;
    // Without Hidden and System, entries such as dot files would be missing from the copy; "." and
    // ".." must stay out or the recursion would re-enter the same folder.
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link is not followed: it could lead out of the archive or back into it.
        if (entry.isSymLink())
            continue;
        const QString target = to + u'/' + entry.fileName();
        const bool copied = entry.isDir() ? copyFolder(entry.filePath(), target, depth + 1)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}

// The path stays inside the folder once "." and ".." are resolved.
bool liesInside(const QString &path, const QString &folder)
{
    // cleanPath drops a trailing "/", so it is put back: otherwise "/d/tree2/a" would count as
    // inside "/d/tree". With it, "/d/tree/../a" cleans to "/d/a" and is refused.
    const QString root = QDir::cleanPath(folder) + u'/';
    return QDir::cleanPath(path).startsWith(root);
}

} // namespace

PageArchive::PageArchive(VaraZadorirHub &hub_) : hub(hub_) {}

QString PageArchive::destinationFolder() const
{
    HlvnConfigManager *config = hub.getConfigManager();
    QString folder = config ? config->getArchiveDirectoryForCurrentSite() : QString();
    hsLog(2, QStringLiteral("archive directory is %1").arg(folder));
    // The panel opens only when no folder is configured; if it is cancelled the result stays
    // empty, which saveArchive takes as the sign to stop.
    if (folder.isEmpty()) {
        FilePanelRequest panel;
        panel.kind = FilePanelRequest::Kind::ChooseFolder;
        panel.title = QStringLiteral("Archive pages");
        panel.prompt = QStringLiteral("Choose");
        const QString chosen = UserInteraction::filePanel(panel);
        if (!chosen.isEmpty())
            folder = chosen;
    }
    return folder;
}

void PageArchive::rememberDestination(const QString &folder) const
{
    // The folder is stored only while this control's state is exactly 1; without controls nothing
    // is remembered.
    CrawlControls *controls = hub.getControls();
    if (!controls || controls->state(CrawlControl::dontDisplayArchiveDialogButton) != 1)
        return;
    hsLog(2, QStringLiteral("set archive directory to %1").arg(folder));
    if (HlvnConfigManager *config = hub.getConfigManager())
        config->setArchiveDirectory(folder);
}

void PageArchive::saveArchive()
{
    const QString archive = WorkFolder::existingArchive();
    if (archive.isEmpty())
        return;
    const QString destination = destinationFolder();
    if (destination.isEmpty()) {
        hsLog(1, QStringLiteral("Unable to save archive to %1\n").arg(destination));
        return;
    }
    if (!UserDefaults::standard().boolForKey(QStringLiteral("convertArchivedPages"))) {
        if (!copyArchive(archive, destination, SummaryReport::uniqueStringUsingDateAndTime())) {
            hsLog(1, QStringLiteral("Unsuccessful saving archive to %1\n").arg(destination));
            return;
        }
        rememberDestination(destination);
        return;
    }
    HlvnConfigManager *config = hub.getConfigManager();
    const QString site = config ? config->getNameForCurrentSite() : QString();
    // The site's name is the user's text: it names one folder, never a path.
    const QString treeName = WorkFolder::safeFileName(kFolderPrefix + site + SummaryReport::uniqueStringUsingDateAndTime());
    // With no domains this is "", which convertPage turns into none, so page links stay as they
    // are.
    const QString domain = hub.getDomains().value(0);
    const QString session = hub.shouldIgnoreSessid() ? hub.getSessidParam() : QString();
    convertArchive(archive, destination, treeName, domain, session);
    rememberDestination(destination);
}

Result<QString> PageArchive::copyArchive(const QString &archive, const QString &destination, const QString &date)
{
    const QString target = QDir(destination).filePath(kFolderPrefix + date);
    // Checked ahead of copyFolder, whose mkdir would refuse the folder too, so that the caller
    // gets the specific reason.
    if (QFileInfo::exists(target))
        return Failure{QStringLiteral("A folder named %1 exists already.").arg(kFolderPrefix + date)};
    if (!copyFolder(archive, target, 0))
        return Failure{QStringLiteral("The archive could not be copied to %1.").arg(target)};
    return target;
}

QString PageArchive::convertArchive(const QString &archive, const QString &destination, const QString &treeName,
                                    const QString &domain, const QString &sessionParam)
{
    // The closing "/" matters: convertPage appends the converted path to this text directly.
    const QString tree = QDir(destination).filePath(treeName) + u'/';
    // The archive is flat, so subfolders are not visited, and the order is irrelevant because each
    // page is converted on its own.
    const QStringList names = QDir(archive).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names)
        convertPage(archive, name, tree, domain, sessionParam);
    return tree;
}

void PageArchive::convertPage(const QString &archive, const QString &name, const QString &tree,
                              const QString &domain, const QString &sessionParam)
{
    const ArchiveName::Converted converted = ArchiveName::convertedPath(name);
    const QString target = tree + converted.path;
    if (!liesInside(target, tree))
        return;
    const QString folder = QFileInfo(target).path();
    // A failure here is only logged; the page is still processed.
    if (!QDir().mkpath(folder))
        hsLog(1, QStringLiteral("creating directory failed - %1").arg(QStringLiteral("could not create %1").arg(folder)));

    QFile input(archive + u'/' + name);
    if (QFileInfo(input.fileName()).isSymLink() || !input.open(QIODevice::ReadOnly)) {
        hsLog(1, QStringLiteral("Getting input data failed for %1").arg(name));
        return;
    }
    // Empty texts must become none: LinkRewriteRules returns page links untouched only when there
    // is no domain, whereas an empty one would still have relative links rewritten. The depth sets
    // the climb back to the tree's root: for 2, a link to a site path starts with "../../".
    const std::optional<LinkRelativizer> relativizer = LinkRelativizer::initWithData(
        input.readAll(), domain.isEmpty() ? std::nullopt : std::optional<QString>(domain), converted.depth,
        sessionParam.isEmpty() ? std::nullopt : std::optional<QString>(sessionParam));
    // A page the relativizer declines, for instance one without any link markers, gets a log line
    // and no file in the tree.
    if (!relativizer || relativizer->outputData().isEmpty()) {
        hsLog(1, QStringLiteral("LinkRelativizer returns no output data for %1").arg(name));
        return;
    }
    if (!AtomicFile::write(target, relativizer->outputData()))
        hsLog(1, QStringLiteral("LinkRelativizer failed to write to %1").arg(target));
}
