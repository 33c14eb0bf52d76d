/*
 * Cuts a text into sentences and gives them to Link Grammar one by one until one has no complete
 * linkage or the parser fails. checkGrammarOfString holds the mutex for the whole check, loads the
 * dictionary on first use, then alternates nextSentence, a plain scan without state, with
 * parseLocked, which makes the library calls. The dictionary, options and limits are shared
 * between threads under that mutex, so the methods ending in Locked need the caller to hold it.
 */
#include "GrammarChecker.h"

#include "Log.h"

#include <QMutexLocker>
#include <cstdlib>
#include <link-grammar/link-includes.h>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0085)
        || c == u'\v' || c == u'\f';
}

bool isTerminator(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == QChar(0x2026);
}

bool isCloser(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' || c == QChar(0x00BB)
        || c == QChar(0x201D) || c == QChar(0x2019);
}

// The library reports through this handler instead of writing to standard error itself.
void logLinkGrammarMessage(lg_errinfo *info, void *)
{
    // Graver severities have smaller numbers: errors and worse go to level 2, the rest to 3.
    const int level = info->severity <= lg_Error ? 2 : 3;
    if (!hsLogEnabled(level))
        return;
    char *text = lg_error_formatmsg(info);
    if (text) {
        hsLog(level, QString::fromUtf8(text).trimmed());
        std::free(text);
    }
}

// Counts runs of characters between white space, so a dash standing alone is a word too: "Yes -
// no." has three.
int wordCount(QStringView sentence)
{
    int words = 0;
    bool inWord = false;
    for (QChar c : sentence) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// The parser reads C strings: control characters (NUL included) become spaces.
QByteArray parserInput(QStringView sentence)
{
    QString clean = sentence.toString();
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            c = u' ';
    }
    return clean.toUtf8();
}

} // namespace

GrammarChecker &GrammarChecker::shared()
{
    static GrammarChecker checker(QStringLiteral("en"));
    return checker;
}

GrammarChecker::GrammarChecker(const QString &language) : m_language(language) {}

GrammarChecker::~GrammarChecker()
{
    if (m_options)
        parse_options_delete(static_cast<Parse_Options>(m_options));
    if (m_dictionary)
        dictionary_delete(static_cast<Dictionary>(m_dictionary));
}

void GrammarChecker::setMaxSentenceWords(int words)
{
    QMutexLocker lock(&m_mutex);
    m_maxSentenceWords = qMax(1, words);
}

void GrammarChecker::setMaxParseSeconds(int seconds)
{
    QMutexLocker lock(&m_mutex);
    m_maxParseSeconds = qMax(1, seconds);
    // Before loading there are no options to change; ensureLoadedLocked applies the stored value
    // when it creates them.
    if (m_options)
        parse_options_set_max_parse_time(static_cast<Parse_Options>(m_options), m_maxParseSeconds);
}

bool GrammarChecker::isAvailable()
{
    QMutexLocker lock(&m_mutex);
    return ensureLoadedLocked();
}

// Loading is tried once per instance. After a failure the dictionary stays null and later calls
// answer false without another attempt.
bool GrammarChecker::ensureLoadedLocked()
{
    if (m_loadTried)
        return m_dictionary != nullptr;
    m_loadTried = true;
    // Set before the dictionary is opened so that messages from loading reach the log as well.
    lg_error_set_handler(logLinkGrammarMessage, nullptr);
    // The language is a dictionary name, not a path.
    if (m_language.isEmpty() || m_language.contains(u'/') || m_language.contains(u"..")) {
        hsLog(1, QStringLiteral("grammar dictionary not found for %1").arg(m_language));
        return false;
    }
    Dictionary dict = dictionary_create_lang(m_language.toUtf8().constData());
    if (!dict) {
        hsLog(1, QStringLiteral("grammar dictionary not found for %1").arg(m_language));
        return false;
    }
    Parse_Options opts = parse_options_create();
    parse_options_set_verbosity(opts, 0);
    // Only complete linkages count, and one is enough to know the sentence parses.
    parse_options_set_min_null_count(opts, 0);
    parse_options_set_max_null_count(opts, 0);
    parse_options_set_linkage_limit(opts, 1);
    parse_options_set_spell_guess(opts, 0);
    parse_options_set_max_parse_time(opts, m_maxParseSeconds);
    // Stored only once everything is set up, so a non-null dictionary means the options exist too.
    m_dictionary = dict;
    m_options = opts;
    return true;
}

