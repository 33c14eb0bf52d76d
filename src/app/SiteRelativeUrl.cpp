/*
 * Shortens page addresses to the part after their site's root and encodes text so that it can
 * stand in a URL. An address that is not valid as written is encoded first, then cut at the root,
 * or after the host when the root is empty or not found. The display methods run this once for a
 * match and keep the answer in the record, so a later change of root does not show while the
 * cached field is set.
 */
#include "SiteRelativeUrl.h"

#include "Log.h"
#include "MatchRecord.h"
#include "StrictUrl.h"
#include "VaraZadorirUrl.h"

#include <QByteArrayView>
#include <utility>

namespace {

QString tailAfter(const QString &text, qsizetype index, qsizetype length)
{
    const qsizetype end = index + length;
    if (end >= text.size())
        return QStringLiteral("/");
    return text.mid(end);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool mayStandInUrl(char c)
{
    if (c < 0x21 || c > 0x7e)
        return false;
    return !QByteArrayView("\"<>\\^`{|}[]").contains(c);
}

// Where the host and port of "scheme://host..." end; brackets of an IPv6 host stay there.
qsizetype authorityEnd(const QByteArray &bytes)
{
    const qsizetype slashes = bytes.indexOf("://");
    // Text without a scheme has no host part, so the end is 0 and brackets anywhere in it get
    // encoded.
    if (slashes <= 0)
        return 0;
    qsizetype end = slashes + 3;
    while (end < bytes.size() && bytes[end] != '/' && bytes[end] != '?' && bytes[end] != '#')
        ++end;
    return end;
}

// Cuts the root off a URL already known to parse.
QString withoutRoot(const QString &url, QString root)
{
    if (root.isEmpty())
        return SiteRelativeUrl::urlWithoutDomain(url);
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty())
        return SiteRelativeUrl::urlWithoutDomain(url);
    const qsizetype index = url.indexOf(root);
    if (index >= 0)
        return tailAfter(url, index, root.size());
    hsLog(1, QStringLiteral("** domain / directory %1 not found in %2").arg(root, url));
    return SiteRelativeUrl::urlWithoutDomain(url);
}

} // namespace

SiteRelativeUrl::SiteRelativeUrl(RootProvider oldRoot, RootProvider newRoot)
    : m_oldRoot(std::move(oldRoot)), m_newRoot(std::move(newRoot))
{
}

QString SiteRelativeUrl::urlWithoutDomain(const QString &url)
{
    const std::optional<StrictUrl> parsed = StrictUrl::parse(url);
    if (!parsed)
        return url;
    const QString host = parsed->host();
    if (host.isEmpty()) {
        hsLog(1, QStringLiteral("domain of %1 is nil!").arg(url));
        return url;
    }
    // The parser keeps the host as written, so it is found; should it not be, the URL stays whole.
    const qsizetype index = url.indexOf(host);
    if (index < 0)
        return url;
    return tailAfter(url, index, host.size());
}

// For example "a b#c#d" becomes "a%20b#c%23d", and "100%" becomes "100%25". Escapes already
// present are kept, so they are not encoded twice.
QString SiteRelativeUrl::encoded(const QString &url)
{
    if (StrictUrl::isValidUrlText(url))
        return url;
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    const qsizetype hostEnd = authorityEnd(bytes);
    bool hashSeen = false;
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        bool keep = mayStandInUrl(c);
        if (c == '[' || c == ']')
            keep = i < hostEnd;
        else if (c == '%')
            keep = i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) && isHexDigit(bytes[i + 2]);
        else if (c == '#')
            keep = !std::exchange(hashSeen, true);
        if (keep) {
            out += QLatin1Char(c);
        } else {
            // The byte must be unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
            // negative and index outside the hex table.
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xf]);
        }
    }
    return out;
}

QString SiteRelativeUrl::url(const QString &url, const QString &withoutDir)
{
    if (StrictUrl::isValidUrlText(url))
        return withoutRoot(url, withoutDir);
    // A crawled address may hold a space or a non-ASCII letter; its encoded form names the same page.
    const QString encodedUrl = encoded(url);
    // The root is encoded too, because it is matched as plain text against the encoded address.
    if (StrictUrl::isValidUrlText(encodedUrl))
        return withoutRoot(encodedUrl, encoded(withoutDir));
    hsLog(1, QStringLiteral("** unable to make url from %1").arg(url));
    return urlWithoutDomain(url);
}

// The method is const, but it writes its result into the match. A match without a page gives an
// empty text and caches nothing.
QString SiteRelativeUrl::fromUrlForDisplayFromMatch(MatchRecord &match) const
{
    if (match.fromrelative)
        return *match.fromrelative;
    if (!match.from)
        return QString();
    match.fromrelative = url(match.from->getActualLinkUrl(), oldRoot());
    return *match.fromrelative;
}

QString SiteRelativeUrl::toUrlForDisplayFromMatch(MatchRecord &match) const
{
    if (match.torelative)
        return *match.torelative;
    if (!match.to)
        return QString();
    // A custom target is shown exactly as its address stands, with no root cut off.
    if (match.isCustom())
        match.torelative = match.to->getActualLinkUrl();
    else
        match.torelative = url(match.to->getActualLinkUrl(), newRoot());
    return *match.torelative;
}

// Titles are cached like the addresses, so a title that changes later is not picked up while the
// field is set.
QString SiteRelativeUrl::fromTitleForDisplayFromMatch(MatchRecord &match)
{
    if (match.fromtitle)
        return *match.fromtitle;
    if (!match.from)
        return QString();
    match.fromtitle = match.from->getLinkPageTitle();
    return *match.fromtitle;
}

QString SiteRelativeUrl::toTitleForDisplayFromMatch(MatchRecord &match)
{
    if (match.totitle)
        return *match.totitle;
    if (!match.to)
        return QString();
    match.totitle = match.to->getLinkPageTitle();
    return *match.totitle;
}
