#include "PageExtraction.h"

#include <algorithm>

#include "HlvnParser.h"
#include "OccurrenceTextPool.h"
#include "URLEncoding.h"
#include "VaraZadorirHub.h"

namespace {

std::optional<StrictUrl> resolveAgainst(const QString &link, const std::optional<StrictUrl> &base)
{
    return StrictUrl::parse(link, base);
}

} // namespace

PageExtraction::PageExtraction(Input value)
    : in(std::move(value))
{
}

PageExtraction::~PageExtraction() = default;

void PageExtraction::setParser(std::unique_ptr<HlvnParser> value)
{
    parsed = std::move(value);
}

std::unique_ptr<HlvnParser> PageExtraction::takeParser()
{
    return std::move(parsed);
}

const PageExtraction::Link *PageExtraction::nextLink()
{
    if (cursor >= links.size())
        return nullptr;
    return &links[cursor++];
}

StrictUrl PageExtraction::upADirectory(const StrictUrl &url, bool tolerate, QString *from)
{
    const QString text = url.absoluteString();
    const qsizetype up = text.indexOf(u"/../");
    if (up < 0)
        return url;
    const std::optional<StrictUrl> base = StrictUrl::parse(text.left(up + 1));
    if (!base)
        return url;
    const std::optional<StrictUrl> resolved = StrictUrl::parse(text.mid(up + 1), base);
    if (!resolved)
        return url;
    const QString resolvedText = resolved->absoluteString();
    if (!resolvedText.contains(u"/../") || !tolerate)
        return *resolved;
    const std::optional<StrictUrl> tolerated = StrictUrl::parse(QString(resolvedText).remove(u"../"_qs));
    if (!tolerated)
        return url;
    if (from)
        *from = text;
    return *tolerated;
}

void PageExtraction::run()
{
    parse();
    planParts(1);
    resolvePart(0);
}

void PageExtraction::planParts(size_t count)
{
    parts = std::max<size_t>(count, 1);
    partSize = (links.size() + parts - 1) / parts;
    partDone = std::make_unique<std::atomic<bool>[]>(parts);
    for (size_t part = 0; part < parts; ++part)
        partDone[part].store(false, std::memory_order_relaxed);
    partsSeenDone = 0;
}

void PageExtraction::resolvePart(size_t part)
{
    if (part >= parts)
        return;
    resolve(part * partSize, std::min(links.size(), (part + 1) * partSize));
    // Publishes the part's links to the walking thread.
    partDone[part].store(true, std::memory_order_release);
}

size_t PageExtraction::readyLinkCount()
{
    while (partsSeenDone < parts && partDone[partsSeenDone].load(std::memory_order_acquire))
        ++partsSeenDone;
    return partsSeenDone == parts ? links.size() : partsSeenDone * partSize;
}

void PageExtraction::parse()
{
    if (!in.pdf)
        parsed = HlvnParser::initWithData(in.data, true, in.checkNoIndex, in.images, in.encoding, in.plainText);
    // The parser keeps its own copy of what it needs.
    in.data = QByteArray();
    if (!parsed)
        return;
    HlvnParser &parser = *parsed;
    if (!in.pdf && parser.isMetaRefresh())
        metaHref = parser.getNextHref();
    if (in.xmlMode)
        parser.setXMLMode();

    // Base address: the page's own unless it names one that makes a URL.
    if (const std::optional<QString> baseHref = parser.getBaseHref()) {
        baseUrl = resolveAgainst(*baseHref, in.pageUrl);
        if (!baseUrl)
            baseUrl = resolveAgainst(URLEncoding::encodedURLString(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
        if (!baseUrl)
            baseUrl = resolveAgainst(StrictUrl::addingPercentEscapes(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
    }
    if (!baseUrl)
        baseUrl = in.pageUrl;
    canonicalLink = resolveCanonical(parser.getCanonical(), in.effective);
    baseText = baseUrl->absoluteString();

    links.reserve(static_cast<size_t>(parser.getCollection().size()));
    while (const std::optional<QString> href = parser.getNextHref()) {
        Link link;
        link.text = *href;
        link.linkText = parser.getLinkText();
        link.nofollow = parser.lastLinkWasNofollow();
        links.push_back(std::move(link));
    }
}

PageExtraction::Canonical PageExtraction::resolveCanonical(QString canonical, const QString &effective)
{
    Canonical out;
    if (canonical.isEmpty())
        return out;
    out.named = true;
    const std::optional<StrictUrl> plainBase = StrictUrl::parse(effective);
    const std::optional<StrictUrl> encodedBase = StrictUrl::parse(URLEncoding::encodedURLString(effective));
    if (canonical == u"http://" || canonical == u"https://") {
        std::optional<StrictUrl> here = resolveAgainst(QStringLiteral("./"), plainBase);
        if (!here)
            here = resolveAgainst(QStringLiteral("./"), encodedBase);
        canonical = here && here->absoluteString().endsWith(u"./") ? QString() : QStringLiteral("./");
    }
    std::optional<StrictUrl> url = resolveAgainst(canonical, plainBase);
    if (!url)
        url = resolveAgainst(URLEncoding::encodedURLString(canonical), encodedBase);
    if (!url)
        url = resolveAgainst(StrictUrl::addingPercentEscapes(canonical), encodedBase);
    if (!url)
        return out;
    out.decoded = URLEncoding::decodedURLString(url->absoluteString());
    out.url = std::move(url);
    return out;
}

void PageExtraction::resolve(size_t begin, size_t end)
{
    // Links of a page mostly share a host: one string serves them all.
    QString lastHost;
    for (size_t n = begin; n < end && n < links.size(); ++n) {
        Link &link = links[n];
        link.linkTextHash = OccurrenceTextPool::hashOf(link.linkText);
        QString &text = link.text;
        if (text == u"./")
            text = baseText;
        else if (text.size() > 2 && text.startsWith(u"./"))
            text = text.mid(2);
        link.missing = text == u"#" || text.isEmpty();

        std::optional<StrictUrl> url = resolveAgainst(text, baseUrl);
        link.resolution = Resolution::Direct;
        if (!url) {
            link.resolution = Resolution::Encoded;
            url = resolveAgainst(text.contains(u":/") ? URLEncoding::encodedURLString(text) : URLEncoding::encodedPath(text),
                            baseUrl);
            if (!url) {
                link.resolution = Resolution::Escaped;
                url = resolveAgainst(StrictUrl::addingPercentEscapes(text), baseUrl);
            }
            if (url)
                link.translated = url->absoluteString();
            else
                link.resolution = Resolution::Failed;
        }
        if (url && !link.missing) {
            // Most addresses climb nothing: their text is made once.
            QString absolute = url->absoluteString();
            if (absolute.contains(u"/../")) {
                link.url = upADirectory(*url, in.tolerateUpADirectory, &link.toleratedFrom);
                absolute = link.url->absoluteString();
            } else {
                link.url = std::move(url);
            }
            link.absolute = std::move(absolute);
            link.decoded = URLEncoding::decodedURLString(link.absolute);
            link.host = link.url->host();
            if (link.host == lastHost)
                link.host = lastHost;
            else
                lastHost = link.host;
            link.key = VaraZadorirHub::knownLinkKey(link.decoded);
            link.mailtoEtc = VaraZadorirHub::isMailtoEtc(text);
        }
    }
}
