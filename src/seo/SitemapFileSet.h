#pragma once

#include "Result.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Writes what one sitemap run returned at a target path: one text as the file itself; several as
// numbered files beside it (the target without its extension, then "-1.xml", "-2.xml", ...) and, at
// the target, a sitemap index listing them with the export date. Each file is written whole or not
// at all, as UTF-8 without a byte-order mark; a file that fails is logged and the others are still
// written. Any thread (the files are the caller's to keep apart); the numbered files are written on
// the global thread pool's threads while the caller waits.
class SitemapFileSet {
public:
    // The numbered file i (from 1) of the target.
    static QString numberedPath(const QString &target, int number);
    // The index text. Each entry's loc is the site root followed by the file's name (the Sitemaps
    // protocol wants absolute URLs); without a site root, the bare name.
    static QString indexText(const QStringList &fileNames, const QString &siteRoot, const QDate &exportDate);
    // The site root ("scheme://host[:port]/") of an http or https address; "" for any other text.
    static QString siteRootOf(const QString &address);

    // Fails when any file could not be written; the text names the first such file.
    static Result<void> write(const QStringList &texts, const QString &target, const QString &siteRoot,
                              const QDate &exportDate);
};
