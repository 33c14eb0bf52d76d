#pragma once

#include "HlvnParser.h"
#include "Log.h"
#include "ValueBuffer.h"

#include <QByteArray>

// The page parser's HTML pass read byte by byte: a head pass (title, meta facts, canonical, base, the
// linked files of the head) and then a body pass (link records, text, words, headings), each byte
// taking every step of the pass. It writes its results into the HlvnParser it is made for, on the
// calling thread.
//
// This is the reference: HtmlScanner skips the bytes that cannot change anything and must give exactly
// what this class gives. The steps below are shared with it (inline, as they run for nearly every
// byte); the loops that decide which bytes take them are each class's own.
class HtmlByteScanner {
public:
    // The value buffers of both passes (about 10 KB), kept by the caller from page to page.
    struct Buffers {
        ValueBuffer title, description, keywords, canonical, base, linkedFile, source;
        ValueBuffer linkText, heading, alt;
    };

    HtmlByteScanner(HlvnParser &page, Buffers &buffers);

    // Runs both passes over the whole page.
    void scan();

protected:
    // What the head pass hands on to the body pass.
    struct Shared {
        bool inTag = false;
        bool inComment = false;
        int commentStartRec = 0;
        int commentEndRec = 0;
        bool inHrefValue = false;
        bool canonicalSeen = false;
        int nofollowRec = 0;
        bool headEnded = false;
        bool bodyStarted = false;
    };

    struct HeadState : Shared {
        qint64 counter = 0;
        unsigned char b = 0;
        unsigned char quote = ' ';
        bool inMeta = false, ogSeen = false, twitterSeen = false, takeDescription = false, takeKeywords = false;
        bool inContentValue = false, baseSeen = false, inLinkTag = false, inScript = false, inSourceValue = false;
        int titleRec = 0;    // 1..5 matching "<title", 6 skipping attributes, 7 collecting
        int metaRec = 0, ogRec = 0, twitterRec = 0, descriptionRec = 0, keywordsRec = 0, noindexRec = 0;
        int contentRec = 0;  // 1..6 matching "content", 7 waiting for '=', 8 waiting for a quote
        int canonicalRec = 0;
        int hrefRec = 0;     // 1..3 matching "href", 4 waiting for '=', 5 waiting for the value, 6 unquoted value
        int baseRec = 0, linkRec = 0, bodyRec = 0;
        int headEndRec = 0;  // 1..5 matching "</head", 6 waiting for the byte after it
        int scriptSrcRec = 0;  // 1..2 matching "src", 3 waiting for '=', 4 waiting for the value
        int scriptStartRec = 0, scriptEndRec = 0;
    };

    struct BodyState : Shared {
        qint64 counter = 0;
        unsigned char b = 0;
        // The visible text: at most one byte per byte read, and never more than l - 2 bytes.
        char *text = nullptr;
        qint64 textCount = 0;
        bool textCut = false;

        bool headEndedNormally = false;
        bool isSOC = false;  // in a script, style or comment, as of the last tag edge
        bool inScript = false, inStyle = false;
        bool inAnchor = false, inArea = false, inForm = false, inFrame = false, inImage = false, inLinkTag = false;
        bool inScriptTag = false, inSrcValue = false, inActionValue = false, srcset = false, pendingSrcset = false;
        bool linkOpen = false, inNav = false, inHeader = false, inFooter = false, inWord = false;
        int headingLevel = 0;
        unsigned char quote = ' ';

        int altRec = 0;     // 1..2 "alt", 3 waiting for '=', 4 waiting for the value, 5 in the value
        int anchorRec = 0;  // 1 after '<', 2 after 'a'
        int hrefRec = 0;    // 1 after whitespace, 2..4 "ref", 5 waiting for '=', 6 waiting for the value
        int actionRec = 0;  // 1..5 "action", 6 waiting for '=', 7 waiting for the value
        int srcRec = 0;     // 1..2 "src", 3 after "src", 4..5 "se", 6 waiting for '=', 7 waiting for the value
        int imgRec = 0, linkTagRec = 0, closeAnchorRec = 0, frameRec = 0, formRec = 0;
        int navOpenRec = 0, navCloseRec = 0, headerOpenRec = 0, headerCloseRec = 0, footerOpenRec = 0,
            footerCloseRec = 0;
        int headingOpenRec = 0, headingCloseRec = 0;
        int scriptStartRec = 0;  // 7 = complete, until the next '<'
        int selfCloseRec = 0, styleRec = 0, styleEndRec = 0, scriptEndRec = 0;

        bool tagSeq = true;  // an element recogniser may be under way
        // Bytes at which a look-ahead of the fast path found "nofollow" or "alt" failing (-1: none).
        qint64 nofollowBlockedAt = -1, altBlockedAt = -1;
    };

