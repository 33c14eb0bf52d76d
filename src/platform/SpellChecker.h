#pragma once

#include "TextRange.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class Hunspell;

// The system's one spelling service, over Hunspell. Every operation is safe to call from any thread
// (one lock per instance). A checker whose dictionary cannot be loaded finds no misspellings.
//
// Words: the text is cut at white space; each piece loses the punctuation around it. A piece that looks
// like a web or mail address (contains "://", "www.", "@" or a '.' between two letters or digits) is
// checked whole, so that it is reported as one word; any other piece is cut into words of letters, marks,
// apostrophes and inner hyphens. Words that hold a digit are never reported.
class SpellChecker {
public:
    // The shared checker in the default language ("en_US"), with the user's own dictionary in the
    // work folder.
    static SpellChecker &shared();

    // language: a Hunspell dictionary name such as "en_US", read from <dictionaryFolder>/<language>.aff/.dic.
    // personalDictionaryPath: words taught with learnWord, one per line (UTF-8); "" keeps them in memory.
    explicit SpellChecker(const QString &language = QStringLiteral("en_US"),
                          const QString &dictionaryFolder = QStringLiteral("/usr/share/hunspell"),
                          const QString &personalDictionaryPath = QString());
    virtual ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    QString language() const { return m_language; }
    bool isAvailable() const;

    // The first misspelt word that starts at or after startingAt (no wrap to the start of the text);
    // a NotFound range when there is none. A found range is never empty.
    virtual TextRange checkSpellingOfString(const QString &text, qint64 startingAt) const;

    // True when the word (one word, no surrounding punctuation) is spelt correctly.
    bool isWordCorrect(const QString &word) const;

    // Teaches a word: it is correct from now on, here and (with a personal dictionary) in later sessions.
    // Answers false when the personal dictionary could not be written (the word is still known in memory).
    bool learnWord(const QString &word);
    bool hasLearnedWord(const QString &word) const;

    // The location and length of the next word (as the checker cuts words) at or after `from`,
    // NotFound when there is none.
    static TextRange nextWord(const QString &text, qint64 from);

private:
    bool checkLocked(const QString &word) const;
    std::optional<std::string> encodeLocked(const QString &word) const;
    void addToDictionaryLocked(const QString &word);
    void loadPersonalDictionary();

    QString m_language;
    QString m_personalPath;
    QString m_dictionaryEncoding;
    std::unique_ptr<Hunspell> m_hunspell;
    QSet<QString> m_learned;
    mutable QMutex m_mutex;
};
