/*
 * Walks a page byte by byte, finds its tags and cuts attribute values out of them. moveIntoNextTag
 * stops on the first byte of a tag, the name tests read on through the name, and the finders for
 * href, src and alt stop at the value for the capture methods to take. These steps share the
 * current byte, the read position and two quote flags, which the finders set and the capture
 * methods read, so their order matters. Captured bytes are then trimmed, decoded and freed of
 * entity references.
 */
#include "RobotByteScanner.h"

#include "HlvnParser.h"
#include "HlvnXmlTag.h"
#include "HtmlEntities.h"

#include <cstring>

namespace {

// A blank, CR, LF or TAB.
bool isTagSpace(signed char b)
{
    return b == ' ' || b == '\r' || b == '\n' || b == '\t';
}

QString quotedValueAfter(const QString &tag, QLatin1String key)
{
    const qsizetype at = tag.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString(QLatin1String(""));
    const qsizetype from = at + key.size();
    QChar mark = u'"';
    qsizetype open = tag.indexOf(mark, from);
    if (open < 0) {
        mark = u'\'';
        open = tag.indexOf(mark, from);
    }
    if (open < 0)
        return QString(QLatin1String(""));
    qsizetype close = tag.indexOf(mark, open + 1);
    if (close < 0)
        close = tag.size();
    // With href="a.html" the marks are at 5 and 12, and mid(6, 6) gives a.html; without a closing
    // mark the value runs to the tag's end.
    return tag.mid(open + 1, close - open - 1);
}

}  // namespace

RobotByteScanner::~RobotByteScanner() = default;

// m_hasData is kept apart from the length, so an empty page still counts as a page. The read
// position is left alone; reset puts it back to the front.
void RobotByteScanner::setPageBytes(const QByteArray &bytes)
{
    m_data = bytes;
    m_hasData = true;
    m_l = m_data.size();
}

void RobotByteScanner::dropPageBytes()
{
    m_data = QByteArray();
    m_hasData = false;
    m_l = 0;
}

void RobotByteScanner::reset()
{
    m_counter = 0;
    m_wordCount = 0;
}

// On true the first byte behind '<' is current, which is '/' for a closing tag. Comments and
// declarations starting with "<!" are passed over, and false means the data ended.
bool RobotByteScanner::moveIntoNextTag()
{
    for (;;) {
        while (m_aBuffer != '<')
            if (!getNextByte())
                return false;
        if (!getNextByte())
            return false;
        if (m_aBuffer != '!') {
            m_lastTagPassed = qint32(m_counter);
            return true;
        }
        if (!getNextByte())
            return false;
        if (m_aBuffer == '-') {
            // A comment: it ends at the first '>' behind at least one '-' (the one after "<!" counts).
            m_isScriptOrComment = true;
            for (;;) {
                if (m_aBuffer == '-') {
                    while (m_aBuffer == '-')
                        if (!getNextByte())
                            return false;
                    // The byte behind the whole run of '-' decides: "--->" ends the comment, while
                    // the "b" in "a-b>" sends the search on past that '>'.
                    if (m_aBuffer == '>') {
                        m_isScriptOrComment = false;
                        break;
                    }
                }
                if (!getNextByte())
                    return false;
            }
        }
        // The byte after the declaration's first byte (or the comment's '>') is never itself a '<'.
        if (!getNextByte())
            return false;
    }
}

// On success the byte behind the name is current, for the caller to go on from. On a mismatch the
// bytes that matched are already read, so another name cannot be tried without going back to the
// tag's start. Null terminators let anything follow.
bool RobotByteScanner::recogniseName(const char *letters, const char *terminators)
{
    while (m_aBuffer == ' ')
        if (!getNextByte())
            return false;
    for (const char *l = letters; *l; ++l) {
        if (!sameLetter(m_aBuffer, *l))
            return false;
        if (!getNextByte())
            return false;
    }
    if (!terminators)
        return true;
    // strchr also finds the string's closing zero, so a zero byte has to be ruled out first.
    return m_aBuffer != 0 && std::strchr(terminators, m_aBuffer) != nullptr;
}

bool RobotByteScanner::isThisAnATag()
{
    if (!recogniseName("a", nullptr))
        return false;
    if (isTagSpace(m_aBuffer))
        return true;
    // "area": true with its last letter current.
    if (!sameLetter(m_aBuffer, 'r') || !getNextByte())
        return false;
    if (!sameLetter(m_aBuffer, 'e') || !getNextByte())
        return false;
    return sameLetter(m_aBuffer, 'a');
}