    // Settings read once per page for the body pass.
    struct BodySettings {
        bool consolidate, includeAlt, ignoreNav, ignoreHeader, ignoring, logAltOverflow;
        int headingLevelMax;
    };

    // Head pass.
    HeadState startHead();
    void headStep(HeadState &h);
    void finishHead(const HeadState &h);
    // Body pass. The text buffer is sized for the whole page.
    BodyState startBody(const HeadState &h, QByteArray &textBuffer);
    static BodySettings readBodySettings();  // static: the scanner's address stays in the pass
    // One byte through every step; answers whether the element recognisers looked at it.
    bool bodyStep(BodyState &s);
    // Whether an element recogniser is under way after a byte they looked at.
    static bool elementRecogniserBusy(const BodyState &s);
    void finishBody(const BodyState &s, QByteArray &textBuffer);

    // Steps of the head pass, in the order they run.
    void headTagEdges(HeadState &h, unsigned char b);
    void headValues(HeadState &h, unsigned char b);
    void headTagFlags(HeadState &h, unsigned char b);
    void title(HeadState &h, unsigned char b);
    void metaFacts(HeadState &h, unsigned char b);
    void canonicalAndBase(HeadState &h, unsigned char b);
    void headElements(HeadState &h, unsigned char b);
    void headScripts(HeadState &h, unsigned char b);

    // Steps of the body pass, in the order they run.
    void tagEdgesAndText(BodyState &s, unsigned char b);
    void anchorAndAreaValues(BodyState &s, unsigned char b);
    void frameAndFormValues(BodyState &s, unsigned char b);
    void imageValue(BodyState &s, unsigned char b);
    void linkTagAndScriptValues(BodyState &s, unsigned char b);
    void scriptsStylesAndComments(BodyState &s, unsigned char b, bool tagWatch);
    void altText(BodyState &s, unsigned char b);
    void anchorStart(BodyState &s, unsigned char b);
    void href(BodyState &s, unsigned char b);
    void formAction(BodyState &s, unsigned char b);
    void src(BodyState &s, unsigned char b);
    void imagesAndSections(BodyState &s, unsigned char b);
    void linkTagsAndAnchorEnds(BodyState &s, unsigned char b);
    void framesFormsAndHeadings(BodyState &s, unsigned char b);

    // Text and records.
    void addText(BodyState &s, unsigned char c);
    void addSeparator(BodyState &s);
    QString valueText(const ValueBuffer &v) const;
    void closeAnchor(BodyState &s);

    HlvnParser &m_page;
    Buffers &m_buf;
    ValueBuffer &m_url;  // the body pass's URL value (the head pass reads script sources into it)
    const unsigned char *const m_data;
    const qint64 m_l;
    const HsStringEncoding m_encoding;
    const bool m_seoOn;
    const bool m_checkImages;
    BodySettings m_body{};
};

// ---------------------------------------------------------------------------------------------------
// The steps, inline: both scanners run them in their hot loops.

#define HS_STEP [[gnu::always_inline]] inline

HS_STEP QString HtmlByteScanner::valueText(const ValueBuffer &v) const
{
    return HlvnParser::unescapedStringFromBuffer(v.bytes, v.count, false, m_encoding, v.cut);
}

// ----- Start and end of the passes

HS_STEP HtmlByteScanner::HeadState HtmlByteScanner::startHead()
{
    m_page.m_isScriptOrComment = false;
    m_page.m_headContainsNoFollow = false;
    m_page.m_headContainsNoIndex = false;
    m_page.m_nofollow = false;
    HeadState h;
    h.counter = m_page.m_counter;
    h.b = m_page.m_aBuffer;
    return h;
}

HS_STEP void HtmlByteScanner::finishHead(const HeadState &h)
{
    // A head that never ends leaves the whole page to the body pass.
    m_page.m_counter = h.headEnded || h.bodyStarted ? h.counter : 0;
    m_page.m_aBuffer = h.b;
    m_page.m_metatitle = valueText(m_buf.title);
    m_page.m_metadescription = valueText(m_buf.description);
    m_page.m_keywords = valueText(m_buf.keywords);
    m_page.m_canonical = valueText(m_buf.canonical);
    if (m_buf.base.count == 0)
        m_page.m_codebase.reset();
    else
        m_page.m_codebase = valueText(m_buf.base);
}

