#include "URLEncoding.h"

#include "ScopedDefaults.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Parts = URLEncoding::Parts;

const QString kNfkcKey = QStringLiteral("precomposedStringWithCompatibilityMapping");

std::optional<QString> none() { return std::nullopt; }
std::optional<QString> some(const char16_t *s) { return QString::fromUtf16(s); }

TEST(URLEncodingTest, URLPartsSplitsByTheScanRules)
{
    const struct {
        const char16_t *text;
        // scheme, delim, host, path, username, password, fragment; nullptr: the part is absent
        const char16_t *expected[7];
    } rows[] = {
        {u"http://www.example.com/a b?x=1#top", {u"http", u"://", u"www.example.com", u"/a b?x=1", nullptr, nullptr, u"top"}},
        // No scheme: the host runs to the first "/".
        {u"www.example.com/dir/page.html", {u"", u"", u"www.example.com", u"/dir/page.html", nullptr, nullptr, nullptr}},
        // No scheme, host and port: the host name reads as the scheme and the port as the host.
        {u"example.com:8080/x", {u"example.com", u":", u"8080", u"/x", nullptr, nullptr, nullptr}},
        {u"http://", {u"http", u"://", u"", u"", nullptr, nullptr, nullptr}},
        {u"/a/b?c#d", {u"", u"", u"", u"/a/b?c", nullptr, nullptr, u"d"}},
        {u":8080/a", {u"", u"", u"", u":8080/a", nullptr, nullptr, nullptr}},
        {u"http://?q=1", {u"http", u"://", u"", u"?q=1", nullptr, nullptr, nullptr}},
        {u"mailto:someone@example.com", {u"mailto", u":", u"example.com", u"", u"someone", nullptr, nullptr}},
        // User information: a third piece after a second ":" and anything after a second "@" are dropped.
        {u"http://us er:pä ss:third@host.com/", {u"http", u"://", u"host.com", u"/", u"us er", u"pä ss", nullptr}},
        {u"http://a@b@c/x", {u"http", u"://", u"b", u"/x", u"a", nullptr, nullptr}},
        {u"http://@host/", {u"http", u"://", u"host", u"/", u"", nullptr, nullptr}},
        // A fragment right after the host stays in the host.
        {u"http://h.com#frag", {u"http", u"://", u"h.com#frag", u"", nullptr, nullptr, nullptr}},
        // "#" with nothing after it; a fragment ends at a line break.
        {u"http://h.com/p#", {u"http", u"://", u"h.com", u"/p", nullptr, nullptr, nullptr}},
        {u"http://h.com/p#a b\nrest", {u"http", u"://", u"h.com", u"/p", nullptr, nullptr, u"a b"}},
        // White space before a step is skipped; inside a piece it stays.
        {u"  http://h.com/a b ", {u"http", u"://", u"h.com", u"/a b ", nullptr, nullptr, nullptr}},
        {u"", {u"", u"", u"", u"", nullptr, nullptr, nullptr}},
        {u" \n\t ", {u"", u"", u"", u"", nullptr, nullptr, nullptr}},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        auto opt = [](const char16_t *s) { return s ? std::optional<QString>(QString::fromUtf16(s)) : std::nullopt; };
        const Parts expected{QString::fromUtf16(row.expected[0]), QString::fromUtf16(row.expected[1]),
                             QString::fromUtf16(row.expected[2]), QString::fromUtf16(row.expected[3]),
                             opt(row.expected[4]),                opt(row.expected[5]),
                             opt(row.expected[6])};
        EXPECT_EQ(URLEncoding::URLParts(text), expected);
    }
}

TEST(URLEncodingTest, PartsAsDictionaryHoldOptionalKeysOnlyWhenPresent)
{
    const auto plain = URLEncoding::URLParts(QStringLiteral("http://h.com/")).toDictionary();
    EXPECT_EQ(plain.size(), 4);
    EXPECT_EQ(plain.value(QStringLiteral("delim")), QStringLiteral("://"));
    EXPECT_FALSE(plain.contains(QStringLiteral("username")));

    const auto full = URLEncoding::URLParts(QStringLiteral("ftp://u:p@h.com/f#x")).toDictionary();
    EXPECT_EQ(full.value(QStringLiteral("username")), QStringLiteral("u"));
    EXPECT_EQ(full.value(QStringLiteral("password")), QStringLiteral("p"));
    EXPECT_EQ(full.value(QStringLiteral("fragment")), QStringLiteral("x"));
}

