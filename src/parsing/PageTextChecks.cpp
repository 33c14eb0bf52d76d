/*
 * Runs spelling, grammar and keyword checks over text fetched from a callback. The spelling and
 * grammar methods step through it with m_spellingCursor: each asks a checker for the next range
 * from the cursor, then moves the cursor to that range's end. The counts, the first-item getters
 * and getAllSpelling start again from 0, while the next-item getters carry on from wherever the
 * last operation stopped. The keyword test uses no cursor and depends only on the text and a
 * density setting.
 */
#include "PageTextChecks.h"

#include "GrammarChecker.h"
#include "Log.h"
#include "SpellChecker.h"
#include "UserDefaults.h"

#include <QHash>
#include <QStringList>

PageTextChecks::PageTextChecks(TextSource textContent, ResetHook reset)
    : m_text(std::move(textContent)), m_reset(std::move(reset))
{
}

SpellChecker &PageTextChecks::spell() const
{
    // Resolved at each call, so a checker set later takes effect at the next step.
    return m_spell ? *m_spell : SpellChecker::shared();
}

GrammarChecker &PageTextChecks::grammar() const
{
    return m_grammar ? *m_grammar : GrammarChecker::shared();
}

bool PageTextChecks::isWebAddress(const QString &word)
{
    // The parts may stand anywhere in the word, so "site.community" matches through ".com".
    return word.contains(QLatin1String("http://")) || word.contains(QLatin1String("www."))
        || word.contains(QLatin1String(".com")) || word.contains(QLatin1String(".co."))
        || word.contains(QLatin1String(".htm"));
}

// Leaves the cursor after the last range it accepted, so getNextSpelling called afterwards
// continues from there and not from the start.
qint64 PageTextChecks::getSpellingCount(const void *)
{
    const QString text = m_text ? m_text() : QString();
    m_spellingCursor = 0;
    qint64 count = 0;
    while (m_spellingCursor < text.size()) {
        const TextRange r = spell().checkSpellingOfString(text, m_spellingCursor);
        // A range that does not move the cursor on would repeat for ever.
        if (!r.found() || r.end() <= m_spellingCursor)
            break;
        if (!m_skipWebAddresses || !isWebAddress(text.mid(r.location, r.length)))
            ++count;
        m_spellingCursor = r.end();
    }
    return count;
}

TextRange PageTextChecks::nextSpellingFromCursor(const QString &text)
{
    for (;;) {
        const TextRange r = spell().checkSpellingOfString(text, m_spellingCursor);
        // The cursor stays put when nothing more is found, so a repeated call on the same text
        // asks from the same place.
        if (!r.found() || r.end() <= m_spellingCursor)
            return TextRange::notFound();
        // Moved before the address test, so that a skipped web address is not found again on the
        // next turn.
        m_spellingCursor = r.end();
        if (!m_skipWebAddresses || !isWebAddress(text.mid(r.location, r.length)))
            return r;
    }
}

TextRange PageTextChecks::getFirstSpelling()
{
    m_spellingCursor = 0;
    return nextSpellingFromCursor(m_text ? m_text() : QString());
}

TextRange PageTextChecks::getNextSpelling()
{
    return nextSpellingFromCursor(m_text ? m_text() : QString());
}

QSet<QString> PageTextChecks::getAllSpelling()
{
    QSet<QString> words;
    words.reserve(10);
    // One copy of the text serves the whole walk, so the ranges and the words cut out by them
    // refer to the same characters.
    const QString text = m_text ? m_text() : QString();
    m_spellingCursor = 0;
    for (TextRange r = nextSpellingFromCursor(text); r.found(); r = nextSpellingFromCursor(text))
        words.insert(text.mid(r.location, r.length));
    return words;
}

