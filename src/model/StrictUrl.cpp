/*
 * Splits a URL text into scheme, authority, path, query and fragment, and rejects it whole when a
 * character or part is not allowed. parse() first checks every character, then cuts the parts off
 * from left to right, so later steps can rely on the escapes and the single "#". Flags beside the
 * texts tell an absent part from an empty one, which resolution and reassembly both depend on.
 * resolvedAgainst() combines the parts of two URLs, absoluteString() joins them again, and host()
 * and port() cut the stored authority on each call.
 */
#include "StrictUrl.h"

#include <QByteArray>

namespace {

bool isHex(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAlpha(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Characters that may stand unescaped somewhere in a URL.
bool isUrlCharacter(char16_t c)
{
    // "%", "[" and "]" pass here; parse() checks where they stand, and addingPercentEscapes()
    // tests for them itself.
    if (c < 0x21 || c > 0x7e)
        return false;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return false;
    default:
        return true;
    }
}

bool hasBrackets(QStringView text)
{
    for (const QChar c : text)
        if (c == u'[' || c == u']')
            return true;
    return false;
}

// A "." or ".." segment: what removeDotSegments changes; most paths have none.
bool hasDotSegment(QStringView path)
{
    qsizetype start = 0;
    const qsizetype n = path.size();
    // Runs to i == n so that the last segment, which no slash closes, is tested too: in "a/.." it
    // is found at i = 4 with start = 2.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && path[i] != u'/')
            continue;
        const qsizetype length = i - start;
        if ((length == 1 || length == 2) && path[start] == u'.' && (length == 1 || path[start + 1] == u'.'))
            return true;
        start = i + 1;
    }
    return false;
}

bool isValidScheme(QStringView scheme)
{
    // An empty scheme is refused, so a text that starts with ":" does not parse.
    if (scheme.isEmpty() || !isAlpha(scheme[0].unicode()))
        return false;
    for (QChar ch : scheme) {
        const char16_t c = ch.unicode();
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// An empty port passes, so "h:" is valid, and the length is not limited; port() deals with both
// cases.
bool isValidPort(QStringView port)
{
    for (QChar ch : port) {
        if (!isDigit(ch.unicode()))
            return false;
    }
    return true;
}

bool isValidAuthority(QStringView authority)
{
    // At most one "@" is let through, which is why host() and port() may cut at the first one they
    // find.
    const qsizetype at = authority.indexOf(u'@');
    if (at >= 0 && authority.indexOf(u'@', at + 1) >= 0)
        return false;
    if (at >= 0 && hasBrackets(authority.left(at)))
        return false;
    const QStringView hostPort = at >= 0 ? authority.mid(at + 1) : authority;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return false;
        const QStringView literal = hostPort.mid(1, close - 1);
        if (literal.isEmpty())
            return false;
        // Checks only the characters, not the form of an address, so "[v1.x]" passes as well.
        for (QChar ch : literal) {
            const char16_t c = ch.unicode();
            if (!isHex(c) && c != ':' && c != '.' && !isAlpha(c) && c != '%' && c != '-' && c != '_' && c != '~')
                return false;
        }
        // After the closing bracket only the end or ":" with a port may follow.
        const QStringView rest = hostPort.mid(close + 1);
        if (rest.isEmpty())
            return true;
        return rest.startsWith(u':') && isValidPort(rest.mid(1));
    }
    if (hasBrackets(hostPort))
        return false;
    // Cuts at the first colon, so a second one lands in the port and fails the digit test; an IPv6
    // address without brackets is refused this way.
    const qsizetype colon = hostPort.indexOf(u':');
    return colon < 0 || isValidPort(hostPort.mid(colon + 1));
}

}  // namespace

std::optional<StrictUrl> StrictUrl::parse(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype hashAt = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (!isUrlCharacter(c))
            return std::nullopt;
        if (c == '%') {
            // The bounds test comes first, so a "%" in the last two places is refused without
            // reading past the end.
            if (i + 2 >= n || !isHex(s[i + 1]) || !isHex(s[i + 2]))
                return std::nullopt;
        } else if (c == '#') {
            if (hashAt >= 0)
                return std::nullopt;
            hashAt = i;
        }
    }

    StrictUrl url;
    QStringView rest(text);

