#pragma once

#include "TextRange.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class SpellChecker;
class GrammarChecker;

// The text checks of a parsed page: misspelt words, grammar issues and keyword stuffing. Every check
// reads the page text afresh from the text source (the parser's getTextContent). Spelling and grammar
// share one cursor (spellingCursor), so interleaving the two walks mixes their positions.
//
// The parser owns one of these and forwards its getters to it.
class PageTextChecks {
public:
    using TextSource = std::function<QString()>;
    using ResetHook = std::function<void()>;

    // reset: called by isKeywordStuffed(sender) after the test (the parser's reset).
    explicit PageTextChecks(TextSource textContent, ResetHook reset = {});

    // The checkers used; the shared instances unless set (tests hand in their own).
    void setSpellChecker(SpellChecker *checker) { m_spell = checker; }
    void setGrammarChecker(GrammarChecker *checker) { m_grammar = checker; }
    // Whether the spelling operations pass over misspelt words that look like web addresses (on
    // unless turned off) and the grammar count writes its trace lines (on unless turned off).
    void setSkipsWebAddresses(bool skips) { m_skipWebAddresses = skips; }
    void setTracesGrammarCount(bool traces) { m_traceGrammarCount = traces; }
    // The spelling checker in use.
    SpellChecker &spellChecker() const { return spell(); }

    // Number of misspelt words (web addresses left out unless told otherwise). The argument is ignored.
    qint64 getSpellingCount(const void *sender = nullptr);
    // The misspelt words that are not web addresses, as written (a word misspelt twice is listed once).
    QSet<QString> getAllSpelling();
    TextRange getFirstSpelling();
    TextRange getNextSpelling();

    // Number of grammar issues. A failure of the checker ends the count with the issues counted so far.
    qint64 getGrammarCount(const void *sender = nullptr);
    TextRange getFirstGrammar();
    TextRange getNextGrammar();
    // The details kept by the last grammar step; nullopt when it gave none.
    const std::optional<QVariantList> &getGrammarDetails() const { return m_grammarDetails; }

    // Moves the cursor to the end of the range; a NotFound range leaves it unchanged.
    void spellingCursorBackTo(const TextRange &range);
    qint64 getSpellingCursor() const { return m_spellingCursor; }

    // True when the word contains "http://", "www.", ".com", ".co." or ".htm" (case-sensitive).
    static bool isWebAddress(const QString &word);

    // Keyword stuffing by word frequency against the "maxKeywordDensity" default (4 when absent).
    bool isKeywordStuffed() const;
    // The same test, then the reset hook.
    bool isKeywordStuffed(const void *sender);
    // The test itself on a given text and density (percent).
    static bool isKeywordStuffedText(const QString &text, float density);

private:
    SpellChecker &spell() const;
    GrammarChecker &grammar() const;
    TextRange nextSpellingFromCursor(const QString &text);
    TextRange grammarStep(const QString &text);

    TextSource m_text;
    ResetHook m_reset;
    SpellChecker *m_spell = nullptr;
    GrammarChecker *m_grammar = nullptr;
    qint64 m_spellingCursor = 0;
    std::optional<QVariantList> m_grammarDetails;
    bool m_skipWebAddresses = true;
    bool m_traceGrammarCount = true;
};
