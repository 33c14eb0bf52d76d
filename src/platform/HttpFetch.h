#pragma once

#include "HttpOutcome.h"
#include "HttpRequest.h"

#include <QList>
#include <QObject>
#include <QSslError>

class HttpNetwork;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One running fetch on a transport's network thread: owns the reply and the time-out timers, and
// makes sure the network side hears exactly one ending, or nothing at all after a cancel.
class HttpFetch : public QObject {
    Q_OBJECT
public:
    // answersChallenges: the caller has an answer for authentication challenges to give.
    HttpFetch(HttpNetwork *network, quint64 id, const HttpRequest &request, bool answersChallenges);
    ~HttpFetch() override;

    void begin(QNetworkAccessManager *manager);
    // Silent end: no callback, the reply is aborted.
    void cancel();
    bool hasEnded() const { return m_ended; }
    QNetworkReply *reply() const { return m_reply; }
    // The manager the fetch was begun on (null before begin).
    QNetworkAccessManager *manager() const { return m_manager; }

    void certificateErrors(const QList<QSslError> &errors);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onIdleTimeout();
    void onTotalTimeout();
    void progress();
    // Creates the reply for m_request on m_manager.
    void send();
    // A Basic challenge from the allowed origin that the caller answers: the request goes again
    // with that answer, on a new reply (true). The answer is kept in this fetch alone.
    bool answerChallenge();
    // Hands the head over once. False when the fetch has ended (a status no HTTP server sends) or
    // when the response was a challenge sent again with an answer (the old reply is gone).
    bool deliverResponse();
    void fail(const QString &errorText);
    // Ends the fetch with the outcome (told to the network side once the state is settled) and releases the reply.
    void end(HttpOutcome outcome);
    void release();
    void dropReply();

    HttpNetwork *m_network; // owns this fetch
    quint64 m_id;
    HttpRequest m_request;
    bool m_answersChallenges;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_idleTimer;
    QTimer *m_totalTimer;
    bool m_ended = false;
    bool m_responseDelivered = false;
    qint64 m_bodyBytes = 0;
};
