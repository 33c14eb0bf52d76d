#include "HttpFetch.h"

#include "HttpNetwork.h"
#include "Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <optional>

namespace {

int toMilliseconds(double seconds)
{
    if (seconds <= 0)
        return 0;
    const double ms = seconds * 1000.0;
    return ms >= 2147483647.0 ? 2147483647 : qMax(1, static_cast<int>(ms));
}

// The realm of a Basic challenge in a WWW-Authenticate header; none when Basic is not offered.
std::optional<QString> basicRealm(const QByteArray &header)
{
    static const QRegularExpression basic(QStringLiteral(R"re((?:^|[\s,])Basic(?:\s+realm\s*=\s*"([^"]*)")?)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = basic.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QByteArray basicAuthorization(const QString &user, const QString &password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

// Errors Qt raises for a complete HTTP answer with a 4xx/5xx status: those are responses. The same
// errors under any other status come from the content itself (a body that cannot be decoded).
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    const int code = static_cast<int>(error);
    return status >= 400 && ((code >= 200 && code < 300) || (code >= 400 && code < 500));
}

bool isValidStatus(int status)
{
    return status >= 100 && status <= 599;
}

} // namespace

HttpFetch::HttpFetch(HttpNetwork *network, quint64 id, const HttpRequest &request, bool answersChallenges)
    : m_network(network)
    , m_id(id)
    , m_request(request)
    , m_answersChallenges(answersChallenges)
    , m_idleTimer(new QTimer(this))
    , m_totalTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    m_totalTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &HttpFetch::onIdleTimeout);
    connect(m_totalTimer, &QTimer::timeout, this, &HttpFetch::onTotalTimeout);
}

HttpFetch::~HttpFetch()
{
    release();
}

void HttpFetch::begin(QNetworkAccessManager *manager)
{
    m_manager = manager;
    send();
    if (const int idle = toMilliseconds(m_request.timeoutSeconds))
        m_idleTimer->start(idle);
    if (const int total = toMilliseconds(m_request.totalTimeoutSeconds))
        m_totalTimer->start(total);
}

void HttpFetch::send()
{
    QNetworkAccessManager *const manager = m_manager;
    QUrl url = m_request.url;
    // Credentials written into the address go to that address alone, as an answer of our own.
    if (!url.userInfo().isEmpty()) {
        if (m_request.header("Authorization").isEmpty())
            m_request.setHeader("Authorization", basicAuthorization(url.userName(), url.password()));
        url.setUserInfo(QString());
    }
    QNetworkRequest request(url);
    // Our caller follows redirects itself, so that it sees and counts every hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The managers never keep or volunteer credentials: only the Authorization header of this
    // request is sent (see answerChallenge).
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (!m_request.handleCookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    for (const auto &h : m_request.headers) {
        // Qt decodes compressed bodies only when it negotiated the encoding itself; it asks for
        // gzip and deflate on its own.
        if (h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0)
            continue;
        request.setRawHeader(h.first, h.second);
    }

    const QByteArray method = m_request.method.toUpper();
    // Qt would pick the same type for a body without one, with a warning on the console.
    if (!m_request.body.isEmpty() && m_request.header("Content-Type").isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (method == "GET")
        m_reply = manager->get(request);
    else if (method == "HEAD")
        m_reply = manager->head(request);
    else if (method == "POST")
        m_reply = manager->post(request, m_request.body);
    else if (method == "PUT")
        m_reply = manager->put(request, m_request.body);
    else
        m_reply = manager->sendCustomRequest(request, method, m_request.body);

    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpFetch::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpFetch::progress);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &HttpFetch::progress);
    connect(m_reply, &QNetworkReply::sslErrors, this, &HttpFetch::certificateErrors);
}

void HttpFetch::cancel()
{
    if (m_ended)
        return;
    m_ended = true;
    release();
}

void HttpFetch::progress()
{
    if (!m_ended && m_idleTimer->isActive())
        m_idleTimer->start();
}

bool HttpFetch::answerChallenge()
{
    if (!m_answersChallenges || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401)
        return false;
    const std::optional<QString> realm = basicRealm(m_reply->rawHeader("WWW-Authenticate"));
    if (!realm)
        return false;
    const QUrl url = m_reply->url();
    // Credentials go to the one origin the caller named, never to whoever asks.
    if (!m_request.allowedOrigin.contains(url)) {
        hsLog(2, QStringLiteral("authentication challenge from %1 not answered: not the allowed origin")
                     .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)));
        return false;
    }
    const std::optional<HttpCredentials> answer = m_network->askCredentials(m_id, HttpChallenge{url, *realm});
    if (m_ended || !answer)
        return false;
    m_request.setHeader("Authorization", basicAuthorization(answer->user, answer->password));
    dropReply();
    send();
    return true;
}

