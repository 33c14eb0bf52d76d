/*
 * Builds the sitemap texts from the store, writes them through SitemapFileSet and sends the
 * written files through FtpUpload. An export leaves behind the chosen location, the number of
 * files and whether the set was written whole; transferFiles works from these, so it needs an
 * earlier export that succeeded. exportXML leaves the upload to the dialog callback,
 * exportXMLSitemapAndFTP goes straight on to it, and exportXMLSitemapAndSaveTo writes to its path
 * without touching the recorded location.
 */
#include "SitemapExport.h"

#include "FtpUpload.h"
#include "HlvnConfigManager.h"
#include "Log.h"
#include "SEOManager.h"
#include "SitemapFileSet.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QDate>
#include <QFileInfo>

namespace {

const QString kNoFiles = QStringLiteral("no files returned by getXMLSitemap");

// The work folder's "temp" folder followed by the name; none when the folder cannot be made.
std::optional<QString> inTempFolder(const QString &name)
{
    const QString temp = WorkFolder::temp();
    if (temp.isEmpty())
        return std::nullopt;
    return temp + u'/' + name;
}

} // namespace

SitemapExport::SitemapExport(SEOManager &store, HlvnConfigManager *config) : store(store), config(config)
{
    store.setSitemapService(this);
}

SitemapExport::~SitemapExport()
{
    // Another export may have registered with the store since; the store is cleared only if it
    // still points to this object, so the newer one stays in place.
    if (store.getSitemapService() == this)
        store.setSitemapService(nullptr);
}

QStringList SitemapExport::getXMLSitemap()
{
    // The writer is made anew for each run, so changed defaults or choices take effect at the next
    // export.
    SitemapWriter writer(SitemapSettings::fromDefaults(UserDefaults::standard(), choices), config);
    return writer.getXMLSitemap(store.getSitemapCollection(), store.getImagesCollection());
}

std::optional<QStringList> SitemapExport::buildTexts(bool userExport)
{
    const QStringList texts = getXMLSitemap();
    // The count is stored before the test for an empty result, so a run without files leaves 0
    // here and uploadList adds no numbered files.
    xmlfilecount = static_cast<qint32>(texts.size());
    const QString count = QStringLiteral("sitemap is %1 files").arg(texts.size());
    if (texts.size() == 1)
        hsLog(2, QStringLiteral("sitemap is a single file"));
    else if (userExport)
        hsLogAlways(count);
    else
        hsLog(2, count);
    if (texts.isEmpty()) {
        hsLog(1, kNoFiles);
        return std::nullopt;
    }
    return texts;
}

QString SitemapExport::siteRoot()
{
    // The configured starting address decides the root. Only when it yields none, or there is no
    // config, does the first sitemap page supply it; with no pages either, the root stays empty
    // and the index lists bare file names.
    const QString root = SitemapFileSet::siteRootOf(config ? config->getStartingUrlForCurrentSite() : QString());
    if (!root.isEmpty() || store.getSitemapCollection().isEmpty())
        return root;
    return SitemapFileSet::siteRootOf(store.getSitemapCollection().first()->getActualLinkUrl());
}

Result<void> SitemapExport::saveSet(const QStringList &texts, const QString &target)
{
    return SitemapFileSet::write(texts, target, siteRoot(), QDate::currentDate());
}

// Option 2 goes to the temp folder without a panel, anything above 2 gives no location, and the
// rest open the save panel. panelFolder is filled only after a choice in the panel, which is how
// exportXML tells the two kinds of location apart.
std::optional<QString> SitemapExport::chooseLocation(int options, std::optional<QString> &panelFolder)
{
    if (options == 2)
        return inTempFolder(QStringLiteral("sitemap.xml"));
    if (options > 2)
        return std::nullopt;
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.title = QStringLiteral("Save XML Sitemap");
    request.extensions = {QStringLiteral("xml")};
    if (config) {
        request.directory = config->getSitemapSaveDirectory();
        request.fileName = config->getSitemapSaveFilename();
    }
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty())
        return std::nullopt;
    panelFolder = QFileInfo(path).absolutePath();
    return path;
}

Result<void> SitemapExport::exportXML(const std::function<void()> &beginFTPDialog)
{
    const std::optional<QStringList> texts = buildTexts(true);
    if (!texts)
        return Failure{kNoFiles};
    // Cleared before a location is chosen, so that after a cancelled panel or a failed write
    // transferFiles refuses to upload instead of sending an earlier set.
    sitemapSaved = false;
    const int options = UserDefaults::standard().integerForKey(QStringLiteral("sitemapOptions"));
    std::optional<QString> panelFolder;
    sitemapLocation = chooseLocation(options, panelFolder);
    // No location ends the export without an error: nothing is written, and the recorded location
    // is now empty.
    if (!sitemapLocation)
        return {};
    const Result<void> saved = saveSet(*texts, *sitemapLocation);
    // The panel's folder and name are handed to the config before the write result is looked at,
    // so the choice is kept after a failed write too. For a temp folder export both are set to
    // none.
    if (config) {
        config->setSitemapSaveDirectory(panelFolder);
        config->setSitemapSaveFilename(panelFolder ? std::optional(QFileInfo(*sitemapLocation).fileName()) : std::nullopt);
    }
    // A set that was not written whole is not offered for upload: the server would get old files.
    if (!saved)
        return saved;
    sitemapSaved = true;
    if (options > 0 && beginFTPDialog)
        beginFTPDialog();
    return {};
}