qint64 PageTextChecks::getGrammarCount(const void *)
{
    const QString text = m_text ? m_text() : QString();
    m_spellingCursor = 0;
    qint64 count = 0;
    if (m_traceGrammarCount)
        hsLog(3, QStringLiteral("starting grammar loop"));
    while (m_spellingCursor < text.size()) {
        const GrammarCheckResult result = grammar().checkGrammarOfString(text, m_spellingCursor);
        if (result.failed) {
            hsLog(1, QStringLiteral("Exception raised by grammar checker, text is %1 bytes, cursor is %2")
                         .arg(text.size())
                         .arg(m_spellingCursor));
            break;
        }
        // Stops at the end of the issues, and also at a range that does not pass the cursor, which
        // would be counted endlessly.
        if (!result.range.found() || result.range.end() <= m_spellingCursor)
            break;
        ++count;
        m_spellingCursor = result.range.end();
    }
    if (m_traceGrammarCount)
        hsLog(3, QStringLiteral("grammar loop returning %1").arg(count));
    return count;
}

TextRange PageTextChecks::grammarStep(const QString &text)
{
    const GrammarCheckResult result = grammar().checkGrammarOfString(text, m_spellingCursor);
    if (result.failed || !result.range.found()) {
        // Details of an earlier issue are dropped, so getGrammarDetails never describes a range
        // other than the last step's.
        m_grammarDetails.reset();
        return TextRange::notFound();
    }
    // The cursor only moves forward here; a range ending at or before it is still answered.
    if (result.range.end() > m_spellingCursor)
        m_spellingCursor = result.range.end();
    if (result.details.isEmpty())
        m_grammarDetails.reset();
    else
        m_grammarDetails = result.details;
    return result.range;
}

TextRange PageTextChecks::getFirstGrammar()
{
    m_spellingCursor = 0;
    return grammarStep(m_text ? m_text() : QString());
}

TextRange PageTextChecks::getNextGrammar()
{
    return grammarStep(m_text ? m_text() : QString());
}

void PageTextChecks::spellingCursorBackTo(const TextRange &range)
{
    if (range.found())
        m_spellingCursor = range.end();
}

// Splits the text into words, then counts each in lower case and stops at the first that is too
// frequent. Text without words is not stuffed.
bool PageTextChecks::isKeywordStuffedText(const QString &text, float density)
{
    static const QString punctuation = QStringLiteral(".,|()*&%/");
    QStringList words;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one past the last character so that the end of the text closes the final word. Adjacent
    // separators leave i equal to start and add nothing.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text.at(i).isSpace() || punctuation.contains(text.at(i))) {
            if (i > start)
                words.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The base is all words, including the short and common ones that are not counted below. 100
    // words at density 4 give a threshold of 4.
    const float threshold = density / 100.0f * static_cast<float>(words.size());
    QHash<QString, int> counts;
    counts.reserve(1000);
    for (const QString &w : std::as_const(words)) {
        const QString word = w.toLower();
        if (word.size() <= 2 || word == QLatin1String("and") || word == QLatin1String("the")
            || word == QLatin1String("you") || word == QLatin1String("are") || word == QLatin1String("will"))
            continue;
        auto it = counts.find(word);
        if (it == counts.end()) {
            counts.insert(word, 1);
            continue;
        }
        // Compares the occurrences before this one: with a threshold of 4, the fifth occurrence
        // passes and the sixth, with 5 already counted, returns true. In a ten-word text at
        // density 4 the threshold is 0.4, so one repeat is enough.
        if (static_cast<float>(it.value()) > threshold)
            return true;
        ++it.value();
    }
    return false;
}

bool PageTextChecks::isKeywordStuffed() const
{
    UserDefaults &defaults = UserDefaults::standard();
    const float density = defaults.objectExists(QStringLiteral("maxKeywordDensity"))
        ? defaults.floatForKey(QStringLiteral("maxKeywordDensity"))
        : 4.0f;
    return isKeywordStuffedText(m_text ? m_text() : QString(), density);
}

bool PageTextChecks::isKeywordStuffed(const void *)
{
    // The verdict is taken before the hook runs, so whatever the hook changes cannot affect it.
    const bool stuffed = std::as_const(*this).isKeywordStuffed();
    if (m_reset)
        m_reset();
    return stuffed;
}
