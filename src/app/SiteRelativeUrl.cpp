#include "SiteRelativeUrl.h"

#include "Log.h"
#include "MatchRecord.h"
#include "StrictUrl.h"
#include "VaraZadorirUrl.h"

namespace {

QString tailAfter(const QString &text, qsizetype index, qsizetype length)
{
    const qsizetype end = index + length;
    if (end >= text.size())
        return QStringLiteral("/");
    return text.mid(end);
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

QString SiteRelativeUrl::url(const QString &url, const QString &withoutDir)
{
    if (!StrictUrl::isValidUrlText(url)) {
        hsLog(1, QStringLiteral("** unable to make url from %1").arg(url));
        return urlWithoutDomain(url);
    }
    QString root = withoutDir;
    if (root.isEmpty())
        return urlWithoutDomain(url);
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty())
        return urlWithoutDomain(url);
    const qsizetype index = url.indexOf(root);
    if (index >= 0)
        return tailAfter(url, index, root.size());
    hsLog(1, QStringLiteral("** domain / directory %1 not found in %2").arg(root, url));
    return urlWithoutDomain(url);
}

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
    if (match.isCustom())
        match.torelative = match.to->getActualLinkUrl();
    else
        match.torelative = url(match.to->getActualLinkUrl(), newRoot());
    return *match.torelative;
}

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