bool HttpFetch::deliverResponse()
{
    if (m_ended)
        return false;
    if (m_responseDelivered)
        return true;
    if (answerChallenge())
        return false;
    HttpResponse response = HttpResponse::fromReply(m_reply);
    if (response.isHttp && !isValidStatus(response.statusCode)) {
        fail(QStringLiteral("The server answered with an invalid status code (%1).").arg(response.statusCode));
        return false;
    }
    m_responseDelivered = true;
    m_network->fetchResponse(m_id, response);
    return true;
}

void HttpFetch::onMetaData()
{
    if (m_ended)
        return;
    progress();
    // Qt reports meta data more than once for some replies; the caller hears the head once.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        deliverResponse();
}

void HttpFetch::onReadyRead()
{
    if (m_ended)
        return;
    progress();
    if (!deliverResponse())
        return;
    // One block of the reply's buffer when it holds just one: handed over without a copy.
    QByteArray chunk = m_reply->read(m_reply->bytesAvailable());
    bool truncated = false;
    if (m_request.maxBodyBytes >= 0 && m_bodyBytes + chunk.size() > m_request.maxBodyBytes) {
        chunk.truncate(m_request.maxBodyBytes - m_bodyBytes);
        truncated = true;
    }
    m_bodyBytes += chunk.size();
    if (!chunk.isEmpty())
        m_network->fetchData(m_id, chunk);
    if (truncated) {
        hsLog(1, QStringLiteral("body of %1 cut after %2 bytes").arg(m_request.url.toString()).arg(m_bodyBytes));
        HttpOutcome outcome;
        outcome.bodyTruncated = true;
        end(outcome);
    }
}

void HttpFetch::onFinished()
{
    if (m_ended)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::TimeoutError) {
        HttpOutcome outcome;
        outcome.kind = HttpOutcome::Kind::TimedOut;
        outcome.errorText = HttpOutcome::timedOutText();
        end(outcome);
        return;
    }
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error, status.toInt()))) {
        fail(m_reply->errorString());
        return;
    }
    // Only a complete answer hands over what it still holds.
    const QNetworkReply *const reply = m_reply;
    if (m_reply->bytesAvailable() > 0) {
        onReadyRead();
        // Ended, or sent again with an answer to its challenge.
        if (m_ended || m_reply != reply)
            return;
    }
    if (deliverResponse())
        end(HttpOutcome());
}

void HttpFetch::fail(const QString &errorText)
{
    HttpOutcome outcome;
    outcome.kind = HttpOutcome::Kind::Failed;
    outcome.errorText = errorText;
    end(outcome);
}

void HttpFetch::onIdleTimeout()
{
    if (m_ended)
        return;
    HttpOutcome outcome;
    outcome.kind = HttpOutcome::Kind::TimedOut;
    outcome.errorText = HttpOutcome::timedOutText();
    end(outcome);
}

void HttpFetch::onTotalTimeout()
{
    onIdleTimeout();
}

void HttpFetch::certificateErrors(const QList<QSslError> &errors)
{
    if (m_ended)
        return;
    const QUrl url = m_reply->url();
    if (m_request.trustInvalidCertificate && m_request.allowedOrigin.contains(url)) {
        hsLog(2, QStringLiteral("trusting the certificate of %1 as presented").arg(url.host()));
        m_reply->ignoreSslErrors(errors);
        return;
    }
    for (const QSslError &e : errors)
        hsLog(2, QStringLiteral("certificate of %1 refused: %2").arg(url.host(), e.errorString()));
}

void HttpFetch::end(HttpOutcome outcome)
{
    if (m_ended)
        return;
    m_ended = true;
    outcome.bodyBytes = m_bodyBytes;
    release();
    m_network->fetchEnded(m_id, outcome);
}

void HttpFetch::release()
{
    m_idleTimer->stop();
    m_totalTimer->stop();
    dropReply();
}

void HttpFetch::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    // Deferred: we may be inside one of the reply's own signals.
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            reply->abort();
            reply->deleteLater();
        },
        Qt::QueuedConnection);
}
