#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The computing side of Smart Match. It works on plain texts taken from the page and match records
// on the main thread, so that it can run on other threads while the records stay where they are;
// its outcomes are written into the records on the main thread.
//
// For every unmatched record it tries, in order: the same site-relative URL (10), the same title
// (9) and the same meta description (9), each only when no more than two pages of either site share
// the text, and last the best fuzzy confidence over every new page, kept when it exceeds the
// threshold. The records are independent of each other, so they are worked on in parallel.
class SmartMatchEngine {
public:
    struct NewPage {
        QString actualUrl;
        QString title;
        QString description;
        bool passesCanonicalFilter = true;
    };
    struct OldPage {
        QString title;
        QString description;
        bool passesCanonicalFilter = true;
    };
    // One unmatched match record: its position in the match list and its old page's texts. The
    // cached display texts are used when the record holds them.
    struct Record {
        qsizetype index = 0;
        QString fromActualUrl;
        QString fromTitle;
        QString fromDescription;
        std::optional<QString> fromrelative;
        std::optional<QString> fromtitle;
    };
    struct Input {
        QList<NewPage> newPages;
        QList<OldPage> oldPages;
        QList<Record> records;
        QString oldRoot;
        QString newRoot;
        float matchPrecision = 7.0f;
    };

    enum class Test { Url, Title, Description, Fuzzy };
    struct Outcome {
        qsizetype index = 0;         // position in the match list
        qsizetype newPageIndex = -1; // position in Input::newPages; -1 when nothing was found
        float confidence = 0.0f;
        Test test = Test::Fuzzy;
        // The old page's display texts as the run worked them out (for the record's cache).
        QString fromrelative;
        QString fromtitle;
    };

    // Receives each record's position in the match list just before the record is worked on, from
    // any thread.
    using Progress = std::function<void(qsizetype)>;

    // One outcome per input record, in input order; records that no test matched have
    // newPageIndex -1.
    static QList<Outcome> run(const Input &input, const Progress &progress = {});
};
