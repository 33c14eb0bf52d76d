/*
 * Matches text against a pattern by finding its pieces from left to right, after a caseless
 * shortcut for patterns without a star.
 */
#include "HlvnPatternMatcher.h"

#include <QList>
#include <QStringView>

bool HlvnPatternMatcher::string(const QString &text, const QString &matchesPattern)
{
    QStringView pattern(matchesPattern);
    const bool hasStar = pattern.contains(u'*');
    if (!hasStar && QStringView(text).contains(pattern, Qt::CaseInsensitive))
        return true;

    bool anchoredAtEnd = false;
    if (pattern.endsWith(u'$')) {
        pattern.chop(1);
        anchoredAtEnd = true;
    }

    QStringView rest(text);
    const auto pieces = pattern.split(u'*');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        if (piece.isEmpty())
            continue;
        // Only the text left after earlier pieces counts, so pieces cannot overlap: "ab*bc$" fails
        // on "abc", where just "c" remains.
        if (i == pieces.size() - 1 && anchoredAtEnd)
            return rest.endsWith(piece, Qt::CaseSensitive);
        const qsizetype at = rest.indexOf(piece, 0, Qt::CaseSensitive);
        if (at < 0)
            return false;
        rest = rest.mid(at + piece.size());
    }
    return true;
}
