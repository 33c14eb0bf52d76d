// KXParser: the page copy in which every anchor that points at one link carries a style.
#include "KXParser.h"

#include "Log.h"
#include "URLEncoding.h"

namespace {

// Characters without an ASCII form become '?'.
QByteArray asciiLossy(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return out;
}

std::optional<QString> absoluteAgainst(const QString &value, const std::optional<StrictUrl> &base)
{
    std::optional<StrictUrl> url = StrictUrl::parse(value, base);
    if (!url)
        url = StrictUrl::parse(URLEncoding::encodedURLString(value), base);
    if (!url)
        return std::nullopt;
    return url->absoluteString();
}

}  // namespace

std::optional<QByteArray> KXParser::highlightBadink(const QString &link, const QString &style, const QString &baseHref,
                                                    bool ignoringQS, bool trim)
{
    const std::optional<StrictUrl> base = StrictUrl::parse(baseHref);
    if (!m_codebase) {
        // From the cursor as it stands: the head tag, then its '>', behind which the base goes.
        do {
            if (!moveIntoNextTag()) {
                hsLog(1, QStringLiteral("highlight failing because can't find head tag"));
                return std::nullopt;
            }
        } while (!isThisAHeadTag());
        if (!readToTagEnd()) {
            hsLog(1, QStringLiteral("highlight failing because can't find next > after head"));
            return std::nullopt;
        }
        insertBytes(m_counter, asciiLossy(QStringLiteral("\n<base href = \"%1\">\n").arg(baseHref.toHtmlEscaped())));
    }
    const QByteArray styleBytes = asciiLossy(style);
    reset();
    for (auto value = getNextHref(false, trim); value; value = getNextHref(false, trim)) {
        const std::optional<QString> absolute = absoluteAgainst(*value, base);
        if (!absolute)
            continue;
        const bool match = ignoringQS ? link.contains(*absolute) : compareIgnoringTrailingSlash(link, *absolute);
        // A URL list has no tags to style: the last tag position there is an old one, and going back
        // to it would walk the list again without end.
        if (!match || m_plaintextmode)
            continue;
        // Right after the tag name's first letter. The scan goes on behind the style, so that a style
        // holding a tag of its own is never matched again.
        if (insertBytes(m_lastTagPassed, styleBytes))
            m_counter = m_lastTagPassed + styleBytes.size();
    }
    return m_data;
}
