#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QNetworkRequest;
class QWebEngineLoadingInfo;
class QWebEngineView;
class VaraZadorirUrl;
class WebThumbPage;

// Renders one internal HTML page with its scripts and hands the record that asked for it the
// resulting markup as if that markup had been downloaded: one body chunk, then the end of the
// fetch, both with no connection. The markup is UTF-8 (RenderedPageBodies marks the record so).
//
// The page lives in a view that is never shown on screen, so that scripts see a 500 x 350 window
// and a visible document (a page without a view gets an empty viewport and its timers slowed down).
//
// The record keeps its renderer (its WTG) and the renderer keeps the record, until the record's
// clearWTG() stops the renderer. Armed timers keep the renderer alive until they fire; once stopped,
// a renderer never calls its record again. Main thread only.
class WebThumbGetter : public QObject, public std::enable_shared_from_this<WebThumbGetter> {
    Q_OBJECT
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Owner = std::shared_ptr<VaraZadorirUrl>;

    static constexpr int viewWidth = 500;
    static constexpr int viewHeight = 350;
    // Time-out of a request that names none (the transport's default idle time-out).
    static constexpr double defaultTimeoutSeconds = 60.0;
    // How long the time-out waits for the document's markup from a page whose scripts do not yield.
    static constexpr int markupGraceMs = 2000;

    // Starts loading the request (GET, its headers; no body) for the record; the result is already loading.
    static std::shared_ptr<WebThumbGetter> initWithRequest(const QNetworkRequest &request, const Owner &owner);
    // Makes records hand internal HTML pages to a renderer when their owner asks for javascript.
    static void installAsRecordRenderer();

    // Delay after each finished load of the main document before its markup is taken (5.0 s). Changing
    // it is for tests.
    static double settleDelaySeconds();
    static void setSettleDelaySeconds(double seconds);

    WebThumbGetter(Passkey, const Owner &owner);
    ~WebThumbGetter() override;
    WebThumbGetter(const WebThumbGetter &) = delete;
    WebThumbGetter &operator=(const WebThumbGetter &) = delete;

    // Stops loading and drops the view; the sender is ignored.
    void stopLoading(const Owner &sender = {});

    bool getHasResponded() const { return hasResponded; }
    bool isStopped() const { return stopped; }
    QString getThisUrl() const { return thisUrl; }
    int getWebViewLoads() const { return _webViewLoads; }

private:
    void start(const QNetworkRequest &request);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void armSettleTimer();
    void webViewActuallyFinished();
    void haveWeTimedOut();
    // The outer HTML of the document element, with its charset declaration saying UTF-8, read in a
    // script world of its own so that the page's
    // scripts cannot change what is read. `done` runs once, with "" when no document is left or the
    // page does not answer within `graceMs` (< 0: no limit).
    void takeMarkup(int graceMs, std::function<void(const QString &)> done);
    void answer(const QString &markup);
    void markRendered();

    QWebEngineView *webview = nullptr;
    WebThumbPage *page = nullptr;
    QString thisUrl;
    Owner owner;
    int _webViewLoads = 0;
    int loadsStarted = 0;
    double timeoutSeconds = defaultTimeoutSeconds;
    bool hasResponded = false;
    bool answerPending = false;
    bool challengeUnanswered = false;
    bool stopped = false;
};
