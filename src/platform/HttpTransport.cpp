#include "HttpTransport.h"

#include "HttpFetch.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <memory>

namespace {

// A manager takes this many running fetches before another one is made, up to kMaxManagers.
constexpr int kFetchesPerManager = 4;
constexpr size_t kMaxManagers = 3;

} // namespace

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
    , m_cookieJar(new QNetworkCookieJar(this))
{
    addManager();
}

HttpTransport::~HttpTransport()
{
    cancelAll();
    // The managers go before the cookie jar they share.
    for (QNetworkAccessManager *manager : m_managers)
        delete manager;
}

QNetworkAccessManager *HttpTransport::addManager()
{
    auto *manager = new QNetworkAccessManager(this);
    manager->setCookieJar(m_cookieJar);
    // Shared by every manager: owned by the transport, not by the manager that happened to take it.
    m_cookieJar->setParent(this);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(manager, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                for (HttpFetch *fetch : std::as_const(m_fetches))
                    if (fetch->reply() == reply) {
                        fetch->authenticate(authenticator);
                        return;
                    }
            });
    m_managers.push_back(manager);
    return manager;
}

QNetworkAccessManager *HttpTransport::managerForNextFetch()
{
    QNetworkAccessManager *best = nullptr;
    int fewest = 0;
    for (QNetworkAccessManager *manager : m_managers) {
        int running = 0;
        for (const HttpFetch *fetch : std::as_const(m_fetches))
            if (fetch->manager() == manager)
                ++running;
        if (!best || running < fewest) {
            best = manager;
            fewest = running;
        }
    }
    if (fewest >= kFetchesPerManager && m_managers.size() < kMaxManagers)
        return addManager();
    return best;
}

HttpFetchId HttpTransport::start(const HttpRequest &request, const HttpCallbacks &callbacks, QObject *context)
{
    const HttpFetchId id = m_nextId++;
    // Not a child: a fetch may outlive the transport for the rest of a callback that deleted it.
    auto *fetch = new HttpFetch(this, id, request, callbacks, context);
    QNetworkAccessManager *const manager = managerForNextFetch();
    m_fetches.insert(id, fetch);
    if (context)
        connect(context, &QObject::destroyed, fetch, [self = QPointer<HttpTransport>(this), id] {
            if (self)
                self->cancel(id);
        });
    fetch->begin(manager);
    return id;
}

void HttpTransport::cancel(HttpFetchId id)
{
    HttpFetch *fetch = m_fetches.take(id);
    if (!fetch)
        return;
    fetch->cancel();
    fetch->deleteLater();
}

void HttpTransport::cancelAll()
{
    const QList<HttpFetchId> ids = m_fetches.keys();
    for (HttpFetchId id : ids)
        cancel(id);
}

bool HttpTransport::isRunning(HttpFetchId id) const
{
    return m_fetches.contains(id);
}

int HttpTransport::runningCount() const
{
    return static_cast<int>(m_fetches.size());
}

QNetworkCookieJar *HttpTransport::cookieJar() const
{
    return m_cookieJar;
}

void HttpTransport::fetchEnded(HttpFetchId id)
{
    if (HttpFetch *fetch = m_fetches.take(id))
        fetch->deleteLater();
}

HttpResult HttpTransport::fetchSynchronously(const HttpRequest &request, QNetworkCookieJar *cookies)
{
    const bool useJar = cookies && request.handleCookies;
    const QList<QNetworkCookie> toSend = useJar ? cookies->cookiesForUrl(request.url) : QList<QNetworkCookie>();
    HttpResult result;

    // Everything network-related lives and dies inside the worker; the caller only waits.
    std::unique_ptr<QThread> worker(QThread::create([&request, &toSend, &result] {
        QEventLoop loop;
        HttpTransport transport;
        for (const QNetworkCookie &cookie : toSend)
            transport.cookieJar()->insertCookie(cookie);
        bool done = false;
        HttpCallbacks callbacks;
        callbacks.onResponse = [&result](const HttpResponse &response) { result.response = response; };
        callbacks.onData = [&result](const QByteArray &chunk) { result.body += chunk; };
        callbacks.onEnd = [&result, &done, &loop](const HttpOutcome &outcome) {
            result.outcome = outcome;
            done = true;
            loop.quit();
        };
        transport.start(request, callbacks);
        if (!done)
            loop.exec();
    }));
    worker->start();
    worker->wait();

    if (useJar && result.response) {
        const QByteArray setCookie = result.response->header("Set-Cookie");
        if (!setCookie.isEmpty())
            cookies->setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), result.response->url);
    }
    return result;
}
