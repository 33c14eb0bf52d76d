#include "LinkRewriteRules.h"

#include "ArchiveName.h"
#include "Log.h"
#include "StrictUrl.h"
#include "URLEncoding.h"
#include "VaraZadorirUrl.h"

#include <QStringList>

namespace {

// The scheme a value starts with, lower-cased; "" when it has none.
QString schemeOf(const QString &value)
{
    if (value.isEmpty() || !value.front().isLetter() || value.front().unicode() > 0x7f)
        return QString();
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u':')
            return value.left(i).toLower();
        const bool schemeChar = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (!schemeChar)
            return QString();
    }
    return QString();
}

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// A path as a link: the file names of the archive hold their escapes as written, so "%" is escaped,
// and a ":" in the first segment would read as a scheme, so such a path starts with "./".
QString linkText(const QString &path)
{
    QString out = path;
    out.replace(u'%', QStringLiteral("%25"));
    const qsizetype colon = out.indexOf(u':');
    if (colon >= 0 && (out.indexOf(u'/') < 0 || colon < out.indexOf(u'/')))
        out.prepend(QStringLiteral("./"));
    return out;
}

// A relative path with the characters a URL may not hold escaped, as the crawl escapes the addresses
// it stores.
QString escapedLikeTheCrawl(const QString &relative)
{
    static const QString prefix = QStringLiteral("http://x/");
    if (StrictUrl::parse(prefix + relative))
        return relative;
    const QString encoded = URLEncoding::encodedURLString(prefix + relative);
    return encoded.startsWith(prefix) ? encoded.mid(prefix.size()) : relative;
}

// The "/"-separated parts of a text made safe, empty parts dropped; a trailing "/" kept.
QString safeSegments(const QString &text)
{
    QStringList segments;
    for (const QString &part : text.split(u'/')) {
        if (!part.isEmpty())
            segments.append(ArchiveName::safeSegment(part));
    }
    QString out = segments.join(u'/');
    if (!out.isEmpty() && text.endsWith(u'/'))
        out += u'/';
    return out;
}

} // namespace

LinkRewriteRules::LinkRewriteRules(std::optional<QString> domain_, int depth_, std::optional<QString> sessionParam_)
    : domain(std::move(domain_)), depth(std::max(0, depth_)), sessionParam(std::move(sessionParam_))
{
}

QString LinkRewriteRules::withoutSession(const QString &text) const
{
    return sessionParam ? VaraZadorirUrl::removeSessionIdFrom(text, *sessionParam) : text;
}