Result<void> SitemapExport::exportXMLSitemapAndSaveTo(const QString &path)
{
    const std::optional<QStringList> texts = buildTexts(true);
    if (!texts)
        return Failure{kNoFiles};
    return saveSet(*texts, path);
}

Result<void> SitemapExport::exportXMLSitemapAndFTP(const QString &path, bool unattended)
{
    const std::optional<QStringList> texts = buildTexts(false);
    if (!texts)
        return Failure{kNoFiles};
    // Only the last part of the path is used, as the set goes to the temp folder: "maps/site.xml"
    // is written as "site.xml". A path ending in a slash has no file name, and "." or ".." would
    // name a folder, so these become "sitemap.xml".
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("sitemap.xml");
    sitemapSaved = false;
    sitemapLocation = inTempFolder(name);
    if (!sitemapLocation)
        return Failure{QStringLiteral("The work folder cannot be made, so the sitemap was not saved.")};
    if (Result<void> saved = saveSet(*texts, *sitemapLocation); !saved)
        return saved;
    sitemapSaved = true;
    return transferFiles(unattended);
}

QStringList SitemapExport::uploadList() const
{
    if (!sitemapLocation)
        return {};
    // The main file goes first and is listed without a check that it exists; transferFiles tests
    // that and takes the upload folder from it.
    QStringList files = {QFileInfo(*sitemapLocation).absoluteFilePath()};
    // Numbered files exist only for a set of two or more. With a count of 3, "sitemap.xml" is
    // followed by those of "sitemap-1.xml" to "sitemap-3.xml" that are on disk.
    for (int i = 1; xmlfilecount >= 2 && i <= xmlfilecount; ++i) {
        const QFileInfo numbered(SitemapFileSet::numberedPath(*sitemapLocation, i));
        if (numbered.exists())
            files.append(numbered.absoluteFilePath());
    }
    return files;
}

Result<void> SitemapExport::transferFiles(bool unattended)
{
    // No server: the sheet was left empty, and nothing is said.
    if (ftpDetails.server.trimmed().isEmpty())
        return Failure{QStringLiteral("No FTP server is set.")};
    const QStringList files = uploadList();
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).fileName());
    // Several names are logged in curl's brace form, such as {sitemap.xml,sitemap-1.xml}, and one
    // name plain; value(0) gives an empty string for an empty list, where first() would not be
    // allowed.
    const QString listed = names.size() > 1 ? u'{' + names.join(u',') + u'}' : names.value(0);
    const Result<FtpUpload::Destination> to = FtpUpload::destination(ftpDetails);
    if (!to)
        return uploadFailed(listed, to.error(), std::nullopt, unattended);
    // The server as resolved replaces the one entered, so a later transfer starts from the
    // resolved form.
    ftpDetails.server = to->server;
    if (!sitemapSaved || files.isEmpty() || !QFileInfo::exists(files.first()))
        return uploadFailed(listed, QStringLiteral("No saved sitemap to upload."), std::nullopt, unattended);
    const QString folder = QFileInfo(files.first()).absolutePath();
    hsLog(2, QStringLiteral("server + dir + filename =  %1").arg(to->folder));
    hsLog(2, QStringLiteral("current directory set to %1").arg(folder));
    hsLog(2, QStringLiteral("curl -T %1 %2 -u %3 -m 30").arg(listed, to->folder, to->user));
    FtpUpload upload(curlPath);
    const Result<void> sent = upload.upload(*to, files, folder);
    // Only here has an upload been tried, so only this failure passes on an exit code; the earlier
    // ones pass none.
    if (!sent)
        return uploadFailed(listed, sent.error(), upload.exitCode(), unattended);
    hsLog(2, QStringLiteral("ftp of %1 completed successfully\n").arg(listed));
    return {};
}

Result<void> SitemapExport::uploadFailed(const QString &listed, const QString &error, std::optional<int> exitCode,
                                         bool unattended)
{
    // With an exit code the log line gives the code in place of the error text; the alert and the
    // returned failure carry the text in both cases.
    if (exitCode)
        hsLog(1, QStringLiteral("ftp error:%1 exit code: %2\n").arg(listed).arg(*exitCode));
    else
        hsLog(1, QStringLiteral("ftp error:%1 %2").arg(listed, error));
    if (!unattended)
        UserInteraction::alert(QStringLiteral("ftp unsuccessful"), error, {QStringLiteral("OK")});
    return Failure{error};
}