HS_STEP HtmlByteScanner::BodyState HtmlByteScanner::startBody(const HeadState &h, QByteArray &textBuffer)
{
    m_body = readBodySettings();
    BodyState s;
    static_cast<Shared &>(s) = h;
    s.headEndedNormally = h.headEnded || h.bodyStarted;
    s.counter = m_page.m_counter;
    s.b = m_page.m_aBuffer;
    m_url.clear();
    // At most one text byte per byte read; + copyBytes' last block.
    textBuffer = QByteArray(qMax<qint64>(m_l, 1) + 16, Qt::Uninitialized);
    s.text = textBuffer.data();
    return s;
}

HS_STEP void HtmlByteScanner::finishBody(const BodyState &s, QByteArray &textBuffer)
{
    m_page.m_counter = s.counter;
    m_page.m_aBuffer = s.b;
    m_page.m_isScriptOrComment = s.isSOC;
    m_page.m_textContent = HlvnParser::unescapedStringFromBuffer(
        s.text, qint32(qMin<qint64>(s.textCount, INT32_MAX)), true, m_encoding, s.textCut);
    // The buffer itself becomes the raw text: no second copy. It was sized for the whole page; the
    // room the text did not take goes back (shrunk in place).
    textBuffer.truncate(s.textCount);
    textBuffer.squeeze();
    m_page.m_textContentAsData = std::move(textBuffer);
}

// ----- Head pass

HS_STEP void HtmlByteScanner::headStep(HeadState &h)
{
    const unsigned char b = h.b = m_data[h.counter++];
    headTagEdges(h, b);
    headValues(h, b);
    // Comments.
    if (h.inComment && htmlscan::commentEnds(h.commentEndRec, b))
        h.inComment = false;
    if (htmlscan::recognise(h.commentStartRec, b, "<!--"))
        h.inComment = true;
    if (!h.inComment) {
        headTagFlags(h, b);
        title(h, b);
        if (m_seoOn)
            metaFacts(h, b);
        canonicalAndBase(h, b);
        headElements(h, b);
    }
    headScripts(h, b);
}

HS_STEP void HtmlByteScanner::headTagEdges(HeadState &h, unsigned char b)
{
    if (b == '>') {
        h.quote = 0;
        h.scriptSrcRec = 0;
        h.linkRec = 0;
        h.canonicalRec = 0;
    } else if (b == '<') {
        h.inLinkTag = false;
        h.canonicalSeen = false;
    }
}

// The linked file of a link tag and a script's source.
HS_STEP void HtmlByteScanner::headValues(HeadState &h, unsigned char b)
{
    if (h.inLinkTag && h.inHrefValue && !h.canonicalSeen && m_buf.linkedFile.ends(b, h.quote)) {
        h.inHrefValue = false;
        m_page.addLinkedFileToCollection(valueText(m_buf.linkedFile));
        m_page.underlineData();
        m_buf.linkedFile.clear();
        h.quote = 0;
        if (b == '>')
            h.inLinkTag = false;
    }
    if (h.inScript && h.inSourceValue && m_buf.source.ends(b, h.quote)) {
        h.inSourceValue = false;
        m_page.addLinkedFileToCollection(valueText(m_buf.source));
        m_page.underlineData();
        m_buf.source.clear();
        h.quote = 0;
        if (b == '>')
            h.inScript = false;
    }
}

HS_STEP void HtmlByteScanner::headTagFlags(HeadState &h, unsigned char b)
{
    if (b == '<') {
        if (!h.inScript)
            h.inTag = true;
    } else if (b == '>') {
        h.inTag = false;
        h.metaRec = h.descriptionRec = h.keywordsRec = h.ogRec = h.twitterRec = h.contentRec = h.canonicalRec = 0;
        h.hrefRec = h.baseRec = 0;
        h.inMeta = h.takeDescription = h.takeKeywords = h.ogSeen = h.twitterSeen = h.inContentValue = false;
        h.canonicalSeen = h.inHrefValue = h.baseSeen = false;
    }
}

HS_STEP void HtmlByteScanner::title(HeadState &h, unsigned char b)
{
    if (h.titleRec == 7) {
        if (b == '<')
            h.titleRec = 1;
        else
            m_buf.title.add(b);
    } else if (h.titleRec == 6) {
        if (b == '>')
            h.titleRec = 7;
    } else if (htmlscan::matches(b, "<title"[h.titleRec])) {
        ++h.titleRec;
    } else {
        h.titleRec = 0;
    }
}

