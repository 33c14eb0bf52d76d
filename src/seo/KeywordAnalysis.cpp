/*
 * Counts the words and phrases of a page's text and ranks them for display. analyseText() cuts the
 * text, reads the threshold, refills the four lists and ranks each one; ranking must follow
 * counting, since rows and marks are derived from the counts. The cell, label and title methods
 * only read that result, so they describe the latest analysis. Single words sit at index 0 and
 * phrases of n words at index n - 1.
 */
#include "KeywordAnalysis.h"

#include "HlvnParser.h"
#include "UserDefaults.h"

#include <QFile>
#include <algorithm>

namespace {

bool isSeparator(QChar c)
{
    // Other punctuation stays in the word, so "well-known" is one word.
    static const QString marks = QStringLiteral(".,|()*&%/");
    return c.isSpace() || marks.contains(c);
}

}  // namespace

QString KeywordAnalysis::pageText(const VaraZadorirUrl &page)
{
    std::unique_ptr<HlvnParser> parser;
    if (const std::optional<QString> path = page.fileLocationForArchive()) {
        QFile file(*path);
        // An unreadable copy gives the parser no bytes, and so no text.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        parser = HlvnParser::initWithData(bytes, true, false, false, HsEncoding::UTF8, false);
    } else {
        parser = HlvnParser::initWithUrl(page.getActualLinkUrl());
    }
    // Without a parser the text is empty, which leads to a word count of 0 and four empty lists.
    return parser ? parser->getTextContent() : QString();
}

QStringList KeywordAnalysis::words(const QString &text)
{
    QStringList out;
    qsizetype start = -1;
    // Runs one step past the end so that the end closes the last word; the size test comes first,
    // so no character is read there. In "a, b" the comma closes "a", the space finds no open word,
    // and the end closes "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool cut = i == text.size() || isSeparator(text.at(i));
        if (!cut && start < 0)
            start = i;
        if (cut && start >= 0) {
            out.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return out;
}

bool KeywordAnalysis::qualifies(const QString &word)
{
    static const QStringList stopWords{QStringLiteral("and"), QStringLiteral("the"), QStringLiteral("you"),
                                       QStringLiteral("are"), QStringLiteral("will"), QStringLiteral("for")};
    // The comparison is case-sensitive, so the caller decides whether "The" passes by lower-casing
    // first or not.
    return word.size() > 2 && !stopWords.contains(word);
}

void KeywordAnalysis::analysePage(const VaraZadorirUrl &page)
{
    analyseText(pageText(page));
}

void KeywordAnalysis::analyseText(const QString &text)
{
    const QStringList all = words(text);
    // Short words and stop words count here too, so densities are shares of the whole text.
    pageWordCount = all.size();
    const QString key = QStringLiteral("maxKeywordDensity");
    UserDefaults &defaults = UserDefaults::standard();
    thresholdPercent = defaults.objectExists(key) ? defaults.floatForKey(key) : 4.0f;
    // The percentage becomes a number of occurrences: 4 % of 250 words is 10, and since rank()
    // asks for more than that, a phrase needs 11.
    const float threshold = (thresholdPercent / 100.0f) * static_cast<float>(pageWordCount);

    // Counts are only ever added to, and marked is set only when a count passes, so leftovers
    // would leak into the new result.
    lists = {};
    countSingleWords(all, lists[0]);
    for (int length = 2; length <= 4; ++length)
        countPhrases(all, length, lists[static_cast<size_t>(length - 1)]);
    for (PhraseList &phrases : lists)
        rank(phrases, threshold);
}

void KeywordAnalysis::countSingleWords(const QStringList &all, PhraseList &into) const
{
    into.counts.reserve(100);
    for (const QString &word : all) {
        // Lower-cased before the test, so "The" is a stop word here.
        const QString lower = word.toLower();
        if (qualifies(lower))
            ++into.counts[lower];
    }
}

void KeywordAnalysis::countPhrases(const QStringList &all, int length, PhraseList &into) const
{
    into.counts.reserve(100);
    // Five words hold three phrases of three, starting at 0, 1 and 2. A text shorter than the
    // phrase gives none. Phrases overlap, and they run across commas and full stops because the
    // cutting has removed them.
    for (qsizetype i = 0; i + length <= all.size(); ++i) {
        // Only the ends are tested, as written: "bed and breakfast" counts, "the hobbit" only as "The".
        if (!qualifies(all.at(i)) || !qualifies(all.at(i + length - 1)))
            continue;
        // Lower-cased only after the test, so spellings that differ in case share one count.
        ++into.counts[all.mid(i, length).join(QLatin1Char(' ')).toLower()];
    }
}

void KeywordAnalysis::rank(PhraseList &into, float threshold) const
{
    QStringList keys = into.counts.keys();
    // The hash gives its keys in no fixed order; settling ties by text makes the order repeatable.
    // Falling counts are also what lets a single number describe the marked rows.
    std::sort(keys.begin(), keys.end(), [&into](const QString &a, const QString &b) {
        const qint64 ca = into.counts.value(a);
        const qint64 cb = into.counts.value(b);
        return ca != cb ? ca > cb : a < b;
    });
    for (const QString &phrase : keys) {
        const qint64 count = into.counts.value(phrase);
        if (count >= 2)
            into.rows.append(phrase);
        // The last phrase to pass leaves the final value. In a short text even a count of 1 can
        // pass (20 words at 4 % give 0.8); it adds no row, and marked then covers all rows.
        if (static_cast<float>(count) > threshold)
            into.marked = into.rows.size();
    }
}

const KeywordAnalysis::PhraseList &KeywordAnalysis::list(int tag) const
{
    return lists[static_cast<size_t>(tag >= 2 && tag <= 4 ? tag - 1 : 0)];
}

KeywordAnalysis::Cell KeywordAnalysis::cell(int tag, const QString &column, int row) const
{
    const PhraseList &phrases = list(tag);
    // A row that exists also means the page has words, so the density below never divides by zero:
    // 3 occurrences in 120 words give "2.50".
    if (row < 0 || row >= phrases.rows.size())
        return {};
    const QString &phrase = phrases.rows.at(row);
    const qint64 count = phrases.counts.value(phrase);
    Cell cell{QString(), row < phrases.marked};
    if (column == QLatin1String("phrase"))
        cell.text = phrase;
    else if (column == QLatin1String("count"))
        cell.text = QString::number(count);
    else if (column == QLatin1String("density"))
        cell.text = QString::asprintf("%.2f", double(static_cast<float>(count) / static_cast<float>(pageWordCount) * 100.0f));
    return cell;
}

QString KeywordAnalysis::urlLabel(const QString &url) const
{
    return QStringLiteral("%1 (%2 words)").arg(url, QString::number(pageWordCount));
}

QString KeywordAnalysis::thresholdLabel() const
{
    return QString::asprintf("Phrases shown in black are at a density above %.2f %% (set in Preferences > SEO)",
                             double(thresholdPercent));
}

QString KeywordAnalysis::listTitle(int tag) const
{
    static const char *const titles[] = {"Single word (%1)", "Two words (%1)", "Three words (%1)", "Four words (%1)"};
    // Falls back as list() does, which also keeps the index inside the titles.
    const int index = tag >= 2 && tag <= 4 ? tag - 1 : 0;
    return QString::fromLatin1(titles[index]).arg(list(tag).marked);
}
