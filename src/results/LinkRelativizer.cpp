#include "LinkRelativizer.h"

#include "HlvnParser.h"
#include "HtmlScanBytes.h"
#include "LinkRewriteRules.h"
#include "Log.h"

namespace {

using htmlscan::isScannerSpace;
using htmlscan::matches;
using htmlscan::recognise;

enum class Rule { None, PageLink, Base, Resource, ImageSet };

// "<", optional whitespace, the name, and with needsSpace one whitespace byte after it. A byte that does
// not continue the tag ends the attempt and starts none (so "<<a " opens nothing).
bool tagStarts(int &state, unsigned char b, const char *name, int length, bool needsSpace)
{
    if (state == 0) {
        state = b == '<' ? 1 : 0;
        return false;
    }
    if (state == 1 && isScannerSpace(b))
        return false;
    const int k = state - 1;
    if (k < length) {
        state = matches(b, name[k]) ? state + 1 : 0;
        if (state == length + 1 && !needsSpace) {
            state = 0;
            return true;
        }
        return false;
    }
    state = 0;
    return isScannerSpace(b);
}

// Characters that could end or extend the attribute a value stands in, as references.
QString escapedForAttribute(const QString &text, bool quoted)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case ' ': case '\t': case '\n': case '\r': case '\f': case '=': case '`':
            if (!quoted) {
                out += QStringLiteral("&#%1;").arg(c.unicode());
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
    return out;
}

// The byte pass of one page. Its counters and states are those of the page's markup so far.
class RelativizerPass {
public:
    RelativizerPass(const QByteArray &page, HsStringEncoding encoding, LinkRewriteRules &rules)
        : page(page), encoding(encoding), rules(rules)
    {
        out.reserve(page.size());
    }
    QByteArray run();

private:
    void step(unsigned char b);
    bool capture(unsigned char b);
    void finishValue(unsigned char ending);
    QString rewritten(Rule rule, const QString &value);
    void feed(unsigned char b);
    void regions(unsigned char b);
    void tags(unsigned char b);
    void attributes(unsigned char b);
    void srcKeyword(unsigned char b);
    void awaitValue(Rule rule);
    void tagEnds();
    bool inRegion() const { return comment || script || style; }

    const QByteArray &page;
    HsStringEncoding encoding;
    LinkRewriteRules &rules;
    QByteArray out;

    // Tag and region state.
    bool inTag = false, aTag = false, baseTag = false, linkTag = false, imgTag = false, frameTag = false;
    bool comment = false, script = false, style = false;
    Rule lastHrefTag = Rule::None;
    int aRec = 0, baseRec = 0, linkRec = 0, imgRec = 0, frameRec = 0;
    int commentOpen = 0, commentClose = 0, scriptOpen = 0, scriptClose = 0, styleOpen = 0, styleClose = 0;
    int hrefRec = 0, srcRec = 0;
    int srcPhase = 0;  // 1: the byte after "src" decides the kind; 2: waiting for "="
    bool srcset = false;
    unsigned char previous = 0, beforeSlash = 0;

    // The value being read.
    Rule awaiting = Rule::None;
    Rule capturing = Rule::None;
    unsigned char terminator = 0;
    QByteArray value;
};

QByteArray RelativizerPass::run()
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(page.constData());
    for (qsizetype i = 0; i < page.size(); ++i)
        step(bytes[i]);
    if (capturing != Rule::None)
        out += value;  // a value the page never ends stays as it was
    return out;
}

void RelativizerPass::step(unsigned char b)
{
    if (capturing != Rule::None) {
        if (!capture(b))
            return;
    } else if (awaiting != Rule::None && !isScannerSpace(b)) {
        const Rule rule = awaiting;
        awaiting = Rule::None;
        if (b != '>') {
            capturing = rule;
            value.clear();
            terminator = (b == '"' || b == '\'') ? b : ' ';
            if (terminator == ' ') {
                value += char(b);
                return;
            }
        }
        out += char(b);
    } else {
        out += char(b);
    }
    feed(b);
}

// A byte of an open value: kept, or (true) the byte that ends it, after the value is written.
bool RelativizerPass::capture(unsigned char b)
{
    if (b != terminator && b != '>') {
        value += char(b);
        return false;
    }
    finishValue(b);
    return true;
}

void RelativizerPass::finishValue(unsigned char ending)
{
    const Rule rule = capturing;
    capturing = Rule::None;
    if (inRegion() && rule != Rule::Base) {
        out += value;
    } else {
        const QString text = HlvnParser::unescapedStringFromBuffer(value.constData(), qint32(value.size()), false,
                                                                   encoding, false);
        out += escapedForAttribute(rewritten(rule, text), terminator != ' ').toUtf8();
    }
    out += char(ending);
    if (rule == Rule::Base)
        baseTag = false;
    if (rule == Rule::PageLink && ending == '>')
        aTag = false;
}

