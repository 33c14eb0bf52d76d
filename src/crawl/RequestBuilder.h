#pragma once

#include "CrawlControls.h"
#include "HttpRequest.h"
#include "VaraZadorirUrl.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class HttpTransport;
class ScopeRules;
class UserDefaults;

// Turns one record into the request that fetches it: the address (a local folder's default file, a
// feed address as http), method, fixed and custom headers, referer, cookies, credentials and the
// trust in a bad certificate for the site's own origins only, and the login POST of the starting
// point. It sends nothing.
//
// Main thread only (it reads the settings controls and may read the login page). A record no request
// can be made for answers none, with the record's status set where there is a reason to show.
class RequestBuilder {
public:
    // scope answers the site's own origins; transport's cookie jar serves the login page read;
    // readsLocalFiles answers whether the crawl may open file: addresses.
    RequestBuilder(const ScopeRules &scope, UserDefaults &defaults, HttpTransport &transport,
                   std::function<bool()> readsLocalFiles)
        : scope(scope), defaults(defaults), transport(transport), readsLocalFiles(std::move(readsLocalFiles))
    {
    }
    void setControls(const CrawlControls *value) { controls = value; }

    // The request for the record, after its steps on the record (recheck reset, sent stamp); none for
    // a link that climbs above its directory or a URL that cannot be made.
    std::optional<HttpRequest> requestFor(const VaraZadorirUrl::Ptr &record) const;
    // HEAD or GET for a URL text when no login is asked for.
    QByteArray methodFor(const VaraZadorirUrl::Ptr &record, const QString &urlText) const;
    // Turns the request into the login POST for the starting point; false (request untouched) when the
    // login must not be sent (the page or the form's action off the site's own origin).
    bool makeLoginPost(HttpRequest &request, const QString &loginPageUrl) const;
    // The seconds a request may stay silent: the time-out field, or the transport's own when none is set.
    double effectiveTimeout() const;
    // The extension a path function reads from a URL text: after the last "." of the last
    // "/"-separated component (a trailing "/" ignored, a query counted in), "" when none.
    static QString pathExtensionOfUrlText(const QString &text);

private:
    int controlState(CrawlControl c) const { return controls ? controls->state(c) : 0; }
    QString controlText(CrawlControl c) const { return controls ? controls->text(c) : QString(); }
    // The address to request for the record (its result cleared first when it has one: a recheck);
    // none when no URL can be made or it is a local file of a web crawl. urlText receives the text the
    // address was made of.
    std::optional<QUrl> addressFor(const VaraZadorirUrl::Ptr &record, QString &urlText) const;
    void addHeaders(HttpRequest &request, const VaraZadorirUrl::Ptr &record, const QString &urlText) const;
    // The login form's hidden fields, and its action as the target; false when the action lies off the
    // login page's own origin.
    bool addSecurityTokenFields(QList<QByteArray> &fields, QUrl &target, const QString &loginPageUrl) const;

    const ScopeRules &scope;
    UserDefaults &defaults;
    HttpTransport &transport;
    std::function<bool()> readsLocalFiles;
    const CrawlControls *controls = nullptr;
};
