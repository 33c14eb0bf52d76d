/*
 * Keeps a page rendering unattended: navigation is limited to the main frame, new windows are
 * denied and script dialogs are answered without showing anything. Resource requests are filtered
 * by the interceptor that all these pages share.
 */
#include "WebThumbPage.h"

#include "Log.h"
#include "WebThumbProfile.h"
#include "WebThumbRequestInterceptor.h"

#include <QWebEngineNewWindowRequest>

WebThumbPage::WebThumbPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    setUrlRequestInterceptor(WebThumbProfile::interceptor());
    // Not opening the window is the whole answer.
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        hsLog(2, QStringLiteral("policy for newFrame: %1").arg(request.requestedUrl().toString()));
    });
}

bool WebThumbPage::acceptNavigationRequest(const QUrl &, NavigationType, bool isMainFrame)
{
    // Judged by frame alone, so redirects and script navigations of the main document pass
    // whatever their URL.
    return isMainFrame;
}

QWebEnginePage *WebThumbPage::createWindow(WebWindowType)
{
    // Null tells the engine that there is no page to open the window in.
    return nullptr;
}

// Left empty because the base class would show a dialog and hold up the script.
void WebThumbPage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool WebThumbPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool WebThumbPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    // Answers as if cancelled, leaving the result string untouched.
    return false;
}

void WebThumbPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                            const QString &)
{
    // The site's own console chatter belongs in the console window only when tracing.
    hsLog(3, QStringLiteral("js: %1").arg(message));
}