// The terminators keep "basefont" out; '>' is not among them, so a bare "<base>" gives false too.
bool RobotByteScanner::isThisABaseTag()
{
    return recogniseName("base", " \r\n\t");
}

bool RobotByteScanner::isThisALinkTag()
{
    return recogniseName("link", " \r\n\t");
}

bool RobotByteScanner::isThisAnImgTag()
{
    return recogniseName("img", " \r\n\t");
}

bool RobotByteScanner::isThisAHeadTag()
{
    return recogniseName("head", " >\r\n\t");
}

bool RobotByteScanner::isThisAScriptTag()
{
    return recogniseName("script", " >\r\n\t");
}

bool RobotByteScanner::isThisAFrameTag()
{
    return recogniseName("frame", " >\r\n\t");
}

bool RobotByteScanner::isThisEndScriptTag()
{
    return recogniseName("/script", nullptr);
}

// Looks ahead from the byte behind the current one to '>' or the end of the data, without moving
// the read position. The whole rest of the tag is searched, and bytes that do not decode give
// false.
bool RobotByteScanner::isThisNofollow() const
{
    const char *data = m_data.constData();
    qint64 end = m_counter;
    while (end < m_l && data[end] != '>')
        ++end;
    if (end <= m_counter)
        return false;
    const std::optional<QString> text = TextEncoding::decode(data + m_counter, end - m_counter, HsEncoding::UTF8);
    return text && text->contains(QLatin1String("nofollow"), Qt::CaseInsensitive);
}

// Reads on to the three letters of a name anywhere (inside other words too) and past them. A '>' read
// while looking for the first letter or after it ends the search.
bool RobotByteScanner::passName(const char name[3])
{
    for (;;) {
        while (!sameLetter(m_aBuffer, name[0])) {
            if (!getNextByte() || m_aBuffer == '>')
                return false;
        }
        if (!getNextByte())
            return false;
        if (!sameLetter(m_aBuffer, name[1]))
            continue;
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        if (!sameLetter(m_aBuffer, name[2]))
            continue;
        return getNextByte() != 0;
    }
}

bool RobotByteScanner::moveToStartOfSrc()
{
    // The flags tell captureValue where the value ends, so those of an earlier value must not
    // remain.
    m_insideQuotes = m_insideSingleQuotes = false;
    if (!passName("src"))
        return false;
    while (m_aBuffer != '=')
        if (!getNextByte() || m_aBuffer == '>')
            return false;
    if (!getNextByte())
        return false;
    while (m_aBuffer == ' ' || m_aBuffer == '"' || m_aBuffer == '\'') {
        if (m_aBuffer != ' ') {
            (m_aBuffer == '"' ? m_insideQuotes : m_insideSingleQuotes) = true;
            return getNextByte() != 0;
        }
        if (!getNextByte())
            return false;
    }
    return m_aBuffer != '>';
}

bool RobotByteScanner::digOutAlt()
{
    m_insideQuotes = m_insideSingleQuotes = false;
    if (!passName("alt"))
        return false;
    while (m_aBuffer == ' ' || m_aBuffer == '=' || m_aBuffer == '"' || m_aBuffer == '\'') {
        if (m_aBuffer == '"' || m_aBuffer == '\'') {
            (m_aBuffer == '"' ? m_insideQuotes : m_insideSingleQuotes) = true;
            return getNextByte() != 0;
        }
        if (!getNextByte())
            return false;
    }
    // Unlike a src value, an alt value must be quoted: any other byte in front of the mark leads
    // here.
    return false;
}

