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

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                for (HttpFetch *fetch : std::as_const(m_fetches))
                    if (fetch->reply() == reply) {
                        fetch->authenticate(authenticator);
                        return;
                    }
            });
}

HttpTransport::~HttpTransport()
{
    cancelAll();
}

HttpFetchId HttpTransport::start(const HttpRequest &request, const HttpCallbacks &callbacks, QObject *context)
{
    const HttpFetchId id = m_nextId++;
    // Not a child: a fetch may outlive the transport for the rest of a callback that deleted it.
    auto *fetch = new HttpFetch(this, id, request, callbacks, context);
    m_fetches.insert(id, fetch);
    if (context)
        connect(context, &QObject::destroyed, fetch, [self = QPointer<HttpTransport>(this), id] {
            if (self)
                self->cancel(id);
        });
    fetch->begin(m_manager);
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
    return m_manager->cookieJar();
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
