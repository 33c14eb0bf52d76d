#pragma once

#include "HttpCallbacks.h"
#include "HttpRequest.h"
#include "HttpResult.h"

#include <QHash>
#include <QObject>
#include <vector>

class HttpFetch;
class QNetworkAccessManager;
class QNetworkCookieJar;

using HttpFetchId = quint64;

// Every fetch of the program goes through here: one cookie jar (a transport per crawl gives each
// crawl its own cookies), no cache, redirects handed back to the caller. Fetches running at the same
// time are spread over a few network managers, each with its own network thread, so that one thread
// reading every response does not hold up a crawl's concurrent requests.
// HTTP error statuses are responses; only a fetch that got no complete answer fails.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    explicit HttpTransport(QObject *parent = nullptr);
    // Running fetches are cancelled without callbacks.
    ~HttpTransport() override;

    // Starts a fetch and answers its id (never 0). Callbacks run on this object's thread. When
    // context is given and is destroyed first, the fetch is cancelled silently.
    HttpFetchId start(const HttpRequest &request, const HttpCallbacks &callbacks, QObject *context = nullptr);
    // Ends a running fetch at once; no callback follows. Unknown or ended ids are ignored.
    void cancel(HttpFetchId id);
    void cancelAll();
    bool isRunning(HttpFetchId id) const;
    int runningCount() const;

    QNetworkCookieJar *cookieJar() const;

    // Runs the request on a worker thread with its own network manager and event loop while the
    // calling thread waits, so the caller's event loop is never re-entered. With cookies given and
    // the request's handleCookies set, the jar's cookies for the URL are sent and the ones received
    // are stored back into it (on the calling thread). No authentication answers are given.
    static HttpResult fetchSynchronously(const HttpRequest &request, QNetworkCookieJar *cookies = nullptr);

private:
    friend class HttpFetch;
    void fetchEnded(HttpFetchId id);
    QNetworkAccessManager *addManager();
    // The manager with the fewest running fetches; a new one when every manager is busy enough.
    QNetworkAccessManager *managerForNextFetch();

    QNetworkCookieJar *m_cookieJar;
    std::vector<QNetworkAccessManager *> m_managers;
    QHash<HttpFetchId, HttpFetch *> m_fetches;
    HttpFetchId m_nextId = 1;
};
