/*
 * Keeps the caller's side of each fetch on the transport's own thread and passes the network work
 * to an HttpNetwork object living on a second thread. start() files the callbacks under an id and
 * queues the request; the deliver functions look the id up again, so whatever arrives for a
 * cancelled fetch is dropped. m_running belongs to the transport's thread and has no lock, while
 * the cookie jar and the challenge gate are shared between threads and have one each.
 * fetchSynchronously() builds a complete transport inside a worker thread and blocks until it
 * ends.
 */
#include "HttpTransport.h"

#include "HttpNetwork.h"
#include "UrgentCall.h"

#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>
#include <memory>
#include <mutex>

namespace {

// The transport's cookie jar, used by the network managers on the network thread and by callers
// on theirs.
class SharedCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override
    {
        // The base function calls validateCookie and insertCookie for the cookies it accepts, so
        // the same thread takes this lock again while holding it.
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    }
    bool insertCookie(const QNetworkCookie &cookie) override
    {
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::insertCookie(cookie);
    }
    bool updateCookie(const QNetworkCookie &cookie) override
    {
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::updateCookie(cookie);
    }
    bool deleteCookie(const QNetworkCookie &cookie) override
    {
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::deleteCookie(cookie);
    }

protected:
    bool validateCookie(const QNetworkCookie &cookie, const QUrl &url) const override
    {
        std::lock_guard lock(m_mutex);
        return QNetworkCookieJar::validateCookie(cookie, url);
    }

private:
    // Recursive: the jar's own functions call one another.
    mutable std::recursive_mutex m_mutex;
};

} // namespace

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
    , m_cookieJar(new SharedCookieJar(this))
    , m_gate(std::make_shared<HttpChallengeGate>())
    , m_thread(new QThread)
    , m_network(new HttpNetwork(this, m_cookieJar, m_gate))
{
    m_thread->setObjectName(QStringLiteral("HttpTransport"));
    // The move comes before the thread starts and before any call is queued, so queued calls to
    // m_network run on the network thread.
    m_network->moveToThread(m_thread);
    m_thread->start();
}

