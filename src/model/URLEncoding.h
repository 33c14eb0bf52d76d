#pragma once

#include <QHash>
#include <QString>
#include <bitset>
#include <optional>

class StrictUrl;

// Text operations that turn a URL as found on a page or typed by a user (spaces, non-ASCII letters,
// an internationalised host) into an ASCII-safe URL that can be requested, and back into a readable
// form for comparing URLs. No state: besides their argument they read only the user-defaults key
// "precomposedStringWithCompatibilityMapping".
class URLEncoding {
public:
    // Characters left unescaped by percent-encoding. Every set we use is a subset of ASCII, so a
    // non-ASCII character is always escaped.
    using CharacterSet = std::bitset<128>;

    // The pieces of a URL. Key texts (for callers that need them as a dictionary): "scheme", "delim",
    // "host", "path", "username", "password", "fragment". The last three are present only sometimes.
    struct Parts {
        QString scheme;                   // without its delimiter; empty when none
        QString delim;                    // the run of ":" and "/" after the scheme, e.g. "://"
        QString host;                     // with its port when there is one
        QString path;                     // path and query, up to the first "#"
        std::optional<QString> username;  // only when the host part held "@"
        std::optional<QString> password;  // only when the user information held ":"
        std::optional<QString> fragment;  // only when the URL has a non-empty fragment

        QHash<QString, QString> toDictionary() const;
        bool operator==(const Parts &) const = default;
    };

    // The receiver read as a host (or host with user information): every label (split at "." and "@")
    // holding a character outside U+0001..U+007F becomes "xn--" plus its Punycode form. Case is kept.
    static QString IDNAEncodedString(const QString &text);
    // The inverse for a host: every label beginning with "xn--" (any case) that decodes becomes Unicode.
    static QString IDNADecodedString(const QString &host);

    static Parts URLParts(const QString &text);

    // Percent-encoded with the encoded-path set (path set plus "%" and "?"): existing escapes and the
    // query's "?", "&", "=" stay, "#" is escaped.
    static QString encodedPath(const QString &text);
    // The ASCII-safe form of a URL.
    static QString encodedURLString(const QString &text);
    // The text read by the strict URL parser as it stands, else in its ASCII-safe form; none when
    // neither reads.
    static std::optional<StrictUrl> parseLeniently(const QString &text);
    // The readable form of a URL; two URLs are compared by this form. Path and fragment are
    // percent-decoded except for the escapes of "%", "#", "?" and "/" (kept, with upper-case digits),
    // so that the readable form still names the page the URL names.
    static QString decodedURLString(const QString &text);

    // Percent-decoding: every "%" plus two hex digits (either case) is one byte, the bytes read as
    // UTF-8. None when a "%" is not followed by two hex digits or the bytes are not valid UTF-8.
    static std::optional<QString> twStringByRemovingPercentEncoding(const QString &text);
    // Every character outside the set becomes its UTF-8 bytes, each written "%XX" (upper-case hex).
    static QString twStringByAddingPercentEncodingWithAllowedCharacters(const QString &text,
                                                                        const CharacterSet &allowed);

    // "!$&'()*+,-./0123456789:=@A-Z_a-z~"
    static const CharacterSet &twURLPathAllowedCharacterSet();
    // The path set plus "%" and "?".
    static const CharacterSet &encodedPathAllowedCharacterSet();
    // Letters, digits, "-._~" and the sub-delimiters "!$&'()*+,;=".
    static const CharacterSet &URLUserAllowedCharacterSet();
    static const CharacterSet &URLPasswordAllowedCharacterSet();
    // The user set plus ":@/?" and "%".
    static const CharacterSet &URLFragmentAllowedCharacterSet();

    static CharacterSet characterSetWithCharacters(const char *ascii);
};