// Description, keywords (not of Open Graph or Twitter tags) and robots words of meta tags.
HS_STEP void HtmlByteScanner::metaFacts(HeadState &h, unsigned char b)
{
    using htmlscan::recognise;
    if (recognise(h.metaRec, b, "<meta", 1u << 1))
        h.inMeta = true;
    if (!h.inMeta)
        return;
    if (h.takeDescription && h.inContentValue && m_buf.description.ends(b, h.quote, false))
        h.takeDescription = h.inContentValue = false;
    if (h.takeKeywords && h.inContentValue && m_buf.keywords.ends(b, h.quote, false))
        h.takeKeywords = h.inContentValue = false;
    if (recognise(h.ogRec, b, "og:"))
        h.ogSeen = true;
    if (recognise(h.twitterRec, b, "twitter:"))
        h.twitterSeen = true;
    if (recognise(h.descriptionRec, b, "description") && !h.ogSeen && !h.twitterSeen)
        h.takeDescription = true;
    if (recognise(h.keywordsRec, b, "keywords") && !h.ogSeen && !h.twitterSeen)
        h.takeKeywords = true;
    if (h.contentRec < 7) {
        if (recognise(h.contentRec, b, "content"))
            h.contentRec = 7;
    } else if (h.contentRec == 7) {
        if (b == '=')
            h.contentRec = 8;
    } else if (b == '"' || b == '\'') {
        h.inContentValue = true;
        h.quote = b;
        h.contentRec = 0;
    }
    if (recognise(h.noindexRec, b, "noindex"))
        m_page.m_headContainsNoIndex = true;
    if (recognise(h.nofollowRec, b, "nofollow"))
        m_page.m_headContainsNoFollow = true;
}

// The href of a canonical link or of the base tag.
HS_STEP void HtmlByteScanner::canonicalAndBase(HeadState &h, unsigned char b)
{
    if (h.canonicalSeen && h.inHrefValue && h.inTag && !h.inScript && m_buf.canonical.ends(b, h.quote, false))
        h.canonicalSeen = h.inHrefValue = false;
    // Not inside an href value, whose URL may well contain the word.
    if (h.inTag && !h.inScript && !h.inHrefValue && h.hrefRec != 6 &&
        htmlscan::recognise(h.canonicalRec, b, "canonical")) {
        h.canonicalSeen = true;
        m_buf.canonical.clear();
    }
    if (h.baseSeen && h.inHrefValue && m_buf.base.ends(b, h.quote, false))
        h.baseSeen = h.inHrefValue = false;
    switch (h.hrefRec) {
    case 4:
        if (htmlscan::matches(b, 'l'))
            h.hrefRec = 0;
        else if (b == '=')
            h.hrefRec = 5;
        break;
    case 5:
        if (b == '"' || b == '\'') {
            h.inHrefValue = true;
            h.quote = b;
            h.hrefRec = 0;
            break;
        }
        if (htmlscan::isScannerSpace(b))
            break;
        h.hrefRec = 6;
        [[fallthrough]];
    case 6:
        // An unquoted value: its bytes up to the tag's end, whitespace left out.
        if (!htmlscan::isScannerSpace(b)) {
            if (h.canonicalSeen)
                m_buf.canonical.add(b);
            if (h.baseSeen)
                m_buf.base.add(b);
        }
        break;
    default:
        if (htmlscan::recognise(h.hrefRec, b, "href"))
            h.hrefRec = 4;
        break;
    }
}

// Base and link tags, and the end of the head.
HS_STEP void HtmlByteScanner::headElements(HeadState &h, unsigned char b)
{
    using htmlscan::recognise;
    if (recognise(h.baseRec, b, "<base", 1u << 1))
        h.baseSeen = true;
    if (recognise(h.linkRec, b, "<link", 1u << 1))
        h.inLinkTag = true;
    if (h.inScript)
        return;
    if (h.headEndRec == 6) {
        h.headEndRec = 0;
        if (!htmlscan::matches(b, 'e'))
            h.headEnded = true;
    } else if (recognise(h.headEndRec, b, "</head", (1u << 1) | (1u << 2))) {
        h.headEndRec = 6;
    }
    if (recognise(h.bodyRec, b, "<body", 1u << 1))
        h.bodyStarted = true;
}

// A script's source attribute, and the script's start and end.
HS_STEP void HtmlByteScanner::headScripts(HeadState &h, unsigned char b)
{
    if (h.inScript && h.inTag) {
        switch (h.scriptSrcRec) {
        case 3:
            if (b == '=')
                h.scriptSrcRec = 4;
            else if (!htmlscan::isScannerSpace(b))
                h.scriptSrcRec = 0;
            break;
        case 4:
            if (!htmlscan::isScannerSpace(b)) {
                h.quote = m_buf.source.open(b);
                h.inSourceValue = true;
                h.scriptSrcRec = 0;
            }
            break;
        default:
            if (htmlscan::recognise(h.scriptSrcRec, b, "src"))
                h.scriptSrcRec = 3;
            break;
        }
    }
    if (htmlscan::recognise(h.scriptStartRec, b, "<script"))
        h.inScript = true;
    if (htmlscan::recognise(h.scriptEndRec, b, "</script", 1u << 1))
        h.inScript = false;
}

