#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class HlvnXmlTag;

// The byte scanner of the single-page tools: one page held as raw bytes and walked forward one byte at
// a time with a single cursor (no tokenizer, no tree). It gives the primitives both page tools build
// on: the byte reader with its word counter, the move into the next tag (passing over comments and
// declarations), the tag-name recognisers, the 'src' and 'alt' finders, the nofollow look-ahead, the
// tag reader, the value capture and the small text helpers.
//
// Bytes compared by order are read as signed 8-bit values, so bytes 128 to 255 count as negative: a
// test for "below 33" takes them, a range of 0 to 31 does not. Names match letter by letter in either
// ASCII case; a recogniser consumes what it matched and leaves the first byte that does not fit
// current. The end of the data is the only failure: every operation answers it with 0, false or
// none, and never reads past the end.
//
// Not thread-safe: one scan at a time, on the owner's thread.
class RobotByteScanner {
public:
    virtual ~RobotByteScanner();

    // 1 when a byte was read into the current byte, 0 at the end of the data (nothing changes). From
    // endHead on, outside scripts and comments, it follows '<' and '>' and counts words.
    inline int getNextByte(const void *sender = nullptr);
    // Cursor and word count back to 0; flags and modes stay.
    void reset();

    // Moves to the first byte after the next '<' that opens a tag; comments and "<!" declarations are
    // passed over. False at the end of the data.
    bool moveIntoNextTag();

    // Tag-name recognisers: blanks (32 only) are passed over, then the name is matched.
    bool isThisAnATag();  // 'a' and a blank, CR, LF or TAB; or 'area'
    bool isThisABaseTag();
    bool isThisALinkTag();
    bool isThisAnImgTag();
    bool isThisAHeadTag();
    bool isThisAScriptTag();
    bool isThisAFrameTag();
    bool isThisEndScriptTag();

    // True when the rest of the current tag contains "nofollow" (any case). The cursor does not move.
    bool isThisNofollow() const;
    // The cursor at the first byte of a 'src' value (any word holding "src" counts, "srcset" too).
    bool moveToStartOfSrc();
    // The cursor at the first byte of a quoted 'alt' value (any word holding "alt" counts).
    bool digOutAlt();
    // The next tag (or the current one when alreadyInTag): its text up to '>', at most 1000 bytes,
    // closing when it holds a '/' anywhere. None at the end of the data.
    std::shared_ptr<HlvnXmlTag> getTag(bool alreadyInTag);

    // The quoted value after the first "href" / "content" anywhere in a tag text, "" when none.
    static QString pullOutHref(const QString &tag);
    static QString pullOutMetaDescription(const QString &tag);
    // The common references replaced in order (so "&amp;lt;" gives '<'), then the full HTML 4 decoder
    // when "&#" remains. A text without '&' comes back as it is.
    static QString unescapeEntities(const QString &text);
    // In place on NUL-terminated bytes: the byte cut from the end, then from the start.
    static void trimThisCharacter(char character, char *fromUrl);
    // In place: bytes below 33 (signed, so 128 to 255 too) cut from the end, then from the start.
    static void trimWhitespaceFromUrl(char *url);
    // Equal ignoring case and one trailing "/".
    static bool compareIgnoringTrailingSlash(const QString &a, const QString &b);
    // Space, '}' and '{' percent-escaped.
    static QString addPercentEscapesBrief(const QString &text);

    quint32 length(const void * = nullptr) const { return quint32(m_l); }
    qint32 getLength() const { return qint32(m_l); }
    qint32 getWordCount(const void * = nullptr) const { return m_wordCount; }
    qint32 getFileSize() const { return qint32(m_data.size()); }
    qint64 getCounter() const { return m_counter; }
    qint32 getLastTagPassed() const { return m_lastTagPassed; }
    bool hasData() const { return m_hasData; }
    const QByteArray &getPageBytes() const { return m_data; }

protected:
    // The size of the tag and value buffers.
    static constexpr int kBufferSize = 1000;

    void setPageBytes(const QByteArray &bytes);
    void dropPageBytes();

