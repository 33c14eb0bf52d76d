/*
 * Handles the connection callbacks for one link record during a crawl: it follows redirects,
 * classifies the response, answers login challenges, collects the body and reports the outcome to
 * the owner. A request passes through connectionWillSendRequest for redirects, then
 * connectionDidReceiveResponse, connectionDidReceiveData for the chunks, and
 * connectionDidFinishLoading or connectionDidFailWithError. Bodies, the announced size and the
 * renderer live in the optional fetchState block, which is made when first needed and may be
 * dropped by clearData. A fetch that ends normally gives its slot back through incNumberDone and
 * threadHasFinished, while a meta refresh that asks the owner for another request returns without
 * doing so.
 */
#include "VaraZadorirUrl.h"

#include "HlvnMetaRefreshReader.h"
#include "HttpStatusText.h"
#include "Localization.h"
#include "Log.h"
#include "RenderedPageBodies.h"
#include "TextEncoding.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "VaraZadorirUrlFetchState.h"
#include "VaraZadorirUrlOwner.h"
#include "myNSURLConnection.h"

#include <QLocale>
#include <sys/statvfs.h>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <new>

namespace {

VaraZadorirUrl::WTGHooks &rendererHooks()
{
    // Built on the first call, so the hooks can be set from other static initialisers without
    // depending on their order.
    static VaraZadorirUrl::WTGHooks hooks;
    return hooks;
}

// The leading integer of a text, as the platform's intValue reads it: leading white space, an
// optional sign, then digits; 0 when there are none.
qint64 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Stops before the next digit could overflow: any value that passes gives at most
        // 9223372036854775799 after the multiply and add. The remaining digits are dropped, not
        // scaled, so an absurdly long number still comes back huge and clampToInt pins it to the
        // int maximum.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString headerText(const HttpResponse &response, const QByteArray &name)
{
    // Latin-1 maps each byte to one character, so a header with stray non-ASCII bytes still
    // converts instead of failing.
    return QString::fromLatin1(response.header(name));
}

// A URL as it may appear in a log line: user information keeps its name but never its password.
QString loggable(const QString &url)
{
    if (!url.contains(u'@'))
        return url;
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    return parsed.toString(QUrl::RemovePassword);
}

QString headerFieldsForLog(const HttpResponse &response)
{
    QStringList lines;
    for (const auto &h : response.headers) {
        // Cookies may carry session secrets.
        if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            lines << QStringLiteral("%1: (not shown)").arg(QString::fromLatin1(h.first));
        else
            lines << QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second);
    }
    return lines.join(QStringLiteral("; "));
}

// The Host header value of a URL: its host, with ":" and the port when the URL names one.
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// The text with its percent escapes replaced in the encoding; none when they do not form valid text
// in it (or no encoding is known).
std::optional<QString> replacingPercentEscapes(const QString &text, HsStringEncoding encoding)
{
    if (encoding == 0)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    return TextEncoding::decode(bytes, encoding);
}

// Resolves a Refresh target against a base; only an absolute result counts.
std::optional<StrictUrl> resolveAbsolute(const QString &target, const QString &base)
{
    const std::optional<StrictUrl> resolved = StrictUrl::parse(target, StrictUrl::parse(base));
    if (!resolved || resolved->isRelative())
        return std::nullopt;
    return resolved;
}

