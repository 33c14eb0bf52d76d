#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class SiteRelativeUrl;
class VaraZadorirUrl;
struct MatchRecord;

// The match confidence (0 to 10) of a candidate new page for a match record: the best of three
// weighted fuzzy comparisons (site-relative URL 10, title 9, meta description 9). The new pages'
// comparison texts are prepared once per run by setUpNormalizedStrings; the candidate must be one
// of the pages of that run (found by identity).
class MatchScore {
public:
    // The weights of the three pairs, in the order URL, title, description.
    static constexpr int kPairWeights[3] = {10, 9, 9};

    explicit MatchScore(const SiteRelativeUrl *display = nullptr) : m_display(display) {}

    void setDisplay(const SiteRelativeUrl *display) { m_display = display; }

    // Rebuilds the comparison texts from the new pages, in order. The pages are kept as they are
    // now: a later change of the caller's list does not shift positions under the texts.
    void setUpNormalizedStrings(const QList<std::shared_ptr<VaraZadorirUrl>> &newCollection);
    // The comparison texts are dropped (for example when the new site's crawl finishes again).
    void clearNormalizedStrings();
    bool hasNormalizedStrings() const { return m_hasNormalizedStrings; }

    const QStringList &normalizedUrls() const { return m_normalizedUrls; }
    const QStringList &normalizedTitles() const { return m_normalizedTitles; }
    const QList<std::shared_ptr<VaraZadorirUrl>> &normalizedCollection() const { return m_collection; }

    float getConfidenceForMatch(MatchRecord &match,
                                const std::shared_ptr<VaraZadorirUrl> &againstpotentialMatch,
                                bool trace = false) const;

    // The platform's path-extension removal: one trailing "/" dropped, then the last path
    // component's extension from its last "." on.
    static QString stringByDeletingPathExtension(const QString &path);

    // Weight times score times length factor of one pair of texts; 0.0 when either is empty.
    // Exposed for the table tests of the weights.
    static float weightedPairValue(const QString &oldText, const QString &newText, int weight,
                                   const QString *preparedNewText = nullptr,
                                   const QString *preparedOldText = nullptr);
    // The pair's value from its score and the raw lengths of its two texts (both non-empty):
    // weight times score times the length factor, 1.0 for equal lengths and 0.5 otherwise.
    static float weightedScore(double score, qsizetype oldLength, qsizetype newLength, int weight);

private:
    const SiteRelativeUrl *m_display = nullptr;
    bool m_hasNormalizedStrings = false;
    QList<std::shared_ptr<VaraZadorirUrl>> m_collection;
    QHash<const VaraZadorirUrl *, qsizetype> m_positions;  // first position of each page
    QStringList m_normalizedUrls;
    QStringList m_normalizedTitles;
    QStringList m_preparedUrls;    // the two lists above, prepared for scoring
    QStringList m_preparedTitles;
    QStringList m_descriptions;          // the new pages' descriptions at set-up, and prepared
    QStringList m_preparedDescriptions;
};
