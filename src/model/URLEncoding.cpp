#include "URLEncoding.h"

#include "Punycode.h"
#include "StrictUrl.h"
#include "UserDefaults.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Labels longer than this are left as they are: no host label comes near it (DNS allows 63 octets),
// and it keeps the conversion cheap on hostile text.
constexpr qsizetype kMaxIDNALabelLength = 255;

const QString kAcePrefix = QStringLiteral("xn--");

bool isDotOrAt(QChar c) { return c == u'.' || c == u'@'; }
bool isColonOrSlash(QChar c) { return c == u':' || c == u'/'; }
bool isSlashOrQuery(QChar c) { return c == u'/' || c == u'?'; }
bool isHash(QChar c) { return c == u'#'; }
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
bool isNonASCII(QChar c) { return c.unicode() == 0 || c.unicode() > 0x7F; }

// A forward scanner that skips white space and line breaks before every step; such characters inside
// a scanned piece stay.
class Scanner {
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    bool atEnd() const
    {
        qsizetype p = m_pos;
        while (p < m_text.size() && m_text.at(p).isSpace())
            ++p;
        return p >= m_text.size();
    }
    QChar current() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    template <typename Stop>
    QString scanUpTo(Stop stop)
    {
        skip();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !stop(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    template <typename Member>
    QString scanWhile(Member member)
    {
        skip();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && member(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // Skips white space, then the given character when it comes next.
    bool scanCharacter(QChar c)
    {
        skip();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

private:
    void skip()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

QString normalisedIfWanted(const QString &text)
{
    if (UserDefaults::standard().boolForKey(QStringLiteral("precomposedStringWithCompatibilityMapping")))
        return text.normalized(QString::NormalizationForm_KC);
    return text;
}

// A host name and its port convert separately, so that a port after a non-ASCII last label is kept.
template <typename Convert>
QString convertHostKeepingPort(const QString &host, Convert convert)
{
    const qsizetype colon = host.indexOf(u':');
    if (colon < 0)
        return convert(host);
    return convert(host.left(colon)) + host.mid(colon);
}

QString decodeLabel(const QString &label)
{
    if (label.size() > kMaxIDNALabelLength + kAcePrefix.size() || !label.startsWith(kAcePrefix, Qt::CaseInsensitive))
        return label;
    const QString decoded = Punycode::decodeLabel(label.mid(kAcePrefix.size()));
    // Only a label that really held non-ASCII characters is shown in Unicode.
    if (decoded.isNull() || !std::any_of(decoded.begin(), decoded.end(), isNonASCII))
        return label;
    return decoded;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes whose escape the readable form keeps: decoded, they would change what a path or fragment
// says (a "%" that may then start an escape, a "#" or "?" that ends the path early, a "/" that adds a
// segment), and the readable form would name another page, or none.
bool keepsItsEscape(int byte)
{
    return byte == '%' || byte == '#' || byte == '?' || byte == '/';
}

// Every "%" plus two hex digits becomes its byte, the bytes read as UTF-8; with keepDelimiters the
// escapes of the bytes above stay, written with upper-case digits so that both cases read alike.
std::optional<QString> percentDecoded(const QString &text, bool keepDelimiters)
{
    static const char hex[] = "0123456789ABCDEF";
    if (!text.contains(u'%'))
        return text;
    // "%" and hex digits are ASCII, so working on the UTF-8 bytes is the same as working on characters.
    const QByteArray in = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '%') {
            bytes.append(in.at(i));
            continue;
        }
        if (i + 2 >= in.size())
            return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        const int byte = hi * 16 + lo;
        if (keepDelimiters && keepsItsEscape(byte)) {
            bytes.append('%');
            bytes.append(hex[hi]);
            bytes.append(hex[lo]);
        } else {
            bytes.append(char(byte));
        }
        i += 2;
    }
    // A byte-order mark is a character like any other here.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString percentDecodedOrEmpty(const QString &text)
{
    return percentDecoded(text, false).value_or(QString());
}

// The path or fragment of the readable form; empty when it does not decode.
QString readablyDecodedOrEmpty(const QString &text)
{
    return percentDecoded(text, true).value_or(QString());
}

}  // namespace

QHash<QString, QString> URLEncoding::Parts::toDictionary() const
{
    QHash<QString, QString> d{{QStringLiteral("scheme"), scheme},
                              {QStringLiteral("delim"), delim},
                              {QStringLiteral("host"), host},
                              {QStringLiteral("path"), path}};
    if (username)
        d.insert(QStringLiteral("username"), *username);
    if (password)
        d.insert(QStringLiteral("password"), *password);
    if (fragment)
        d.insert(QStringLiteral("fragment"), *fragment);
    return d;
}

URLEncoding::CharacterSet URLEncoding::characterSetWithCharacters(const char *ascii)
{
    CharacterSet set;
    for (const char *p = ascii; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 128)
            set.set(c);
    }
    return set;
}

namespace {
URLEncoding::CharacterSet alnum()
{
    return URLEncoding::characterSetWithCharacters(
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}
}  // namespace

const URLEncoding::CharacterSet &URLEncoding::twURLPathAllowedCharacterSet()
{
    static const CharacterSet set = alnum() | characterSetWithCharacters("!$&'()*+,-./:=@_~");
    return set;
}

const URLEncoding::CharacterSet &URLEncoding::encodedPathAllowedCharacterSet()
{
    static const CharacterSet set = twURLPathAllowedCharacterSet() | characterSetWithCharacters("%?");
    return set;
}

const URLEncoding::CharacterSet &URLEncoding::URLUserAllowedCharacterSet()
{
    static const CharacterSet set = alnum() | characterSetWithCharacters("-._~!$&'()*+,;=");
    return set;
}

const URLEncoding::CharacterSet &URLEncoding::URLPasswordAllowedCharacterSet()
{
    return URLUserAllowedCharacterSet();
}

const URLEncoding::CharacterSet &URLEncoding::URLFragmentAllowedCharacterSet()
{
    static const CharacterSet set = URLUserAllowedCharacterSet() | characterSetWithCharacters(":@/?%");
    return set;
}

QString URLEncoding::twStringByAddingPercentEncodingWithAllowedCharacters(const QString &text,
                                                                          const CharacterSet &allowed)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 128 && allowed.test(b)) {
            out.append(QLatin1Char(ch));
        } else {
            out.append(u'%');
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0x0F]));
        }
    }
    return out;
}

