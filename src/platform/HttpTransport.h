#pragma once

#include "HttpCallbacks.h"
#include "HttpRequest.h"
#include "HttpResult.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class HttpNetwork;
class QNetworkCookieJar;
class QThread;
struct HttpChallengeAsk;
struct HttpChallengeGate;

using HttpFetchId = quint64;

// Every fetch of the program goes through here: one cookie jar (a transport per crawl gives each
// crawl its own cookies), no cache, no credentials kept (an answer to a challenge goes with one
// request), redirects handed back to the caller. The fetches run on the
// transport's own network thread (see HttpNetwork), spread over a few network managers, so that
// one thread reading every response does not hold up a crawl's concurrent requests; the caller
// hears of them on its own thread.
// HTTP error statuses are responses; only a fetch that got no complete answer fails.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    explicit HttpTransport(QObject *parent = nullptr);
    // Running fetches are cancelled without callbacks; waits for the network thread to stop.
    ~HttpTransport() override;

    // Starts a fetch and answers its id (never 0). Callbacks run on this object's thread. When
    // context is given and is destroyed first, the fetch is cancelled silently.
    HttpFetchId start(const HttpRequest &request, const HttpCallbacks &callbacks, QObject *context = nullptr);
    // Ends a running fetch at once; no callback follows. Unknown or ended ids are ignored.
    void cancel(HttpFetchId id);
    void cancelAll();
    bool isRunning(HttpFetchId id) const;
    int runningCount() const;

    // Shared with the network thread: safe to use from the transport's thread through its public
    // functions.
    QNetworkCookieJar *cookieJar() const;

    // Runs the request on a worker thread with its own network manager and event loop while the
    // calling thread waits, so the caller's event loop is never re-entered. With cookies given and
    // the request's handleCookies set, the jar's cookies for the URL are sent and the ones received
    // are stored back into it (on the calling thread). No authentication answers are given.
    static HttpResult fetchSynchronously(const HttpRequest &request, QNetworkCookieJar *cookies = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    friend class HttpNetwork;
    struct Running {
        HttpCallbacks callbacks;
        QPointer<QObject> context;
        bool hadContext = false;
        QMetaObject::Connection contextGone;
    };

    // What the network thread posts back, on this object's thread. Fetches no longer running
    // (cancelled, or their caller gone) hear nothing.
    void deliverResponse(HttpFetchId id, const HttpResponse &response);
    void deliverData(HttpFetchId id, const QByteArray &chunk);
    void deliverEnd(HttpFetchId id, const HttpOutcome &outcome);
    void answerChallenge(HttpFetchId id, const HttpChallenge &challenge, const std::shared_ptr<HttpChallengeAsk> &ask);
    // The running fetch, or null; a fetch whose caller is gone is cancelled here.
    std::shared_ptr<Running> running(HttpFetchId id);
    void forget(HttpFetchId id, const std::shared_ptr<Running> &run);

    QNetworkCookieJar *m_cookieJar;
    std::shared_ptr<HttpChallengeGate> m_gate;
    QThread *m_thread;
    HttpNetwork *m_network;
    QHash<HttpFetchId, std::shared_ptr<Running>> m_running;
    HttpFetchId m_nextId = 1;
};
