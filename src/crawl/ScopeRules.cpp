/*
 * Decides for the crawl whether a link is already known, whether its host belongs to the site, and
 * whether lists or robots.txt keep it from being checked or followed. Known links are found by
 * reducing a URL to a key and then trying variants of it that the user's switches allow. Site
 * membership rests on siteDomains and siteOrigins, which addDomainOf fills from a record; until a
 * domain is there, compareHost accepts every host. The refusal rules read the lists given to
 * setLists and the robots terms, and write their verdict into the record itself.
 */
#include "ScopeRules.h"

#include "HlvnPatternMatcher.h"
#include "HubLinkStore.h"
#include "Localization.h"
#include "Log.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "VaraZadorirUrlOwner.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------------
// Known links

ScopeRules::KnownLinkRules ScopeRules::knownLinkRules() const
{
    // Reads the switches into a plain value, so a caller can use one snapshot for many lookups
    // instead of asking the controls each time.
    KnownLinkRules rules;
    rules.queryDropped = controlState(CrawlControl::qsButton) == 1;
    rules.ignoreSlash = controlState(CrawlControl::slashButton) == 1;
    rules.subdomains = controlState(CrawlControl::subdomainButton) == 1;
    rules.ignoreScheme = defaults.boolForKey(QStringLiteral("ignoreScheme"));
    rules.ignoreSessid = ignoresSessid();
    return rules;
}

// Cuts the fragment, since it names a place within a page and not another page: "/p#top" becomes
// "/p". "/p#!/x" stays whole, because there the fragment selects the content.
QString ScopeRules::knownLinkKey(const QString &url)
{
    // Registered keys keep "///"; only a text too short to be an absolute URL is reduced.
    QString key = url;
    if (key.size() < 5 && key.contains(u"///") && !key.startsWith(u"file"))
        key.replace(key.indexOf(u"///"), 3, u"//"_qs);
    // A "#!" anywhere keeps the fragment; it can only start at or after the first '#'.
    const qsizetype hash = key.indexOf(u'#');
    if (hash >= 0 && key.indexOf(u"#!", hash) < 0)
        key.truncate(hash);
    return key;
}

ScopeRules::Record ScopeRules::knownRecord(const QString &url, const Record &ignore, bool internal,
                                           const KnownLinkRules &rules) const
{
    if (url.isEmpty() || !store.hasLookup())
        return nullptr;
    return knownRecordForKey(knownLinkKey(url), url, ignore, internal, rules);
}

// Looks the key up as it stands, then with the other scheme, then without the session parameter,
// and returns the first record that is not the one to ignore. The key is taken by value because
// the steps below shorten it.
ScopeRules::Record ScopeRules::knownRecordForKey(QString key, const QString &url, const Record &ignore,
                                                 bool internal, const KnownLinkRules &rules) const
{
    if (url.isEmpty() || !store.hasLookup())
        return nullptr;
    // Only internal links lose their query; external links that differ in the query stay separate.
    if (internal && rules.queryDropped) {
        const qsizetype query = key.indexOf(u'?');
        if (query >= 0)
            key.truncate(query);
    }
    if (key.isEmpty())
        return nullptr;
    // Comes after the query is cut, so that "/a/?x=1" first becomes "/a/" and then "/a".
    if (rules.ignoreSlash && key.endsWith(u'/'))
        key.chop(1);

    const Record found = store.lookup(key);
    if (found && found != ignore)
        return found;
    // With a record to ignore, the variants are tried only if the plain key found that very
    // record. Without one, they are tried whenever the plain key found nothing.
    if (!found && ignore)
        return nullptr;

    if (rules.ignoreScheme) {
        if (key.size() < 8) {
            hsLog(1, QStringLiteral("** weHaveThisOneAlready: has been passed '%1' on %2")
                         .arg(url, ignore ? ignore->getActualLinkUrl() : QString()));
        } else {
            QString variant;
            if (key.startsWith(u"http://"))
                variant = QString(key).replace(u"http://"_qs, u"https://"_qs);
            else if (key.startsWith(u"https://"))
                variant = QString(key).replace(u"https://"_qs, u"http://"_qs);
            if (!variant.isEmpty()) {
                const Record other = store.lookup(variant);
                if (other && other != ignore) {
                    hsLog(2, QStringLiteral("ignoring %1 because 'consider http / https versions to be the same is "
                                            "switched on.")
                                 .arg(variant));
                    return other;
                }
            }
        }
    }

    // The text test comes first, so a probe record is created only for keys that carry the
    // parameter.
    if (rules.ignoreSessid && key.contains(sessidParam())) {
        // The record's own rule removes the parameter; a probe record asks the owner for its name.
        const Record probe = VaraZadorirUrl::create();
        probe->setOwner(&owner);
        const Record other = store.lookup(probe->removeSessionIdFrom(key));
        if (other && other != ignore) {
            hsLog(2, QStringLiteral("ignoring %1 because we found a match by removing the ?sid").arg(key));
            return other;
        }
    }
    return nullptr;
}

