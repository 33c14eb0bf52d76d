#pragma once

#include "SitemapService.h"
#include "SitemapWriter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class HlvnConfigManager;
class SEOManager;

// The sitemap side of one page store: builds the sitemap texts from the store's sitemap pages and
// images, writes them (one file, or numbered files and an index) where the user, the settings or an
// unattended crawl say, and uploads them by FTP. It hands itself to the store on construction and
// takes itself back on destruction, so it must not outlive the store.
//
// Settings: "sitemapOptions" (0 save panel, 1 save panel then the FTP sheet, 2 the work folder's
// "temp" folder then the FTP sheet, above 2 nothing), and those of SitemapSettings::fromDefaults.
// The window keeps getChoices() and getFtpDetails() current; neither is stored anywhere.
//
// Main thread only: it reads the store, runs the save panel and waits for the upload. Every
// operation answers whether it happened; failures are logged, and an attended upload that fails
// shows the alert "ftp unsuccessful".
class SitemapExport : public SitemapService {
public:
    SitemapExport(SEOManager &store, HlvnConfigManager *config);
    ~SitemapExport() override;
    SitemapExport(const SitemapExport &) = delete;
    SitemapExport &operator=(const SitemapExport &) = delete;

    // The texts of the sitemap files for the store as it is now; changes nothing.
    QStringList getXMLSitemap();

    Result<void> exportXML(const std::function<void()> &beginFTPDialog) override;
    Result<void> exportXMLSitemapAndSaveTo(const QString &path) override;
    Result<void> exportXMLSitemapAndFTP(const QString &path, bool unattended) override;
    FtpDetails &getFtpDetails() override { return ftpDetails; }
    Result<void> transferFiles(bool unattended) override;

    SitemapChoices &getChoices() { return choices; }
    // The sitemap (or index) the last export chose, and the number of files of the last run.
    const std::optional<QString> &getSitemapLocation() const { return sitemapLocation; }
    qint32 getXmlfilecount() const { return xmlfilecount; }
    // The files an upload sends: the sitemap or index, then each numbered file that exists.
    QStringList uploadList() const;
    void setCurlPath(const QString &path) { curlPath = path; }

private:
    std::optional<QStringList> buildTexts(bool userExport);
    Result<void> saveSet(const QStringList &texts, const QString &target);
    // Where the sitemap goes for the user's export: none when cancelled or the settings say nothing.
    std::optional<QString> chooseLocation(int options, std::optional<QString> &panelFolder);
    QString siteRoot();
    Result<void> uploadFailed(const QString &listed, const QString &error, std::optional<int> exitCode, bool unattended);

    SEOManager &store;
    HlvnConfigManager *config;
    SitemapChoices choices;
    FtpDetails ftpDetails;
    QString curlPath = QStringLiteral("/usr/bin/curl");
    std::optional<QString> sitemapLocation;
    // Whether every file at sitemapLocation was written by the export that chose it.
    bool sitemapSaved = false;
    qint32 xmlfilecount = 0;
};