QString RelativizerPass::rewritten(Rule rule, const QString &text)
{
    switch (rule) {
    case Rule::PageLink: return rules.processLinkUrl(text);
    case Rule::Base: return rules.processBaseUrl(text);
    case Rule::Resource: return rules.processImgUrl(text);
    case Rule::ImageSet: return rules.processImgSet(text);
    case Rule::None: break;
    }
    return text;
}

void RelativizerPass::feed(unsigned char b)
{
    if (recognise(commentClose, b, "-->") && comment)
        comment = false;
    if (b == '<') {
        inTag = true;
        aTag = false;
    }
    if (inTag)
        regions(b);
    if (b == '>')
        tagEnds();
    if (!inRegion())
        tags(b);
    attributes(b);
    previous = b;
}

void RelativizerPass::regions(unsigned char b)
{
    if (b == '/')
        beforeSlash = previous;
    if (recognise(commentOpen, b, "<!--"))
        comment = true;
    // Markup inside a comment opens nothing: a commented-out script would otherwise hide the rest.
    if (recognise(scriptOpen, b, "<script") && !comment)
        script = true;
    if (recognise(scriptClose, b, "/script") && beforeSlash != '\\')
        script = false;
    if (recognise(styleOpen, b, "<style") && !comment)
        style = true;
    if (recognise(styleClose, b, "/style"))
        style = false;
}

void RelativizerPass::tags(unsigned char b)
{
    if (tagStarts(aRec, b, "a", 1, true)) {
        aTag = true;
        lastHrefTag = Rule::PageLink;
    }
    if (tagStarts(baseRec, b, "base", 4, false)) {
        baseTag = true;
        lastHrefTag = Rule::Base;
    }
    if (tagStarts(linkRec, b, "link", 4, false)) {
        linkTag = true;
        lastHrefTag = Rule::Resource;
    }
    if (tagStarts(imgRec, b, "img", 3, false))
        imgTag = true;
    if (tagStarts(frameRec, b, "frame", 5, true))
        frameTag = true;
}

void RelativizerPass::attributes(unsigned char b)
{
    if (inRegion() || awaiting != Rule::None)
        return;
    if (!(aTag || baseTag || linkTag))
        hrefRec = 0;
    else if (recognise(hrefRec, b, "href=", 1u << 4)) {
        Rule rule = lastHrefTag;
        if (!(rule == Rule::PageLink && aTag) && !(rule == Rule::Base && baseTag) && !(rule == Rule::Resource && linkTag))
            rule = aTag ? Rule::PageLink : baseTag ? Rule::Base : Rule::Resource;
        awaitValue(rule);
    }
    if (imgTag || frameTag)
        srcKeyword(b);
    else
        srcRec = srcPhase = 0;
}

void RelativizerPass::srcKeyword(unsigned char b)
{
    if (srcPhase == 1) {
        srcset = b == 's' || b == 'S';
        srcPhase = 2;
    }
    if (srcPhase == 2 && b == '=') {
        srcPhase = 0;
        if (imgTag)
            awaitValue(srcset ? Rule::ImageSet : Rule::Resource);
        else if (!srcset)
            awaitValue(Rule::PageLink);
        return;
    }
    if (recognise(srcRec, b, "src"))
        srcPhase = 1;
}

void RelativizerPass::awaitValue(Rule rule)
{
    awaiting = rule;
    hrefRec = 0;
    srcRec = 0;
    srcPhase = 0;
}

void RelativizerPass::tagEnds()
{
    inTag = false;
    awaiting = Rule::None;
    srcRec = 0;
    srcPhase = 0;
    linkRec = 0;
    baseTag = linkTag = imgTag = frameTag = false;
}

} // namespace

bool LinkRelativizer::carriesMarkers(const QByteArray &data)
{
    return data.contains("href") || data.contains("HREF") || data.contains("frameset") || data.contains("FRAMESET")
           || HlvnParser::pageIsMetaRefresh(data);
}

std::optional<LinkRelativizer> LinkRelativizer::initWithData(const std::optional<QByteArray> &data,
                                                             const std::optional<QString> &domain, int depth,
                                                             const std::optional<QString> &sessionId)
{
    if (!data) {
        hsLog(1, QStringLiteral("LinkRelativizer parser initiated with nil or no data"));
        return std::nullopt;
    }
    if (!carriesMarkers(*data))
        return std::nullopt;
    LinkRelativizer relativizer;
    if (const std::optional<QString> charset = HlvnParser::extractCharsetFromHTML(*data)) {
        if (const HsStringEncoding encoding = HlvnParser::encodingForCharset(*charset))
            relativizer.useEncoding = encoding;
    }
    LinkRewriteRules rules(domain, depth, sessionId);
    relativizer.output = RelativizerPass(*data, relativizer.useEncoding, rules).run();
    return relativizer;
}