// Any state but 0 switches this rule on. An untitled page is never known by its title, or the
// first one would hide the others.
bool ScopeRules::titleKnown(const Record &page) const
{
    if (!page || controlState(CrawlControl::uniqueTitleButton) == 0)
        return false;
    const QString title = page->getLinkPageTitle();
    return !title.isEmpty() && store.contains(title);
}

bool ScopeRules::ignoresSessid() const
{
    return controlState(CrawlControl::ignoreSessid) == 1;
}

// The "=" is part of the result: a field holding "token" gives "token=", and an empty field gives
// "sid=".
QString ScopeRules::sessidParam() const
{
    const QString name = controlText(CrawlControl::sessidParam);
    return name.isEmpty() ? QStringLiteral("sid=") : name + u'=';
}

// ---------------------------------------------------------------------------------------------------
// Hosts and origins

bool ScopeRules::compareHost(const std::optional<QString> &host, const QStringList &withDomain) const
{
    // This test comes before the host test, so with no site domain recorded even a URL without a
    // host passes.
    if (siteDomains.isEmpty())
        return true;
    // A URL without a host (a file, a bare path) is never on the site by name.
    if (!host || host->isEmpty())
        return false;
    return compareHost(*host, withDomain, controlState(CrawlControl::subdomainButton) == 1);
}