TEST(URLEncodingTest, EncodedURLStringMakesAnAsciiSafeUrl)
{
    const struct {
        const char16_t *text;
        const char16_t *encoded;
    } rows[] = {
        // Space and accented letter escaped; existing escapes and the query's "?", "&", "=" stay.
        {u"http://www.example.com/a path/café?x=1&y=%20z", u"http://www.example.com/a%20path/caf%C3%A9?x=1&y=%20z"},
        // A non-Latin label becomes "xn--"; other labels and the port stay.
        {u"http://пример.example.com:8080/", u"http://xn--e1afmkfd.example.com:8080/"},
        // The port stays even after a non-ASCII last label.
        {u"http://пример.рф:8080/a", u"http://xn--e1afmkfd.xn--p1ai:8080/a"},
        {u"http://xn--e1afmkfd.example.com/", u"http://xn--e1afmkfd.example.com/"},
        // Case is kept: no folding of the host.
        {u"http://Bücher.Example/", u"http://xn--Bcher-kva.Example/"},
        // User name and password escaped with their sets; a third piece is dropped.
        {u"http://us er:pä ss:third@host.com/", u"http://us%20er:p%C3%A4%20ss@host.com/"},
        {u"http://a@b@c/x", u"http://a@b/x"},
        {u"www.example.com/a b", u"www.example.com/a%20b"},
        {u"/a b/c", u"/a%20b/c"},
        {u"http://h.com/p#a b", u"http://h.com/p#a%20b"},
        {u"http://h.com/p#", u"http://h.com/p"},
        {u"http://h.com#frag", u"http://h.com#frag"},
        // A "#" inside the path is not possible (it starts the fragment), but "[" and "]" are escaped.
        {u"http://h.com/a[1]", u"http://h.com/a%5B1%5D"},
        {u"http://h.com/😀", u"http://h.com/%F0%9F%98%80"},
        {u"", u""},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(URLEncoding::encodedURLString(text), QString::fromUtf16(row.encoded));
    }
}

TEST(URLEncodingTest, DecodedURLStringGivesTheReadableForm)
{
    const struct {
        const char16_t *text;
        const char16_t *decoded;
    } rows[] = {
        {u"http://www.example.com/a%20path/caf%C3%A9?x=1", u"http://www.example.com/a path/café?x=1"},
        {u"http://xn--e1afmkfd.example.com:8080/", u"http://пример.example.com:8080/"},
        {u"http://xn--e1afmkfd.xn--p1ai:8080/a", u"http://пример.рф:8080/a"},
        {u"http://XN--Bcher-kva.Example/", u"http://Bücher.Example/"},
        {u"http://xN--Bcher-kva.Example/", u"http://Bücher.Example/"},
        {u"http://a.Xn--Bcher-kva.Example/", u"http://a.Bücher.Example/"},
        // Labels that do not decode to non-ASCII text stay as they are.
        {u"http://xn--zz!!.com/", u"http://xn--zz!!.com/"},
        {u"http://xn--abc-.com/", u"http://xn--abc-.com/"},
        {u"http://xn--.com/", u"http://xn--.com/"},
        {u"http://us%20er:p%C3%A4ss@host.com/", u"http://us er:päss@host.com/"},
        // The escapes of "%", "#", "?" and "/" stay, in upper case: decoded, they would name another
        // page (or none); the others around them decode.
        {u"http://h.com/a%2fb", u"http://h.com/a%2Fb"},
        {u"http://h.com/100%25.html", u"http://h.com/100%25.html"},
        {u"http://h.com/hash%23frag.html", u"http://h.com/hash%23frag.html"},
        {u"http://h.com/q%3fx%20y.html?a=%3F%2F%26", u"http://h.com/q%3Fx y.html?a=%3F%2F&"},
        {u"http://h.com/%2541#s%23%20t", u"http://h.com/%2541#s%23 t"},
        // "%" without two hex digits: the path is dropped, the rest stays.
        {u"http://h.com/100%/x#a%20b", u"http://h.com#a b"},
        {u"http://h.com/%C3", u"http://h.com"},
        // The host is not percent-decoded.
        {u"http://h%2Eom/", u"http://h%2Eom/"},
        {u"", u""},
        // Plain ASCII texts come back as they are, except where the parts drop something.
        {u"http://h.com/a/b.html?q=1&r=2#sec-1", u"http://h.com/a/b.html?q=1&r=2#sec-1"},
        {u"http://h.com/a#", u"http://h.com/a"},
        {u"http://h.com/a#x\ny", u"http://h.com/a#x"},
        {u" http://h.com/a b", u"http://h.com/a b"},
        {u"http://u:p:q@h.com@x/", u"http://u:p@h.com/"},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(URLEncoding::decodedURLString(text), QString::fromUtf16(row.decoded));
    }
}

