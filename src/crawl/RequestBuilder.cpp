/*
 * Builds the HTTP request for one crawl record out of the record, the preferences and the crawl's
 * controls. requestFor drives the rest: addressFor settles the address and may reset the record,
 * addHeaders fills in the headers, and then methodFor picks GET or HEAD or, with authentication
 * on, makeLoginPost may turn the starting point's request into a form post. The order matters, as
 * the headers depend on the address and the login post rewrites some of them. An empty result
 * means there is nothing to send.
 */
#include "RequestBuilder.h"

#include "HlvnFormFieldParser.h"
#include "HttpTransport.h"
#include "Log.h"
#include "ScopeRules.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "myNSURLConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QNetworkRequest>
#include <cmath>

namespace {

// The transport's own idle time-out, which a request gets when the field holds none.
constexpr double kTransportTimeout = 60.0;

// Document and file-storage services answer plain page requests only to a browser they know.
const char *const kBrowserOnlyHosts[] = {"docs.google.com", "dropbox.com"};
const char kBrowserUserAgent[] = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6; rv:25.0) Gecko/20100101 Firefox/25.0";

// Strict parsing takes the text as already encoded and leaves its escapes alone; the tolerant
// parse, which repairs stray characters, is kept for text that strict mode refuses.
QUrl toQUrl(const StrictUrl &url)
{
    const QString text = url.absoluteString();
    QUrl qurl = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!qurl.isValid())
        qurl = QUrl(text, QUrl::TolerantMode);
    return qurl;
}

// Form fields travel form-urlencoded, so that "&", "=", "+", "%" and letters outside ASCII in a name or
// value arrive as typed.
QByteArray formField(const QString &name, const QString &value)
{
    // The first "=" is the separator, since any inside the name is escaped: the name "a&b" with
    // the value "1 2" gives "a%26b=1%202".
    return QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
}

QString withoutPassword(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemovePassword);
}

// The Host header's value: an IPv6 address in brackets, a port when the address names one.
QByteArray hostHeader(const QUrl &url)
{
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(u':'))
        host = u'[' + host + u']';
    if (url.port() >= 0)
        host += u':' + QString::number(url.port());
    return host.toUtf8();
}

} // namespace

QString RequestBuilder::pathExtensionOfUrlText(const QString &text)
{
    QStringView view(text);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const QStringView last = view.mid(view.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1).toString();
}

// Without controls, or with a field of zero or less, the transport's own value applies, so the
// result is above zero.
double RequestBuilder::effectiveTimeout() const
{
    const double timeout = controls ? controls->doubleValue(CrawlControl::timeoutField) : 0.0;
    return timeout > 0 ? timeout : kTransportTimeout;
}

// The tests run from strongest to weakest. The preference forces GET for everything; an internal
// address without an extension is a page whose body is needed, so it returns before the PDF test.
// HEAD then goes to file types whose body holds no links to follow, and to external addresses
// unless soft 404s are checked for, as those show only in the body.
QByteArray RequestBuilder::methodFor(const VaraZadorirUrl::Ptr &record, const QString &urlText) const
{
    if (defaults.boolForKey(QStringLiteral("runAllToCompletion")))
        return QByteArrayLiteral("GET");
    const QString extension = pathExtensionOfUrlText(urlText);
    if (extension.isEmpty() && record->isInternal())
        return QByteArrayLiteral("GET");

    static const QStringList exact = {u"jpg"_qs, u"JPG"_qs, u"jpeg"_qs, u"JPEG"_qs, u"gif"_qs,
                                      u"GIF"_qs, u"png"_qs, u"PNG"_qs, u"js"_qs,  u"css"_qs};
    bool head = record->getIsPDF() || exact.contains(extension);
    // A prefix match also takes in longer forms such as "woff2" and "woff?v=2", which the exact
    // list would miss.
    for (const char *prefix : {"ttf", "flv", "woff", "svg", "vtt"})
        head = head || extension.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    head = head || (!record->isInternal() && !defaults.boolForKey(QStringLiteral("shouldCheckForSoft404")));
    return head ? QByteArrayLiteral("HEAD") : QByteArrayLiteral("GET");
}

