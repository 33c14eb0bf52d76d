#pragma once

#include "VaraZadorirUrl.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

// The keyword density of one page: which single words and which phrases of two, three and four words
// occur more than once in the page's text, how often, and which lie above the density threshold the
// user sets ("maxKeywordDensity", percent, 4 when absent). The window shows one list at a time and
// marks the rows above the threshold in black.
//
// Lists are chosen by tag: 1 single words, 2, 3 and 4 phrases of that many words (any other tag the
// single words). Within a list rows go from the highest count down, equal counts by their text.
//
// Any thread; reading a page that was not archived fetches it and blocks the caller until the fetch
// ends (the request itself runs on a worker thread).
class KeywordAnalysis {
public:
    struct PhraseList {
        QHash<QString, qint64> counts;  // every counted word or phrase
        QStringList rows;               // those counted at least twice, in display order
        qint64 marked = 0;              // the leading rows whose count is above the threshold
    };
    struct Cell {
        QString text;
        bool black = false;  // above the threshold; light grey otherwise
    };

    // Reads the page's text (its archived copy, else the live page) and counts it.
    void analysePage(const VaraZadorirUrl &page);
    // Counts a text with the threshold from the user defaults.
    void analyseText(const QString &text);

    // The page's visible text: its archived copy parsed, or the page fetched and parsed; empty when
    // neither gives a page.
    static QString pageText(const VaraZadorirUrl &page);
    // The text cut at white space and at any of ".,|()*&%/", empty pieces dropped.
    static QStringList words(const QString &text);
    // More than two characters and not one of the stop words (compared as written).
    static bool qualifies(const QString &word);

    qint64 getPageWordCount() const { return pageWordCount; }
    float getThresholdPercent() const { return thresholdPercent; }
    const PhraseList &list(int tag) const;
    int numberOfRows(int tag) const { return static_cast<int>(list(tag).rows.size()); }
    // Column "phrase", "count" or "density" (percent, two decimals); any other column an empty text.
    Cell cell(int tag, const QString &column, int row) const;

    QString urlLabel(const QString &url) const;
    QString thresholdLabel() const;
    // "Single word (n)", "Two words (n)" ... with the list's marked count.
    QString listTitle(int tag) const;

private:
    void countSingleWords(const QStringList &all, PhraseList &into) const;
    void countPhrases(const QStringList &all, int length, PhraseList &into) const;
    void rank(PhraseList &into, float threshold) const;

    qint64 pageWordCount = 0;
    float thresholdPercent = 4.0f;
    std::array<PhraseList, 4> lists;
};
