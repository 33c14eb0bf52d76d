#pragma once

#include "TextRange.h"

#include <QMutex>
#include <QString>
#include <QVariantList>

// The answer of one grammar check: the range of the issue found (NotFound when none), the checker's
// details of it (a list of maps with "location" and "length", relative to the range, and "description"),
// and whether the checker failed (then no issue is reported and `error` says why).
struct GrammarCheckResult {
    TextRange range;
    QVariantList details;
    bool failed = false;
    QString error;
};

// The system's one grammar service, over Link Grammar. A sentence for which the parser finds no complete
// linkage is one grammar issue; its range is the sentence without surrounding white space.
//
// Sentences (our own simple splitting): a sentence ends after '.', '!', '?' or '…' (with any closing
// quotes or brackets right after) when white space or the end of the text follows, and at every line or
// paragraph break. Pieces without a letter are not sentences. A sentence of more than maxSentenceWords
// words is passed over without a judgement: the parser's time grows steeply with length and its own
// timeout is coarse.
//
// Thread-safe: one lock per instance. The dictionary is loaded on the first check.
class GrammarChecker {
public:
    static constexpr int DefaultMaxSentenceWords = 60;
    static constexpr int DefaultMaxParseSeconds = 1;

    static GrammarChecker &shared();

    explicit GrammarChecker(const QString &language = QStringLiteral("en"));
    virtual ~GrammarChecker();
    GrammarChecker(const GrammarChecker &) = delete;
    GrammarChecker &operator=(const GrammarChecker &) = delete;

    QString language() const { return m_language; }
    // Loads the dictionary when needed; false when it cannot be loaded.
    bool isAvailable();

    // The first grammar issue in a sentence that starts at or after startingAt (a sentence cut by
    // startingAt is checked from there), without wrapping to the start of the text.
    virtual GrammarCheckResult checkGrammarOfString(const QString &text, qint64 startingAt);

    // Limits of one sentence's parse (tests and callers with special needs).
    void setMaxSentenceWords(int words);
    void setMaxParseSeconds(int seconds);

    // Our sentence splitting, from `from` to the end of the text: trimmed sentence ranges in order.
    static QList<TextRange> sentenceRanges(const QString &text, qint64 from = 0);
    // The first of them; *after is where the search for the one after it starts.
    static TextRange nextSentence(const QString &text, qint64 from, qint64 *after);

private:
    bool ensureLoadedLocked();
    // 1: complete linkage, 0: none, -1: passed over (too long, out of time), -2: failure.
    int parseLocked(const QString &sentence, QString *error);

    QString m_language;
    void *m_dictionary = nullptr;
    void *m_options = nullptr;
    bool m_loadTried = false;
    int m_maxSentenceWords = DefaultMaxSentenceWords;
    int m_maxParseSeconds = DefaultMaxParseSeconds;
    QMutex m_mutex;
};