// ----- Body pass

HS_STEP void HtmlByteScanner::addText(BodyState &s, unsigned char c)
{
    if (s.textCount >= m_l - 2) {
        s.textCut = true;
        return;
    }
    if (m_body.ignoring && (s.inNav || s.inHeader || s.inFooter))
        return;
    if (m_body.consolidate && s.textCount >= 2 && htmlscan::isWhitespaceSet(c)) {
        if (!htmlscan::isWhitespaceSet(static_cast<unsigned char>(s.text[s.textCount - 1])))
            s.text[s.textCount++] = ' ';
        return;
    }
    s.text[s.textCount++] = char(c);
}

HS_STEP void HtmlByteScanner::addSeparator(BodyState &s)
{
    if (s.textCount >= m_l - 2)
        return;
    if (m_body.ignoring && (s.inNav || s.inHeader || s.inFooter))
        return;
    if (m_body.consolidate && s.textCount >= 2 &&
        htmlscan::isWhitespaceSet(static_cast<unsigned char>(s.text[s.textCount - 1])))
        return;
    s.text[s.textCount++] = ' ';
}

// The end of an anchor: its text completes the record.
HS_STEP void HtmlByteScanner::closeAnchor(BodyState &s)
{
    s.linkOpen = false;
    m_page.addLinkTextToCollection(valueText(m_buf.linkText));
    m_buf.linkText.clear();
    m_page.underlineData();
}

HS_STEP bool HtmlByteScanner::bodyStep(BodyState &s)
{
    const unsigned char b = s.b = m_data[s.counter++];
    // Every element recogniser starts with '<': while none is under way, only a '<' concerns them.
    const bool tagWatch = s.tagSeq || b == '<';
    tagEdgesAndText(s, b);
    // Values being read, and the ends of area and image tags.
    if (s.inHrefValue || s.inSrcValue || s.inActionValue || b == '>') {
        anchorAndAreaValues(s, b);
        frameAndFormValues(s, b);
        imageValue(s, b);
        linkTagAndScriptValues(s, b);
    }
    if (!s.isSOC && s.linkOpen && !s.inTag && b != '<' && b != '>')
        m_buf.linkText.add(b);
    if (s.inComment && htmlscan::commentEnds(s.commentEndRec, b))
        s.inComment = false;
    scriptsStylesAndComments(s, b, tagWatch);
    // Attributes and elements, outside scripts, styles and comments.
    if (!s.isSOC) {
        altText(s, b);
        if (tagWatch)
            anchorStart(s, b);
        href(s, b);
        // Nofollow, in tags and text alike.
        if (s.counter - 1 != s.nofollowBlockedAt && htmlscan::recognise(s.nofollowRec, b, "nofollow"))
            m_page.m_nofollow = true;
        formAction(s, b);
    }
    src(s, b);
    if (!s.isSOC && tagWatch) {
        imagesAndSections(s, b);
        linkTagsAndAnchorEnds(s, b);
        framesFormsAndHeadings(s, b);
    }
    return tagWatch;
}

// Tag edges, words and the visible text.
HS_STEP void HtmlByteScanner::tagEdgesAndText(BodyState &s, unsigned char b)
{
    if (b == '>') {
        if (!s.inScript)
            s.inTag = false;
        s.inWord = false;
        s.inScriptTag = false;
        s.quote = 0;
        s.altRec = 0;
        s.srcRec = 0;
        s.linkTagRec = 0;
        m_buf.alt.clear();
    } else if (b == '<') {
        if (!s.inScript)
            s.inTag = true;
        s.inWord = false;
        s.inAnchor = s.inArea = s.inForm = s.inFrame = s.inLinkTag = false;
        s.scriptStartRec = 0;
        s.selfCloseRec = 0;
        // An "h", "hr" or "href" met in the text of an anchor ends with it: left half-way, it would
        // swallow the href of the next anchor.
        s.hrefRec = 0;
    } else if (!s.inTag) {
        if (b >= 0x01 && b <= 0x26) {
            s.inWord = false;
        } else if (!s.inWord) {
            s.inWord = true;
            ++m_page.m_wordCount;
        }
        if (!s.isSOC) {
            addText(s, b);
            if (s.headingLevel)
                m_buf.heading.add(b);
        }
    }
}

