/*
 * Reduces an address to scheme, host and port in one comparable spelling, so that plain equality
 * decides whether two addresses share an origin.
 */
#include "HttpOrigin.h"

namespace {

QString comparableHost(QString host)
{
    host = host.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // An empty result means the host has no ASCII form to use, so its own text is compared
    // instead.
    const QByteArray ace = QUrl::toAce(host);
    return (ace.isEmpty() ? host : QString::fromLatin1(ace)).toLower();
}

} // namespace

HttpOrigin HttpOrigin::of(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : -1;
    if (defaultPort < 0 || url.host().isEmpty())
        return {};
    return {scheme, comparableHost(url.host()), url.port(defaultPort)};
}

bool HttpOrigin::contains(const QUrl &url) const
{
    return !isEmpty() && of(url) == *this;
}
