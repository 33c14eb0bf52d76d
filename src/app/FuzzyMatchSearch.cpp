#include "FuzzyMatchSearch.h"

#include "MatchScore.h"
#include "StringScore.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace {

int keyOf(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c == u' ')
        return 26;
    return 27 + c % 5;
}

void count(FuzzyMatchSearch::Letters &letters, int key)
{
    std::uint64_t &word = letters.words[key / 8];
    const int shift = (key % 8) * 8;
    if (((word >> shift) & 0xff) < 127)
        word += std::uint64_t(1) << shift;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether every key occurs in have at least as often as in need. With bytes of at most 127 the
// high bit of each byte of (have | high bits) - need stays set exactly where have >= need.
bool fits(const FuzzyMatchSearch::Letters &need, const FuzzyMatchSearch::Letters &have)
{
    std::uint64_t all = kHighBits;
    for (int w = 0; w < 4; ++w)
        all &= (have.words[w] | kHighBits) - need.words[w];
    return (all & kHighBits) == kHighBits;
}

// Values are rounded at most a few times on their way from the score to the confidence.
constexpr double kRoundingMargin = 1e-6;

} // namespace

FuzzyMatchSearch::Text FuzzyMatchSearch::prepare(const QString &raw)
{
    Text t;
    t.rawLength = raw.size();
    t.prepared = StringScore::decomposedStringWithInvalidCharacterSet(raw);
    t.lower = t.prepared.toLower();
    t.upper = t.prepared.toUpper();
    for (const QChar c : std::as_const(t.prepared)) {
        count(t.have, keyOf(c.unicode()));
        t.spaces += c == QLatin1Char(' ');
    }
    // Position i of the abbreviation is found as lower[i] or upper[i] (whole-text case forms, whose
    // lengths may differ from the text's). A key counts only when every way to find i has it.
    for (qsizetype i = 0; i < t.prepared.size(); ++i) {
        const bool hasLower = i < t.lower.size();
        const bool hasUpper = i < t.upper.size();
        if (hasLower && hasUpper) {
            const int key = keyOf(t.lower.at(i).unicode());
            if (key == keyOf(t.upper.at(i).unicode()))
                count(t.need, key);
        } else if (hasLower || hasUpper) {
            count(t.need, keyOf((hasLower ? t.lower : t.upper).at(i).unicode()));
        }
    }
    return t;
}

bool FuzzyMatchSearch::mayScore(const Text &searched, const Text &abbreviation)
{
    // Equal texts score 1.0 whatever their letters.
    if (searched.prepared.size() == abbreviation.prepared.size() && searched.prepared == abbreviation.prepared)
        return true;
    // Each position of the abbreviation is found at its own, later position of the searched text.
    if (abbreviation.prepared.isEmpty() || abbreviation.prepared.size() > searched.prepared.size())
        return false;
    return fits(abbreviation.need, searched.have);
}

bool FuzzyMatchSearch::mayScore(const Text &old, const Probe &probe, bool oldIsAbbreviation, bool mayBeEqual)
{
    if (oldIsAbbreviation ? fits(old.need, probe.have) : fits(probe.need, old.have))
        return true;
    // Equal texts have equal letters; only then is the comparison of the texts worth making.
    return mayBeEqual && std::equal(std::begin(old.have.words), std::end(old.have.words), std::begin(probe.have.words));
}

double FuzzyMatchSearch::scoreCeiling(qsizetype a, qsizetype s, qsizetype spaces)
{
    if (a == s)
        return 1.0;  // the texts may be equal (also both empty)
    if (a == 0 || a > s)
        return 0.0;  // nothing to look for, or more characters than there are places to find them
    // A character earns at most 0.1 + 0.1 (same case) + 0.6 (right after the last match) = 0.8, or
    // 1.0 when it is found right after a space; distinct matches need distinct spaces.
    const double total = 0.8 * double(a) + 0.2 * double(std::min(a, spaces));
    const double ratio = double(a) / double(s);
    const double score = (total / double(a)) * (ratio + 1.0) / 2.0 + 0.15;  // 0.15: start bonus
    // No score exceeds 1.0: each character earns at most 1.0 and the length ratio is at most 1.
    return std::min(1.0, score * (1.0 + kRoundingMargin));
}