// The href values of anchors and areas, and the end of an area tag.
HS_STEP void HtmlByteScanner::anchorAndAreaValues(BodyState &s, unsigned char b)
{
    if (!s.isSOC && s.inAnchor && s.inHrefValue && m_url.ends(b, s.quote)) {
        s.inHrefValue = false;
        m_page.addURLToCollection(valueText(m_url));
        m_url.clear();
        s.quote = 0;
        s.linkOpen = true;
        if (b == '>')
            s.inAnchor = false;
    }
    if (!s.isSOC && s.inArea && s.inHrefValue && m_url.ends(b, s.quote)) {
        m_page.addURLToCollection(valueText(m_url));
        m_url.clear();
        s.inHrefValue = false;
    }
    if (s.inArea && b == '>') {
        s.inArea = false;
        m_page.underlineData();
    }
}

// The src value of a frame and the action value of a form.
HS_STEP void HtmlByteScanner::frameAndFormValues(BodyState &s, unsigned char b)
{
    if (s.isSOC)
        return;
    if (s.inFrame && s.inSrcValue && m_url.ends(b, s.quote)) {
        s.inSrcValue = false;
        m_page.addURLToCollection(valueText(m_url));
        m_page.underlineData();
        m_url.clear();
        s.quote = 0;
        if (b == '>')
            s.inFrame = false;
    }
    if (s.inForm && s.inActionValue && m_url.ends(b, s.quote)) {
        s.inActionValue = false;
        s.inForm = false;
        m_page.addFormActionToCollection(valueText(m_url));
        m_page.underlineData();
        m_url.clear();
        s.quote = 0;
    }
}

// An image's src or srcset value, and the end of an image tag.
HS_STEP void HtmlByteScanner::imageValue(BodyState &s, unsigned char b)
{
    if (!m_checkImages)
        return;
    if (!s.isSOC && s.inImage && s.inSrcValue && m_url.ends(b, s.quote)) {
        if (s.srcset)
            m_page.addURLsToCollection(HlvnParser::splitSrcsFromSrcset(valueText(m_url)));
        else
            m_page.addURLToCollection(valueText(m_url));
        m_url.clear();
        s.inSrcValue = false;
    }
    if (s.inImage && b == '>') {
        s.inImage = false;
        m_page.m_nofollow = false;
        m_page.underlineData();
    }
}

// The href of a link tag and the src of a script.
HS_STEP void HtmlByteScanner::linkTagAndScriptValues(BodyState &s, unsigned char b)
{
    if (!s.isSOC && s.inLinkTag && s.inHrefValue && !s.canonicalSeen && m_buf.linkedFile.ends(b, s.quote)) {
        s.inHrefValue = false;
        m_page.addLinkedFileToCollection(valueText(m_buf.linkedFile));
        m_page.underlineData();
        m_buf.linkedFile.clear();
        s.quote = 0;
        if (b == '>')
            s.inLinkTag = false;
    }
    if (s.inScript && s.inSrcValue && m_url.ends(b, s.quote)) {
        // The value is over: without clearing the flag the rest of the script would run into the
        // buffer and every later '>' would add another linked file.
        s.inSrcValue = false;
        if (s.headEndedNormally) {
            m_page.addLinkedFileToCollection(valueText(m_url));
            m_page.underlineData();
        }
        m_url.clear();
        s.quote = 0;
    }
}

// In a tag: comment, script and style starts, self-closing tags, style ends; then script ends.
HS_STEP void HtmlByteScanner::scriptsStylesAndComments(BodyState &s, unsigned char b, bool tagWatch)
{
    using htmlscan::recognise;
    if (s.inTag || b == '<' || b == '>') {
        if (b == '>')
            addSeparator(s);
        if (tagWatch && recognise(s.commentStartRec, b, "<!--"))
            s.inComment = true;
        if (tagWatch && s.scriptStartRec < 7) {
            if (htmlscan::matches(b, "<script"[s.scriptStartRec])) {
                if (++s.scriptStartRec == 7) {
                    s.inScript = true;
                    s.inScriptTag = true;
                }
            } else {
                s.scriptStartRec = 0;
            }
        }
        if (s.selfCloseRec == 1) {
            if (b == '>') {
                if (s.scriptStartRec == 7)
                    s.inScript = false;
                s.selfCloseRec = 0;
            } else {
                s.selfCloseRec = 0;
                s.scriptStartRec = 0;
            }
        } else if (b == '/') {
            s.selfCloseRec = 1;
        }
        if (tagWatch && recognise(s.styleRec, b, "<style"))
            s.inStyle = true;
        if (s.styleEndRec == 0) {
            if (b == '/')
                s.styleEndRec = 1;
        } else if (recognise(s.styleEndRec, b, "/style")) {
            s.inStyle = false;
        }
        s.isSOC = s.inScript || s.inStyle || s.inComment;
    }
    if (tagWatch && recognise(s.scriptEndRec, b, "</script", 1u << 1))
        s.inScript = false;
}

