/*
 * Runs one HTTP fetch over a transport and passes its events on to a delegate. Every request,
 * first or redirected, goes out through send, which asks the delegate, settles the certificate
 * question and starts the transport; onResponse then either reports the answer or builds the next
 * hop and calls send again. The methods share running, hopping and fetch, which decide whether a
 * callback still counts. A delegate may cancel from inside its own callback, so methods hold local
 * references to the connection and delegate and test running again after each question. Endings go
 * through finish, which clears the state.
 */
#include "myNSURLConnection.h"

#include "HttpCallbacks.h"
#include "Log.h"
#include "myNSURLConnectionDelegate.h"

namespace {

// A 3xx without a Location, such as a 300 that only lists choices, is no redirect here and reaches
// the delegate as an ordinary response.
bool isFollowedRedirect(const HttpResponse &response)
{
    // 304 answers a conditional request; it moves nothing even when it names a Location.
    return response.isHttp && response.statusCode >= 300 && response.statusCode < 400 && response.statusCode != 304 &&
           response.hasHeader("Location");
}

void removeHeader(HttpRequest &request, const QByteArray &name)
{
    // erase answers the entry after the removed one, so the iterator moves on by itself only when
    // nothing was erased. Repeated headers of the same name all go.
    for (auto it = request.headers.begin(); it != request.headers.end();) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            it = request.headers.erase(it);
        else
            ++it;
    }
}

// The request a redirect asks for: the same request for the new URL, turned into a GET without a
// body where browsers do so (a POST answered 301, 302 or 303).
HttpRequest hopRequest(const HttpRequest &current, const HttpResponse &response)
{
    HttpRequest next = current;
    next.url = response.redirectTarget();
    const int code = response.statusCode;
    // A POST answered 302 becomes a GET without a body; answered 307 it stays a POST with its
    // body, and refusalOf then decides whether that body may travel. Other methods keep their
    // method and body whatever the code.
    if (next.method.toUpper() == "POST" && (code == 301 || code == 302 || code == 303)) {
        next.method = "GET";
        next.body.clear();
        // These describe the body just dropped; a leftover length would announce bytes that are
        // never sent.
        removeHeader(next, "Content-Length");
        removeHeader(next, "Content-Type");
    }
    // The old Host would name the previous server.
    removeHeader(next, "Host");
    return next;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Why a redirect hop may not be taken; empty when it may. A web fetch stays on the web, and a body
// (a login form's, say) goes to no server but the one it was meant for.
QString refusalOf(const HttpRequest &current, const HttpRequest &next)
{
    // An empty target is the delegate's to judge ("redirection to nowhere").
    if (isWebUrl(current.url) && !next.url.isEmpty() && !isWebUrl(next.url))
        return myNSURLConnection::refusedSchemeText();
    // Looks at the body after hopRequest has had its say: a POST answered 303 may move to another
    // origin because its body is already gone, while the same POST answered 307 is refused.
    if (!next.body.isEmpty() && HttpOrigin::of(next.url) != HttpOrigin::of(current.url))
        return myNSURLConnection::refusedBodyText();
    return {};
}

} // namespace

QString myNSURLConnection::refusedSchemeText()
{
    return QStringLiteral("redirect to a non-web address not followed");
}

QString myNSURLConnection::refusedBodyText()
{
    return QStringLiteral("redirect of a form's content to another server not followed");
}

myNSURLConnection::Ptr myNSURLConnection::initWithRequest(const HttpRequest &request,
                                                          std::shared_ptr<myNSURLConnectionDelegate> delegate,
                                                          int identifier, HttpTransport *transport)
{
    // Tested before anything is built, so a null answer also means that the delegate has heard
    // nothing.
    if (!transport || !delegate || request.url.isEmpty() || !request.url.isValid())
        return nullptr;
    auto connection = std::make_shared<myNSURLConnection>(Passkey(), request, std::move(delegate), identifier, transport);
    // Both must be set before send, which gives up when running is false and relies on self to
    // outlive delegate calls. The connection returned may already have ended, with the failure
    // reported before the caller gets the pointer.
    connection->self = connection;
    connection->running = true;
    connection->send(request, nullptr);
    return connection;
}

