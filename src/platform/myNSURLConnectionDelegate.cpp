/*
 * Gives each delegate operation a neutral default, so that a subclass overrides only what it cares
 * about: requests pass unchanged, challenges are left unanswered and events are dropped.
 */
#include "myNSURLConnectionDelegate.h"

myNSURLConnectionDelegate::~myNSURLConnectionDelegate() = default;

std::optional<HttpRequest> myNSURLConnectionDelegate::connectionWillSendRequest(myNSURLConnection *,
                                                                                const HttpRequest &request,
                                                                                const HttpResponse *)
{
    // Redirect hops pass as well, so by default every hop the connection itself permits is
    // followed.
    return request;
}

void myNSURLConnectionDelegate::connectionDidReceiveResponse(myNSURLConnection *, const HttpResponse &) {}

bool myNSURLConnectionDelegate::connectionCanAuthenticateAgainstProtectionSpace(myNSURLConnection *,
                                                                                const myNSURLProtectionSpace &)
{
    // With this answer the connection skips the challenge call below and clears
    // trustInvalidCertificate on https requests.
    return false;
}

myNSURLChallengeAnswer myNSURLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(
    myNSURLConnection *, const myNSURLAuthenticationChallenge &)
{
    // Reached when a subclass accepts the protection space without overriding this; the transport
    // then gets no credentials.
    return myNSURLChallengeAnswer::performDefault();
}

void myNSURLConnectionDelegate::connectionDidReceiveData(myNSURLConnection *, const QByteArray &) {}

void myNSURLConnectionDelegate::connectionDidFailWithError(myNSURLConnection *, const QString &) {}

void myNSURLConnectionDelegate::connectionDidFinishLoading(myNSURLConnection *) {}

void myNSURLConnectionDelegate::connectionWillCacheResponse(myNSURLConnection *, const QByteArray &) {}
