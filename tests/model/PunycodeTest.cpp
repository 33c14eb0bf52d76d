#include "Punycode.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Sample strings A to S of RFC 3492 section 7.1. Code points are written as there: "U+" marks a code
// point whose case flag is set (mixed-case annotation), "u+" one whose flag is clear.
struct Sample {
    const char *name;
    const char *codePoints;
    const char *punycode;
};

const Sample kSamples[] = {
    {"A Arabic (Egyptian)",
     "u+0644 u+064A u+0647 u+0645 u+0627 u+0628 u+062A u+0643 u+0644 u+0645 u+0648 u+0634 u+0639 u+0631 "
     "u+0628 u+064A u+061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese (simplified)", "u+4ED6 u+4EEC u+4E3A u+4EC0 u+4E48 u+4E0D u+8BF4 u+4E2D u+6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese (traditional)", "u+4ED6 u+5011 u+7232 u+4EC0 u+9EBD u+4E0D u+8AAA u+4E2D u+6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech",
     "U+0050 u+0072 u+006F u+010D u+0070 u+0072 u+006F u+0073 u+0074 u+011B u+006E u+0065 u+006D u+006C "
     "u+0075 u+0076 u+00ED u+010D u+0065 u+0073 u+006B u+0079",
     "Proprostnemluvesky-uyb24dma41a"},
    {"E Hebrew",
     "u+05DC u+05DE u+05D4 u+05D4 u+05DD u+05E4 u+05E9 u+05D5 u+05D8 u+05DC u+05D0 u+05DE u+05D3 u+05D1 "
     "u+05E8 u+05D9 u+05DD u+05E2 u+05D1 u+05E8 u+05D9 u+05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"F Hindi (Devanagari)",
     "u+092F u+0939 u+0932 u+094B u+0917 u+0939 u+093F u+0928 u+094D u+0926 u+0940 u+0915 u+094D u+092F "
     "u+094B u+0902 u+0928 u+0939 u+0940 u+0902 u+092C u+094B u+0932 u+0938 u+0915 u+0924 u+0947 u+0939 "
     "u+0948 u+0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"G Japanese (kanji and hiragana)",
     "u+306A u+305C u+307F u+3093 u+306A u+65E5 u+672C u+8A9E u+3092 u+8A71 u+3057 u+3066 u+304F u+308C "
     "u+306A u+3044 u+306E u+304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"H Korean (Hangul syllables)",
     "u+C138 u+ACC4 u+C758 u+BAA8 u+B4E0 u+C0AC u+B78C u+B4E4 u+C774 u+D55C u+AD6D u+C5B4 u+B97C u+C774 "
     "u+D574 u+D55C u+B2E4 u+BA74 u+C5BC u+B9C8 u+B098 u+C88B u+C744 u+AE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"I Russian (Cyrillic)",
     "U+043F u+043E u+0447 u+0435 u+043C u+0443 u+0436 u+0435 u+043E u+043D u+0438 u+043D u+0435 u+0433 "
     "u+043E u+0432 u+043E u+0440 u+044F u+0442 u+043F u+043E u+0440 u+0443 u+0441 u+0441 u+043A u+0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"J Spanish",
     "U+0050 u+006F u+0072 u+0071 u+0075 u+00E9 u+006E u+006F u+0070 u+0075 u+0065 u+0064 u+0065 u+006E "
     "u+0073 u+0069 u+006D u+0070 u+006C u+0065 u+006D u+0065 u+006E u+0074 u+0065 u+0068 u+0061 u+0062 "
     "u+006C u+0061 u+0072 u+0065 u+006E U+0045 u+0073 u+0070 u+0061 u+00F1 u+006F u+006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"K Vietnamese",
     "U+0054 u+1EA1 u+0069 u+0073 u+0061 u+006F u+0068 u+1ECD u+006B u+0068 u+00F4 u+006E u+0067 u+0074 "
     "u+0068 u+1EC3 u+0063 u+0068 u+1EC9 u+006E u+00F3 u+0069 u+0074 u+0069 u+1EBF u+006E u+0067 U+0056 "
     "u+0069 u+1EC7 u+0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"L 3nenBgumi", "u+0033 u+5E74 U+0042 u+7D44 u+91D1 u+516B u+5148 u+751F", "3B-ww4c5e180e575a65lsy2b"},
    {"M with-SUPER-MONKEYS",
     "u+5B89 u+5BA4 u+5948 u+7F8E u+6075 u+002D u+0077 u+0069 u+0074 u+0068 u+002D U+0053 U+0055 U+0050 "
     "U+0045 U+0052 u+002D U+004D U+004F U+004E U+004B U+0045 U+0059 U+0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"N Hello-Another-Way",
     "U+0048 u+0065 u+006C u+006C u+006F u+002D U+0041 u+006E u+006F u+0074 u+0068 u+0065 u+0072 u+002D "
     "U+0057 u+0061 u+0079 u+002D u+305D u+308C u+305E u+308C u+306E u+5834 u+6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"O hitotsu yane no shita 2", "u+3072 u+3068 u+3064 u+5C4B u+6839 u+306E u+4E0B u+0032",
     "2-u9tlzr9756bt3uc0v"},
    {"P MajideKoisuru5byoumae",
     "U+004D u+0061 u+006A u+0069 u+3067 U+004B u+006F u+0069 u+3059 u+308B u+0035 u+79D2 u+524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"Q pafii de runba", "u+30D1 u+30D5 u+30A3 u+30FC u+0064 u+0065 u+30EB u+30F3 u+30D0", "de-jg4avhby1noc0d"},
    {"R sono supiido de", "u+305D u+306E u+30B9 u+30D4 u+30FC u+30C9 u+3067", "d9juau41awczczp"},
    {"S -> $1.00 <-", "u+002D u+003E u+0020 u+0024 u+0031 u+002E u+0030 u+0030 u+0020 u+003C u+002D",
     "-> $1.00 <--"},
};

void parse(const char *spec, std::u32string &codePoints, std::vector<bool> &flags)
{
    for (const QString &item : QString::fromLatin1(spec).split(u' ', Qt::SkipEmptyParts)) {
        flags.push_back(item.startsWith(u'U'));
        codePoints.push_back(char32_t(item.mid(2).toUInt(nullptr, 16)));
    }
}

TEST(PunycodeTest, RfcSamplesEncodeAndDecodeExactly)
{
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.name);
        std::u32string codePoints;
        std::vector<bool> flags;
        parse(s.codePoints, codePoints, flags);

        const Punycode::Encoded e = Punycode::encode(codePoints, flags);
        ASSERT_EQ(e.status, Punycode::Status::Success);
        EXPECT_EQ(e.text, QString::fromLatin1(s.punycode));

        const Punycode::Decoded d = Punycode::decode(QString::fromLatin1(s.punycode));
        ASSERT_EQ(d.status, Punycode::Status::Success);
        EXPECT_EQ(d.codePoints, codePoints);
        EXPECT_EQ(d.caseFlags, flags);
    }
}