    // A ":" before any "/", "?" or "#" ends the scheme; what precedes it must be a valid scheme.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i].unicode();
        // Stopping here leaves a colon inside a later part alone: "a/b:c" is a relative path,
        // while "a:b" has the scheme "a".
        if (c == '/' || c == '?' || c == '#')
            break;
        if (c == ':') {
            const QStringView scheme = rest.left(i);
            if (!isValidScheme(scheme))
                return std::nullopt;
            url.m_scheme = scheme.toString();
            rest = rest.mid(i + 1);
            break;
        }
    }

    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
            ++end;
        const QStringView authority = rest.left(end);
        if (!isValidAuthority(authority))
            return std::nullopt;
        url.m_hasAuthority = true;
        url.m_authority = authority.toString();
        rest = rest.mid(end);
    }

    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    const QStringView path = rest.left(end);
    if (hasBrackets(path))
        return std::nullopt;
    url.m_path = path.toString();
    rest = rest.mid(end);

    if (rest.startsWith(u'?')) {
        qsizetype q = 1;
        // Only "#" ends the query, so further "?" characters belong to it. For a bare "?" the loop
        // stops at q = 1 and the query is present but empty.
        while (q < rest.size() && rest[q] != u'#')
            ++q;
        const QStringView query = rest.mid(1, q - 1);
        if (hasBrackets(query))
            return std::nullopt;
        url.m_hasQuery = true;
        url.m_query = query.toString();
        rest = rest.mid(q);
    }
    if (rest.startsWith(u'#')) {
        const QStringView fragment = rest.mid(1);
        if (hasBrackets(fragment))
            return std::nullopt;
        url.m_hasFragment = true;
        url.m_fragment = fragment.toString();
    }
    return url;
}

// A text that fails to parse gives nullopt whatever the base is. Without a base the result may
// still be relative.
std::optional<StrictUrl> StrictUrl::parse(const QString &text, const std::optional<StrictUrl> &base)
{
    std::optional<StrictUrl> url = parse(text);
    if (!url || !base)
        return url;
    return url->resolvedAgainst(*base);
}

// Expects text that is not escaped yet, since "%" is escaped again: "%20" becomes "%2520". Other
// characters go byte by byte through UTF-8, so U+00E9 becomes "%C3%A9".
QString StrictUrl::addingPercentEscapes(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // The unsigned type keeps b >> 4 within 0 to 15 for bytes above 0x7F, where a signed char
        // could give a negative index.
        const auto b = static_cast<unsigned char>(ch);
        const bool escape = b < 0x21 || b > 0x7e || b == '%' || b == '[' || b == ']' || !isUrlCharacter(b);
        if (escape) {
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xf]);
        } else {
            out += QLatin1Char(static_cast<char>(b));
        }
    }
    return out;
}

QString StrictUrl::removeDotSegments(const QString &path)
{
    if (!hasDotSegment(path))
        return path;
    // The leading slash is taken off before the split and put back at the end; otherwise the empty
    // piece before it would count as a segment that ".." could remove.
    const bool fromRoot = path.startsWith(u'/');
    const QStringList segments = (fromRoot ? path.mid(1) : path).split(u'/');
    QStringList out;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        const bool last = i == segments.size() - 1;
        if (segment == u".") {
            // The empty last piece makes join() end with a slash, so "/a/." becomes "/a/" and
            // still names a directory.
            if (last)
                out.append(QString());
            continue;
        }
        if (segment == u"..") {
            // Only a real segment is climbed out of; ".." above the root stays.
            if (!out.isEmpty() && out.last() != u"..") {
                // "/a/b/../c" collects a and b, drops b and ends as "/a/c". For "/a/.." the list
                // becomes one empty piece, which gives "/".
                out.removeLast();
                if (last)
                    out.append(QString());
            } else {
                out.append(segment);
            }
            continue;
        }
        out.append(segment);
    }
    return (fromRoot ? QStringLiteral("/") : QString()) + out.join(u'/');
}

