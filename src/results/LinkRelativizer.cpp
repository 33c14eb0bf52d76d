#include "LinkRelativizer.h"

#include "HlvnParser.h"
#include "HtmlScanBytes.h"
#include "LinkRewriteRules.h"
#include "Log.h"

#include <climits>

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

// The byte pass of one page. Its counters and states are those of the page's markup so far. Bytes that
// are copied as they are go out in runs (from `copied` up to the current byte); only a captured value
// breaks a run.
class RelativizerPass {
public:
    RelativizerPass(const QByteArray &page, HsStringEncoding encoding, LinkRewriteRules &rules)
        : page(page), bytes(reinterpret_cast<const unsigned char *>(page.constData())), encoding(encoding),
          rules(rules)
    {
        out.reserve(page.size() + page.size() / 8);
    }
    QByteArray run();

private:
    qsizetype skipPlainText(qsizetype i) const;
    void step(qsizetype i);
    void startValue(qsizetype i, Rule rule);
    void finishValue(qsizetype i);
    QString rewritten(Rule rule, const QString &value);
    void feed(unsigned char b);
    void regions(unsigned char b);
    void tags(unsigned char b);
    void attributes(unsigned char b);
    void srcKeyword(unsigned char b);
    void awaitValue(Rule rule);
    void tagEnds();
    bool inRegion() const { return comment || script || style; }
    void flush(qsizetype upTo)
    {
        out.append(page.constData() + copied, upTo - copied);
        copied = upTo;
    }

    const QByteArray &page;
    const unsigned char *bytes;
    HsStringEncoding encoding;
    LinkRewriteRules &rules;
    QByteArray out;
    qsizetype copied = 0;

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

    // The value being read: its rule, first byte and the byte that ends it (besides ">").
    Rule awaiting = Rule::None;
    Rule capturing = Rule::None;
    qsizetype valueStart = 0;
    unsigned char terminator = 0;
};

QByteArray RelativizerPass::run()
{
    const qsizetype n = page.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = skipPlainText(i);
        if (next >= n)
            break;
        if (next > i)
            previous = bytes[next - 1];
        i = next;
        step(i);
    }
    flush(n);  // a value the page never ends stays as it was
    return out;
}

// Outside tags, with no value open and no keyword begun, only "<" and "-" (and inside an <a> element the
// start of "href") can change anything; the bytes before the next of them are copied as they are.
qsizetype RelativizerPass::skipPlainText(qsizetype i) const
{
    const qsizetype n = page.size();
    if (inTag || capturing != Rule::None || awaiting != Rule::None || commentClose != 0 || hrefRec != 0
        || baseTag || linkTag || imgTag || frameTag)
        return i;
    while (i < n) {
        const unsigned char b = bytes[i];
        if (b == '<' || b == '-' || (aTag && (b | 0x20) == 'h'))
            return i;
        ++i;
    }
    return n;
}

void RelativizerPass::step(qsizetype i)
{
    const unsigned char b = bytes[i];
    if (capturing != Rule::None) {
        if (b != terminator && b != '>')
            return;
        finishValue(i);
    } else if (awaiting != Rule::None && !isScannerSpace(b)) {
        const Rule rule = awaiting;
        awaiting = Rule::None;
        if (b != '>') {
            startValue(i, rule);
            if (terminator == ' ')
                return;
        }
    }
    feed(b);
}

// A value opens at byte i: after a quote, which stays, or with byte i as its first byte.
void RelativizerPass::startValue(qsizetype i, Rule rule)
{
    const unsigned char b = bytes[i];
    capturing = rule;
    terminator = (b == '"' || b == '\'') ? b : ' ';
    valueStart = terminator == ' ' ? i : i + 1;
    flush(valueStart);
}

// The value ends at byte i, which is copied after its replacement.
void RelativizerPass::finishValue(qsizetype i)
{
    const Rule rule = capturing;
    capturing = Rule::None;
    // In a region the value's own bytes stay; they are the pending run.
    if (!inRegion() || rule == Rule::Base) {
        const QString text = HlvnParser::unescapedStringFromBuffer(page.constData() + valueStart,
                                                                   qint32(qMin<qsizetype>(i - valueStart, INT_MAX)),
                                                                   false, encoding, false);
        out += escapedForAttribute(rewritten(rule, text), terminator != ' ').toUtf8();
        copied = i;
    }
    if (rule == Rule::Base)
        baseTag = false;
    if (rule == Rule::PageLink && bytes[i] == '>')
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
    // Every region keyword starts with "<" or "/", every tag with "<": idle counters need no other byte.
    if (inTag && (b == '<' || b == '/' || (commentOpen | scriptOpen | scriptClose | styleOpen | styleClose)))
        regions(b);
    if (b == '>')
        tagEnds();
    if (!inRegion() && (b == '<' || (aRec | baseRec | linkRec | imgRec | frameRec)))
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