bool RobotByteScanner::findHrefStart(bool passesHreflang)
{
    m_insideQuotes = m_insideSingleQuotes = m_zrefFound = false;
    // The byte in front of a possible name: a blank (32) lets " href" count, '-' (45) refuses
    // "data-href".
    signed char previous = m_aBuffer;
    for (bool found = false; !found;) {
        while (!sameLetter(m_aBuffer, 'h') && !sameLetter(m_aBuffer, 'z')) {
            previous = m_aBuffer;
            if (!getNextByte() || m_aBuffer == '>')
                return false;
        }
        m_zrefFound = sameLetter(m_aBuffer, 'z');
        if (!getNextByte() || m_aBuffer == '>')
            return false;
        // Only a name that starts after white space, a control byte or a non-ASCII byte counts.
        if (previous > 32 || !sameLetter(m_aBuffer, 'r'))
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
        // With passesHreflang set, an 'l' here means "hreflang", and the search goes on to a later
        // name.
        found = !passesHreflang || !sameLetter(m_aBuffer, 'l');
    }
    while (m_aBuffer == ' ' || m_aBuffer == '=' || m_aBuffer == '"' || m_aBuffer == '\'' || m_aBuffer == '\n'
           || m_aBuffer == '\r') {
        if (m_aBuffer == '"' || m_aBuffer == '\'') {
            // Marks of both kinds can be met here, so both flags may end up set; captureValue's
            // singleQuoteWins settles which one closes the value.
            bool &flag = m_aBuffer == '"' ? m_insideQuotes : m_insideSingleQuotes;
            if (flag)
                return true;  // an empty value: its closing mark is current
            flag = true;
        }
        if (!getNextByte())
            return false;
    }
    return true;
}

// A value longer than limit is cut, and reading still goes on to '>'. buf needs room for limit + 1
// bytes because of the closing zero.
bool RobotByteScanner::captureToTagEnd(char *buf, int limit, bool singleQuoteWins, bool trim)
{
    int n = 0;
    if (!captureValue(buf, limit, n, singleQuoteWins) || !readToTagEnd())
        return false;
    if (trim)
        trimQuotesAndBlanks(buf);
    return true;
}

std::shared_ptr<HlvnXmlTag> RobotByteScanner::getTag(bool alreadyInTag)
{
    if (!alreadyInTag && !moveIntoNextTag())
        return nullptr;
    char bytes[kBufferSize];
    int n = 0;
    bool closing = false;
    while (m_aBuffer != '>' && n < kBufferSize) {
        if (m_aBuffer == '/')
            closing = true;
        // A leading '/' only sets closing: "/p" is stored as "p". Later ones are stored, and a
        // last one, as in "br/", is taken off after the loop.
        if (m_aBuffer != '/' || n > 0)
            bytes[n++] = char(m_aBuffer);
        if (!getNextByte())
            return nullptr;
    }
    if (n > 0 && bytes[n - 1] == '/')
        --n;
    const std::optional<QString> text = decodeChain(bytes, n);
    if (!text)
        return nullptr;
    auto tag = std::make_shared<HlvnXmlTag>();
    tag->setData(*text);
    tag->setClosing(closing);
    return tag;
}

bool RobotByteScanner::captureValue(char *buf, int limit, int &count, bool singleQuoteWins)
{
    signed char closing = ' ';
    if (singleQuoteWins) {
        if (m_insideQuotes)
            closing = '"';
        if (m_insideSingleQuotes)
            closing = '\'';
    } else if (m_insideQuotes) {
        closing = '"';
    } else if (m_insideSingleQuotes) {
        closing = '\'';
    }
    count = 0;
    buf[0] = '\0';
    while (m_aBuffer != closing && m_aBuffer != '>' && count < limit) {
        // Control bytes are left out and do not count towards limit, so a value broken across two
        // lines is joined. Bytes of 128 and up are negative as signed char and are kept.
        if (m_aBuffer < 0 || m_aBuffer > 31)
            buf[count++] = char(m_aBuffer);
        if (!getNextByte()) {
            buf[count] = '\0';
            return false;
        }
    }
    buf[count] = '\0';
    return true;
}

bool RobotByteScanner::readToTagEnd()
{
    while (m_aBuffer != '>')
        if (!getNextByte())
            return false;
    return true;
}

// limit must not exceed kBufferSize, as the array has just one byte more, for the closing zero. If
// the data ends before '>', the value is given up.
std::optional<QString> RobotByteScanner::collectHrefValue(int limit)
{
    const signed char end = m_insideQuotes ? '"' : ' ';
    char value[kBufferSize + 1];
    int n = 0;
    while (m_aBuffer != end && m_aBuffer != '"' && m_aBuffer != '\'' && m_aBuffer != '>' && n < limit) {
        value[n++] = char(m_aBuffer);
        if (!getNextByte())
            return std::nullopt;
    }
    value[n] = '\0';
    if (!readToTagEnd())
        return std::nullopt;
    trimThisCharacter('\'', value);
    trimThisCharacter('"', value);
    trimWhitespaceFromUrl(value);
    const std::optional<QString> ascii = TextEncoding::decode(value, qsizetype(std::strlen(value)), HsEncoding::ASCII);
    if (!ascii)
        return std::nullopt;
    // References are resolved first, so a blank that comes out of one is escaped too.
    QString text = unescapeEntities(*ascii);
    text.replace(u' ', QLatin1String("%20"));
    return text;
}