TEST(URLEncodingTest, EncodeThenDecodeGivesTheReadableUrlBack)
{
    const char16_t *texts[] = {
        u"http://пример.example.com:8080/путь/страница?q=значение#раздел",
        u"https://user:pw@日本.jp/a b/c",
        u"http://h.com/%25already",
    };
    for (const char16_t *t : texts) {
        const QString text = QString::fromUtf16(t);
        SCOPED_TRACE(text.toStdString());
        const QString encoded = URLEncoding::encodedURLString(text);
        for (QChar c : encoded)
            ASSERT_LT(c.unicode(), 0x80);
        EXPECT_EQ(URLEncoding::decodedURLString(encoded), URLEncoding::decodedURLString(text));
    }
}

TEST(URLEncodingTest, IDNAEncodedStringConvertsNonAsciiLabelsOnly)
{
    const struct {
        const char16_t *host;
        const char16_t *encoded;
    } rows[] = {
        {u"bücher.example", u"xn--bcher-kva.example"},
        {u"user@bücher.de", u"user@xn--bcher-kva.de"},
        {u"xn--bcher-kva.de", u"xn--bcher-kva.de"},
        {u"  example.com", u"example.com"},
        {u"a..b@@c", u"a..b@@c"},
        {u"日本", u"xn--wgv71a"},
        {u"", u""},
    };
    for (const auto &row : rows) {
        const QString host = QString::fromUtf16(row.host);
        SCOPED_TRACE(host.toStdString());
        EXPECT_EQ(URLEncoding::IDNAEncodedString(host), QString::fromUtf16(row.encoded));
    }
}

TEST(URLEncodingTest, PercentEncodingUsesTheGivenSet)
{
    const struct {
        const char16_t *text;
        const URLEncoding::CharacterSet *set;
        const char16_t *encoded;
    } rows[] = {
        {u"a b/ü?#%;", &URLEncoding::twURLPathAllowedCharacterSet(), u"a%20b/%C3%BC%3F%23%25%3B"},
        {u"a b/ü?#%;&=", &URLEncoding::encodedPathAllowedCharacterSet(), u"a%20b/%C3%BC?%23%%3B&="},
        {u"a:b@c/d;e", &URLEncoding::URLUserAllowedCharacterSet(), u"a%3Ab%40c%2Fd;e"},
        {u"p w:d", &URLEncoding::URLPasswordAllowedCharacterSet(), u"p%20w%3Ad"},
        {u"a b:@/?%#[", &URLEncoding::URLFragmentAllowedCharacterSet(), u"a%20b:@/?%%23%5B"},
        {u"\t\"<>\\^`{|}", &URLEncoding::twURLPathAllowedCharacterSet(), u"%09%22%3C%3E%5C%5E%60%7B%7C%7D"},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(URLEncoding::twStringByAddingPercentEncodingWithAllowedCharacters(text, *row.set),
                  QString::fromUtf16(row.encoded));
    }
    EXPECT_EQ(URLEncoding::encodedPath(QStringLiteral("/a b?x=%41&y#z")), QStringLiteral("/a%20b?x=%41&y%23z"));
}

