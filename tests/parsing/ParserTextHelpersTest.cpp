#include "HlvnParser.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QString decode(const QByteArray &bytes, bool separators, HsStringEncoding encoding = 0, bool cut = false)
{
    return HlvnParser::unescapedStringFromBuffer(bytes.constData(), qint32(bytes.size()), separators, encoding, cut);
}

}  // namespace

TEST(ParserTextHelpers, BytesToText)
{
    const struct {
        QByteArray bytes;
        bool separators;
        HsStringEncoding encoding;
        QString expected;
    } cases[] = {
        {"", false, HsEncoding::UTF8, ""},
        {"R&amp;D", false, 0, "R&D"},
        {"two\r\nwords", false, 0, "twowords"},
        {"two\r\nwords", true, 0, "two words"},
        // Trimmed first, then the line breaks become spaces and the double space is halved.
        {" two\n\nwords ", true, 0, "two words"},
        {"four    spaces", true, 0, "four  spaces"},
        {"three   spaces", true, 0, "three  spaces"},
        // Entities are decoded before trimming.
        {"&#10;word&nbsp;", true, 0, "word"},
        // Invalid UTF-8 without an encoding: ISO Latin-1.
        {"caf\xe9", false, 0, QString::fromUtf8("caf\u00e9")},
        {"caf\xc3\xa9", false, 0, QString::fromUtf8("caf\u00e9")},
        // The chosen encoding first, even where UTF-8 would also accept the bytes.
        {"\x93q\x94", false, HsEncoding::WindowsCP1252, QString::fromUtf8("\u201cq\u201d")},
        {"\x82\xa0", false, HsEncoding::ShiftJIS, QString::fromUtf8("\u3042")},
        // A chosen encoding that fails falls back to UTF-8.
        {"caf\xc3\xa9", false, HsEncoding::ASCII, QString::fromUtf8("caf\u00e9")},
        {"  \t padded \n", false, 0, "padded"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.bytes, c.separators, c.encoding), c.expected) << c.bytes.toStdString();
}

TEST(ParserTextHelpers, ValueCutInsideACharacterKeepsItsEncoding)
{
    // 997 ASCII bytes and the first byte of a two-byte character, as a 998-byte cut leaves them.
    const QByteArray utf8 = QByteArray(997, 'x') + "\xc3";
    EXPECT_EQ(decode(utf8, false, HsEncoding::UTF8, true), QString(997, u'x'));
    EXPECT_EQ(decode(utf8, false, 0, true), QString(997, u'x'));
    // Not cut: the bytes are simply not UTF-8, so Latin-1 takes them whole.
    EXPECT_EQ(decode(utf8, false, 0, false), QString(997, u'x') + QChar(0xC3));

    const QByteArray sjis = QByteArray(997, 'x') + "\x82";
    EXPECT_EQ(decode(sjis, false, HsEncoding::ShiftJIS, true), QString(997, u'x'));
}

TEST(ParserTextHelpers, TrimThisCharacter)
{
    const struct {
        char character;
        const char *in;
        const char *out;
    } cases[] = {
        {' ', "  a b  ", "a b"},
        {' ', "    ", ""},
        {'"', "\"\"a\"b\"", "a\"b"},
        {'\'', "'x'", "x"},
        {'\'', "\"'x'\"", "\"'x'\""},
        {'x', "", ""},
    };
    for (const auto &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        HlvnParser::trimThisCharacter(c.character, buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(ParserTextHelpers, SplitSrcsFromSrcset)
{
    const struct {
        const char *in;
        QStringList out;
    } cases[] = {
        {"a.png 480w, b.png 800w, a.png 1200w", {"a.png", "b.png"}},
        {"single.png 2x", {"single.png"}},
        {"single.png", {"single.png"}},
        {" a.png 1x,, b.png 2x", {"a.png", "", "b.png"}},
        {"a.png,", {"a.png", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnParser::splitSrcsFromSrcset(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(ParserTextHelpers, ArrayContainsString)
{
    EXPECT_FALSE(HlvnParser::array({}, "a"));
    EXPECT_TRUE(HlvnParser::array({"a", "b"}, "b"));
    EXPECT_FALSE(HlvnParser::array({"a", "b"}, "B"));
}