std::optional<QString> URLEncoding::twStringByRemovingPercentEncoding(const QString &text)
{
    return percentDecoded(text, false);
}

QString URLEncoding::IDNAEncodedString(const QString &input)
{
    const QString text = normalisedIfWanted(input);
    Scanner scanner(text);
    QString result;
    while (!scanner.atEnd()) {
        const QString label = scanner.scanUpTo(isDotOrAt);
        QString encoded;
        if (label.size() <= kMaxIDNALabelLength && std::any_of(label.begin(), label.end(), isNonASCII))
            encoded = Punycode::encodeLabel(label);
        // A label the converter cannot take is kept as it is rather than lost.
        result += encoded.isNull() ? label : kAcePrefix + encoded;
        result += scanner.scanWhile(isDotOrAt);
    }
    return result;
}

QString URLEncoding::IDNADecodedString(const QString &host)
{
    // Only labels with the ACE prefix change; nearly every host has none.
    if (!host.contains(kAcePrefix, Qt::CaseInsensitive))
        return host;
    QString result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i == host.size() || isDotOrAt(host.at(i))) {
            result += decodeLabel(host.mid(start, i - start));
            if (i < host.size())
                result += host.at(i);
            start = i + 1;
        }
    }
    return result;
}

URLEncoding::Parts URLEncoding::URLParts(const QString &input)
{
    const QString text = normalisedIfWanted(input);
    Parts parts;
    Scanner scanner(text);

    QString host;
    const QString token = scanner.scanUpTo(isColonOrSlash);
    if (!token.isEmpty() && scanner.current() == u':') {
        parts.scheme = token;
        parts.delim = scanner.scanWhile(isColonOrSlash);
        host = scanner.scanUpTo(isSlashOrQuery);
    } else {
        host = token;
    }
    if (!scanner.atEnd())
        parts.path = scanner.scanUpTo(isHash);
    if (!scanner.atEnd()) {
        scanner.scanCharacter(u'#');
        const QString fragment = scanner.scanUpTo(isLineBreak);
        if (!fragment.isEmpty())
            parts.fragment = fragment;
    }

    const QStringList pieces = host.split(u'@');
    if (pieces.size() >= 2) {
        const QStringList user = pieces.at(0).split(u':');
        parts.username = user.at(0);
        if (user.size() >= 2)
            parts.password = user.at(1);
        parts.host = pieces.at(1);
    } else {
        parts.host = host;
    }
    return parts;
}

