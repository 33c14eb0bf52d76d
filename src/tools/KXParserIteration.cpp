// KXParser: links, frames, images and their texts, element texts, URL lists and nested XML items.
#include "KXParser.h"

#include "HlvnDbItem.h"
#include "HlvnXmlTag.h"
#include "Log.h"

namespace {

// Texts hold at most this many bytes of page text (markers come on top).
constexpr int kTextLimit = 1500;

}  // namespace

// The plain list mode is asked before the XML mode, so it wins when both are set. In a page, a tag
// that lacks its address attribute is passed over and the loop goes on; none from one of the value
// methods is handed straight to the caller.
std::optional<QString> KXParser::getNextHref(bool images, bool trim)
{
    if (!m_hasData) {
        hsLog(1, QStringLiteral("getNextHref returning nil (no data)"));
        return std::nullopt;
    }
    if (m_plaintextmode)
        return getNextHttp();
    if (m_xmlmode)
        return getNextXml();
    for (;;) {
        if (m_counter >= m_l || !moveIntoNextTag())
            return std::nullopt;
        // These flags tell getLinkText where the text of the returned value lies, so they are
        // cleared at each tag and set again only once a frame or image value is complete.
        m_lastWasImg = m_lastWasFrame = false;
        if (isThisAnATag()) {
            // Stays false unless the parser was asked to heed nofollow; a nofollow in the head
            // then marks every anchor without looking at its own attributes.
            m_nofollow = m_followNofollow && (m_headContainsNofollow || isThisNofollow());
            if (moveToStartOfUrl())
                return anchorValue(trim);
        } else if (isThisAScriptTag()) {
            if (!skipScript())
                return std::nullopt;
        } else if (isThisAFrameTag()) {
            if (moveToStartOfSrc())
                return frameValue(trim);
        } else if (isThisAnImgTag() && images) {
            if (moveToStartOfSrc())
                return imageValue(trim);
        }
    }
}

bool KXParser::skipScript()
{
    m_isScriptOrComment = true;
    if (!moveIntoNextTag())
        return false;
    while (!isThisEndScriptTag())
        if (!moveIntoNextTag())
            return false;
    m_isScriptOrComment = false;
    return true;
}

std::optional<QString> KXParser::anchorValue(bool trim)
{
    // A zref value is not read at all; the fixed text stands in for it, the same one the head
    // methods answer with.
    if (m_zrefFound)
        return QStringLiteral("MCMS zref");
    char value[kBufferSize + 1];
    if (!captureToTagEnd(value, kBufferSize, false, trim))
        return std::nullopt;
    return decodedValue(value);
}

std::optional<QString> KXParser::frameValue(bool trim)
{
    char value[kBufferSize + 1];
    if (!captureToTagEnd(value, kBufferSize, false, trim))
        return std::nullopt;
    // Only one encoding is tried here, the page's own or UTF-8 when none is set; bytes that do not
    // fit it give none.
    const std::optional<QString> text =
        TextEncoding::decode(value, qsizetype(std::strlen(value)), m_useEncoding ? m_useEncoding : HsEncoding::UTF8);
    if (!text)
        return std::nullopt;
    QString out = unescapeEntities(*text);
    out.replace(u' ', QLatin1String("%20"));
    m_lastWasFrame = true;
    return out;
}

std::optional<QString> KXParser::imageValue(bool trim)
{
    // The cursor stays at the end of the source, where getLinkText looks for the alt attribute.
    char value[kBufferSize + 1];
    int n = 0;
    if (!captureValue(value, kBufferSize, n, false))
        return std::nullopt;
    if (trim)
        trimQuotesAndBlanks(value);
    std::optional<QString> text = decodedValue(value);
    // Set only for a value that could be decoded; it sends getLinkText to the alt attribute
    // instead of the anchor's content.
    if (text)
        m_lastWasImg = true;
    return text;
}

bool KXParser::moveToStartOfUrl()
{
    // Nothing checks for '=': the value of a hreflang attribute starts at its 'l'.
    return findHrefStart(false);
}

// Appends the alt text from the current byte on, so digOutAlt must have succeeded just before.
// Stops at the closing quote of the kind that opened it, at '>' or at the limit, which also counts
// what the text already holds. False means the data ran out.
bool KXParser::captureAlt(QByteArray &text)
{
    const signed char closing = m_insideQuotes ? '"' : '\'';
    while (m_aBuffer != closing && m_aBuffer != '>' && text.size() < kTextLimit) {
        // Drops control bytes only. Bytes from 0x80 up are negative as signed chars and must be
        // kept: 0xE9 arrives as -23.
        if (m_aBuffer < 0 || m_aBuffer > 31)
            text.append(char(m_aBuffer));
        if (!getNextByte())
            return false;
    }
    return true;
}