HttpTransport::~HttpTransport()
{
    // Emptying m_running first means that nothing delivered from here on finds a callback to run.
    cancelAll();
    {
        // A challenge waiting for this thread's answer would hold the network thread for ever.
        std::lock_guard lock(m_gate->mutex);
        m_gate->closing = true;
    }
    m_gate->answered.notify_all();
    HttpNetwork *network = m_network;
    // The network object is deleted on the thread it lives on, and this thread blocks until that
    // is done. The gate has to be opened before this call, or both threads could wait for each
    // other.
    QMetaObject::invokeMethod(network, [network] { delete network; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    // A QThread must have finished before it is deleted, hence quit, wait and delete in this
    // order.
    m_thread->wait();
    delete m_thread;
}

// What the network thread hands back goes ahead of the caller's queued work, so that answers
// reach the caller (and free its request slots) without waiting behind long jobs.
bool HttpTransport::event(QEvent *event)
{
    return runUrgentCall(event) || QObject::event(event);
}

HttpFetchId HttpTransport::start(const HttpRequest &request, const HttpCallbacks &callbacks, QObject *context)
{
    const HttpFetchId id = m_nextId++;
    auto run = std::make_shared<Running>();
    run->callbacks = callbacks;
    run->context = context;
    // A QPointer is null both when no context was given and when the context has died; this flag
    // tells the two apart in running().
    run->hadContext = context != nullptr;
    if (context)
        run->contextGone = connect(context, &QObject::destroyed, this, [this, id] { cancel(id); });
    // Filed before the request is queued, so that the first delivery already finds the id.
    m_running.insert(id, run);
    HttpNetwork *network = m_network;
    // The callbacks stay on this side; the network thread only learns whether someone will answer
    // a challenge.
    const bool answersChallenges = static_cast<bool>(callbacks.onAuthenticate);
    QMetaObject::invokeMethod(
        network, [network, id, request, answersChallenges] { network->startFetch(id, request, answersChallenges); },
        Qt::QueuedConnection);
    return id;
}

void HttpTransport::forget(HttpFetchId id, const std::shared_ptr<Running> &run)
{
    m_running.remove(id);
    // Without this a long-lived context would collect one connection for each fetch it ever
    // started.
    if (run->contextGone)
        disconnect(run->contextGone);
}

void HttpTransport::cancel(HttpFetchId id)
{
    const std::shared_ptr<Running> run = m_running.value(id);
    if (!run)
        return;
    // The entry goes at once, although the network thread hears of the cancellation later;
    // deliveries already under way find no entry and are ignored.
    forget(id, run);
    HttpNetwork *network = m_network;
    QMetaObject::invokeMethod(network, [network, id] { network->cancelFetch(id); }, Qt::QueuedConnection);
}

void HttpTransport::cancelAll()
{
    // Works on a copy of the ids, because cancel() removes entries from m_running.
    const QList<HttpFetchId> ids = m_running.keys();
    for (HttpFetchId id : ids)
        cancel(id);
}

bool HttpTransport::isRunning(HttpFetchId id) const
{
    return m_running.contains(id);
}

int HttpTransport::runningCount() const
{
    return static_cast<int>(m_running.size());
}

QNetworkCookieJar *HttpTransport::cookieJar() const
{
    return m_cookieJar;
}

std::shared_ptr<HttpTransport::Running> HttpTransport::running(HttpFetchId id)
{
    std::shared_ptr<Running> run = m_running.value(id);
    // A context living on another thread reports its destruction through a queued signal. This
    // check covers deliveries that arrive before that signal does.
    if (run && run->hadContext && run->context.isNull()) {
        cancel(id);
        return nullptr;
    }
    return run;
}

// Each delivery holds its own reference: a callback may cancel the fetch or start another.
void HttpTransport::deliverResponse(HttpFetchId id, const HttpResponse &response)
{
    if (const std::shared_ptr<Running> run = running(id); run && run->callbacks.onResponse)
        run->callbacks.onResponse(response);
}

void HttpTransport::deliverData(HttpFetchId id, const QByteArray &chunk)
{
    if (const std::shared_ptr<Running> run = running(id); run && run->callbacks.onData)
        run->callbacks.onData(chunk);
}

void HttpTransport::deliverEnd(HttpFetchId id, const HttpOutcome &outcome)
{
    const std::shared_ptr<Running> run = running(id);
    if (!run)
        return;
    // Forgotten first, so that the caller may start a new fetch (a redirect hop) from its callback.
    forget(id, run);
    if (run->callbacks.onEnd)
        run->callbacks.onEnd(outcome);
}

void HttpTransport::answerChallenge(HttpFetchId id, const HttpChallenge &challenge,
                                    const std::shared_ptr<HttpChallengeAsk> &ask)
{
    // The callback may even delete this transport; the gate outlives it.
    const std::shared_ptr<HttpChallengeGate> gate = m_gate;
    std::optional<HttpCredentials> answer;
    if (const std::shared_ptr<Running> run = running(id); run && run->callbacks.onAuthenticate) {
        const QPointer<HttpTransport> self(this);
        answer = run->callbacks.onAuthenticate(challenge);
        // Cancelled while answering: nothing goes out.
        if (!self || !m_running.contains(id))
            answer.reset();
    }
    {
        std::lock_guard lock(gate->mutex);
        // Set even when there is no answer, since the network thread waits for done and not for
        // credentials.
        ask->done = true;
        ask->answer = std::move(answer);
    }
    gate->answered.notify_all();
}

HttpResult HttpTransport::fetchSynchronously(const HttpRequest &request, QNetworkCookieJar *cookies)
{
    const bool useJar = cookies && request.handleCookies;
    // The caller's jar is read here and written after the wait, both on the calling thread; the
    // worker sees only this list.
    const QList<QNetworkCookie> toSend = useJar ? cookies->cookiesForUrl(request.url) : QList<QNetworkCookie>();
    HttpResult result;

    // Everything network-related lives and dies inside the worker; the caller only waits.
    std::unique_ptr<QThread> worker(QThread::create([&request, &toSend, &result] {
        // The loop is declared before the transport so that it outlives it; onEnd refers to the
        // loop.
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
        // quit() has no effect on a loop that is not running yet, so a fetch that has already
        // ended must not enter exec().
        if (!done)
            loop.exec();
    }));
    worker->start();
    // The worker holds references to this function's locals, so the function cannot go on, let
    // alone return, before the worker has ended.
    worker->wait();

    if (useJar && result.response) {
        const QByteArray setCookie = result.response->header("Set-Cookie");
        if (!setCookie.isEmpty())
            cookies->setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), result.response->url);
    }
    return result;
}