myNSURLConnection::myNSURLConnection(Passkey, const HttpRequest &request,
                                     std::shared_ptr<myNSURLConnectionDelegate> delegate, int identifier,
                                     HttpTransport *transport)
    : original(request)
    , current(request)
    , delegate(std::move(delegate))
    , identifier(identifier)
    , transport(transport)
{
}

myNSURLConnection::~myNSURLConnection()
{
    // transport is a QPointer, so it reads as null when the transport was destroyed first.
    if (fetch && transport)
        transport->cancel(fetch);
}

void myNSURLConnection::cancel()
{
    if (!running)
        return;
    // finish drops self, which may be the last reference; this copy puts off destruction until the
    // method returns.
    const Ptr keep = self;
    finish();
}

void myNSURLConnection::finish()
{
    // Cleared before the transport is cancelled, so that anything it reports while cancelling is
    // ignored. The delegate is released here too, so a caller that still has to report an ending
    // needs its own reference, taken beforehand.
    running = false;
    hopping = false;
    if (fetch && transport)
        transport->cancel(fetch);
    fetch = 0;
    delegate.reset();
    self.reset();
}

HttpRequest myNSURLConnection::withTrustDecided(HttpRequest request)
{
    // The flag can only be kept or cleared here, never raised: a request that arrives with false,
    // or that is not https, leaves unchanged and the delegate is not asked.
    if (!request.trustInvalidCertificate || request.url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return request;
    // The transport decides certificates before any bytes move, so the delegate is asked here, once
    // per request, whether it would accept this host's certificate as presented.
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    myNSURLAuthenticationChallenge challenge;
    challenge.protectionSpace.authenticationMethod = myNSURLProtectionSpace::AuthenticationMethod::ServerTrust;
    challenge.protectionSpace.host = request.url.host();
    challenge.protectionSpace.port = request.url.port();
    challenge.url = request.url;
    bool trusted = d->connectionCanAuthenticateAgainstProtectionSpace(this, challenge.protectionSpace);
    // The first question may have cancelled the connection, in which case the second is not put.
    // With the delegate's default answer of false, a flag of true becomes false.
    if (trusted && running)
        trusted = d->connectionDidReceiveAuthenticationChallenge(this, challenge).kind ==
                  myNSURLChallengeAnswer::Kind::UseCredential;
    request.trustInvalidCertificate = trusted;
    return request;
}

bool myNSURLConnection::send(const HttpRequest &request, const HttpResponse *redirectResponse)
{
    const Ptr keep = self;
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    if (!running || !d)
        return false;
    // What the delegate answers, not the argument, goes on the wire, so it may change the URL,
    // headers or body of any hop.
    std::optional<HttpRequest> next = d->connectionWillSendRequest(this, request, redirectResponse);
    if (!running)
        return false;
    // Stopping is silent: the delegate made the choice itself and gets no failure call.
    if (!next) {
        finish();
        return false;
    }
    HttpRequest toSend = withTrustDecided(*next);
    if (!running)
        return false;
    if (toSend.url.isEmpty() || !toSend.url.isValid()) {
        // Finishing comes first, so the delegate sees isRunning() as false during its last call;
        // keep and d hold both objects alive until that call returns.
        finish();
        d->connectionDidFailWithError(this, QStringLiteral("unsupported URL"));
        return false;
    }
    // A negative limit means none was set. Zero and above are the caller's own choice and stay.
    if (toSend.maxBodyBytes < 0)
        toSend.maxBodyBytes = defaultMaxBodyBytes;
    // Set before the start because onResponse builds the next hop from current, and a hopping flag
    // left over from the previous fetch would make the new one's callbacks be ignored.
    current = toSend;
    hopping = false;

    // The callbacks hold the connection weakly, so a transport that stores them does not prolong
    // its life; once it is gone they do nothing.
    const std::weak_ptr<myNSURLConnection> weak = weak_from_this();
    HttpCallbacks callbacks;
    callbacks.onResponse = [weak](const HttpResponse &response) {
        if (const Ptr c = weak.lock())
            c->onResponse(response);
    };
    callbacks.onData = [weak](const QByteArray &chunk) {
        if (const Ptr c = weak.lock())
            c->onData(chunk);
    };
    callbacks.onAuthenticate = [weak](const HttpChallenge &challenge) -> std::optional<HttpCredentials> {
        if (const Ptr c = weak.lock())
            return c->onAuthenticate(challenge);
        return std::nullopt;
    };
    callbacks.onEnd = [weak](const HttpOutcome &outcome) {
        if (const Ptr c = weak.lock())
            c->onEnd(outcome);
    };
    // An id of 0 stands for no fetch, whether the transport is gone or declined to start.
    fetch = transport ? transport->start(toSend, callbacks) : 0;
    if (!fetch) {
        finish();
        d->connectionDidFailWithError(this, QStringLiteral("connection can't be created"));
        return false;
    }
    return true;
}

void myNSURLConnection::onResponse(const HttpResponse &response)
{
    const Ptr keep = self;
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    if (!running || !d || hopping)
        return;
    if (isFollowedRedirect(response)) {
        // Raised before the cancel, so that body data or an ending still reported for the old
        // fetch is not taken for the final answer.
        hopping = true;
        if (transport)
            transport->cancel(fetch);
        fetch = 0;
        const HttpRequest next = hopRequest(current, response);
        // Checked before send, so the delegate is not asked about a hop that will be refused; it
        // hears only the failure.
        if (const QString refusal = refusalOf(current, next); !refusal.isEmpty()) {
            hsLog(1, QStringLiteral("%1: %2").arg(refusal, next.url.toString()));
            finish();
            d->connectionDidFailWithError(this, refusal);
            return;
        }
        // The result can be ignored: when send answers false the connection has already ended.
        send(next, &response);
        return;
    }
    d->connectionDidReceiveResponse(this, response);
}

void myNSURLConnection::onData(const QByteArray &chunk)
{
    const Ptr keep = self;
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    if (!running || !d || hopping)
        return;
    d->connectionDidReceiveData(this, chunk);
}

std::optional<HttpCredentials> myNSURLConnection::onAuthenticate(const HttpChallenge &challenge)
{
    const Ptr keep = self;
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    if (!running || !d)
        return std::nullopt;
    myNSURLAuthenticationChallenge question;
    question.protectionSpace.authenticationMethod = myNSURLProtectionSpace::AuthenticationMethod::Default;
    question.protectionSpace.host = challenge.url.host();
    question.protectionSpace.port = challenge.url.port();
    question.protectionSpace.realm = challenge.realm;
    question.url = challenge.url;
    // running is tested even after a yes, since the delegate may cancel while answering.
    if (!d->connectionCanAuthenticateAgainstProtectionSpace(this, question.protectionSpace) || !running)
        return std::nullopt;
    const myNSURLChallengeAnswer answer = d->connectionDidReceiveAuthenticationChallenge(this, question);
    if (!running)
        return std::nullopt;
    switch (answer.kind) {
    case myNSURLChallengeAnswer::Kind::UseCredential:
        return answer.credential;
    case myNSURLChallengeAnswer::Kind::CancelChallenge:
        // This cancels the fetch while the transport is still waiting for the answer, and the
        // delegate is not called again.
        finish();
        return std::nullopt;
    case myNSURLChallengeAnswer::Kind::PerformDefaultHandling:
        break;
    }
    return std::nullopt;
}

void myNSURLConnection::onEnd(const HttpOutcome &outcome)
{
    const Ptr keep = self;
    const std::shared_ptr<myNSURLConnectionDelegate> d = delegate;
    // The transport has ended this fetch by itself; clearing the id keeps finish from cancelling
    // it.
    fetch = 0;
    if (!running || !d || hopping)
        return;
    finish();
    if (outcome.isFinished()) {
        d->connectionDidFinishLoading(this);
    } else {
        d->connectionDidFailWithError(this, outcome.errorText);
    }
}