// Adds the login form's hidden fields and moves target to the form's action. False comes only from
// an action on another origin; a form that cannot be had, or an action that makes no address,
// answers true with target unchanged, and the login goes ahead.
bool RequestBuilder::addSecurityTokenFields(QList<QByteArray> &fields, QUrl &target, const QString &loginPageUrl) const
{
    const std::unique_ptr<HlvnFormFieldParser> form =
        HlvnFormFieldParser::initWithUrl(target.toString(QUrl::FullyEncoded), transport.cookieJar());
    if (!form)
        return true;
    // Hidden fields in page order; a later input of the same name replaces the value.
    QStringList names;
    QHash<QString, QString> values;
    for (const HlvnFormFieldParser::InputRecord &input : form->getCollection()) {
        if (!input.hidden || !input.name || input.name->isEmpty() || !input.value || input.value->isEmpty())
            continue;
        // The hash has no order of its own, so names keeps it: inputs t=1, lang=en, t=2 are sent
        // as t=2 and then lang=en.
        if (!values.contains(*input.name))
            names << *input.name;
        values.insert(*input.name, *input.value);
    }
    for (const QString &name : names)
        fields << formField(name, values.value(name));

    const std::optional<QString> &action = form->getFormAction();
    // A form without an action submits to its own page, which is what target already holds.
    if (!action)
        return true;
    const std::optional<QString> decoded = URLEncoding::twStringByRemovingPercentEncoding(*action);
    const std::optional<StrictUrl> resolved =
        decoded ? VaraZadorirUrl::makeNSURLFromString(*decoded, loginPageUrl) : std::nullopt;
    if (!resolved)
        return true;
    const QUrl actionUrl = toQUrl(*resolved);
    // The password goes back to the server that asked for it: same scheme, host and port.
    if (HttpOrigin::of(actionUrl) != HttpOrigin::of(target)) {
        hsLog(1, QStringLiteral("not logging in: the login form's action %1 is not on the login page's own origin")
                     .arg(withoutPassword(actionUrl)));
        // The hidden fields have been appended by now; the caller gives up the whole list on
        // false, so none of them is sent.
        return false;
    }
    target = actionUrl;
    return true;
}

// Touches the request only after both origin checks have passed. On false it is still the GET that
// requestFor prepared, and since requestFor ignores the answer, the page is then fetched without
// logging in.
bool RequestBuilder::makeLoginPost(HttpRequest &request, const QString &loginPageUrl) const
{
    if (!scope.isSiteOwnOrigin(request.url)) {
        hsLog(1, QStringLiteral("not logging in: %1 is not on the site's own origin").arg(withoutPassword(request.url)));
        return false;
    }

    QList<QByteArray> fields;
    const QString userField = controlText(CrawlControl::authenticationUsernameFieldName);
    if (!userField.isEmpty())
        fields << formField(userField, controlText(CrawlControl::authenticationUsername));
    // Not tested for emptiness here: requestFor calls this only when the password and its field
    // name are both filled in. The user name's field may be blank, for forms that ask for a
    // password alone.
    fields << formField(controlText(CrawlControl::authenticationPasswordFieldName),
                        controlText(CrawlControl::authenticationPassword));
    const CrawlControl postKeys[] = {CrawlControl::customPostKey1, CrawlControl::customPostKey2,
                                     CrawlControl::customPostKey3};
    const CrawlControl postValues[] = {CrawlControl::customPostValue1, CrawlControl::customPostValue2,
                                       CrawlControl::customPostValue3};
    for (int i = 0; i < 3; ++i) {
        const QString key = controlText(postKeys[i]);
        // A blank key skips the pair, while a blank value is still sent, as "key=".
        if (!key.isEmpty())
            fields << formField(key, controlText(postValues[i]));
    }

    // Worked on as a copy, so a refused form action leaves the request's address alone.
    QUrl target = request.url;
    if (controlState(CrawlControl::securityToken) == 1 && !addSecurityTokenFields(fields, target, loginPageUrl))
        return false;

    const QByteArray body = fields.join('&');
    request.url = target;
    request.setHeader("Referer", loginPageUrl.toUtf8());
    // The action may differ from the address addHeaders worked with, so Host and the allowed
    // origin are set again from the final target.
    request.setHeader("Host", hostHeader(target));
    request.allowedOrigin = HttpOrigin::of(target);
    hsLogAlways(QStringLiteral("posting the login form to %1").arg(withoutPassword(target)));
    request.method = QByteArrayLiteral("POST");
    // Counts the encoded bytes, which is what travels, not the characters typed.
    request.setHeader("Content-Length", QByteArray::number(body.size()));
    request.body = body;
    return true;
}

