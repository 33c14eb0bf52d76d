// Which URLs a crawl already holds, which belong to the site, and which it leaves alone.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnParser.h"
#include "HlvnPatternMatcher.h"
#include "Log.h"
#include "RenderedPageBodies.h"
#include "URLEncoding.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>

VaraZadorirHub::Record VaraZadorirHub::lookup(const QString &key) const
{
    if (!lookupDictionary)
        return nullptr;
    return lookupDictionary->value(key);
}

VaraZadorirHub::KnownLinkRules VaraZadorirHub::knownLinkRules() const
{
    KnownLinkRules rules;
    rules.queryDropped = controlState(CrawlControl::qsButton) == 1;
    rules.ignoreSlash = const_cast<VaraZadorirHub *>(this)->shouldIgnoreSlash();
    rules.subdomains = controlState(CrawlControl::subdomainButton) == 1;
    rules.ignoreScheme = defaults->boolForKey(QStringLiteral("ignoreScheme"));
    rules.ignoreSessid = controlState(CrawlControl::ignoreSessid) == 1;
    return rules;
}

VaraZadorirHub::Record VaraZadorirHub::weHaveThisOneAlready(const QString &url, const Record &ignore, bool internal)
{
    if (url.isEmpty() || !lookupDictionary)
        return nullptr;
    return weHaveThisOneAlready(url, ignore, internal, knownLinkRules());
}

QString VaraZadorirHub::knownLinkKey(const QString &url)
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

VaraZadorirHub::Record VaraZadorirHub::weHaveThisOneAlready(const QString &url, const Record &ignore, bool internal,
                                                            const KnownLinkRules &rules)
{
    if (url.isEmpty() || !lookupDictionary)
        return nullptr;
    return knownRecordForKey(knownLinkKey(url), url, ignore, internal, rules);
}

VaraZadorirHub::Record VaraZadorirHub::knownRecordForKey(QString key, const QString &url, const Record &ignore,
                                                         bool internal, const KnownLinkRules &rules)
{
    if (url.isEmpty() || !lookupDictionary)
        return nullptr;
    if (internal && rules.queryDropped) {
        const qsizetype query = key.indexOf(u'?');
        if (query >= 0)
            key.truncate(query);
    }
    if (key.isEmpty())
        return nullptr;
    if (rules.ignoreSlash && key.endsWith(u'/'))
        key.chop(1);

    const Record found = lookup(key);
    if (found && found != ignore)
        return found;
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
                const Record other = lookup(variant);
                if (other && other != ignore) {
                    hsLog(2, QStringLiteral("ignoring %1 because 'consider http / https versions to be the same is "
                                            "switched on.")
                                 .arg(variant));
                    return other;
                }
            }
        }
    }

    if (rules.ignoreSessid && key.contains(getSessidParam())) {
        // The record's own rule removes the parameter; a probe record asks this controller for its name.
        const Record probe = VaraZadorirUrl::create();
        probe->setOwner(this);
        const Record other = lookup(probe->removeSessionIdFrom(key));
        if (other && other != ignore) {
            hsLog(2, QStringLiteral("ignoring %1 because we found a match by removing the ?sid").arg(key));
            return other;
        }
    }
    return nullptr;
}

VaraZadorirHub::Record VaraZadorirHub::lcurlForUrl(const QString &url) const
{
    return lookup(url);
}

bool VaraZadorirHub::weHaveThisTitleAlready(const Record &page) const
{
    if (!page || controlState(CrawlControl::uniqueTitleButton) == 0)
        return false;
    const QString title = page->getLinkPageTitle();
    return !title.isEmpty() && lookupDictionary && lookupDictionary->contains(title);
}

bool VaraZadorirHub::shouldIgnoreSessid()
{
    return controlState(CrawlControl::ignoreSessid) == 1;
}

QString VaraZadorirHub::getSessidParam()
{
    const QString name = controlText(CrawlControl::sessidParam);
    return name.isEmpty() ? QStringLiteral("sid=") : name + u'=';
}

bool VaraZadorirHub::compareHost(const std::optional<QString> &host, const QStringList &withDomain) const
{
    if (domains.isEmpty())
        return true;
    // A URL without a host (a file, a bare path) is never on the site by name.
    if (!host || host->isEmpty())
        return false;
    return compareHost(*host, withDomain, controlState(CrawlControl::subdomainButton) == 1);
}

