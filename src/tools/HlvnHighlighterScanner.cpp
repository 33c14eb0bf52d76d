#include "HlvnHighlighterScanner.h"

#include "Log.h"

#include <cstring>
#include <limits>

HlvnHighlighterScanner::HlvnHighlighterScanner()
{
    // Words are never counted here: the counted region starts beyond any page.
    m_endHead = std::numeric_limits<qint32>::max();
}

void HlvnHighlighterScanner::setPage(const std::optional<QByteArray> &page)
{
    if (page)
        setPageBytes(*page);
    else
        dropPageBytes();
    m_counter = 0;
    m_aBuffer = 0;
}

std::optional<QString> HlvnHighlighterScanner::getNextHref(bool images, bool trim)
{
    for (;;) {
        if (m_counter >= m_l || !moveIntoNextTag())
            return std::nullopt;
        if (isThisAnATag()) {
            if (moveToStartOfUrl())
                return collectValue(trim);
        } else if (isThisAScriptTag()) {
            do {
                if (!moveIntoNextTag())
                    return std::nullopt;
            } while (!isThisEndScriptTag());
        } else if (isThisAFrameTag()) {
            if (moveToStartOfSrc())
                return collectValue(trim);
        } else if (isThisAnImgTag() && images) {
            if (moveToStartOfSrc())
                return collectValue(trim);
        }
    }
}

std::optional<QString> HlvnHighlighterScanner::collectValue(bool trim)
{
    char value[kBufferSize];
    int n = 0;
    if (!captureValue(value, kValueLimit, n, true) || !readToTagEnd())
        return std::nullopt;
    if (trim)
        trimQuotesAndBlanks(value);
    return urlStringFromBuffer(value);
}

bool HlvnHighlighterScanner::moveToStartOfUrl()
{
    m_insideQuotes = m_insideSingleQuotes = false;
    signed char previous = m_aBuffer;
    for (bool found = false; !found;) {
        while (!sameLetter(m_aBuffer, 'h') && !sameLetter(m_aBuffer, 'z')) {
            previous = m_aBuffer;
            if (!getNextByte() || m_aBuffer == '>')
                return false;
        }
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        // A name after white space, a control byte or a non-ASCII byte; not hreflang.
        if (previous >= '!' || !sameLetter(m_aBuffer, 'r'))
            continue;
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        if (!sameLetter(m_aBuffer, 'e'))
            continue;
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        if (!sameLetter(m_aBuffer, 'f'))
            continue;
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        found = !sameLetter(m_aBuffer, 'l');
    }
    while (m_aBuffer == ' ' || m_aBuffer == '=' || m_aBuffer == '\n' || m_aBuffer == '\r' || m_aBuffer == '"'
           || m_aBuffer == '\'') {
        if (m_aBuffer == '"' || m_aBuffer == '\'') {
            bool &flag = m_aBuffer == '"' ? m_insideQuotes : m_insideSingleQuotes;
            if (flag)
                return true;  // an empty quoted value
            flag = true;
        }
        if (!getNextByte())
            return false;
    }
    return true;
}

QString HlvnHighlighterScanner::urlStringFromBuffer(const char *bytes) const
{
    // ISO Latin 1 takes any bytes, so the chain always gives a text.
    const std::optional<QString> text = decodeChain(bytes, qint64(std::strlen(bytes)));
    return unescapeEntities(text.value_or(QString()));
}

std::optional<QString> HlvnHighlighterScanner::findBaseHref(const void *)
{
    if (!m_hasData) {
        hsLogAlways(QStringLiteral("findBaseHref: returning nil"));
        return std::nullopt;
    }
    for (;;) {
        if (m_counter >= m_l) {
            hsLog(1, QStringLiteral("findBaseHref reached end of file"));
            return QString(QLatin1String(""));
        }
        if (!moveIntoNextTag())
            return std::nullopt;
        if (isThisABaseTag() && moveToStartOfUrl())
            break;
    }
    return collectHrefValue(kValueLimit);
}

bool HlvnHighlighterScanner::isThisAHtmlTag()
{
    return recogniseName("html", " >\r\n\t");
}