// Reads request.url for the Host header, so the address must be set before the call.
void RequestBuilder::addHeaders(HttpRequest &request, const VaraZadorirUrl::Ptr &record, const QString &urlText) const
{
    request.setHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setHeader("Cache-Control", "max-age=0");
    if (defaults.objectExists(QStringLiteral("userAgentString")))
        request.setHeader("User-Agent", defaults.stringForKey(QStringLiteral("userAgentString")).toUtf8());
    for (const char *host : kBrowserOnlyHosts) {
        if (urlText.contains(QLatin1String(host), Qt::CaseInsensitive))
            request.setHeader("User-Agent", kBrowserUserAgent);
    }
    request.setHeader("Accept-Language", "en-US,en;q=0.5");
    request.setHeader("Accept-Encoding", "gzip, deflate");
    request.setHeader("Connection", "keep-alive");

    // Later tests override earlier ones: the page the link was last seen on, then the redirect
    // address. When the redirect address is the one being asked for, the referer is the link that
    // led there: asking for /new after /old redirected to it sends /old.
    QString referer;
    if (!record->getLastOnPageUrl().isEmpty())
        referer = record->getLastOnPageUrl();
    if (!record->getRedir().isEmpty())
        referer = record->getRedir();
    if (record->getRedir() == urlText)
        referer = record->getLinkUrl();
    if (!referer.isEmpty())
        request.setHeader("Referer", referer.toUtf8());

    // A local file's address has no host, and then no Host header is set.
    if (!request.url.host().isEmpty())
        request.setHeader("Host", hostHeader(request.url));

    if (controlState(CrawlControl::handleCookies) == 1)
        request.handleCookies = true;

    // Set after the built-in headers, so that a custom key is applied on top of them.
    const CrawlControl headerKeys[] = {CrawlControl::customHeaderKey1, CrawlControl::customHeaderKey2,
                                       CrawlControl::customHeaderKey3};
    const CrawlControl headerValues[] = {CrawlControl::customHeaderValue1, CrawlControl::customHeaderValue2,
                                         CrawlControl::customHeaderValue3};
    for (int i = 0; i < 3; ++i) {
        const QString key = controlText(headerKeys[i]);
        if (!key.isEmpty())
            request.setHeader(key.toUtf8(), controlText(headerValues[i]).toUtf8());
    }
}