// Never gives none: empty or undecodable bytes become "", so that callers can keep none for the
// end of the data. The text is cut at its first zero byte.
std::optional<QString> KXParser::finishText(const QByteArray &text) const
{
    if (text.isEmpty())
        return QString(QLatin1String(""));
    const qsizetype nul = text.indexOf('\0');
    const std::optional<QString> decoded = decodeChain(text.constData(), nul < 0 ? text.size() : nul);
    if (!decoded)
        return QString(QLatin1String(""));
    return unescapeEntities(decoded->trimmed());
}

std::optional<QString> KXParser::getLinkText()
{
    if (m_plaintextmode || m_lastWasFrame)
        return QString(QLatin1String(""));
    if (!m_lastWasImg)
        return anchorText();
    QByteArray text;
    if (!digOutAlt())
        return QString(QLatin1String(""));
    if (!captureAlt(text))
        return std::nullopt;
    return finishText(text);
}

// The anchor's content up to '/a' inside a tag, the next '<a ' or an image (whose alt text ends it).
std::optional<QString> KXParser::anchorText()
{
    QByteArray text;
    text.reserve(kTextLimit + 16);
    // Three small matchers run side by side over the bytes inside tags. For "</a" the '/' takes
    // endState to 1 and the 'a' to 2, which ends the loop; any other byte after the '/' puts it
    // back to 0.
    int endState = 0, imageState = 0, nextState = 0;
    qint64 imagePosition = -1;
    while (endState < 2 && nextState < 2 && imageState < 3 && text.size() < kTextLimit) {
        if (!getNextByte())
            return std::nullopt;
        const signed char b = m_aBuffer;
        const bool inTag = m_insideBrackets;
        if (endState == 0)
            endState = b == '/' && inTag ? 1 : 0;
        else
            endState = sameLetter(b, 'a') && inTag ? 2 : 0;
        static const char imageLetters[] = "img";
        imageState = sameLetter(b, imageLetters[imageState]) && inTag ? imageState + 1 : 0;
        if (imageState == 3) {
            // One byte before the image's '<', so that a later scan meets the image tag again.
            // With '<' at 20 the 'g' is at 23 and the cursor at 24, which gives 19.
            imagePosition = m_counter - 5;
            if (digOutAlt()) {
                // The first byte of the value is already the closing quote, so the alt attribute
                // is there but empty.
                if (m_aBuffer == (m_insideQuotes ? '"' : '\''))
                    text.append("no alt text");
                if (!captureAlt(text))
                    return std::nullopt;
            }
        }
        if (nextState == 0) {
            nextState = sameLetter(b, 'a') && inTag ? 1 : 0;
        } else if ((b == ' ' || b == '\n' || b == '\r' || b == '\t') && inTag) {
            nextState = 2;
            // Back onto the '<' of the next anchor, or getNextHref would miss it. With '<' at 40
            // the blank is at 42 and the cursor at 43, so the next read starts at 40. A tag such
            // as "<abbr" does not get here, as its 'b' resets the state.
            m_counter = qMax<qint64>(0, m_counter - 3);
        } else {
            nextState = 0;
        }
        if (imageState < 3 && !m_insideBrackets && b != '<' && b != '>')
            text.append(char(b));
    }
    if (imagePosition > 0)
        m_counter = imagePosition;
    return finishText(text);
}

// After an image value this answers with a marker and the alt text. Otherwise it collects the
// bytes behind the one read last up to the next '<'; text that reaches the limit leaves the cursor
// in the middle, and the next call goes on from there.
std::optional<QString> KXParser::getData()
{
    if (m_plaintextmode)
        return QString(QLatin1String(""));
    QByteArray text;
    text.reserve(kTextLimit + 16);
    if (m_lastWasImg) {
        text.append("[img src]");
        if (digOutAlt()) {
            text.append(':');
            if (m_aBuffer == (m_insideQuotes ? '"' : '\''))
                text.append("no alt text");
            if (!captureAlt(text))
                return std::nullopt;
        }
        return finishText(text);
    }
    while (m_aBuffer != '<' && text.size() < kTextLimit) {
        if (!getNextByte())
            return std::nullopt;
        if (m_aBuffer != '<')
            text.append(char(m_aBuffer));
    }
    if (m_aBuffer == '<') {
        m_lastTagPassed = qint32(m_counter);
        if (!getNextByte())
            return std::nullopt;
        // A look ahead only: an image right behind the text adds its marker and alt text, but its
        // tag is still left for the next getTag.
        if (isThisAnImgTag()) {
            text.append("[linked img]");
            if (digOutAlt()) {
                text.append(':');
                if (!captureAlt(text))
                    return std::nullopt;
            }
        }
        // The next read gives that '<' again.
        m_counter = m_lastTagPassed - 1;
    }
    return finishText(text);
}

