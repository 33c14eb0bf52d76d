#pragma once

#include "HttpCredentials.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QByteArray>
#include <QString>
#include <optional>

class myNSURLConnection;

// The protection space a challenge comes from.
struct myNSURLProtectionSpace {
    enum class AuthenticationMethod {
        Default,     // HTTP basic (and the other methods the transport answers the same way)
        ServerTrust, // a server certificate that failed verification may be accepted as presented
        Other,
    };

    AuthenticationMethod authenticationMethod = AuthenticationMethod::Default;
    QString host;
    int port = -1;
    QString realm;
};

// One authentication challenge and how the delegate answers it.
struct myNSURLAuthenticationChallenge {
    myNSURLProtectionSpace protectionSpace;
    QUrl url;
};

struct myNSURLChallengeAnswer {
    enum class Kind {
        UseCredential,         // send `credential` (Default) or accept the certificate (ServerTrust)
        CancelChallenge,       // the fetch is over: the connection reports nothing more
        PerformDefaultHandling // no answer: a 401 arrives as the response, a bad certificate fails
    };

    Kind kind = Kind::PerformDefaultHandling;
    HttpCredentials credential;

    static myNSURLChallengeAnswer useCredential(const HttpCredentials &credential)
    {
        return {Kind::UseCredential, credential};
    }
    static myNSURLChallengeAnswer cancel() { return {Kind::CancelChallenge, {}}; }
    static myNSURLChallengeAnswer performDefault() { return {Kind::PerformDefaultHandling, {}}; }
};

// What a connection tells the object that receives its fetch, all on the connection's thread, in
// this order: connectionWillSendRequest before the first request and before every redirect hop,
// connectionDidReceiveResponse once for the final response, connectionDidReceiveData for each body
// chunk, then exactly one of connectionDidFinishLoading or connectionDidFailWithError. Authentication
// questions may come before the response. After the connection is cancelled nothing more is called.
// Every operation has a neutral default.
class myNSURLConnectionDelegate {
public:
    virtual ~myNSURLConnectionDelegate();

    // The request to send next, or none to stop (the connection then reports nothing more).
    // redirectResponse is null before the first request, else the 3xx answer that asked for the hop;
    // a redirect whose Location cannot be read gives a request with an empty URL.
    virtual std::optional<HttpRequest> connectionWillSendRequest(myNSURLConnection *connection, const HttpRequest &request,
                                                                 const HttpResponse *redirectResponse);
    virtual void connectionDidReceiveResponse(myNSURLConnection *connection, const HttpResponse &response);
    // NO leaves the challenge to the default handling.
    virtual bool connectionCanAuthenticateAgainstProtectionSpace(myNSURLConnection *connection,
                                                                 const myNSURLProtectionSpace &protectionSpace);
    virtual myNSURLChallengeAnswer connectionDidReceiveAuthenticationChallenge(
        myNSURLConnection *connection, const myNSURLAuthenticationChallenge &challenge);
    // connection is null when the body comes from somewhere else (the javascript renderer).
    virtual void connectionDidReceiveData(myNSURLConnection *connection, const QByteArray &data);
    virtual void connectionDidFailWithError(myNSURLConnection *connection, const QString &errorDescription);
    virtual void connectionDidFinishLoading(myNSURLConnection *connection);
    // The complete body offered for caching; the connection caches nothing, so nobody offers it yet.
    virtual void connectionWillCacheResponse(myNSURLConnection *connection, const QByteArray &cachedBody);
};