std::optional<QString> LinkRewriteRules::sitePathOf(const QString &value) const
{
    if (!domain || domain->isEmpty())
        return std::nullopt;
    QString absolute = value;
    if (value.startsWith(u"//"))
        absolute = QStringLiteral("http:") + value;
    else if (value.startsWith(u'/'))
        absolute = QStringLiteral("http://") + *domain + value;
    const std::optional<StrictUrl> url = URLEncoding::parseLeniently(absolute);
    if (!url || !url->hasAuthority() || !isWebScheme(url->scheme().toLower()))
        return std::nullopt;
    // The host itself must be the site: one that only ends with or holds its name is another.
    if (url->host().compare(*domain, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = url->path();
    if (const std::optional<QString> query = url->query())
        path += u'?' + *query;
    return withoutSession(path);
}

QString LinkRewriteRules::processLinkUrl(const QString &value) const
{
    if (value.isEmpty())
        return QString();
    if (!domain)
        return value;
    const QString scheme = schemeOf(value);
    if (value.startsWith(u'#') || (!scheme.isEmpty() && !isWebScheme(scheme)))
        return value;
    // The fragment is no part of a file's name; it follows the rewritten path.
    const qsizetype hash = value.indexOf(u'#');
    const QString target = hash < 0 ? value : value.left(hash);
    const QString fragment = hash < 0 ? QString() : value.mid(hash);
    if (!scheme.isEmpty() || target.startsWith(u'/')) {
        const std::optional<QString> path = sitePathOf(target);
        if (!path)
            return value;
        const bool bare = !scheme.isEmpty() && path->isEmpty();
        return linkToSitePath(*path, bare) + fragment;
    }
    return linkToRelativePath(target) + fragment;
}

QString LinkRewriteRules::linkToSitePath(const QString &pathAndQuery, bool bare) const
{
    const QString file = ArchiveName::convertedPath(ArchiveName::forPath(pathAndQuery)).path;
    QString prefix;
    if (depth > 0)
        prefix = QStringLiteral("../").repeated(depth);
    else if (bare)
        prefix = QStringLiteral("./");
    return prefix + linkText(file);
}

QString LinkRewriteRules::linkToRelativePath(const QString &value) const
{
    const QString text = withoutSession(escapedLikeTheCrawl(value));
    const qsizetype mark = text.indexOf(u'?');
    QStringList folders = (mark < 0 ? text : text.left(mark)).split(u'/');
    QString tail = folders.takeLast() + (mark < 0 ? QString() : text.mid(mark));
    // Folders are walked as a browser walks them, and ".." never climbs above the archive's root: there
    // it is a name, as it is in the address the crawl stored, and one the next ".." cannot take back.
    QStringList out;
    int level = depth;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        if (folder == u"." || (folder == u".." && level > 0)) {
            out.append(folder);
            level += folder == u"." ? 0 : -1;
        } else {
            out.append(ArchiveName::safeSegment(folder));
            level += folder == u".." ? 0 : 1;
        }
    }
    if (tail == u"." || (tail == u".." && level > 0)) {
        out.append(tail);
        tail.clear();
    }
    QString path = out.join(u'/');
    const QString file = safeSegments(tail);
    if (file.isEmpty())
        path += u'/';
    else
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + file;
    return linkText(ArchiveName::browsablePath(path));
}

std::optional<QString> LinkRewriteRules::absolutizeUrl(const QString &value)
{
    if (value.startsWith(u"//"))
        return QStringLiteral("http:") + value;
    if (!domain || value.contains(u"://"))
        return std::nullopt;
    const std::optional<StrictUrl> site = StrictUrl::parse(QStringLiteral("http://") + *domain);
    std::optional<StrictUrl> resolved;
    if (baseUrl) {
        if (baseUrl->startsWith(u"//"))
            baseUrl = QStringLiteral("http:") + *baseUrl;
        std::optional<StrictUrl> base = StrictUrl::parse(*baseUrl);
        if (!base || base->isRelative())
            base = StrictUrl::parse(*baseUrl, site);
        if (base)
            resolved = StrictUrl::parse(value, base);
    }
    if (!resolved || resolved->isRelative())
        resolved = StrictUrl::parse(value, site);
    if (!resolved || resolved->isRelative()) {
        hsLog(1, QStringLiteral("unable to make a base url for relative image locations, baseUrl is %1, domain is %2, "
                                "this url %3")
                     .arg(baseUrl.value_or(QStringLiteral("(null)")), *domain, value));
        return std::nullopt;
    }
    return resolved->absoluteString();
}

QString LinkRewriteRules::processImgUrl(const QString &value)
{
    return absolutizeUrl(value).value_or(value);
}

QString LinkRewriteRules::processImgSet(const QString &value)
{
    QStringList tokens;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value.at(i) == u' ' || value.at(i) == u'\t') {
            tokens.append(value.mid(start, i - start));
            start = i + 1;
        }
    }
    if (tokens.size() < 2)
        return processImgUrl(value);
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
        pairs.append(processImgUrl(tokens.at(i)) + u' ' + tokens.at(i + 1));
    return pairs.join(u' ');
}

QString LinkRewriteRules::processBaseUrl(const QString &value)
{
    baseUrl = value;
    return QStringLiteral("./");
}
