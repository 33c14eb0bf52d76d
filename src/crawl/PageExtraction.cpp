#include "PageExtraction.h"

#include "HlvnParser.h"
#include "URLEncoding.h"

namespace {

std::optional<StrictUrl> resolve(const QString &link, const std::optional<StrictUrl> &base)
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
        baseUrl = resolve(*baseHref, in.pageUrl);
        if (!baseUrl)
            baseUrl = resolve(URLEncoding::encodedURLString(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
        if (!baseUrl)
            baseUrl = resolve(StrictUrl::addingPercentEscapes(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
    }
    if (!baseUrl)
        baseUrl = in.pageUrl;
    const QString baseText = baseUrl->absoluteString();

    links.reserve(static_cast<size_t>(parser.getCollection().size()));
    while (const std::optional<QString> href = parser.getNextHref()) {
        Link link;
        link.linkText = parser.getLinkText();
        link.nofollow = parser.lastLinkWasNofollow();
        QString text = *href;
        if (text == u"./")
            text = baseText;
        else if (text.size() > 2 && text.startsWith(u"./"))
            text = text.mid(2);
        link.missing = text == u"#" || text.isEmpty();

        std::optional<StrictUrl> url = resolve(text, baseUrl);
        link.resolution = Resolution::Direct;
        if (!url) {
            link.resolution = Resolution::Encoded;
            url = resolve(text.contains(u":/") ? URLEncoding::encodedURLString(text) : URLEncoding::encodedPath(text),
                          baseUrl);
            if (!url) {
                link.resolution = Resolution::Escaped;
                url = resolve(StrictUrl::addingPercentEscapes(text), baseUrl);
            }
            if (url)
                link.translated = url->absoluteString();
            else
                link.resolution = Resolution::Failed;
        }
        if (url && !link.missing) {
            link.url = upADirectory(*url, in.tolerateUpADirectory, &link.toleratedFrom);
            link.absolute = link.url->absoluteString();
            link.decoded = URLEncoding::decodedURLString(link.absolute);
            link.host = link.url->host();
        }
        link.text = std::move(text);
        links.push_back(std::move(link));
    }
}
