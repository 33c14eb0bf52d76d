#pragma once

#include "Result.h"

#include <QString>

#include <functional>

// The FTP sheet's four fields. The sheet fills them before an upload; the upload shows the server in
// its normalised form. The password lives only here, in memory: never in settings or files.
struct FtpDetails {
    QString server;     // a host name or an ftp:// or ftps:// address
    QString directory;  // a folder on the server, may be empty
    QString username;
    QString password;
};

// The XML sitemap of a page store: the user's export, the finish actions of an unattended crawl
// (saved to a path, and uploaded by FTP) and the FTP sheet's upload. The SEO library implements it
// and hands it to the page store; without one, sitemaps are not available.
//
// Main thread only. The upload waits for the transfer to end. Each operation answers whether it
// happened; a failure's text says why.
class SitemapService {
public:
    virtual ~SitemapService();

    // The user's export: a save panel (or the work folder, as the settings say), then, when asked,
    // the FTP sheet through beginFTPDialog. A cancelled panel is not a failure.
    virtual Result<void> exportXML(const std::function<void()> &beginFTPDialog) = 0;
    // Writes the sitemap (one file, or numbered files with an index) at the path.
    virtual Result<void> exportXMLSitemapAndSaveTo(const QString &path) = 0;
    // Saves the sitemap in the work folder under the path's file name, then uploads every file of it.
    // Unattended, a failure is logged rather than shown.
    virtual Result<void> exportXMLSitemapAndFTP(const QString &path, bool unattended) = 0;
    // The fields the FTP sheet fills.
    virtual FtpDetails &getFtpDetails() = 0;
    // Uploads the sitemap last saved by an export. Unattended, a failure is logged rather than shown.
    virtual Result<void> transferFiles(bool unattended) = 0;
};
