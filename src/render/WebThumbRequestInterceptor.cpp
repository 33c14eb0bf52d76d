#include "WebThumbRequestInterceptor.h"

#include <QUrl>
#include <QWebEngineUrlRequestInfo>

namespace {

// Refused whatever else the URL says.
constexpr const char *kRefusedEndings[] = {".png", ".jpg", ".gif", ".jpeg", ".flv"};
constexpr const char *kRefusedExtensionStarts[] = {"ttf", "woff", "svg", "vtt"};
// Let through: documents, styles and scripts, and bare host names (".com").
constexpr const char *kAllowedExtensionStarts[] = {"html", "xml", "asp", "php", "css", "js", "com"};
// Third parties whose scripts and calls only slow a render down or try to sign the crawler in: a
// tracking-tag host, a web-service host and a sign-on host; and site logos.
constexpr const char *kBlockList[] = {"googletagmanager.com", "googleapis.com", "accounts.google.com",
                                      "logo_image"};

bool startsWithAny(const QString &text, const auto &prefixes)
{
    for (const char *prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

QString WebThumbRequestInterceptor::pathExtension(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = QStringView(path).left(end);
    const QStringView component = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return component.mid(dot + 1).toString();
}

bool WebThumbRequestInterceptor::isRequestImage(const QUrl &url)
{
    return isRequestImage(url.toString(QUrl::FullyEncoded));
}

bool WebThumbRequestInterceptor::isRequestImage(const QString &absoluteUrl)
{
    const QString u = absoluteUrl.toLower();
    const QString e = pathExtension(u);

    for (const char *ending : kRefusedEndings)
        if (u.endsWith(QLatin1String(ending)))
            return true;
    if (startsWithAny(e, kRefusedExtensionStarts))
        return true;

    if (startsWithAny(e, kAllowedExtensionStarts) || u.contains(QLatin1String(".js?")))
        return false;
    if (e.isEmpty())
        return false;

    for (const char *entry : kBlockList)
        if (u.contains(QLatin1String(entry)))
            return true;
    return false;
}

void WebThumbRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        info.block(true);
        return;
    default:
        if (isRequestImage(info.requestUrl()))
            info.block(true);
        return;
    }
}
