#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;

// Decides, before the javascript renderer's page sends a request, whether it goes out: the main
// document always does, the content of sub-frames never, and every other resource unless
// isRequestImage() refuses it. Decisions depend on the request alone, so one instance serves every page.
class WebThumbRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // true: drop the sub-resource request (images, fonts, flash, subtitles, a few third-party hosts).
    static bool isRequestImage(const QUrl &url);
    static bool isRequestImage(const QString &absoluteUrl);

    // The text after the last "." of the last path component (trailing "/" ignored), query and
    // all; "" when that component has no ".".
    static QString pathExtension(const QString &path);
};