TEST(PunycodeTest, LabelsKeepTheirCaseWithoutFlags)
{
    const struct {
        QString label;
        QString encoded;
    } rows[] = {
        {QStringLiteral("bücher"), QStringLiteral("bcher-kva")},
        {QStringLiteral("Bücher"), QStringLiteral("Bcher-kva")},
        {QStringLiteral("BÜCHER"), QStringLiteral("BCHER-2pa")},
        {QStringLiteral("пример"), QStringLiteral("e1afmkfd")},
        {QStringLiteral("abc"), QStringLiteral("abc-")},
        {QString(), QString()},
        {QStringLiteral("😀"), QStringLiteral("e28h")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        const QString encoded = Punycode::encodeLabel(row.label);
        EXPECT_FALSE(encoded.isNull());
        EXPECT_EQ(encoded, row.encoded);
        EXPECT_EQ(Punycode::decodeLabel(encoded), row.label);
    }
}

TEST(PunycodeTest, BadInputAndOverflowFailClearly)
{
    using S = Punycode::Status;
    const struct {
        QString input;
        S expected;
    } rows[] = {
        {QStringLiteral("bcher-kv"), S::BadInput},          // number runs off the end
        {QStringLiteral("bcher-k!a"), S::BadInput},         // not a digit
        {QStringLiteral("bücher-kva"), S::BadInput},        // non-basic before the delimiter
        {QStringLiteral("kva\u00e9"), S::BadInput},         // non-basic digit
        {QStringLiteral("999999"), S::BadInput},            // a code point beyond Unicode
        {QStringLiteral("99999999"), S::Overflow},          // delta wider than 32 bits
        {QStringLiteral("99999999999"), S::Overflow},
        {QString(5000, u'a'), S::BigOutput},                // every "a" inserts one code point
        {QString(5000, u'x') + u'-', S::BigOutput},         // too many basic code points
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.input.left(40).toStdString());
        const Punycode::Decoded d = Punycode::decode(row.input);
        EXPECT_EQ(d.status, row.expected);
        EXPECT_TRUE(d.codePoints.empty());
        EXPECT_TRUE(Punycode::decodeLabel(row.input).isNull());
    }

    // Invalid code points are refused on the way in as well.
    EXPECT_EQ(Punycode::encode(std::u32string{U'a', char32_t(0x110000)}).status, S::BadInput);
    EXPECT_EQ(Punycode::encode(std::u32string{char32_t(0xD800)}).status, S::BadInput);
    EXPECT_EQ(Punycode::encode(std::u32string{U'a', U'b'}, {true}).status, S::BadInput);  // flag count
    EXPECT_EQ(Punycode::encode(std::u32string(1 << 20, U'\u00e9')).status, S::BigOutput);
}

TEST(PunycodeTest, DecodedCodePointsAreAlwaysValid)
{
    // Any short ASCII input either fails or gives valid, non-basic inserted code points.
    const QString alphabet = QStringLiteral("abz09-A");
    for (int len = 1; len <= 5; ++len) {
        std::vector<int> idx(len, 0);
        while (true) {
            QString input;
            for (int i : idx)
                input += alphabet.at(i);
            const Punycode::Decoded d = Punycode::decode(input);
            if (d.status == Punycode::Status::Success) {
                for (char32_t cp : d.codePoints)
                    ASSERT_TRUE(cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) << input.toStdString();
                // What decodes encodes back to an equivalent text.
                const Punycode::Encoded e = Punycode::encode(d.codePoints, d.caseFlags);
                ASSERT_EQ(e.status, Punycode::Status::Success);
                EXPECT_EQ(Punycode::decode(e.text).codePoints, d.codePoints);
            }
            int k = 0;
            while (k < len && ++idx[k] == alphabet.size())
                idx[k++] = 0;
            if (k == len)
                break;
        }
    }
}

}  // namespace
