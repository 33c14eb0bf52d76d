#pragma once

#include "CrawlControls.h"
#include "HttpOrigin.h"
#include "VaraZadorirUrl.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class HubLinkStore;
class UserDefaults;
class VaraZadorirUrlOwner;

// Which URLs a crawl already holds and which it leaves alone: the known-link key (query, trailing
// slash, scheme and session-id rules), the site's hosts and origins, the follow and check blacklists
// and whitelist, robots.txt and the links no request is made for.
//
// Main thread only, except the static helpers (any thread). Every question has a plain answer: a link
// that is not known answers null, a host that is not the site's answers false; a missing control or
// setting reads as off.
class ScopeRules {
public:
    using Record = VaraZadorirUrl::Ptr;

    // The settings the known-link test reads, read once for a whole page's links.
    struct KnownLinkRules {
        bool queryDropped = false;  // the query-string control: an internal link's query is no part of it
        bool ignoreSlash = false;
        bool ignoreScheme = false;
        bool ignoreSessid = false;
        bool subdomains = false;  // a subdomain of a crawled host is on the site
    };

    // owner answers the session-id parameter of a probe record; store holds the known records.
    ScopeRules(VaraZadorirUrlOwner &owner, const HubLinkStore &store, UserDefaults &defaults)
        : owner(owner), store(store), defaults(defaults)
    {
    }
    void setControls(const CrawlControls *value) { controls = value; }

    // ---- Known links ----
    KnownLinkRules knownLinkRules() const;
    // The part of the known-link key that depends on the URL text alone: its fragment dropped (a "#!"
    // route kept), a too-short "///" reduced. Any thread.
    static QString knownLinkKey(const QString &url);
    // A known record for the URL other than `ignore`; null when none.
    Record knownRecord(const QString &url, const Record &ignore, bool internal, const KnownLinkRules &rules) const;
    // The same for a key already made by knownLinkKey from the url.
    Record knownRecordForKey(QString key, const QString &url, const Record &ignore, bool internal,
                             const KnownLinkRules &rules) const;
    // With the unique-title control on: another page already has this page's title.
    bool titleKnown(const Record &page) const;
    bool ignoresSessid() const;
    // The session-id parameter name followed by "=" ("sid=" when the field is empty).
    QString sessidParam() const;

    // ---- The site's hosts and origins ----
    QStringList &domains() { return siteDomains; }
    const QStringList &domains() const { return siteDomains; }
    // Whether the host is one of withDomain (or, with the subdomain control, a subdomain of one or one
    // of its parents); every host is while the site has no domain yet, none without a host.
    bool compareHost(const std::optional<QString> &host, const QStringList &withDomain) const;
    bool compareHost(const QString &host, const QStringList &withDomain, bool subdomains) const;
    // A record's effective address (a redirect target) adds its host and origin to the site's.
    void addDomainOf(const Record &record);
    void clearOrigins() { siteOrigins.clear(); }
    void setSiteOrigins(const QList<HttpOrigin> &value) { siteOrigins = value; }
    // Whether an address lies on one of the crawled site's own origins (the only ones that get
    // credentials, a login form and trust in an invalid certificate).
    bool isSiteOwnOrigin(const QUrl &url) const;
    // Counts the address's origin, when it is a web one, among the site's own.
    void addSiteOrigin(const QUrl &url);
    // The origin credentials may go to for a request of the address: its own when it is the site's.
    HttpOrigin credentialOriginFor(const QUrl &url) const;
    // A plain http link on an https page; noted, for the end-of-crawl warning.
    bool isLinkHttpOnHttpsSite(const QString &link, const QString &onPage);
    bool httpLinkFound() const { return httpLinkFoundOnHttpsSite; }
    void setHttpLinkFound(bool value) { httpLinkFoundOnHttpsSite = value; }

    // ---- Blacklists, whitelist, robots.txt ----
    void setLists(const std::optional<QStringList> &checkBlacklist, const std::optional<QStringList> &followBlacklist,
                  const QStringList &followWhitelist);
    QStringList &followWhitelist() { return followWhitelistArray; }
    const QStringList &followWhitelist() const { return followWhitelistArray; }
    void setRobotsBlacklist(const std::optional<QStringList> &value) { robotsBlacklistArray = value; }
    const std::optional<QStringList> &robotsBlacklist() const { return robotsBlacklistArray; }
    // Marks the page blacklisted when the follow blacklist names it or the whitelist does not (by its
    // address, or with the content control by its body too); the starting point is always followed.
    // Answers whether the page is blacklisted.
    bool blacklistPage(const Record &page) const;
    // Ends a new link record that is not to be requested (check blacklist, robots.txt, ftp, a local
    // file of a web crawl) with its status; true when it was ended.
    bool refuseNewLink(const Record &link, const QString &absolute, bool readsLocalFiles) const;
    // Whether robots.txt keeps the crawl away from the URL: "/" shuts the whole site, any other path
    // is looked for in the URL's text.
    bool robotsDisallows(const QString &url) const;
    // The Disallow values of a robots.txt text that apply to this crawler, trimmed, empty ones dropped.
    static QStringList parseRobotsTxt(const QString &text);

    // ---- Text rules (any thread) ----
    static bool isMailtoEtc(const QString &text);
    // The terms (of two characters or more) that match the text, in list order; none when none does.
    static std::optional<QStringList> matchingTerms(const QString &text, const std::optional<QStringList> &terms);
    static QStringList trimEachItemInArray(const std::optional<QStringList> &items);

private:
    int controlState(CrawlControl c) const { return controls ? controls->state(c) : 0; }
    QString controlText(CrawlControl c) const { return controls ? controls->text(c) : QString(); }

    VaraZadorirUrlOwner &owner;
    const HubLinkStore &store;
    UserDefaults &defaults;
    const CrawlControls *controls = nullptr;

    QStringList siteDomains;
    // The origins of the start address and of the addresses it was redirected to.
    QList<HttpOrigin> siteOrigins;
    QStringList followWhitelistArray;
    std::optional<QStringList> followBlacklistArray;
    std::optional<QStringList> checkBlacklistArray;
    std::optional<QStringList> robotsBlacklistArray;
    bool httpLinkFoundOnHttpsSite = false;
};
