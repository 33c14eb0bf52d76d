/*
 * Keeps the running fetches in a table by id and spreads them over a few network managers. A start
 * picks a manager, registers the fetch and begins it; the fetch then calls back here with its
 * head, data and end, and each call is posted to the transport in that order. An ending or a
 * cancel takes the id out of the table. Only a credentials question blocks, holding up the whole
 * network thread until it is answered or the gate closes.
 */
#include "HttpNetwork.h"

#include "HttpFetch.h"
#include "HttpTransport.h"
#include "UrgentCall.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>

namespace {

// A manager takes this many running fetches before another one is made, up to kMaxManagers.
constexpr int kFetchesPerManager = 2;
constexpr size_t kMaxManagers = 4;

} // namespace

HttpNetwork::HttpNetwork(HttpTransport *front, QNetworkCookieJar *cookieJar, std::shared_ptr<HttpChallengeGate> gate)
    : m_front(front)
    , m_cookieJar(cookieJar)
    , m_gate(std::move(gate))
{
}

HttpNetwork::~HttpNetwork()
{
    for (HttpFetch *fetch : std::as_const(m_fetches)) {
        fetch->cancel();
        delete fetch;
    }
    m_fetches.clear();
    // The managers go before the cookie jar they share, which the transport owns.
    for (QNetworkAccessManager *manager : m_managers)
        delete manager;
}

QNetworkAccessManager *HttpNetwork::addManager()
{
    auto *manager = new QNetworkAccessManager(this);
    // The jar lives on the transport's thread, so the manager does not take it over; it is locked
    // for the caller's own use of it.
    manager->setCookieJar(m_cookieJar);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_managers.push_back(manager);
    return manager;
}

QNetworkAccessManager *HttpNetwork::managerForNextFetch()
{
    if (m_managers.empty())
        return addManager();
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
    // Two fetches share the first manager and the third opens a second one. With counts 2 and 1
    // the second is reused; with four managers at 2 each, the ninth fetch goes to the first, since
    // a tie keeps the earlier one.
    if (fewest >= kFetchesPerManager && m_managers.size() < kMaxManagers)
        return addManager();
    return best;
}

void HttpNetwork::startFetch(quint64 id, const HttpRequest &request, bool answersChallenges)
{
    QNetworkAccessManager *const manager = managerForNextFetch();
    auto *fetch = new HttpFetch(this, id, request, answersChallenges);
    // Registered before it begins, so that an ending finds its entry to remove.
    m_fetches.insert(id, fetch);
    fetch->begin(manager);
}

void HttpNetwork::cancelFetch(quint64 id)
{
    // An id that has already ended is no longer in the table, so a late cancel does nothing.
    HttpFetch *fetch = m_fetches.take(id);
    if (!fetch)
        return;
    fetch->cancel();
    fetch->deleteLater();
}

void HttpNetwork::fetchResponse(quint64 id, const HttpResponse &response)
{
    HttpTransport *front = m_front;
    postUrgentCall(front, [front, id, response] { front->deliverResponse(id, response); });
}

void HttpNetwork::fetchData(quint64 id, const QByteArray &chunk)
{
    HttpTransport *front = m_front;
    postUrgentCall(front, [front, id, chunk] { front->deliverData(id, chunk); });
}

void HttpNetwork::fetchEnded(quint64 id, const HttpOutcome &outcome)
{
    // Deletion is deferred because the fetch is still inside its own end() when it calls this.
    if (HttpFetch *fetch = m_fetches.take(id))
        fetch->deleteLater();
    HttpTransport *front = m_front;
    postUrgentCall(front, [front, id, outcome] { front->deliverEnd(id, outcome); });
}

std::optional<HttpCredentials> HttpNetwork::askCredentials(quint64 id, const HttpChallenge &challenge)
{
    auto ask = std::make_shared<HttpChallengeAsk>();
    {
        std::lock_guard lock(m_gate->mutex);
        if (m_gate->closing)
            return std::nullopt;
    }
    HttpTransport *front = m_front;
    postUrgentCall(front, [front, id, challenge, ask] { front->answerChallenge(id, challenge, ask); });
    std::unique_lock lock(m_gate->mutex);
    // The condition is tested before sleeping, so an answer or a closing that came since the post
    // is not missed. The ask is shared, so it outlives this call if the gate closes first.
    m_gate->answered.wait(lock, [&] { return ask->done || m_gate->closing; });
    return ask->done ? ask->answer : std::nullopt;
}