int GrammarChecker::parseLocked(const QString &sentence, QString *error)
{
    if (wordCount(sentence) > m_maxSentenceWords)
        return -1;
    lg_error_set_handler(logLinkGrammarMessage, nullptr);
    const QByteArray input = parserInput(sentence);
    Parse_Options opts = static_cast<Parse_Options>(m_options);
    // The options serve all sentences; without the reset, time spent on earlier ones would count
    // against this one.
    parse_options_reset_resources(opts);
    Sentence sent = sentence_create(input.constData(), static_cast<Dictionary>(m_dictionary));
    if (!sent) {
        *error = QStringLiteral("the grammar checker could not read the sentence");
        return -2;
    }
    const int linkages = sentence_parse(sent, opts);
    const bool exhausted = parse_options_resources_exhausted(opts);
    sentence_delete(sent);
    if (linkages < 0) {
        *error = QStringLiteral("the grammar checker could not parse the sentence");
        return -2;
    }
    // A linkage found counts even if resources ran out. Finding none is a verdict only when the
    // search was not cut short; otherwise the sentence is passed over.
    if (linkages > 0)
        return 1;
    return exhausted ? -1 : 0;
}

// In "Hi. 42. Go!" a call from 0 answers location 0, length 3 and sets *after to 3. The call from
// 3 drops "42." for want of a letter and answers location 8, length 3.
TextRange GrammarChecker::nextSentence(const QString &text, qint64 from, qint64 *after)
{
    const qint64 n = text.size();
    qint64 i = qMax<qint64>(from, 0);
    while (i < n) {
        const qint64 start = i;
        qint64 end = n;
        qint64 next = n;
        while (i < n) {
            const QChar c = text.at(i);
            // The break itself belongs to no sentence. CR LF leaves an empty piece between the two
            // characters, which the letter test drops.
            if (isLineBreak(c)) {
                end = i;
                next = i + 1;
                break;
            }
            if (isTerminator(c)) {
                qint64 j = i + 1;
                while (j < n && isCloser(text.at(j)))
                    ++j;
                // The dot in "3.14" does not end a sentence, but the one in "Dr. Smith" does.
                if (j == n || text.at(j).isSpace()) {
                    end = j;
                    next = j;
                    break;
                }
            }
            ++i;
        }
        // `next` lies beyond `start` in all cases, so the outer loop always advances.
        i = next;
        qint64 s = start;
        qint64 e = end;
        while (s < e && text.at(s).isSpace())
            ++s;
        while (e > s && text.at(e - 1).isSpace())
            --e;
        bool letter = false;
        // A high surrogate passes as a letter because one unit cannot tell what the whole
        // character is.
        for (qint64 k = s; k < e && !letter; ++k)
            letter = text.at(k).isLetter() || text.at(k).isHighSurrogate();
        if (letter) {
            if (after)
                *after = next;
            return TextRange{s, e - s};
        }
    }
    if (after)
        *after = n;
    return TextRange::notFound();
}

QList<TextRange> GrammarChecker::sentenceRanges(const QString &text, qint64 from)
{
    QList<TextRange> ranges;
    qint64 pos = from;
    for (;;) {
        qint64 after = 0;
        const TextRange r = nextSentence(text, pos, &after);
        if (!r.found())
            break;
        ranges.append(r);
        pos = after;
    }
    return ranges;
}

GrammarCheckResult GrammarChecker::checkGrammarOfString(const QString &text, qint64 startingAt)
{
    GrammarCheckResult result;
    QMutexLocker lock(&m_mutex);
    // Without a dictionary the default result goes back with `failed` still false; isAvailable()
    // tells this apart from a text without issues.
    if (!ensureLoadedLocked())
        return result;
    qint64 pos = startingAt;
    for (;;) {
        qint64 after = 0;
        const TextRange r = nextSentence(text, pos, &after);
        if (!r.found())
            return result;
        pos = after;
        QString error;
        const int verdict = parseLocked(text.mid(r.location, r.length), &error);
        if (verdict == -2) {
            result.failed = true;
            result.error = error;
            return result;
        }
        // Not an issue: the loop moves on just as after a sentence that parsed.
        if (verdict == -1)
            hsLog(3, QStringLiteral("grammar check passed over a sentence of %1 characters").arg(r.length));
        if (verdict == 0) {
            result.range = r;
            // The whole sentence is marked, relative to the range: for a sentence of 12 characters
            // at 40, the range is 40 and 12, the detail 0 and 12.
            result.details.append(QVariantMap{
                {QStringLiteral("location"), qint64(0)},
                {QStringLiteral("length"), r.length},
                {QStringLiteral("description"), QStringLiteral("The sentence has no complete grammatical linkage.")},
            });
            return result;
        }
    }
}
