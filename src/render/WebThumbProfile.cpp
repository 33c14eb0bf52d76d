/*
 * Creates the renderer's browser profile and request interceptor on first use and hands out the
 * same two objects afterwards. Both belong to the application object, which deletes them, so
 * callers must not.
 */
#include "WebThumbProfile.h"

#include "WebThumbRequestInterceptor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

QWebEngineProfile *WebThumbProfile::shared()
{
    // A QPointer turns null when the application object deletes the profile, so a later call
    // builds a new one instead of returning a dangling pointer.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setHttpCacheMaximumSize(0);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Set before the profile is first handed out, so every page made on it starts with these
        // settings.
        QWebEngineSettings *settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        // A load that fails leaves an empty document, not the engine's own error page.
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }
    return profile;
}

WebThumbRequestInterceptor *WebThumbProfile::interceptor()
{
    // Guarded like the profile, but created separately: asking for one does not create the other.
    static QPointer<WebThumbRequestInterceptor> instance;
    if (!instance)
        instance = new WebThumbRequestInterceptor(QCoreApplication::instance());
    return instance;
}
