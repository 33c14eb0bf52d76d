#include "HighlightCopyFile.h"

#include "WorkFolder.h"

QString HighlightCopyFile::lastPathComponent(const QString &address)
{
    QString path = address;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString HighlightCopyFile::pathFor(const QString &address, const QString &folder)
{
    const QString dir = folder.isEmpty() ? WorkFolder::temp() : folder;
    if (dir.isEmpty())
        return QString();
    // No separator, no "." or ".." name and a bounded length, whatever the address holds; the
    // extension always survives the bound.
    return dir + u'/' + WorkFolder::safeFileName(lastPathComponent(address), 200) + QStringLiteral(".html");
}
