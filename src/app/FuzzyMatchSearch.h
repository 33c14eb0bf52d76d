#pragma once

#include "MatchScore.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Smart Match's fuzzy test: the new page with the best match confidence for an old page, among
// those above a threshold. The confidence is the best of three weighted pair values (URL, title,
// description), so the answer is the highest pair value over every (pair, new page), the earliest
// new page among equals. Scoring every pair is what made the test slow; here each pair is first
// given a ceiling that the score function provably cannot exceed, and a pair is scored only when
// its ceiling can still beat both the threshold and the best value found so far. Ceilings per group
// of new texts (same raw and prepared length) order the search, so that a good match found early
// rules out the rest; a per-text count of letters rules out most of the pairs that would score 0.
class FuzzyMatchSearch {
public:
    enum Kind { Url = 0, Title = 1, Description = 2 };
    static constexpr int kKinds = 3;

    // How many times each character key occurs: 32 keys (the letters a to z without case, the
    // space, five buckets for everything else), one byte each, saturated at 127.
    struct Letters {
        std::uint64_t words[4] = {0, 0, 0, 0};
    };
    // One comparison text, prepared once for all the pairs it takes part in.
    struct Text {
        qsizetype rawLength = 0;  // decides the length factor and which text is searched in
        QString prepared;
        QString lower;            // case forms of the prepared text, for when it is the abbreviation
        QString upper;
        Letters have;             // its characters, for when it is searched in
        Letters need;             // the characters it asks for, for when it is the abbreviation
        qsizetype spaces = 0;     // spaces of the prepared text
    };
    using PageTexts = std::array<Text, kKinds>;

    struct Best {
        qsizetype page = -1;      // -1: no new page scores above the threshold
        float confidence = 0.0f;
    };

    static Text prepare(const QString &raw);

    // The new pages' texts, by position; the search keeps its own ordering of them.
    explicit FuzzyMatchSearch(std::vector<PageTexts> newPages);

    // The best new page for an old page's texts when its confidence is greater than threshold.
    Best best(const PageTexts &old, float threshold) const;

    // The value of one pair as the match confidence computes it (0 when either text is empty).
    static float pairValue(const Text &oldText, const Text &newText, int weight);

    // False only when the score of abbreviation against searched is 0 for sure: some character
    // that the abbreviation asks for occurs more often in it than in the searched text.
    static bool mayScore(const Text &searched, const Text &abbreviation);
    // An upper bound of the score of any abbreviation of the given prepared length against any
    // searched text of the given prepared length with at most that many spaces.
    static double scoreCeiling(qsizetype abbreviationLength, qsizetype searchedLength, qsizetype searchedSpaces);

private:
    // New texts of one kind with the same raw and prepared length, positions [begin, end) of entries.
    struct Group {
        qsizetype rawLength = 0;
        qsizetype preparedLength = 0;
        qsizetype maxSpaces = 0;
        size_t begin = 0;
        size_t end = 0;
    };
    // The letter counts of an entry's text, kept apart and in entry order: the scan that rules
    // pairs out reads only these.
    struct Probe {
        Letters have;
        Letters need;
    };
    double groupCeiling(const Text &old, const Group &group, int kind) const;
    // Whether the pair of the old text and the entry's text can score above 0.
    static bool mayScore(const Text &old, const Probe &probe, bool oldIsAbbreviation, bool mayBeEqual);

    std::vector<PageTexts> m_pages;
    std::vector<qsizetype> m_entries[kKinds];  // non-empty texts, by raw length, prepared length, page
    std::vector<Probe> m_probes[kKinds];   // by entry
    std::vector<Group> m_groups[kKinds];
};
