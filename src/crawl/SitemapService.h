#pragma once

#include "Result.h"

#include <QString>

// The XML sitemap of a page store as the finish actions of an unattended crawl use it: saved to a
// path, and uploaded by FTP to the server the site's settings name. The SEO library implements it and
// hands it to the page store; without one, both answer that sitemaps are not available.
//
// Main thread only. The upload waits for the transfer to end.
class SitemapService {
public:
    virtual ~SitemapService();

    // Writes the sitemap (one file, or numbered files with an index) at the path.
    virtual Result<void> exportXMLSitemapAndSaveTo(const QString &path) = 0;
    // Saves the sitemap at the path, then uploads every file of it. Unattended, a failure is logged
    // rather than shown.
    virtual Result<void> exportXMLSitemapAndFTP(const QString &path, bool unattended) = 0;
};
