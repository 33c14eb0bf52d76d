/*
 * Lets a URL through only after a check of its scheme, then hands it to the installed handler or,
 * without one, to the desktop.
 */
#include "UrlOpener.h"

#include "Log.h"

#include <QDesktopServices>

namespace {

UrlOpener::Handler &handler()
{
    static UrlOpener::Handler installed;
    return installed;
}

} // namespace

bool UrlOpener::isOpenable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile();
    // A web URL without a host is refused, even when QUrl calls it valid.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isOpenable(url)) {
        // The password is left out so that it does not reach the log.
        hsLog(1, QStringLiteral("refused to open %1").arg(url.toDisplayString(QUrl::RemovePassword)));
        return false;
    }
    return handler() ? handler()(url) : QDesktopServices::openUrl(url);
}

void UrlOpener::setHandler(Handler handler_)
{
    handler() = std::move(handler_);
}
