#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A URL as a strict parser reads it: every character must be one a URL may hold (no space, no
// non-ASCII letter, no control character, "%" only before two hex digits, one "#" at most, "[" and "]"
// only around an IPv6 host). Relative references resolve the classic way, which keeps ".." segments
// that climb above the root ("../x" against "http://h/" gives "http://h/../x"), so that callers can
// see and judge such links instead of having them silently repaired.
//
// The texts of the parts are kept exactly as written: absoluteString() of a parsed absolute URL is the
// text it was parsed from.
class StrictUrl {
public:
    static std::optional<StrictUrl> parse(const QString &text);
    // Parses `text` and resolves it against `base` when there is one.
    static std::optional<StrictUrl> parse(const QString &text, const std::optional<StrictUrl> &base);
    static bool isValidUrlText(const QString &text) { return parse(text).has_value(); }

    // Every character a URL may not hold (space, non-ASCII letters as UTF-8 bytes, control characters,
    // "%", the double quote, "<", ">", backslash, "^", grave accent, braces, vertical bar, brackets)
    // written as %XX; letters, digits and the delimiters of a URL's parts stay.
    static QString addingPercentEscapes(const QString &text);

    StrictUrl resolvedAgainst(const StrictUrl &base) const;

    QString absoluteString() const;
    bool isRelative() const { return m_scheme.isEmpty(); }
    const QString &scheme() const { return m_scheme; }
    bool hasAuthority() const { return m_hasAuthority; }
    // Host without user information, port or IPv6 brackets.
    QString host() const;
    // -1 when the URL names no port.
    int port() const;
    const QString &path() const { return m_path; }
    std::optional<QString> query() const;
    std::optional<QString> fragment() const;
    // "/" first for a path from the root, then each non-empty segment.
    QStringList pathComponents() const;

    bool operator==(const StrictUrl &other) const = default;

private:
    static QString removeDotSegments(const QString &path);

    QString m_scheme;
    QString m_authority;
    QString m_path;
    QString m_query;
    QString m_fragment;
    bool m_hasAuthority = false;
    bool m_hasQuery = false;
    bool m_hasFragment = false;
};