// Takes parts from the base only as far as this URL lacks them, in the order scheme, authority,
// path, query. A URL with its own scheme comes back unchanged, dot segments included.
StrictUrl StrictUrl::resolvedAgainst(const StrictUrl &base) const
{
    if (!m_scheme.isEmpty())
        return *this;
    StrictUrl t;
    t.m_scheme = base.m_scheme;
    // With its own authority the reference takes just the scheme from the base, and its path is
    // copied without removing dot segments.
    if (m_hasAuthority) {
        t.m_hasAuthority = true;
        t.m_authority = m_authority;
        t.m_path = m_path;
        t.m_hasQuery = m_hasQuery;
        t.m_query = m_query;
    } else {
        t.m_hasAuthority = base.m_hasAuthority;
        t.m_authority = base.m_authority;
        if (m_path.isEmpty()) {
            t.m_path = base.m_path;
            t.m_hasQuery = m_hasQuery || base.m_hasQuery;
            t.m_query = m_hasQuery ? m_query : base.m_query;
        } else {
            // A path from the root is kept as written, so "/a/../b" stays; only merged paths go
            // through removeDotSegments().
            if (m_path.startsWith(u'/')) {
                t.m_path = m_path;
            } else {
                QString merged;
                if (base.m_hasAuthority && base.m_path.isEmpty())
                    merged = u'/' + m_path;
                else
                    merged = base.m_path.left(base.m_path.lastIndexOf(u'/') + 1) + m_path;
                t.m_path = removeDotSegments(merged);
            }
            t.m_hasQuery = m_hasQuery;
            t.m_query = m_query;
        }
    }
    // The fragment comes from the reference alone; the base's fragment is dropped even when the
    // reference has none.
    t.m_hasFragment = m_hasFragment;
    t.m_fragment = m_fragment;
    return t;
}

QString StrictUrl::absoluteString() const
{
    QString out;
    out.reserve(m_scheme.size() + m_authority.size() + m_path.size() + m_query.size() + m_fragment.size() + 6);
    if (!m_scheme.isEmpty()) {
        out += m_scheme;
        out += u':';
    }
    // Tests the flags and not the texts, so an empty authority, query or fragment keeps its "//",
    // "?" or "#".
    if (m_hasAuthority) {
        out += u"//";
        out += m_authority;
    }
    out += m_path;
    if (m_hasQuery) {
        out += u'?';
        out += m_query;
    }
    if (m_hasFragment) {
        out += u'#';
        out += m_fragment;
    }
    return out;
}

QString StrictUrl::host() const
{
    QStringView hostPort(m_authority);
    const qsizetype at = hostPort.indexOf(u'@');
    if (at >= 0)
        hostPort = hostPort.mid(at + 1);
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        // For "[::1]:80" close is 4, so three characters from index 1 give "::1". parse() has made
        // sure that the bracket is closed.
        return hostPort.mid(1, close - 1).toString();
    }
    const qsizetype colon = hostPort.indexOf(u':');
    return (colon >= 0 ? hostPort.left(colon) : hostPort).toString();
}

int StrictUrl::port() const
{
    QStringView hostPort(m_authority);
    const qsizetype at = hostPort.indexOf(u'@');
    if (at >= 0)
        hostPort = hostPort.mid(at + 1);
    // The colon search starts after the bracket, so colons inside an IPv6 literal are not taken
    // for the port separator. Without a bracket close is -1 and the search starts at 0.
    const qsizetype close = hostPort.startsWith(u'[') ? hostPort.indexOf(u']') : -1;
    const qsizetype colon = hostPort.indexOf(u':', close + 1);
    if (colon < 0 || colon + 1 >= hostPort.size())
        return -1;
    bool ok = false;
    // Digits too large for an int make the conversion fail and give -1. No upper port limit is
    // applied: "h:99999" returns 99999.
    const int port = hostPort.mid(colon + 1).toInt(&ok);
    return ok ? port : -1;
}

std::optional<QString> StrictUrl::query() const
{
    return m_hasQuery ? std::optional<QString>(m_query) : std::nullopt;
}

std::optional<QString> StrictUrl::fragment() const
{
    return m_hasFragment ? std::optional<QString>(m_fragment) : std::nullopt;
}

QStringList StrictUrl::pathComponents() const
{
    QStringList components;
    if (m_path.startsWith(u'/'))
        components.append(QStringLiteral("/"));
    // Empty segments are skipped, so "/a//b/" and "/a/b" give the same list; use path() where a
    // trailing or doubled slash matters.
    for (const QString &segment : m_path.split(u'/', Qt::SkipEmptyParts))
        components.append(segment);
    return components;
}
