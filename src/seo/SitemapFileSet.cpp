/*
 * Turns sitemap texts into files: a single text becomes the target itself, while several become
 * numbered files, written in parallel, followed by an index at the target that names them. Writing
 * goes through AtomicFile, and a failure is logged without stopping the other files. The caller
 * gets the first failure in file order, with the index counted last.
 */
#include "SitemapFileSet.h"

#include "AtomicFile.h"
#include "Log.h"
#include "SitemapTemplate.h"
#include "SitemapWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace {

// The three texts of the log line: what failed, what to do, and why.
void logWriteFailure(const char *what, const QString &path, const QString &error)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // A missing or read-only folder is given as the reason ahead of the write error, since it
    // explains the failure better; the error itself still appears in the first line.
    const QString reason = !folder.isDir()   ? QStringLiteral("The folder %1 does not exist.").arg(folder.filePath())
                           : !folder.isWritable() ? QStringLiteral("The folder %1 cannot be written to.").arg(folder.filePath())
                                                  : error;
    hsLog(1, QStringLiteral("%1: %2\nSuggest: %3\nReason: %4")
                 .arg(QLatin1String(what), error, QStringLiteral("Choose a folder that exists and that you can write to."),
                      reason));
}

// Logs a failure and passes the result on unchanged, so it can be wrapped around a write.
Result<void> logged(const char *what, const QString &path, const Result<void> &written)
{
    if (!written)
        logWriteFailure(what, path, written.error());
    return written;
}

Result<void> writeOne(const char *what, const QString &path, const QString &text)
{
    return logged(what, path, AtomicFile::write(path, text.toUtf8()));
}

// One numbered file: its text, where it goes, and how writing it went.
struct NumberedFile {
    // Points into the caller's list to avoid copying a large text; the list must stay alive and
    // unchanged until writeAll returns.
    const QString *text;
    QString path;
    Result<void> written;
};

// The files are independent, and each takes tens of megabytes to encode and write, so they are
// encoded and written at once on the pool's threads. Failures are logged afterwards, in file order.
void writeAll(std::vector<NumberedFile> &files)
{
    // blockingMap returns only when every file has been tried. Each call touches its own element
    // alone, so no lock is needed, and the results can be read right after it.
    QtConcurrent::blockingMap(files, [](NumberedFile &file) { file.written = AtomicFile::write(file.path, file.text->toUtf8()); });
    for (const NumberedFile &file : files)
        (void)logged("Error writing xml", file.path, file.written);
}

} // namespace

QString SitemapFileSet::numberedPath(const QString &target, int number)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not start an extension, and only the last dot counts:
    // "sitemap.xml" gives "sitemap-1.xml", "a.b.xml" gives "a.b-1.xml", "map" gives "map-1.xml"
    // and ".xml" gives ".xml-1.xml".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString numbered = stem + QStringLiteral("-%1.xml").arg(number);
    const qsizetype slash = target.lastIndexOf(u'/');
    // The folder part is kept exactly as given, so a relative target yields a relative path.
    return slash >= 0 ? target.left(slash + 1) + numbered : numbered;
}

QString SitemapFileSet::indexText(const QStringList &fileNames, const QString &siteRoot, const QDate &exportDate)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sitemapindex xmlns=\"") +
                  SitemapTemplate::sitemapNamespace() + QStringLiteral("\">\n\n");
    const QString date = SitemapWriter::dateText(exportDate);
    for (const QString &name : fileNames) {
        out += u"<sitemap>\n<loc>";
        // The name becomes part of a URL here and is percent-encoded: "site map-1.xml" turns into
        // "site%20map-1.xml". The XML escaping that follows is a separate step, needed for
        // characters such as "&".
        const QString loc = siteRoot.isEmpty() ? name : siteRoot + QString::fromLatin1(QUrl::toPercentEncoding(name));
        SitemapWriter::appendEscaped(out, loc);
        out += u"</loc>\n<lastmod>";
        out += date;
        out += u"</lastmod>\n</sitemap>\n";
    }
    out += u"\n</sitemapindex>";
    return out;
}

QString SitemapFileSet::siteRootOf(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes; relative addresses, other schemes
    // and addresses without a host give an empty string.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QString();
    // Built from an empty URL instead of trimming the given one, so user name, password, query and
    // fragment cannot carry over into the index. port() is -1 when the address names none, and
    // setting -1 leaves the port out.
    QUrl root;
    root.setScheme(scheme);
    root.setHost(url.host());
    root.setPort(url.port());
    root.setPath(QStringLiteral("/"));
    return root.toString(QUrl::FullyEncoded);
}

Result<void> SitemapFileSet::write(const QStringList &texts, const QString &target, const QString &siteRoot,
                                   const QDate &exportDate)
{
    if (texts.isEmpty())
        return Failure{QStringLiteral("There is no sitemap to write.")};
    if (texts.size() == 1)
        return writeOne("Error writing xml", target, texts.first());
    std::vector<NumberedFile> files;
    QStringList names;
    for (int i = 0; i < texts.size(); ++i) {
        // File numbers start at 1 while the list starts at 0. The names collected beside the paths
        // keep the same order for the index.
        files.push_back({&texts.at(i), numberedPath(target, i + 1), {}});
        names.append(QFileInfo(files.back().path).fileName());
    }
    writeAll(files);
    std::optional<QString> firstFailure;
    for (const NumberedFile &file : files) {
        if (!file.written && !firstFailure)
            firstFailure = file.written.error();
    }
    // The index is written after the numbered files have been tried, and also when one of them
    // failed; it lists the whole set either way.
    const Result<void> index = writeOne("Error writing xml index file", target, indexText(names, siteRoot, exportDate));
    if (!index && !firstFailure)
        firstFailure = index.error();
    if (firstFailure)
        return Failure{*firstFailure};
    return {};
}