QString URLEncoding::encodedPath(const QString &text)
{
    return twStringByAddingPercentEncodingWithAllowedCharacters(text, encodedPathAllowedCharacterSet());
}

QString URLEncoding::encodedURLString(const QString &text)
{
    const Parts parts = URLParts(text);
    QString result = parts.scheme + parts.delim;
    if (parts.username) {
        result += twStringByAddingPercentEncodingWithAllowedCharacters(*parts.username, URLUserAllowedCharacterSet());
        if (parts.password) {
            result += u':';
            result += twStringByAddingPercentEncodingWithAllowedCharacters(*parts.password,
                                                                           URLPasswordAllowedCharacterSet());
        }
        result += u'@';
    }
    result += convertHostKeepingPort(parts.host, IDNAEncodedString);
    result += encodedPath(parts.path);
    if (parts.fragment) {
        result += u'#';
        result += twStringByAddingPercentEncodingWithAllowedCharacters(*parts.fragment, URLFragmentAllowedCharacterSet());
    }
    return result;
}

namespace {

// A URL text that decoding gives back unchanged: printable ASCII without escapes, user info, white
// space or an ACE label, not ending in an empty fragment. Most links of a page are such texts.
bool decodesToItself(const QString &text)
{
    if (text.isEmpty() || text.endsWith(u'#'))
        return false;
    // One pass: every character is printable ASCII, so the ACE prefix is "xn--" in either case.
    const char16_t *const d = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i];
        if (u <= 0x20 || u >= 0x7F || u == u'%' || u == u'@')
            return false;
        if ((u | 0x20) == u'x' && i + 3 < n && (d[i + 1] | 0x20) == u'n' && d[i + 2] == u'-' && d[i + 3] == u'-')
            return false;
    }
    return true;
}

}  // namespace

QString URLEncoding::decodedURLString(const QString &text)
{
    if (decodesToItself(text))
        return text;
    const Parts parts = URLParts(text);
    QString result = parts.scheme + parts.delim;
    if (parts.username) {
        result += percentDecodedOrEmpty(*parts.username);
        if (parts.password) {
            result += u':';
            result += percentDecodedOrEmpty(*parts.password);
        }
        result += u'@';
    }
    // A host without an ACE label decodes to itself, port and all.
    if (parts.host.contains(kAcePrefix, Qt::CaseInsensitive))
        result += convertHostKeepingPort(parts.host, IDNADecodedString);
    else
        result += parts.host;
    result += readablyDecodedOrEmpty(parts.path);
    if (parts.fragment) {
        result += u'#';
        result += readablyDecodedOrEmpty(*parts.fragment);
    }
    return result;
}

std::optional<StrictUrl> URLEncoding::parseLeniently(const QString &text)
{
    if (std::optional<StrictUrl> url = StrictUrl::parse(text))
        return url;
    return StrictUrl::parse(encodedURLString(text));
}
