/*
 * Walks a page tag by tag with one cursor and hands back address values one per call. setPage puts
 * the cursor at the start, and each getNextHref goes on where the one before stopped, sending the
 * value it finds through collectValue to be cut out and decoded. findBaseHref moves the same
 * cursor, so a caller that wants all links after it must first set the cursor back.
 */
#include "HlvnHighlighterScanner.h"

#include "Log.h"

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
    // Forgets the byte read last, so that nothing of the previous page reaches the first read of
    // this one.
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
            // Tags written inside the script are read and dropped; a script that is never closed
            // ends the scan with none.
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
    if (!captureToTagEnd(value, kValueLimit, true, trim))
        return std::nullopt;
    return urlStringFromBuffer(value);
}

bool HlvnHighlighterScanner::moveToStartOfUrl()
{
    return findHrefStart(true);
}

QString HlvnHighlighterScanner::urlStringFromBuffer(const char *bytes) const
{
    // ISO Latin 1 takes any bytes, so the chain always gives a text.
    return decodedValue(bytes).value_or(QString());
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
        // A base tag without an href does not end the search; the loop goes on to the next tag.
        if (isThisABaseTag() && moveToStartOfUrl())
            break;
    }
    return collectHrefValue(kValueLimit);
}

bool HlvnHighlighterScanner::isThisAHtmlTag()
{
    return recogniseName("html", " >\r\n\t");
}