// Changes the record as well as reading it, so it is meant to run once per request. urlText
// receives the text chosen for the request, which methodFor and addHeaders go on to use.
std::optional<QUrl> RequestBuilder::addressFor(const VaraZadorirUrl::Ptr &record, QString &urlText) const
{
    // A status means the record has been answered before. What that answer left behind is reset
    // first, as the choice of address below depends on the recheck mark and the referer on the
    // redirect.
    if (!record->getStatus().isEmpty()) {
        record->setBeingRechecked(true);
        record->setStatus(QStringLiteral(""));
        record->setRedir(QStringLiteral(""));
        record->resetRedirectCount();
    }

    urlText = record->isBeingRechecked() ? record->getLinkUrl() : record->getLinkUrlForTesting();
    if (urlText.size() > 7 && urlText.startsWith(u"feed://"))
        urlText = QStringLiteral("http://") + urlText.mid(7);

    std::optional<StrictUrl> parsed = StrictUrl::parse(urlText);
    if (!parsed)
        parsed = StrictUrl::parse(URLEncoding::encodedURLString(record->getLinkUrlForTesting()));
    if (!parsed)
        return std::nullopt;

    QUrl url = toQUrl(*parsed);
    // A refresh or a link of a web page never makes the crawl open a local file.
    if (url.scheme().compare(u"file", Qt::CaseInsensitive) == 0 && !readsLocalFiles()) {
        hsLog(1, QStringLiteral("not opening %1: the crawl is not of local files").arg(url.toString()));
        // The caller gets only an empty result, so the reason is kept in the record's status.
        record->setStatus(myNSURLConnection::refusedSchemeText());
        return std::nullopt;
    }
    // A folder cannot be read as a page, so the default file name is added: "/site" with
    // "index.html" gives "/site/index.html".
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
        const QString name = controlText(CrawlControl::defaultLocalFileName).trimmed();
        QString path = url.path();
        if (!path.endsWith(u'/'))
            path += u'/';
        url.setPath(path + name);
    }
    return url;
}

std::optional<HttpRequest> RequestBuilder::requestFor(const VaraZadorirUrl::Ptr &record) const
{
    if (!record)
        return std::nullopt;
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral("getting server response for %1").arg(record->getLinkUrlForTesting()));

    // Comes before addressFor, so a record turned away here keeps its status and redirect state.
    if (record->directoryTooHigh())
        return std::nullopt;
    QString urlText;
    const std::optional<QUrl> address = addressFor(record, urlText);
    if (!address)
        return std::nullopt;
    const QUrl &url = *address;

    HttpRequest request;
    request.url = url;
    // The time-out bounds the whole request: a server that drips its answer cannot hold a slot.
    request.timeoutSeconds = effectiveTimeout();
    request.totalTimeoutSeconds = effectiveTimeout();
    request.handleCookies = false;
    // Credentials and a trusted bad certificate only ever go to the crawled site itself.
    request.allowedOrigin = scope.credentialOriginFor(url);
    request.trustInvalidCertificate = controlState(CrawlControl::trustInvalidCert) == 1;
    addHeaders(request, record, urlText);

    if (controlState(CrawlControl::attemptAuthenticate) == 1) {
        // Set first because makeLoginPost replaces it only on success. With authentication on,
        // methodFor is not asked, so no request goes out as HEAD.
        request.method = QByteArrayLiteral("GET");
        if (record->isStartingPoint() && !controlText(CrawlControl::authenticationPassword).isEmpty() &&
            !controlText(CrawlControl::authenticationPasswordFieldName).isEmpty())
            makeLoginPost(request, url.toString(QUrl::FullyEncoded));
    } else {
        request.method = methodFor(record, urlText);
    }

    // Comes after the login step so that the copy takes the final address and headers. A
    // QNetworkRequest carries neither method nor body, so a login post's fields are not part of
    // it.
    if (controlState(CrawlControl::runJS) == 1) {
        auto copy = std::make_shared<QNetworkRequest>(request.url);
        for (const auto &header : request.headers)
            copy->setRawHeader(header.first, header.second);
        // The renderer gives up on a page after the crawl's own time-out.
        if (request.timeoutSeconds > 0)
            copy->setTransferTimeout(int(std::lround(request.timeoutSeconds * 1000.0)));
        record->setRunJS(copy);
    }
    // Reached only when a request is really returned; the early exits above leave the record
    // unmarked.
    record->setSentRequest();
    return request;
}