HS_STEP void HtmlByteScanner::altText(BodyState &s, unsigned char b)
{
    if (s.altRec >= 3 && !s.inTag)
        s.altRec = 0;
    switch (s.altRec) {
    case 0:
        if (s.inTag && htmlscan::matches(b, 'a') && s.counter - 1 != s.altBlockedAt)
            s.altRec = 1;
        break;
    case 1:
        s.altRec = htmlscan::matches(b, 'l') ? 2 : 0;
        break;
    case 2:
        s.altRec = htmlscan::matches(b, 't') ? 3 : 0;
        break;
    case 3:
        if (b == '=')
            s.altRec = 4;
        else if (!htmlscan::isScannerSpace(b))
            s.altRec = 0;
        break;
    case 4:
        if (htmlscan::isScannerSpace(b) || b == '>')
            break;
        s.altRec = 5;
        if (b == '"' || b == '\'')
            break;
        [[fallthrough]];
    case 5:
        // Either quote ends the value, and so does the tag's end (the value is then dropped).
        if (b == '"' || b == '\'' || b == '>') {
            if (b != '>')
                m_page.addAltTextToCollection(valueText(m_buf.alt));
            m_buf.alt.clear();
            s.altRec = 0;
        } else {
            if (!m_buf.alt.add(b) && m_body.logAltOverflow)
                hsLog(1, QStringLiteral("alt text overflow - more than 1000 characters"));
            if (m_body.includeAlt)
                addText(s, b);
        }
        break;
    }
}

// "<a" and scanner whitespace opens an anchor, "<ar" an area.
HS_STEP void HtmlByteScanner::anchorStart(BodyState &s, unsigned char b)
{
    switch (s.anchorRec) {
    case 0:
        if (b == '<')
            s.anchorRec = 1;
        break;
    case 1:
        if (htmlscan::matches(b, 'a'))
            s.anchorRec = 2;
        else if (!htmlscan::isScannerSpace(b))
            s.anchorRec = 0;
        break;
    default:
        if (htmlscan::isScannerSpace(b))
            s.inAnchor = true;
        else if (htmlscan::matches(b, 'r'))
            s.inArea = true;
        s.anchorRec = 0;
        break;
    }
}

// The href attribute of an anchor, area or link tag.
HS_STEP void HtmlByteScanner::href(BodyState &s, unsigned char b)
{
    if (!(s.inAnchor || s.inArea || s.inLinkTag) || s.inHrefValue)
        return;
    switch (s.hrefRec) {
    case 0:
        if (htmlscan::isScannerSpace(b))
            s.hrefRec = 1;
        break;
    case 1:
        if (htmlscan::matches(b, 'h'))
            s.hrefRec = 2;
        else if (!htmlscan::isScannerSpace(b))
            s.hrefRec = 0;
        break;
    case 2:
    case 3:
    case 4:
        s.hrefRec = htmlscan::matches(b, "href"[s.hrefRec - 1]) ? s.hrefRec + 1 : 0;
        break;
    case 5:
        if (htmlscan::matches(b, 'l'))
            s.hrefRec = 0;
        else if (b == '=')
            s.hrefRec = 6;
        else if (!htmlscan::isWhitespaceSet(b))
            s.hrefRec = 0;
        break;
    case 6:
        if (!htmlscan::isScannerSpace(b)) {
            s.quote = (s.inLinkTag ? m_buf.linkedFile : m_url).open(b);
            s.inHrefValue = true;
            s.hrefRec = 0;
        }
        break;
    }
}

// A form's action attribute (not while its value is being read: "action=" inside the URL is data).
HS_STEP void HtmlByteScanner::formAction(BodyState &s, unsigned char b)
{
    if (!s.inForm || s.inActionValue)
        return;
    if (s.actionRec < 6) {
        if (htmlscan::recognise(s.actionRec, b, "action"))
            s.actionRec = 6;
    } else if (s.actionRec == 6) {
        if (b == '=')
            s.actionRec = 7;
    } else if (!htmlscan::isScannerSpace(b)) {
        s.quote = m_url.open(b);
        s.inActionValue = true;
        s.actionRec = 0;
    }
}