std::optional<QString> KXParser::getNextXml()
{
    for (;;) {
        const std::shared_ptr<HlvnXmlTag> tag = getTag(false);
        if (!tag)
            return std::nullopt;
        // The whole tag content must be "loc", so "image:loc" is passed over.
        if (tag->isClosing() || tag->getData().compare(QLatin1String("loc"), Qt::CaseInsensitive) != 0)
            continue;
        std::optional<QString> loc = getData();
        if (!loc)
            return std::nullopt;
        loc->remove(u'\r');
        loc->remove(u'\n');
        // getData stopped in front of the next '<'; this takes the tag there, normally the closing
        // loc.
        getTag(false);
        return loc;
    }
}

std::optional<QString> KXParser::getNextHttp()
{
    if (!getNextByte())
        return std::nullopt;
    // Blanks, control bytes and commas separate entries. Bytes from 0x80 up are negative here and
    // so count as separators too.
    while (m_aBuffer <= 32 || m_aBuffer == ',')
        if (!getNextByte())
            return std::nullopt;
    char entry[kBufferSize + 1];
    int n = 0;
    while (m_aBuffer >= 33 && m_aBuffer != ',' && n < kBufferSize) {
        entry[n++] = char(m_aBuffer);
        // The end of the data ends the entry but does not discard it, so a last entry without a
        // separator is still returned.
        if (!getNextByte())
            break;
    }
    entry[n] = '\0';
    trimThisCharacter('\'', entry);
    trimThisCharacter('"', entry);
    QString text = unescapeEntities(QString::fromLatin1(entry));
    // The entry itself holds no blanks, so one found here comes from a decoded reference.
    text.replace(u' ', QLatin1String("%20"));
    return text;
}

std::optional<QString> KXParser::getNextImg()
{
    return sourceValue(&RobotByteScanner::isThisAnImgTag, "KXParser getNextImg returning nil (no data)");
}

std::optional<QString> KXParser::getNextScriptSrc()
{
    return sourceValue(&RobotByteScanner::isThisAScriptTag, "getNextScriptSrc returning nil (no data)");
}

// The shared loop of getNextImg and getNextScriptSrc, which differ only in the recogniser and the
// log line. Tags without a src are passed over; a value that is not ASCII gives none.
std::optional<QString> KXParser::sourceValue(bool (RobotByteScanner::*recogniser)(), const char *noDataLine)
{
    if (!m_hasData) {
        hsLog(1, QLatin1String(noDataLine));
        return std::nullopt;
    }
    while (m_counter < m_l) {
        if (!moveIntoNextTag())
            return std::nullopt;
        if (!(this->*recogniser)() || !moveToStartOfSrc())
            continue;
        char value[kBufferSize + 1];
        if (!captureToTagEnd(value, kBufferSize, false, true))
            return std::nullopt;
        const std::optional<QString> text = TextEncoding::decode(value, qsizetype(std::strlen(value)), HsEncoding::ASCII);
        if (!text)
            return std::nullopt;
        QString out = unescapeEntities(*text);
        out.replace(u' ', QLatin1String("%20"));
        m_lastWasImg = true;
        return out;
    }
    return std::nullopt;
}

// m_indent counts the open elements and outlives the call, so the next item is sought from the
// depth reached. In <list><group><row><name>x</name> the fourth level gives the item "name" with
// data "x", parent "row" and grandparent "group". A following sibling inside the same row comes
// without the new parent mark.
std::shared_ptr<HlvnDbItem> KXParser::getItem(const void *)
{
    bool newParent = false;
    for (;;) {
        if (m_indent >= 4) {
            m_content = getData();
            if (!m_content)
                return nullptr;
            auto item = std::make_shared<HlvnDbItem>();
            item->setData(*m_content);
            item->setName(m_lastTagName);
            item->setParentName(m_parent);
            item->setGrandParentName(m_grandParent);
            item->setNewParent(newParent);
            // Takes the item's closing tag here, outside the counting below, which is why the
            // depth is lowered by hand.
            getTag(true);
            --m_indent;
            return item;
        }
        const std::shared_ptr<HlvnXmlTag> tag = getTag(false);
        if (!tag)
            return nullptr;
        m_lastTagName = tag->getData();
        if (tag->isClosing()) {
            --m_indent;
        } else {
            ++m_indent;
            if (m_indent == 2)
                m_grandParent = m_lastTagName;
            if (m_indent == 3) {
                m_parent = m_lastTagName;
                newParent = true;
            }
        }
        // The outermost element has been closed, so there are no more items.
        if (m_indent == 0)
            return nullptr;
    }
}