    // Blanks passed over, then the letters, then one terminator from `terminators` (none: any byte,
    // read past and not tested).
    bool recogniseName(const char *letters, const char *terminators);
    // Value capture: from the current byte into buf (limit bytes at most, then a NUL) until the closing
    // byte or '>'; bytes 0 to 31 are dropped. The closing byte is the quote the finder met, a blank
    // without one; singleQuoteWins says which quote counts when both were met. False when the data
    // ends during the capture.
    bool captureValue(char *buf, int limit, int &count, bool singleQuoteWins);
    // The cursor at the first byte of the current tag's next href or zref value (zrefFound tells
    // which), found after white space, a control byte or a non-ASCII byte; blanks, '=', line breaks
    // and quotes are passed over, and a second quote of the same kind means an empty value (the mark
    // current). passesHreflang: "hreflang" is passed over instead of starting a value at its 'l'.
    bool findHrefStart(bool passesHreflang);
    // Value capture, then the tag read to its '>', then with trim quotes and blanks cut from both
    // ends. False when the data ends first.
    bool captureToTagEnd(char *buf, int limit, bool singleQuoteWins, bool trim);
    bool passName(const char name[3]);
    // Reads on until the current byte is '>'; false when the data ends first.
    bool readToTagEnd();
    // A base or link tag's href value after its finder: bytes up to the closing quote (a blank when the
    // value is not double-quoted), either quote or '>', at most limit; the tag read to its end; quotes
    // and white space trimmed; ASCII only (else none), references decoded, blanks as "%20". None when
    // the data ends first.
    std::optional<QString> collectHrefValue(int limit);
    // Quotes, double quotes and blanks cut from both ends, in that order.
    static void trimQuotesAndBlanks(char *value);
    // The byte is the lower-case letter or its capital.
    static bool sameLetter(signed char byte, char lower) { return byte == lower || byte == lower - ('a' - 'A'); }
    // Decoded by the chain: useEncoding (when not 0), UTF-8, ISO Latin 1, UTF-16, ASCII.
    std::optional<QString> decodeChain(const char *bytes, qint64 length) const;
    // A collected NUL-terminated value decoded by the chain, references unescaped; none when the chain
    // takes none of it.
    std::optional<QString> decodedValue(const char *value) const;
    // Inserts bytes into the page at an index inside it or at its end, the length following; the
    // cursor stays. False (nothing changes) for any other index.
    bool insertBytes(qint64 index, const QByteArray &bytes);

    QByteArray m_data;
    bool m_hasData = false;
    qint64 m_l = 0;
    qint64 m_counter = 0;
    signed char m_aBuffer = 0;
    qint32 m_lastTagPassed = 0;
    qint32 m_endHead = 0;
    bool m_insideBrackets = false;
    bool m_insideWord = false;
    qint32 m_wordCount = 0;
    bool m_isScriptOrComment = false;
    bool m_insideQuotes = false;
    bool m_insideSingleQuotes = false;
    bool m_zrefFound = false;
    HsStringEncoding m_useEncoding = 0;
};

// Inline: it runs once for every byte of every scan.
inline int RobotByteScanner::getNextByte(const void *)
{
    if (m_counter >= m_l)
        return 0;
    const signed char b = static_cast<signed char>(m_data.constData()[m_counter]);
    m_aBuffer = b;
    if (m_counter >= m_endHead && !m_isScriptOrComment) {
        if (b == '>') {
            m_insideBrackets = false;
            m_insideWord = false;
        } else if (b == '<') {
            m_insideBrackets = true;
            m_insideWord = false;
        } else if (!m_insideBrackets) {
            // Control characters, the blank and the marks '!' to '&' part words; everything else
            // (NUL and the bytes from 128 up included) belongs to one.
            const bool separator = b >= 1 && b <= 38;
            if (m_insideWord && separator) {
                m_insideWord = false;
            } else if (!m_insideWord && !separator) {
                m_insideWord = true;
                ++m_wordCount;
            }
        }
    }
    ++m_counter;
    return 1;
}
