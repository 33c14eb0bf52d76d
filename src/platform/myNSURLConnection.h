#pragma once

#include "HttpRequest.h"
#include "HttpTransport.h"

#include <QPointer>
#include <memory>

class myNSURLConnectionDelegate;
struct HttpOutcome;
class HttpResponse;
struct HttpChallenge;
struct HttpCredentials;

// The asynchronous connection of the crawler, the robot view and the connection tracer, over an
// HttpTransport. It follows redirects hop by hop, asking its delegate before each one, and hands
// authentication questions, the response, the body and the ending to the delegate. A redirect from
// the web to another scheme, or one that would carry a body to another origin, is not followed: the
// connection fails with refusedSchemeText or refusedBodyText.
//
// Lifetime: a started connection keeps itself and its delegate alive until it ends (finish, failure,
// a refused hop or cancel); the caller need keep no reference.
//
// Every body is bounded: a request without its own maxBodyBytes gets defaultMaxBodyBytes, so a
// server that sends for ever cannot fill the memory; a cut body ends as finished.
class myNSURLConnection : public std::enable_shared_from_this<myNSURLConnection> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Ptr = std::shared_ptr<myNSURLConnection>;

    // Identifier values: an ordinary fetch; a fetch for a record in highlight-callback mode.
    static constexpr int ordinaryFetch = 16;
    static constexpr int highlightCallbackFetch = 17;
    static constexpr qint64 defaultMaxBodyBytes = 32LL * 1024 * 1024;

    // Failure texts of a redirect that is not followed: from the web to another scheme (file:,
    // data:, ...), or one that would carry the request's body to another origin.
    static QString refusedSchemeText();
    static QString refusedBodyText();

    // Stores the identifier, then starts at once on the calling thread. Null when no connection can
    // be made (no transport, no delegate, or a URL that is empty or not valid).
    static Ptr initWithRequest(const HttpRequest &request, std::shared_ptr<myNSURLConnectionDelegate> delegate,
                               int identifier, HttpTransport *transport);

    myNSURLConnection(Passkey, const HttpRequest &request, std::shared_ptr<myNSURLConnectionDelegate> delegate,
                      int identifier, HttpTransport *transport);
    ~myNSURLConnection();
    myNSURLConnection(const myNSURLConnection &) = delete;
    myNSURLConnection &operator=(const myNSURLConnection &) = delete;

    void setIdentifier(int value) { identifier = value; }
    int getIdentifier() const { return identifier; }

    // Ends the connection at once; the delegate hears nothing more. Safe to call from any callback
    // and more than once.
    void cancel();
    bool isRunning() const { return running; }

    // The request first given, and the one on the wire now (after the hops taken so far).
    const HttpRequest &originalRequest() const { return original; }
    const HttpRequest &currentRequest() const { return current; }

    // The connection's own answer to a protection space: always YES; the delegate decides.
    bool connectionCanAuthenticateAgainstProtectionSpace() const { return true; }

private:
    // Starts the fetch of `request` (after asking the delegate); false when it was refused.
    bool send(const HttpRequest &request, const HttpResponse *redirectResponse);
    void onResponse(const HttpResponse &response);
    void onData(const QByteArray &chunk);
    std::optional<HttpCredentials> onAuthenticate(const HttpChallenge &challenge);
    void onEnd(const HttpOutcome &outcome);
    HttpRequest withTrustDecided(HttpRequest request);
    void finish();

    HttpRequest original;
    HttpRequest current;
    std::shared_ptr<myNSURLConnectionDelegate> delegate;
    int identifier = ordinaryFetch;
    QPointer<HttpTransport> transport;
    HttpFetchId fetch = 0;
    bool running = false;
    // The current fetch's answer is a redirect being followed: its body and ending are not reported.
    bool hopping = false;
    // Keeps the connection alive while it runs.
    Ptr self;
};
