/*
 * Works out the application's data folder and its subfolders, and makes file names from free text.
 * rootPath only computes the path; root and sub create what is missing and answer an empty string
 * when that fails, so callers must test for it before adding a name to it.
 */
#include "WorkFolder.h"

#include "Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_rootOverride;
}

void WorkFolder::setRootForTesting(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_rootOverride = path;
}

QString WorkFolder::rootPath()
{
    QString path;
    {
        QMutexLocker lock(&g_mutex);
        path = g_rootOverride;
    }
    if (path.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        path = base + QLatin1Char('/') + hsCorvexa(QStringLiteral("Hopscribe"));
    }
    return path;
}

QString WorkFolder::root()
{
    const QString path = rootPath();
    if (!QDir().mkpath(path))
        return QString();
    return QDir(path).absolutePath();
}

QString WorkFolder::sub(const char *name)
{
    const QString r = root();
    // Without this test a failed root would turn "temp" into "/temp", at the top of the file
    // system.
    if (r.isEmpty())
        return QString();
    const QString path = r + QLatin1Char('/') + QLatin1String(name);
    return QDir().mkpath(path) ? path : QString();
}

QString WorkFolder::temp() { return sub("temp"); }
QString WorkFolder::archive() { return sub("archive"); }
QString WorkFolder::autosave() { return sub("autosave"); }

// Creates nothing, unlike archive(): it goes through rootPath, so merely asking leaves no folders
// behind.
QString WorkFolder::existingArchive()
{
    const QString path = rootPath();
    if (!QFileInfo(path).isDir())
        return QString();
    const QString archive = QDir(path).absolutePath() + QStringLiteral("/archive");
    return QFileInfo(archive).isDir() ? archive : QString();
}

// For example, "a/b:c" becomes "a-b-c", ".git" becomes "-git" and ".." becomes "-.": only the
// first dot has to go.
QString WorkFolder::safeFileName(const QString &text, int maxLength)
{
    QString out;
    out.reserve(qMin(text.size(), maxLength));
    for (QChar c : text) {
        if (out.size() >= maxLength)
            break;
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            out += QLatin1Char('-');
        else
            out += c;
    }
    // Never a hidden, empty, "." or ".." name.
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('-');
    if (out.isEmpty())
        out = QStringLiteral("-");
    return out;
}
