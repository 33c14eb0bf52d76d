#pragma once

#include <QString>

// Decoder of HTML 4 character references: the 252 named references of HTML 4.01 (case-sensitive, with
// their closing ";") and decimal or hexadecimal numeric references ("&#233;", "&#xE9;"). A reference
// that is unknown, unterminated or names no valid character is left as written.
class HtmlEntities {
public:
    // The text with every character reference decoded; the text itself (shared, not copied) when it
    // holds no "&".
    static QString unescape(const QString &text);

    // The code point a reference name stands for ("amp" -> '&'), 0 when the name is not an HTML 4 one.
    static char32_t codePointForName(QStringView name);

    // Number of named references known (the whole HTML 4 set).
    static int namedCount();
};
