#pragma once

#include "HttpCredentials.h"
#include "HttpOutcome.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QHash>
#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class HttpFetch;
class HttpTransport;
class QNetworkAccessManager;
class QNetworkCookieJar;

// Where the network thread waits for the answer to an authentication challenge, which only the
// transport's own thread can give. A closing transport lets every waiter go without an answer.
struct HttpChallengeGate {
    std::mutex mutex;
    std::condition_variable answered;
    bool closing = false;
};

struct HttpChallengeAsk {
    bool done = false;
    std::optional<HttpCredentials> answer;
};

// The network side of an HttpTransport. It lives on the transport's network thread and owns the
// network managers and the running fetches; whatever a fetch hears is posted to the transport,
// which hands it to the caller on the caller's thread. The managers, their replies and their
// events never touch the caller's thread: a busy caller does not slow the network down, and a
// request costs the caller a posted call instead of the managers' set-up.
class HttpNetwork : public QObject {
    Q_OBJECT
public:
    HttpNetwork(HttpTransport *front, QNetworkCookieJar *cookieJar, std::shared_ptr<HttpChallengeGate> gate);
    // Running fetches go without callbacks.
    ~HttpNetwork() override;

    // On the network thread.
    void startFetch(quint64 id, const HttpRequest &request, bool answersChallenges);
    void cancelFetch(quint64 id);

    // From the fetches, on the network thread.
    void fetchResponse(quint64 id, const HttpResponse &response);
    void fetchData(quint64 id, const QByteArray &chunk);
    void fetchEnded(quint64 id, const HttpOutcome &outcome);
    // Asks the caller on its thread and waits for the answer (none when the transport closes).
    std::optional<HttpCredentials> askCredentials(quint64 id, const HttpChallenge &challenge);

private:
    QNetworkAccessManager *addManager();
    // The manager with the fewest running fetches; a new one when every manager is busy enough.
    QNetworkAccessManager *managerForNextFetch();

    HttpTransport *m_front; // outlives this object: it stops the thread before it goes
    QNetworkCookieJar *m_cookieJar;
    std::shared_ptr<HttpChallengeGate> m_gate;
    std::vector<QNetworkAccessManager *> m_managers;
    QHash<quint64, HttpFetch *> m_fetches;
};
