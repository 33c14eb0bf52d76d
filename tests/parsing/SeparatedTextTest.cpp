#include "HlvnParser.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The rule for page text, one character at a time: trimmed, CR and LF become spaces, and in a run of
// spaces the first, third, ... are kept.
QString reference(const QString &in)
{
    const QString t = in.trimmed();
    QString out;
    bool lastWasKeptSpace = false;
    for (QChar c : t) {
        const bool space = c == u' ' || c == u'\r' || c == u'\n';
        const bool keep = !(space && lastWasKeptSpace);
        if (keep)
            out += space ? QChar(u' ') : c;
        lastWasKeptSpace = space && keep;
    }
    return out;
}

QString separated(const QByteArray &bytes)
{
    return HlvnParser::unescapedStringFromBuffer(bytes.constData(), qint32(bytes.size()), true, HsEncoding::UTF8);
}

}  // namespace

// Page text is folded eight characters at a time where it can be; runs that straddle those blocks, line
// breaks and space pairs at their edges must come out as the one-character rule gives.
TEST(SeparatedText, BlocksGiveTheSameAsOneCharacterAtATime)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"abcdefg  hijklmnop", "abcdefg hijklmnop"},          // a pair across a block edge
        {"abcdefgh ijklmnop qrstuvwx", "abcdefgh ijklmnop qrstuvwx"},
        {"abcdefg\r\nhijklmno", "abcdefg hijklmno"},          // CR LF: two spaces, the second dropped
        {"abcdef   ghijklmnopq", "abcdef  ghijklmnopq"},      // three spaces: first and third kept
        {"abcdefg \n ijklmnop", "abcdefg  ijklmnop"},
        {"  leading and trailing   ", "leading and trailing"},
        {"a b c d e f g h i j k l", "a b c d e f g h i j k l"},
        {"\t tab\tkept\t ", "tab\tkept"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(separated(c.text), QString::fromUtf8(c.expected)) << c.text;

    QRandomGenerator random(7);
    const char alphabet[] = {'a', 'b', ' ', ' ', '\r', '\n', 'x', '\t'};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int length = int(random.bounded(40));
        for (int k = 0; k < length; ++k)
            bytes += alphabet[random.bounded(int(sizeof alphabet))];
        EXPECT_EQ(separated(bytes), reference(QString::fromLatin1(bytes))) << bytes.toHex().constData();
    }
}

// Values that need no decoding are recognised eight bytes at a time; a reference, a line break or a
// non-ASCII byte anywhere in a block must still send the value through decoding.
TEST(SeparatedText, ValuesNeedingDecodingAreNotTakenAsPlain)
{
    struct Case {
        const char *bytes;
        const char *expected;
    };
    const Case cases[] = {
        {"abcdefgh&amp;ijklmnop", "abcdefgh&ijklmnop"},
        {"abcdefg&lt;", "abcdefg<"},
        {"abcdefghijklmno\r\npq", "abcdefghijklmnopq"},
        {"abc\ndefghijkl", "abcdefghijkl"},
        {"abcdefgh\xc3\xa9ijklmnop", "abcdefgh\xc3\xa9ijklmnop"},
        {"/library/os.html#os.O_SHLOCK", "/library/os.html#os.O_SHLOCK"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HlvnParser::unescapedStringFromBuffer(c.bytes, qint32(qstrlen(c.bytes)), false, HsEncoding::UTF8),
                  QString::fromUtf8(c.expected))
            << c.bytes;
}