// Src and srcset of images and frames, and src in a script's opening tag (not while a src value is
// being read).
HS_STEP void HtmlByteScanner::src(BodyState &s, unsigned char b)
{
    using htmlscan::isScannerSpace;
    using htmlscan::matches;
    if (!((!s.isSOC || s.inScriptTag) && (s.inImage || s.inFrame || s.inScriptTag) && !s.inSrcValue))
        return;
    switch (s.srcRec) {
    case 3:
        if (matches(b, 's')) {
            s.srcRec = 4;
        } else if (b == '=') {
            s.pendingSrcset = false;
            s.srcRec = 7;
        } else if (isScannerSpace(b)) {
            s.pendingSrcset = false;
            s.srcRec = 6;
        } else {
            s.srcRec = 0;
        }
        break;
    case 4:
        s.srcRec = matches(b, 'e') ? 5 : 0;
        break;
    case 5:
        if (matches(b, 't')) {
            s.pendingSrcset = true;
            s.srcRec = 6;
        } else {
            s.srcRec = 0;
        }
        break;
    case 6:
        if (b == '=')
            s.srcRec = 7;
        else if (!isScannerSpace(b))
            s.srcRec = 0;
        break;
    case 7:
        if (!isScannerSpace(b)) {
            s.quote = m_url.open(b);
            s.inSrcValue = true;
            s.srcset = s.pendingSrcset;
            s.srcRec = 0;
        }
        break;
    default:
        if (htmlscan::recognise(s.srcRec, b, "src"))
            s.srcRec = 3;
        break;
    }
}

// Images, and the nav, header and footer sections whose text may be left out.
HS_STEP void HtmlByteScanner::imagesAndSections(BodyState &s, unsigned char b)
{
    using htmlscan::sectionRec;
    if (m_checkImages && htmlscan::recognise(s.imgRec, b, "<img", 1u << 1))
        s.inImage = true;
    if (m_body.ignoreNav) {
        if (sectionRec(s.navOpenRec, b, "nav", 3))
            s.inNav = true;
        if (sectionRec(s.navCloseRec, b, "/nav", 4))
            s.inNav = false;
    }
    if (m_body.ignoreHeader) {
        if (sectionRec(s.headerOpenRec, b, "header", 6))
            s.inHeader = true;
        if (sectionRec(s.headerCloseRec, b, "/header", 7))
            s.inHeader = false;
        if (sectionRec(s.footerOpenRec, b, "footer", 6))
            s.inFooter = true;
        if (sectionRec(s.footerCloseRec, b, "/footer", 7))
            s.inFooter = false;
    }
}

// Link tags of the body, and the ends of anchors.
HS_STEP void HtmlByteScanner::linkTagsAndAnchorEnds(BodyState &s, unsigned char b)
{
    if (s.headEndedNormally && htmlscan::recognise(s.linkTagRec, b, "<link", 1u << 1))
        s.inLinkTag = true;
    if (htmlscan::recognise(s.closeAnchorRec, b, "</a", (1u << 1) | (1u << 2)))
        closeAnchor(s);
}

HS_STEP void HtmlByteScanner::framesFormsAndHeadings(BodyState &s, unsigned char b)
{
    using htmlscan::recognise;
    if (s.frameRec == 6) {
        s.frameRec = 0;
        if (htmlscan::isScannerSpace(b))
            s.inFrame = true;
    } else if (recognise(s.frameRec, b, "<frame", 1u << 1)) {
        s.frameRec = 6;
    }
    if (s.formRec == 5) {
        s.formRec = 0;
        if (htmlscan::isScannerSpace(b))
            s.inForm = true;
    } else if (recognise(s.formRec, b, "<form", 1u << 1)) {
        s.formRec = 5;
    }
    if (!m_seoOn)
        return;
    if (s.headingOpenRec == 2) {
        s.headingOpenRec = 0;
        if (b >= '1' && b <= '4')
            s.headingLevel = b - '0';
    } else if (recognise(s.headingOpenRec, b, "<h", 1u << 1)) {
        s.headingOpenRec = 2;
    }
    if (recognise(s.headingCloseRec, b, "</h", (1u << 1) | (1u << 2))) {
        if (m_buf.heading.count > 0 && s.headingLevel <= m_body.headingLevelMax)
            m_page.addHeadingToCollection(valueText(m_buf.heading), s.headingLevel);
        m_buf.heading.clear();
        s.headingLevel = 0;
    }
}

HS_STEP bool HtmlByteScanner::elementRecogniserBusy(const BodyState &s)
{
    return (s.commentStartRec | s.scriptEndRec | s.anchorRec | s.imgRec | s.linkTagRec | s.closeAnchorRec |
            s.frameRec | s.formRec | s.headingOpenRec | s.headingCloseRec | s.navOpenRec | s.navCloseRec |
            s.headerOpenRec | s.headerCloseRec | s.footerOpenRec | s.footerCloseRec | s.styleRec |
            (s.scriptStartRec != 7 ? s.scriptStartRec : 0)) != 0;
}

#undef HS_STEP
