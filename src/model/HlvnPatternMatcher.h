#pragma once

#include <QString>

// Wildcard test for user term lists. "*" stands for any run of characters (none too); a "$" as the
// very last character anchors the last piece to the end of the text; there is no start anchor.
// A pattern without "*" also matches when the text contains it whole in any letter case; the pieces
// of a pattern with "*" are matched case-sensitively and in order.
class HlvnPatternMatcher {
public:
    static bool string(const QString &text, const QString &matchesPattern);
};
