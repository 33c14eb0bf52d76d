#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// The page the javascript renderer loads into: it runs the site's scripts but never loads the content
// of a sub-frame, never opens a window and never waits for a person (script dialogs answer at once).
class WebThumbPage : public QWebEnginePage {
    Q_OBJECT
public:
    WebThumbPage(QWebEngineProfile *profile, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
};