TEST(URLEncodingTest, PercentDecodingIsStrict)
{
    const struct {
        const char16_t *text;
        std::optional<QString> decoded;
    } rows[] = {
        {u"a%20b", some(u"a b")},
        {u"%C3%A9%c3%a9", some(u"éé")},
        {u"é%20", some(u"é ")},
        {u"%2525", some(u"%25")},  // decoded once
        {u"%EF%BB%BFx", QString(QChar(0xFEFF)) + u'x'},  // a byte-order mark is kept
        {u"", some(u"")},
        {u"%", none()},
        {u"abc%2", none()},
        {u"%zz", none()},
        {u"%C3", none()},        // truncated sequence
        {u"%FF", none()},
        {u"%C0%80", none()},     // overlong
        {u"%ED%A0%80", none()},  // encoded surrogate
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(URLEncoding::twStringByRemovingPercentEncoding(text), row.decoded);
    }
}

TEST(URLEncodingTest, CompatibilityMappingReadsFullWidthFormsAsAscii)
{
    const QString typed = QString::fromUtf16(u"ｈｔｔｐ：／／ｅｘａｍｐｌｅ．ｃｏｍ／ａ");
    ScopedDefaults defaults{{kNfkcKey, true}};
    const Parts p = URLEncoding::URLParts(typed);
    const QString encoded = URLEncoding::encodedURLString(typed);
    const QString host = URLEncoding::IDNAEncodedString(QString::fromUtf16(u"ｅｘａｍｐｌｅ．ｃｏｍ"));
    defaults.remove(kNfkcKey);

    EXPECT_EQ(p.scheme, QStringLiteral("http"));
    EXPECT_EQ(p.delim, QStringLiteral("://"));
    EXPECT_EQ(p.host, QStringLiteral("example.com"));
    EXPECT_EQ(encoded, QStringLiteral("http://example.com/a"));
    EXPECT_EQ(host, QStringLiteral("example.com"));

    // Off by default: the full-width text is one host and nothing is mapped.
    const Parts raw = URLEncoding::URLParts(typed);
    EXPECT_TRUE(raw.scheme.isEmpty());
    EXPECT_EQ(raw.host, typed);
}

TEST(URLEncodingTest, HostileInputNeverBreaks)
{
    QString random(1 << 20, Qt::Uninitialized);
    auto *gen = QRandomGenerator::global();
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = QChar(char16_t(gen->bounded(0x10000)));  // lone surrogates and NULs included

    QString manyLabels;
    while (manyLabels.size() < (1 << 20))
        manyLabels += QString::fromUtf16(u"ü日.@");

    const QString inputs[] = {
        QString(),
        QString(1 << 20, u'a'),
        QString(1 << 20, u'%'),
        QString(1 << 20, u'é'),
        QStringLiteral("http://") + QString(1 << 20, u'日') + QStringLiteral("/"),
        QStringLiteral("http://") + manyLabels,
        random,
        QString::fromLatin1(QByteArray("\x00\xff:/@#%?", 8)),
    };
    for (const QString &in : inputs) {
        const Parts p = URLEncoding::URLParts(in);
        EXPECT_LE(p.host.size() + p.path.size(), in.size());
        const QString encoded = URLEncoding::encodedURLString(in);
        URLEncoding::decodedURLString(in);
        URLEncoding::decodedURLString(encoded);
        URLEncoding::IDNAEncodedString(in);
        URLEncoding::twStringByRemovingPercentEncoding(in);
        EXPECT_EQ(URLEncoding::encodedURLString(QString()), QString());
    }
    // A host of many short labels is converted label by label.
    const QString encoded = URLEncoding::IDNAEncodedString(manyLabels);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("xn--")));
    EXPECT_EQ(URLEncoding::IDNADecodedString(encoded), manyLabels);
}

}  // namespace