bool VaraZadorirHub::compareHost(const QString &hostText, const QStringList &withDomain, bool subdomains) const
{
    if (domains.isEmpty())
        return true;
    if (hostText.isEmpty())
        return false;
    const QString *const host = &hostText;
    for (const QString &domain : withDomain) {
        if (*host == domain || URLEncoding::IDNAEncodedString(*host) == domain)
            return true;
        if (subdomains && host->size() != domain.size()) {
            const bool hostShorter = host->size() < domain.size();
            const QString &shorter = hostShorter ? *host : domain;
            const QString &longer = hostShorter ? domain : *host;
            if (longer.contains(u'.' + shorter, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

void VaraZadorirHub::resetDomain(const Record &record)
{
    if (!record)
        return;
    const QString effective = record->getActualLinkUrl();
    std::optional<StrictUrl> url = StrictUrl::parse(effective);
    if (!url)
        url = StrictUrl::parse(URLEncoding::encodedURLString(effective));
    if (url && !url->host().isEmpty())
        domains.append(url->host());
    addSiteOrigin(QUrl(effective));
}

bool VaraZadorirHub::shouldBeIgnored(const QString &url) const
{
    if (!configManager)
        return false;
    const std::optional<QStringList> ignore = configManager->getIgnoreArray();
    if (!ignore || ignore->isEmpty())
        return false;
    return string(url, configManager->getIgnoreArray()).has_value();
}

bool VaraZadorirHub::isMailtoEtc(const QString &text)
{
    if (text.startsWith(u"{{") || text.startsWith(u"%7B%7B"))
        return true;
    if (!containsColon(text))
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
            if (colon < letters)
                continue;
            const char16_t *at = d + colon - letters;
            qsizetype k = 0;
            while (k < letters && (at[k] | 0x20) == char16_t(scheme[k]))
                ++k;
            if (k == letters)
                return true;
        }
    }
    return false;
}

bool VaraZadorirHub::isLinkHttpOnHttpsSite(const QString &link, const QString &onPage)
{
    if (onPage.startsWith(u"https://") && link.startsWith(u"http://")) {
        httpLinkFoundOnHttpsSite = true;
        return true;
    }
    return false;
}

bool VaraZadorirHub::shouldPerformSoft404Check()
{
    return defaults->boolForKey(QStringLiteral("shouldCheckForSoft404"));
}

bool VaraZadorirHub::performSoft404CheckOnThisUrl(const Record &record)
{
    if (!record || !shouldPerformSoft404Check())
        return false;
    if (string(record->getActualLinkUrl(), soft404Array))
        return true;
    if (!record->getIsHTML())
        return false;
    const std::optional<QByteArray> data = record->getData();
    if (!data)
        return false;
    const std::unique_ptr<HlvnParser> parser =
        HlvnParser::initWithData(*data, false, false, false,
                                 RenderedPageBodies::bodyEncoding(*record, getDetectedEncoding()),
                                 plainTextMode);
    if (!parser)
        return false;
    const QString text = parser->getTitle().value_or(QString()) + u' ' + parser->getTextContent();
    return string(text, soft404Array).has_value();
}

std::optional<QStringList> VaraZadorirHub::string(const QString &text,
                                                  const std::optional<QStringList> &containsOneOfTheseTerms)
{
    if (!containsOneOfTheseTerms)
        return std::nullopt;
    QStringList matches;
    for (const QString &term : *containsOneOfTheseTerms) {
        // One-character terms would match nearly everything.
        if (term.size() >= 2 && HlvnPatternMatcher::string(text, term))
            matches << term;
    }
    if (matches.isEmpty())
        return std::nullopt;
    return matches;
}

StrictUrl VaraZadorirHub::dealWithUpADirectory(const StrictUrl &url) const
{
    QString from;
    const StrictUrl out =
        PageExtraction::upADirectory(url, defaults->boolForKey(QStringLiteral("tolerateUpADirectory")), &from);
    if (!from.isEmpty())
        hsLog(2, QStringLiteral("we're being tolerant - %1 is now %2").arg(from, out.absoluteString()));
    return out;
}

std::optional<StrictUrl> VaraZadorirHub::makeNSURLFromString(const QString &link, const QString &relativeToStrUrl)
{
    return VaraZadorirUrl::makeNSURLFromString(link, relativeToStrUrl);
}

QStringList VaraZadorirHub::trimEachItemInArray(const std::optional<QStringList> &items)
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

QString VaraZadorirHub::stringByDeletingLastPathComponent(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash > 0 ? text.left(slash) : text;
}

void VaraZadorirHub::toClip(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