void RobotByteScanner::trimQuotesAndBlanks(char *value)
{
    trimThisCharacter('\'', value);
    trimThisCharacter('"', value);
    trimThisCharacter(' ', value);
}

std::optional<QString> RobotByteScanner::decodeChain(const char *bytes, qint64 length) const
{
    return HlvnParser::decodeWithChain(bytes, length, m_useEncoding);
}

std::optional<QString> RobotByteScanner::decodedValue(const char *value) const
{
    const std::optional<QString> text = decodeChain(value, qint64(std::strlen(value)));
    if (!text)
        return std::nullopt;
    return unescapeEntities(*text);
}

// An index equal to the size appends. m_counter is not moved; a caller inserting in front of the
// read position does that itself, as insertIntoData does.
bool RobotByteScanner::insertBytes(qint64 index, const QByteArray &bytes)
{
    if (index < 0 || index > m_data.size())
        return false;
    m_data.insert(index, bytes);
    m_l = m_data.size();
    return true;
}

QString RobotByteScanner::pullOutHref(const QString &tag)
{
    return quotedValueAfter(tag, QLatin1String("href"));
}

QString RobotByteScanner::pullOutMetaDescription(const QString &tag)
{
    return quotedValueAfter(tag, QLatin1String("content"));
}

QString RobotByteScanner::unescapeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    // The order counts: "&amp;" is replaced before "&lt;", so "&amp;lt;" ends as "<", while
    // "&quot;" has had its turn by then and "&amp;quot;" ends as "&quot;".
    static const struct {
        QLatin1String reference;
        QChar character;
    } common[] = {
        {QLatin1String("&quot;"), u'"'}, {QLatin1String("&amp;"), u'&'},  {QLatin1String("&apos;"), u'\''},
        {QLatin1String("&lt;"), u'<'},   {QLatin1String("&gt;"), u'>'},   {QLatin1String("&nbsp;"), u' '},
        {QLatin1String("&pound;"), QChar(0x00A3)},
    };
    QString out = text;
    for (const auto &c : common)
        out.replace(c.reference, QString(c.character), Qt::CaseInsensitive);
    if (out.contains(QLatin1String("&#")))
        return HtmlEntities::unescape(out);
    return out;
}

void RobotByteScanner::trimThisCharacter(char character, char *fromUrl)
{
    HlvnParser::trimThisCharacter(character, fromUrl);
}

void RobotByteScanner::trimWhitespaceFromUrl(char *url)
{
    if (!url)
        return;
    size_t len = std::strlen(url);
    // Bytes below 33 go at both ends, and the signed comparison puts those of 128 and up among
    // them. For two blanks, "a b" and a line feed, len drops from 6 to 5, start becomes 2 and
    // three bytes move to the front.
    while (len > 0 && static_cast<signed char>(url[len - 1]) < 33)
        --len;
    size_t start = 0;
    while (start < len && static_cast<signed char>(url[start]) < 33)
        ++start;
    std::memmove(url, url + start, len - start);
    url[len - start] = '\0';
}

// One slash at the end is overlooked and case is ignored: "a/" equals "A", but "a//" does not, as
// the lengths differ by two.
bool RobotByteScanner::compareIgnoringTrailingSlash(const QString &a, const QString &b)
{
    if (qAbs(a.size() - b.size()) > 1)
        return false;
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    if (a.endsWith(u'/') && QStringView(a).chopped(1).compare(b, Qt::CaseInsensitive) == 0)
        return true;
    return b.endsWith(u'/') && QStringView(b).chopped(1).compare(a, Qt::CaseInsensitive) == 0;
}

// '%' is left alone, so a text already escaped does not change when it comes through again.
QString RobotByteScanner::addPercentEscapesBrief(const QString &text)
{
    QString out = text;
    out.replace(u' ', QLatin1String("%20"));
    out.replace(u'}', QLatin1String("%7D"));
    out.replace(u'{', QLatin1String("%7B"));
    return out;
}