float FuzzyMatchSearch::pairValue(const Text &oldText, const Text &newText, int weight)
{
    if (oldText.rawLength == 0 || newText.rawLength == 0)
        return 0.0f;
    // The longer raw text is searched in; at equal lengths the new one.
    const bool oldIsAbbreviation = oldText.rawLength <= newText.rawLength;
    const Text &searched = oldIsAbbreviation ? newText : oldText;
    const Text &abbreviation = oldIsAbbreviation ? oldText : newText;
    if (!mayScore(searched, abbreviation))
        return 0.0f;
    const double score = StringScore::scorePrepared(searched.prepared, abbreviation.prepared, abbreviation.lower,
                                                    abbreviation.upper, std::nullopt, StringScore::OptionPlain);
    return MatchScore::weightedScore(score, oldText.rawLength, newText.rawLength, weight);
}

FuzzyMatchSearch::FuzzyMatchSearch(std::vector<PageTexts> newPages)
    : m_pages(std::move(newPages))
{
    for (int kind = 0; kind < kKinds; ++kind) {
        std::vector<qsizetype> &entries = m_entries[kind];
        const auto at = [&](qsizetype page) -> const Text & { return m_pages[size_t(page)][size_t(kind)]; };
        for (qsizetype page = 0; page < qsizetype(m_pages.size()); ++page) {
            if (at(page).rawLength > 0)
                entries.push_back(page);
        }
        std::sort(entries.begin(), entries.end(), [&](qsizetype x, qsizetype y) {
            return std::make_tuple(at(x).rawLength, at(x).prepared.size(), x)
                < std::make_tuple(at(y).rawLength, at(y).prepared.size(), y);
        });
        for (size_t i = 0; i < entries.size(); ++i) {
            const Text &text = at(entries[i]);
            m_probes[kind].push_back({text.have, text.need});
            std::vector<Group> &groups = m_groups[kind];
            if (groups.empty() || groups.back().rawLength != text.rawLength
                || groups.back().preparedLength != text.prepared.size())
                groups.push_back({text.rawLength, text.prepared.size(), 0, i, i});
            groups.back().maxSpaces = std::max(groups.back().maxSpaces, text.spaces);
            groups.back().end = i + 1;
        }
    }
}

double FuzzyMatchSearch::groupCeiling(const Text &old, const Group &group, int kind) const
{
    const double factor = old.rawLength == group.rawLength ? 1.0 : 0.5;
    double score;
    if (old.rawLength <= group.rawLength)  // the new text is searched in
        score = scoreCeiling(old.prepared.size(), group.preparedLength, group.maxSpaces);
    else
        score = scoreCeiling(group.preparedLength, old.prepared.size(), old.spaces);
    // A score of at most 1.0 keeps the value at most weight times factor, rounding included.
    const double most = factor * MatchScore::kPairWeights[kind];
    return score >= 1.0 ? most : std::min(most, most * score * (1.0 + kRoundingMargin));
}

FuzzyMatchSearch::Best FuzzyMatchSearch::best(const PageTexts &old, float threshold) const
{
    struct Candidate {
        double ceiling;
        int kind;
        const Group *group;
    };
    thread_local std::vector<Candidate> candidates;
    candidates.clear();
    for (int kind = 0; kind < kKinds; ++kind) {
        if (old[size_t(kind)].rawLength == 0)
            continue;
        for (const Group &group : m_groups[kind]) {
            const double ceiling = groupCeiling(old[size_t(kind)], group, kind);
            // A value is accepted only above the threshold (and above 0).
            if (ceiling > double(threshold) && ceiling > 0.0)
                candidates.push_back({ceiling, kind, &group});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &x, const Candidate &y) { return x.ceiling > y.ceiling; });

    // The answer is the highest value, the earliest page among equals, whatever the order of visits.
    Best best;
    for (const Candidate &c : candidates) {
        if (c.ceiling < double(best.confidence))
            break;  // neither this group nor any later one can reach the best, let alone beat it
        const Text &oldText = old[size_t(c.kind)];
        const bool oldIsAbbreviation = oldText.rawLength <= c.group->rawLength;
        const bool mayBeEqual = oldText.prepared.size() == c.group->preparedLength;
        const std::vector<qsizetype> &entries = m_entries[c.kind];
        const std::vector<Probe> &probes = m_probes[c.kind];
        for (size_t i = c.group->begin; i < c.group->end; ++i) {
            if (!mayScore(oldText, probes[i], oldIsAbbreviation, mayBeEqual))
                continue;
            const qsizetype page = entries[i];
            const float value =
                pairValue(oldText, m_pages[size_t(page)][size_t(c.kind)], MatchScore::kPairWeights[c.kind]);
            if (value > 0.0f && (value > best.confidence || (value == best.confidence && page < best.page)))
                best = {page, value};
        }
    }
    if (best.confidence > threshold)
        return best;
    return {};
}
