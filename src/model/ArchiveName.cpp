#include "ArchiveName.h"

#include "StrictUrl.h"
#include "URLEncoding.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

const QString kIndexPage = QStringLiteral("index.html");

QString digestOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The first characters of the text whose UTF-8 form fits in the byte count.
QString leftBytes(const QString &text, int bytes)
{
    qsizetype end = 0;
    int used = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = int(text.mid(end, step).toUtf8().size());
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

// An overlong text cut to its start, a digest of the whole and its extension when that is short, so
// that different long names stay different and a page keeps its kind.
QString shortened(const QString &text, int limit)
{
    const QString ext = ArchiveName::extensionOf(text);
    const QString tail = u'~' + digestOf(text) + (!ext.isEmpty() && ext.size() <= 12 ? u'.' + ext : QString());
    return leftBytes(text, limit - int(tail.toUtf8().size())) + tail;
}

QString escaped(QChar c)
{
    return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ArchiveName::safeSegment(const QString &segment)
{
    if (segment == u".")
        return QStringLiteral("%2E");
    if (segment == u"..")
        return QStringLiteral("%2E%2E");
    QString out;
    out.reserve(segment.size());
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const QChar c = segment.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\' || c == u'/')
            out += escaped(c);
        else if (c == u'%' && QStringView(segment).mid(i, 3) == kSeparator)
            out += QStringLiteral("%25");  // a "%2F" of the URL itself is no separator here
        else
            out += c;
    }
    if (out.toUtf8().size() > kSegmentLimit)
        out = shortened(out, kSegmentLimit);
    return out;
}

QString ArchiveName::forPath(const QString &pathAndQuery)
{
    const QStringList parts = pathAndQuery.split(u'/');
    QStringList segments;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            segments.append(safeSegment(part));
    }
    if (segments.isEmpty())
        return kIndexPage;
    QString name = segments.join(kSeparator);
    if (pathAndQuery.endsWith(u'/'))
        name += kSeparator;
    // A name too long for one file becomes a single shortened segment (no folders).
    if (name.toUtf8().size() > kNameLimit)
        name = shortened(name.replace(kSeparator, QStringLiteral("~")), kSegmentLimit);
    return name;
}

std::optional<QString> ArchiveName::forUrl(const QString &url)
{
    const std::optional<StrictUrl> parsed = URLEncoding::parseLeniently(url);
    if (!parsed || !parsed->hasAuthority() || parsed->isRelative())
        return std::nullopt;
    QString text = parsed->path();
    if (const std::optional<QString> query = parsed->query())
        text += u'?' + *query;
    return forPath(text);
}

QString ArchiveName::extensionOf(const QString &path)
{
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot < 0 ? QString() : last.mid(dot + 1);
}

QString ArchiveName::browsablePath(const QString &path)
{
    QString m = path;
    if (m.isEmpty() || m.endsWith(u'/'))
        m += kIndexPage;
    else if (extensionOf(m).isEmpty())
        m += u'/' + kIndexPage;
    if (extensionOf(m) == u"php")
        m = m.left(m.size() - 4) + QStringLiteral(".html");  // the file's own ".php", not a folder's
    else if (m.contains(u".php?") || m.contains(u".asp?"))
        m += QStringLiteral(".html");
    m.replace(u'&', u'a');
    m.replace(u'?', u'q');
    return m;
}

ArchiveName::Converted ArchiveName::convertedPath(const QString &flatName)
{
    // Names found in the folder are taken as they are, but each segment made safe again: the folder
    // may hold files this program did not write.
    const QStringList parts = flatName.split(kSeparator);
    QStringList segments;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            segments.append(safeSegment(part));
    }
    QString path = segments.join(u'/');
    if (!segments.isEmpty() && flatName.endsWith(kSeparator))
        path += u'/';
    Converted out;
    out.path = browsablePath(path);
    out.depth = int(out.path.count(u'/'));
    return out;
}