// Takes the subdomain switch as an argument, so a caller that has already read it need not read
// the control again. The host is compared as written and in its IDNA form.
bool ScopeRules::compareHost(const QString &host, const QStringList &withDomain, bool subdomains) const
{
    if (siteDomains.isEmpty())
        return true;
    if (host.isEmpty())
        return false;
    for (const QString &domain : withDomain) {
        if (host == domain || URLEncoding::IDNAEncodedString(host) == domain)
            return true;
        // Works in both directions: "blog.example" matches the domain "example", and "example"
        // matches the domain "blog.example". The dot put in front keeps "myexample" from matching
        // "example". Names of equal length cannot be subdomains of each other.
        if (subdomains && host.size() != domain.size()) {
            const bool hostShorter = host.size() < domain.size();
            const QString &shorter = hostShorter ? host : domain;
            const QString &longer = hostShorter ? domain : host;
            if (longer.contains(u'.' + shorter, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Records the host for compareHost and the origin for isSiteOwnOrigin. The two are independent: a
// URL that yields no host can still add an origin, and the other way round.
void ScopeRules::addDomainOf(const Record &record)
{
    if (!record)
        return;
    const QString effective = record->getActualLinkUrl();
    std::optional<StrictUrl> url = StrictUrl::parse(effective);
    // Text that the strict parser refuses gets a second try in encoded form.
    if (!url)
        url = StrictUrl::parse(URLEncoding::encodedURLString(effective));
    if (url && !url->host().isEmpty())
        siteDomains.append(url->host());
    addSiteOrigin(QUrl(effective));
}

bool ScopeRules::isSiteOwnOrigin(const QUrl &url) const
{
    const HttpOrigin origin = HttpOrigin::of(url);
    return !origin.isEmpty() && siteOrigins.contains(origin);
}

void ScopeRules::addSiteOrigin(const QUrl &url)
{
    const HttpOrigin origin = HttpOrigin::of(url);
    if (!origin.isEmpty() && !siteOrigins.contains(origin))
        siteOrigins.append(origin);
}

// Returns an empty origin unless the URL's own origin is in siteOrigins. Neither compareHost nor
// the subdomain switch plays a part here, so a host accepted as a subdomain gets no credentials by
// that alone.
HttpOrigin ScopeRules::credentialOriginFor(const QUrl &url) const
{
    return isSiteOwnOrigin(url) ? HttpOrigin::of(url) : HttpOrigin();
}

// Besides answering for this link, it sets a flag for the whole site, which later calls that
// answer false do not clear.
bool ScopeRules::isLinkHttpOnHttpsSite(const QString &link, const QString &onPage)
{
    if (onPage.startsWith(u"https://") && link.startsWith(u"http://")) {
        httpLinkFoundOnHttpsSite = true;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Blacklists, whitelist, robots.txt

void ScopeRules::setLists(const std::optional<QStringList> &checkBlacklist,
                          const std::optional<QStringList> &followBlacklist, const QStringList &followWhitelist)
{
    // An absent blacklist and an empty one both match nothing; for the whitelist, empty means that
    // no whitelist is in force.
    checkBlacklistArray = checkBlacklist;
    followBlacklistArray = followBlacklist;
    followWhitelistArray = followWhitelist;
}

// Only ever sets the mark, so a page blacklisted earlier stays so even if the present lists no
// longer match. The page must not be null.
bool ScopeRules::blacklistPage(const Record &page) const
{
    if (followBlacklistArray && page->linkContainsOneOfTheseTerms(*followBlacklistArray))
        page->setIsBlacklisted(true);
    // With the box off, only the link text is searched. A starting point is spared the whitelist
    // rule, as the crawl could not begin otherwise, but not the blacklist.
    if (controlState(CrawlControl::blacklistCheckContentCheckBox) == 0) {
        if (!followWhitelistArray.isEmpty() && !page->linkContainsOneOfTheseTerms(followWhitelistArray) &&
            !page->isStartingPoint())
            page->setIsBlacklisted(true);
    } else {
        if (followBlacklistArray && page->dataContainsOneOfTheseTerms(*followBlacklistArray))
            page->setIsBlacklisted(true);
        if (!followWhitelistArray.isEmpty()) {
            // In content mode a whitelist term may stand in either the page data or the link; the
            // page is marked only when both lack it.
            if (page->dataContainsOneOfTheseTerms(followWhitelistArray) ||
                page->linkContainsOneOfTheseTerms(followWhitelistArray))
                hsLog(2, QStringLiteral("contains whitelist term - ok"));
            else if (!page->isStartingPoint())
                page->setIsBlacklisted(true);
        }
    }
    return page->isBlacklisted();
}

// Returns true when the link is finished without being checked, with the reason left in its
// status. Rules run in order, so a robots.txt refusal replaces the "Not checked" set by the
// blacklist.
bool ScopeRules::refuseNewLink(const Record &link, const QString &absolute, bool readsLocalFiles) const
{
    // A link that matches more than one rule is marked by each and counted done once.
    bool done = false;
    if (matchingTerms(absolute, checkBlacklistArray)) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        link->setIsBlacklisted(true);
        done = true;
    }
    if (controlState(CrawlControl::blacklistByRobotsTxtCheckBox) == 1) {
        if (robotsDisallows(absolute)) {
            link->setStatus(hsHalvorn(QStringLiteral("Disallowed by robots.txt")));
            link->setIsBlacklisted(true);
            done = true;
        }
    } else if (absolute.startsWith(u"ftp:", Qt::CaseInsensitive)) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        done = true;
    }
    // A web page must not learn, through the crawl, which local files exist.
    if (!done && absolute.startsWith(u"file:", Qt::CaseInsensitive) && !readsLocalFiles) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        done = true;
    }
    return done;
}

bool ScopeRules::robotsDisallows(const QString &url) const
{
    if (!robotsBlacklistArray)
        return false;
    // "Disallow: /" shuts the whole site; a single "/" as a text term would be no term at all.
    if (robotsBlacklistArray->contains(QStringLiteral("/"))) {
        const std::optional<StrictUrl> parsed = StrictUrl::parse(url);
        const std::optional<StrictUrl> u = parsed ? parsed : StrictUrl::parse(URLEncoding::encodedURLString(url));
        // The whole-site rule covers only hosts that compareHost accepts. Other URLs go on to the
        // term match, where "/" is skipped for being one character long.
        if (u && compareHost(u->host(), siteDomains))
            return true;
    }
    return matchingTerms(url, robotsBlacklistArray).has_value();
}

// Collects the Disallow values of the groups that apply, going line by line with applies as the
// state. "User-agent: *", "Disallow: /tmp" and an empty "Disallow:" give a list holding just
// "/tmp".
QStringList ScopeRules::parseRobotsTxt(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // Fewer than two pieces means there was no line feed, so carriage returns are tried as line
    // ends.
    if (lines.size() < 2)
        lines = text.split(u'\r');
    bool applies = false;
    bool googleTaken = false;
    bool starTaken = false;
    QStringList disallowed;
    for (const QString &line : lines) {
        const QStringList pieces = line.split(u':');
        if (pieces.size() < 2)
            continue;
        const QString &name = pieces.at(0);
        const QString &value = pieces.at(1);
        if (name.contains(u"User-agent", Qt::CaseInsensitive)) {
            if (value.contains(u"Google", Qt::CaseInsensitive) && !value.contains(u"Googlebot-Image", Qt::CaseInsensitive)) {
                // Whichever kind of group is taken first shuts out the other: after a "*" group a
                // later Google group does not apply, and after a Google group a "*" group does
                // not.
                applies = !starTaken;
                if (applies) {
                    googleTaken = true;
                    hsLog(2, QStringLiteral("we are Google"));
                }
            } else if (value.contains(u'*')) {
                applies = !googleTaken;
                if (applies) {
                    starTaken = true;
                    hsLog(2, QStringLiteral("we are star"));
                }
            } else {
                applies = false;
            }
        } else if (name.contains(u"Disallow", Qt::CaseInsensitive) && applies) {
            disallowed << value;
        }
    }
    // Trimming removes the space after the colon and the carriage return left by CRLF line ends.
    // It also drops empty values, which forbid nothing.
    return trimEachItemInArray(disallowed);
}

// ---------------------------------------------------------------------------------------------------
// Text rules

bool ScopeRules::isMailtoEtc(const QString &text)
{
    // Catches template placeholders that were never filled in, plain or percent-encoded.
    if (text.startsWith(u"{{") || text.startsWith(u"%7B%7B"))
        return true;
    if (!text.contains(u':'))
        return false;
    static constexpr const char *kSchemes[] = {"mailto:", "javascript:", "callto:", "tel:", "skype:", "whatsapp:", "data:"};
    const char16_t *const d = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    const bool ascii = std::all_of(d, d + n, [](char16_t c) { return c < 0x80; });
    if (!ascii) {
        // Case folding beyond ASCII may make other characters match.
        for (const char *scheme : kSchemes) {
            if (text.contains(QLatin1String(scheme), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // Every scheme is letters and a colon: in ASCII text each is looked for just before each colon.
    for (qsizetype colon = 0; colon < n; ++colon) {
        if (d[colon] != u':')
            continue;
        for (const char *scheme : kSchemes) {
            const qsizetype letters = qsizetype(std::strlen(scheme)) - 1;
            // Keeps the pointer below from starting before the text when too few characters
            // precede the colon.
            if (colon < letters)
                continue;
            const char16_t *at = d + colon - letters;
            qsizetype k = 0;
            // Setting bit 0x20 lowers an ASCII capital, so "M" (0x4D) becomes "m" (0x6D). For
            // "MAILTO:x" the colon is at 6, the scheme has 6 letters, and the comparison starts at
            // 0.
            while (k < letters && (at[k] | 0x20) == char16_t(scheme[k]))
                ++k;
            if (k == letters)
                return true;
        }
    }
    return false;
}

// No list and no match both give nullopt, so callers can test the result as a yes or no; a list
// that is returned has at least one term.
std::optional<QStringList> ScopeRules::matchingTerms(const QString &text, const std::optional<QStringList> &terms)
{
    if (!terms)
        return std::nullopt;
    QStringList matches;
    for (const QString &term : *terms) {
        // One-character terms would match nearly everything.
        if (term.size() >= 2 && HlvnPatternMatcher::string(text, term))
            matches << term;
    }
    if (matches.isEmpty())
        return std::nullopt;
    return matches;
}

// An absent list gives an empty one, and items that are blank after trimming are left out, so no
// empty term reaches the matching.
QStringList ScopeRules::trimEachItemInArray(const std::optional<QStringList> &items)
{
    QStringList out;
    if (!items)
        return out;
    for (const QString &item : *items) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}