bool isHeadRequest(const myNSURLConnection *connection)
{
    // A null connection counts as not HEAD, so callers then apply the rules for requests that
    // carry a body.
    return connection && connection->currentRequest().method.compare("HEAD", Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Helpers

void VaraZadorirUrl::setWTGHooks(WTGHooks hooks)
{
    rendererHooks() = std::move(hooks);
}

bool VaraZadorirUrl::ownerStopped() const
{
    // A record without an owner is never treated as stopped.
    return owner && owner->stopPressed();
}

void VaraZadorirUrl::cancelConnection(myNSURLConnection *connection)
{
    if (connection)
        connection->cancel();
}

void VaraZadorirUrl::postIncNumberDone()
{
    if (!owner)
        return;
    // Runs from the event loop, after the current connection callback has returned. The lambda
    // holds a shared pointer to the record, so it lives until then, and it uses the owner as it
    // was at the time of posting. The record must already be managed by a shared_ptr for
    // shared_from_this to work.
    QTimer::singleShot(0, [o = owner, self = shared_from_this()] { o->incNumberDone(self); });
}

void VaraZadorirUrl::postThreadHasFinished()
{
    if (!owner)
        return;
    QTimer::singleShot(0, [o = owner, self = shared_from_this()] { o->threadHasFinished(self); });
}

// Builds a history with the newest entry first: with "301 moved" already stored, a value of "200
// ok" gives "200 ok < 301 moved". No value leaves the status alone. Callers that want a fresh
// history clear the status first.
void VaraZadorirUrl::updateStatus(const std::optional<QString> &value)
{
    if (!value)
        return;
    if (status.isEmpty())
        setStatus(*value);
    else
        setStatus(*value + QStringLiteral(" < ") + status);
}

// Drops both bodies, and the whole block when no script run or renderer needs it. fetchState may
// therefore be null afterwards, and the announced size goes with it, so test the pointer again
// after calling this.
void VaraZadorirUrl::clearData()
{
    if (!fetchState)
        return;
    fetchState->data.reset();
    fetchState->cacheData.reset();
    // Most records never fetch again: the empty block goes with the bodies.
    if (!fetchState->runJS && !fetchState->WTG)
        fetchState.reset();
}

void VaraZadorirUrl::clearWTG()
{
    if (!fetchState || !fetchState->WTG)
        return;
    // The renderer is taken out of the record before the hook runs, so a nested call to clearWTG
    // finds nothing to stop. The local pointer keeps the renderer alive until the hook returns.
    const std::shared_ptr<WebThumbGetter> renderer = std::move(fetchState->WTG);
    fetchState->WTG.reset();
    if (rendererHooks().stop)
        rendererHooks().stop(*renderer, shared_from_this());
}

quint64 VaraZadorirUrl::getFreeDiskspacePrivate()
{
    // Asked for every page and every chunk of a body: one system call, where a storage-info object
    // would read the whole mount table each time.
    struct statvfs stats {};
    // A failed call reads as a full disk: connectionDidReceiveData then stops the scan at the
    // first chunk that is not empty.
    if (::statvfs("/", &stats) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened before multiplying so that large volumes do not overflow.
    return static_cast<quint64>(stats.f_bavail) * static_cast<quint64>(stats.f_frsize);
}

// ---------------------------------------------------------------------------------------------------
// Redirects

std::optional<HttpRequest> VaraZadorirUrl::connectionWillSendRequest(myNSURLConnection *connection,
                                                                     const HttpRequest &request,
                                                                     const HttpResponse *redirectResponse)
{
    // Without a redirect response this is the first request, which goes out unchanged. Below this
    // point, returning a request follows the redirect and returning nullopt refuses it.
    if (!redirectResponse)
        return request;

    const QString newUrl = request.url.isEmpty() ? QString() : request.url.toString(QUrl::FullyEncoded);
    const bool escaped = newUrl.contains(u'%');
    const Ptr self = shared_from_this();

    // Tested before the counter is raised, and ahead of every other exit, so even redirects that
    // lead back to the same URL use up the allowance and a loop must end.
    if (numberOfRedirects() > maxRedirectsInLife) {
        hsLog(1, QStringLiteral("recurring redirect"));
        setStatus(hsHalvorn(QStringLiteral("recurring redirect")));
        postIncNumberDone();
        postThreadHasFinished();
        cancelConnection(connection);
        return std::nullopt;
    }

    incNumberOfRedirects();
    HttpRequest next = request;
    if (!newUrl.isEmpty())
        next.setHeader("Host", hostHeader(request.url));

    if (newUrl.isEmpty()) {
        setStatus(hsHalvorn(QStringLiteral("redirection to nowhere")));
        postIncNumberDone();
        postThreadHasFinished();
        cancelConnection(connection);
        return std::nullopt;
    }

    if (owner) {
        const Ptr known = owner->weHaveThisOneAlready(newUrl, self, isInternal());
        // A known record with an empty status has no result to copy yet, so in that case the
        // redirect is followed as usual. Otherwise its status is reused and the target is not
        // fetched again.
        if (known && !known->getStatus().isEmpty()) {
            hsLog(2, QStringLiteral("** we've been redirected to a url that we've tested already - %1").arg(loggable(newUrl)));
            setStatus(known->getStatus());
            setRedir(URLEncoding::decodedURLString(newUrl));
            postIncNumberDone();
            postThreadHasFinished();
            cancelConnection(connection);
            return std::nullopt;
        }
    }

    // The record's own URL may be held with its escapes decoded, so an escaped target is decoded
    // in the site's encoding before comparing. If that fails there is no comparable text, and the
    // hop is handled as a real redirect.
    const std::optional<QString> comparable =
        escaped ? replacingPercentEscapes(newUrl, owner ? owner->getDetectedEncoding() : 0) : std::optional(newUrl);
    // A redirect to the same URL, as some sites send after setting a cookie, is followed without
    // recording a redirect or raising the redirect count. The lifetime counter raised above still
    // limits it.
    if (comparable && *comparable == getActualLinkUrl())
        return next;

    const QString decoded = URLEncoding::decodedURLString(newUrl);
    const bool trim = owner && owner->shouldTrim();
    const bool ignoreSlash = owner && owner->shouldIgnoreSlash();
    // There are three cases. A record that already has a redirect just takes the newer target. A
    // target that matches the link under the owner's trim and slash settings corrects the link URL
    // instead. Otherwise this is the first real redirect, and this is the one case that adds the
    // hop's status, so in a chain of 301 then 302 the 302 updates the target but not the status.
    if (!nssredir.isEmpty()) {
        setRedir(decoded);
    } else if (isEqualToUrl(newUrl, trim, ignoreSlash)) {
        setLinkUrl(decoded, trim);
    } else {
        setRedir(decoded);
        if (!UserDefaults::standard().boolForKey(QStringLiteral("dontReportRedirects")) &&
            redirectResponse->statusCode > 0)
            updateStatus(HttpStatusText::statusText(redirectResponse->statusCode));
    }

    // Done after the new URL is stored in the record, which is what the owner is handed here to
    // work out the crawl's domain again.
    if (isStartingPoint() && owner)
        owner->resetDomain(self);
    incRedirectCount();
    return next;
}

void VaraZadorirUrl::WTGWillPerformRedirectToURL(const QUrl &url)
{
    setRedir(URLEncoding::decodedURLString(url.toString(QUrl::FullyEncoded)));
}

void VaraZadorirUrl::connectionWillCacheResponse(myNSURLConnection *, const QByteArray &cachedBody)
{
    if (!fetchState)
        fetchState = std::make_unique<FetchState>();
    // The cached body replaces the chunks gathered so far, and connectionDidReceiveData ignores
    // later chunks once it is set, so two copies of the page are not held.
    fetchState->cacheData = cachedBody;
    fetchState->data.reset();
}

// ---------------------------------------------------------------------------------------------------
// Response

void VaraZadorirUrl::connectionDidReceiveResponse(myNSURLConnection *connection, const HttpResponse &response)
{
    if (!sentRequest.isValid()) {
        hsLogAlways(QStringLiteral("panic!"));
        return;
    }
    if (ownerStopped())
        return;
    const Ptr self = shared_from_this();

    const bool hasHeaderFields = response.isHttp;
    if (hasHeaderFields) {
        if (hsLogEnabled(3))
            hsLog(3, QStringLiteral("response header fields: %1").arg(headerFieldsForLog(response)));
    } else {
        hsLogAlways(QStringLiteral("no header fields"));
    }

    if (hasHeaderFields && response.hasHeader("Refresh")) {
        const QString refresh = headerText(response, "Refresh");
        // For "5; URL='/next'" the semicolon is at 1, so the delay is 5; the key is at 3, so the
        // target starts at 7 and is trimmed from '/next' in quotes to /next. Without a semicolon,
        // or with one at the very start, the delay is 0.
        const qsizetype semicolon = refresh.indexOf(u';');
        const qint64 delay = semicolon > 0 ? leadingInteger(refresh.left(semicolon)) : 0;
        const qsizetype key = refresh.indexOf(QStringLiteral("URL="), 0, Qt::CaseInsensitive);
        QString target = key >= 0 ? refresh.mid(key + 4) : QString();
        const auto trimmable = [](QChar c) { return c == u'\'' || c == u'"' || c == u';' || c == u' '; };
        while (!target.isEmpty() && trimmable(target.front()))
            target.remove(0, 1);
        while (!target.isEmpty() && trimmable(target.back()))
            target.chop(1);
        std::optional<StrictUrl> resolved;
        if (!target.isEmpty()) {
            resolved = resolveAbsolute(target, getActualLinkUrl());
            // The link URL can be stored decoded and so hold characters a strict parse refuses as
            // a base. The second attempt uses its encoded form.
            if (!resolved)
                resolved = resolveAbsolute(target, URLEncoding::encodedURLString(getActualLinkUrl()));
        }
        if (resolved) {
            // The old status and bodies go first, so that the next response starts a new history
            // and a new body instead of adding to these.
            setStatus(QString());
            clearData();
            setRedir(resolved->absoluteString());
            incRedirectCount();
            // A second request is made just for waits of 1 to 29 seconds within the redirect
            // limit. For other delays, such as 0 or 30, the target stays recorded but this
            // response is processed as the page itself.
            if (getRedirectCount() > maxRedirectCountPerCheck) {
                setStatus(hsHalvorn(QStringLiteral("recurring redirect")));
            } else if (delay >= 1 && delay <= 29) {
                hsLog(1, QStringLiteral("sending another request for %1 after meta redirection (delay %2 secods)")
                             .arg(loggable(getActualLinkUrl()))
                             .arg(delay));
                cancelConnection(connection);
                // The fetch goes on after the wait: its slot is given back when it really ends.
                if (owner)
                    owner->sendAsyncServerResponseAfter(self, static_cast<int>(delay));
                return;
            }
        }
    }

    // Kept as the time to the response headers; connectionDidFinishLoading subtracts it from the
    // total to get an image's load time.
    setResponseTimeInterval(getTimeSinceSent());

    if (response.isHttp) {
        // Content-Type decides when present. Without it, a body announced as no longer than
        // maxHtmlContentLength is taken for HTML, and so is one with neither header, so that an
        // untyped page is still parsed. isImage is only ever raised here, never lowered.
        if (response.hasHeader("Content-Type")) {
            const QString type = headerText(response, "Content-Type");
            isHTML = type.contains(u"html");
            if (type.contains(u"image/"))
                isImage = true;
        } else if (response.hasHeader("Content-Length")) {
            isHTML = leadingInteger(headerText(response, "Content-Length")) <= maxHtmlContentLength;
        } else {
            isHTML = true;
        }
        updateStatus(HttpStatusText::statusText(response.statusCode));
    } else {
        setStatus(hsHalvorn(QStringLiteral("200 no error (not http)")));
        isHTML = response.mimeType.contains(u"html");
    }

    // A recheck needs just the status, so the body is abandoned. The flag is cleared last because
    // the owner is called directly and must still see the record as being rechecked;
    // connectionDidFailWithError keeps the same order.
    if (isBeingRechecked()) {
        cancelConnection(connection);
        if (owner) {
            owner->incNumberDone(self);
            owner->statusHasChangedFordO(self);
            owner->threadHasFinished(self);
        }
        setBeingRechecked(false);
        return;
    }

    if (owner)
        owner->statusHasChangedFordO(self);

    const bool hasContentLength = response.isHttp && response.hasHeader("Content-Length");
    if (getIsImage())
        setFileSizeCompressed(hasContentLength ? clampToInt(leadingInteger(headerText(response, "Content-Length"))) : 0);
    // Remembered so that connectionDidFinishLoading can fill in an image's compressed size from
    // the bytes received; until then that size stands at 0.
    contentlengthunavailable = !hasContentLength;
    const qint64 announced = response.contentLength();
    // An existing block is updated whatever the size, so that an announcement from an earlier
    // response cannot linger. With no block and a small body nothing is allocated here; the first
    // chunk does that.
    if (fetchState || announced >= bodyReservedFromBytes) {
        if (!fetchState)
            fetchState = std::make_unique<FetchState>();
        // No more than any body may hold: a server may announce what it never sends.
        fetchState->announcedBytes = std::min(announced, myNSURLConnection::defaultMaxBodyBytes);
    }

    if (isInternal() && owner && owner->shouldLogModifiedDate() && hasHeaderFields &&
        response.hasHeader("Last-Modified"))
        setTargetLastModified(headerText(response, "Last-Modified"));

    // Bodies nobody will read are cut off here. A HEAD request is exempt because it brings none,
    // and the runAllToCompletion setting turns this off.
    if (!isHeadRequest(connection) && !UserDefaults::standard().boolForKey(QStringLiteral("runAllToCompletion"))) {
        const bool wantedPdf = getIsPDF() && owner && owner->shouldParsePDFs();
        // Once a type is known not to be HTML, the body is still wanted for images, the starting
        // point and PDFs the owner parses.
        if (!isHTML && !getIsImage() && !isStartingPoint() && !wantedPdf) {
            cancelConnection(connection);
            if (owner)
                owner->incNumberDone(self);
            postThreadHasFinished();
            return;
        }
        // External links need their status but not their content, unless the soft 404 check has to
        // look at the page.
        if (!isInternal() && !(owner && owner->shouldPerformSoft404Check())) {
            clearWTG();
            cancelConnection(connection);
            if (owner)
                owner->incNumberDone(self);
            postThreadHasFinished();
            return;
        }
    }

    // The renderer takes over from the connection, which is then cancelled. It is kept in
    // fetchState so that clearWTG can stop it. The slot is not given back here, as the page is
    // still being worked on.
    if (fetchState && fetchState->runJS && isInternal() && isHTML && rendererHooks().start) {
        fetchState->WTG = rendererHooks().start(*fetchState->runJS, self);
        cancelConnection(connection);
    }
}

// ---------------------------------------------------------------------------------------------------
// Authentication

bool VaraZadorirUrl::connectionCanAuthenticateAgainstProtectionSpace(myNSURLConnection *,
                                                                     const myNSURLProtectionSpace &protectionSpace)
{
    using Method = myNSURLProtectionSpace::AuthenticationMethod;
    // Stays no unless an owner exists and its settings allow the method, so a record without an
    // owner declines every kind of challenge.
    bool answer = false;
    switch (protectionSpace.authenticationMethod) {
    case Method::ServerTrust:
        hsLog(2, QStringLiteral("%1 being asked whether to authenticate against protection space: "
                                "AuthenticationMethodServerTrust")
                     .arg(loggable(getActualLinkUrl())));
        answer = owner && owner->getTrustInvalidCertificate();
        break;
    case Method::Default:
        hsLog(2, QStringLiteral("%1 being asked whether to authenticate against protection space: "
                                "AuthenticationMethodDefault")
                     .arg(loggable(getActualLinkUrl())));
        // Either field is enough, as some sites use a user name or a password alone.
        answer = owner && (!owner->getAuthenticationUserName().isEmpty() || !owner->getAuthenticationPassword().isEmpty());
        break;
    case Method::Other:
        return false;
    }
    hsLog(2, answer ? QStringLiteral("returing YES, canAuthenticateAgainstProtectionSpace")
                    : QStringLiteral("returing NO, cannot AuthenticateAgainstProtectionSpace"));
    return answer;
}

myNSURLChallengeAnswer VaraZadorirUrl::connectionDidReceiveAuthenticationChallenge(
    myNSURLConnection *connection, const myNSURLAuthenticationChallenge &challenge)
{
    hsLog(2, QStringLiteral("received authentication challenge from %1").arg(loggable(getActualLinkUrl())));
    if (ownerStopped())
        return myNSURLChallengeAnswer::performDefault();

    if (challenge.protectionSpace.authenticationMethod == myNSURLProtectionSpace::AuthenticationMethod::ServerTrust) {
        hsLog(2, QStringLiteral("didReceiveAuthenticationChallenge - AuthenticationMethodServerTrust"));
        hsLog(2, QStringLiteral("using NSURLAuthenticationMethodServerTrust"));
        return myNSURLChallengeAnswer::useCredential({});
    }

    // Credentials are sent once in the record's life; the transport offers only challenges from the
    // crawled site's own host.
    if (owner && owner->getAuthentication() && previousFailureCount() == 0) {
        // Counted before answering, so that a repeated challenge, which means the credentials were
        // refused, cannot send them again: the first sees 0 and raises it, and the next falls
        // through to the failure below.
        incPreviousFailureCount();
        hsLog(1, QStringLiteral("sending authentication credentials to %1").arg(challenge.url.host()));
        return myNSURLChallengeAnswer::useCredential(
            {owner->getAuthenticationUserName(), owner->getAuthenticationPassword()});
    }

    // Reached when authentication is switched off or the credentials have already been tried. The
    // link ends with this status and its slot is given back.
    setStatus(hsHalvorn(QStringLiteral("requires authentication")));
    cancelConnection(connection);
    if (owner)
        owner->incNumberDone(shared_from_this());
    postThreadHasFinished();
    return myNSURLChallengeAnswer::cancel();
}

// ---------------------------------------------------------------------------------------------------
// Body, failure and completion

void VaraZadorirUrl::connectionDidReceiveData(myNSURLConnection *connection, const QByteArray &chunk)
{
    if (ownerStopped())
        return;
    if (isHeadRequest(connection)) {
        hsLogAlways(QStringLiteral("HEAD request is sending data!!!  %1").arg(loggable(getActualLinkUrl())));
        return;
    }
    if (isBeingRechecked()) {
        cancelConnection(connection);
        return;
    }
    // Size after this chunk, worked out ahead of the append and used for the log line alone.
    const qint64 held = (fetchState && fetchState->data ? fetchState->data->size() : 0) + chunk.size();
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral(" did receive more data re file %1. Now have %2 bytes (no highlightCallback)")
                     .arg(loggable(getActualLinkUrl()))
                     .arg(held));

    // Compares this chunk by itself with the free space, not the whole body held so far. Running
    // short stops the entire scan, not just this link.
    if (static_cast<quint64>(chunk.size()) > getFreeDiskspacePrivate()) {
        hsLogAlways(QStringLiteral("** failed to store new data because of low disc space. Stopping scan"));
        if (owner)
            owner->stop(shared_from_this());
        return;
    }
    if (fetchState && fetchState->cacheData)
        return;

    // Both the reservation and the append can run out of memory. That is caught here so that the
    // scan stops in an orderly way instead of the exception leaving the callback.
    try {
        if (!fetchState)
            fetchState = std::make_unique<FetchState>();
        if (!fetchState->data) {
            fetchState->data = QByteArray();
            // Reserving once avoids repeated copying as the body grows: with 10,000,000 bytes
            // announced and a first chunk of 16,384, room for the whole body is made now. When the
            // first chunk already covers the announced size, append allocates what it needs.
            if (fetchState->announcedBytes > chunk.size())
                fetchState->data->reserve(fetchState->announcedBytes);
        }
        fetchState->data->append(chunk);
    } catch (const std::bad_alloc &) {
        hsLog(1, QStringLiteral("**** failed to add data for %1").arg(loggable(getActualLinkUrl())));
        cancelConnection(connection);
        if (owner)
            owner->stop(shared_from_this());
        return;
    }
    const qint64 size = fetchState->data->size();
    if (size > largeBodyLogBytes)
        hsLog(1, QStringLiteral("loading data from %1, is now %2 Mbytes").arg(loggable(getActualLinkUrl())).arg(size / 1048576));
}

void VaraZadorirUrl::connectionDidFailWithError(myNSURLConnection *connection, const QString &errorDescription)
{
    hsLog(1, QStringLiteral("%1 connection failed: %2").arg(loggable(nsslinkUrl), errorDescription));
    if (ownerStopped())
        return;
    const Ptr self = shared_from_this();
    // Replaces the status instead of extending it, so redirect statuses gathered earlier give way
    // to the error.
    setStatus(errorDescription);
    if (isBeingRechecked()) {
        cancelConnection(connection);
        if (owner) {
            owner->incNumberDone(self);
            owner->statusHasChangedFordO(self);
            owner->threadHasFinished(self);
        }
        setBeingRechecked(false);
        return;
    }
    if (owner) {
        owner->statusHasChangedFordO(self);
        owner->incNumberDone(self);
    }
    // Posted instead of called, so the owner handles the end of this fetch after the callback has
    // returned and the connection has been cancelled.
    postThreadHasFinished();
    cancelConnection(connection);
}

void VaraZadorirUrl::connectionDidFinishLoading(myNSURLConnection *connection)
{
    if (!sentRequest.isValid() || ownerStopped())
        return;
    const Ptr self = shared_from_this();
    hsLog(2, QStringLiteral("finished loading %1. %2 seconds since response sent")
                 .arg(loggable(getActualLinkUrl()))
                 .arg(getTimeSinceSent(), 0, 'f', 6));

    const bool image = getIsImage();
    const bool pdf = getIsPDF();
    if (image) {
        // Time spent on the body alone: headers after 0.4 s and completion after 1.0 s give 0.6 s.
        setLoadTimeInterval(getTimeSinceSent() - responseTimeInterval);
        const std::optional<QByteArray> body = getData();
        const int bytes = body ? clampToInt(body->size()) : 0;
        setFileSize(bytes);
        if (contentlengthunavailable)
            setFileSizeCompressed(bytes);
    }

    const std::shared_ptr<HlvnMetaRefreshReader> reader = HlvnMetaRefreshReader::shared();
    const std::optional<QByteArray> body = getData();
    // The starting point, images and PDFs are never checked for a meta refresh, and neither is a
    // page without a body or when there is no reader.
    if (!isStartingPoint() && !image && !pdf && reader && body && reader->pageIsMetaRefresh(*body)) {
        const HlvnMetaRefreshReader::Reading reading =
            reader->readFirstHref(*body,
                                  RenderedPageBodies::bodyEncoding(*this, owner ? owner->getDetectedEncoding() : 0));
        if (reading.parsed) {
            // A relative link in the tag is resolved against the page's own URL. A missing link,
            // or a result that is still relative, is logged and the page carries on as an ordinary
            // one.
            const std::optional<StrictUrl> target =
                reading.href ? makeNSURLFromString(*reading.href, getActualLinkUrl()) : std::nullopt;
            if (!target || target->isRelative()) {
                hsLog(1, QStringLiteral("meta refresh encountered but unable to extract redirect url or this url (%1) "
                                        "cannot be understood.")
                             .arg(loggable(getActualLinkUrl())));
            } else {
                const QString absolute = target->absoluteString();
                hsLog(2, QStringLiteral("%1 is a meta refresh to %2").arg(loggable(getActualLinkUrl()), loggable(absolute)));
                if (!UserDefaults::standard().boolForKey(QStringLiteral("dontReportRedirects")))
                    setMetaRefresh(absolute);
                // The link URL is encoded first because the target is in encoded form. A page that
                // refreshes itself is kept as it is; otherwise it would be fetched again until the
                // redirect limit ended it.
                if (URLEncoding::encodedURLString(getActualLinkUrl()) == absolute) {
                    hsLog(1, QStringLiteral("meta redirect to identical url, ignoring"));
                } else {
                    setStatus(QString());
                    clearData();
                    setRedir(absolute);
                    incRedirectCount();
                    if (getRedirectCount() > maxRedirectCountPerCheck) {
                        setStatus(hsHalvorn(QStringLiteral("recurring redirect")));
                    } else {
                        hsLog(1, QStringLiteral("sending another request for %1 after meta redirection")
                                     .arg(loggable(getActualLinkUrl())));
                        // Returning here skips the reports to the owner below, since the fetch
                        // goes on with a new request. Past the redirect limit there is no new
                        // request, so control drops through and the link is finished normally.
                        if (owner)
                            owner->sendAsyncServerResponse(self);
                        return;
                    }
                }
            }
        }
    }

    // Archiving, the soft 404 check and link extraction are all handed this record, so they have
    // to come before clearData at the end.
    if (isInternal() && isHTML && owner && owner->shouldArchive())
        owner->archivePage(self);

    if (!isStartingPoint() && !image && !pdf && !status.isEmpty()) {
        // The newest status comes first in the text, so its first digit is the class of the latest
        // response: "200 ok < 301 moved" gives 2. A status that does not start with a digit yields
        // -1, raised to 0, and so is still checked.
        const int firstDigit = std::max(0, status.front().digitValue());
        if (firstDigit < 4 && owner && owner->performSoft404CheckOnThisUrl(self))
            updateStatus(hsHalvorn(QStringLiteral("404 'soft 404'")));
    }

    if (owner) {
        owner->incNumberDone(self);
        // A recheck refreshes known links and must not add new ones to the crawl, and an image has
        // no links to extract.
        if (!owner->isRechecking() && !image)
            owner->extractLinks(self);
    }
    postThreadHasFinished();
    cancelConnection(connection);

    // Freed last, as the steps above may still read the body. Internal pages keep it just when the
    // owner caches data.
    if (isInternal() && !(owner && owner->shouldCacheData()))
        clearData();
}
