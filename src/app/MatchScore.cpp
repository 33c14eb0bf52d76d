/*
 * Scores how alike an old and a new page are from three pairs of texts: URL, title and meta
 * description. setUpNormalizedStrings has to run first: it prepares the new side once, in parallel
 * lists with a map from page to position. getConfidenceForMatch looks up the position, builds the
 * old side from the record and passes each pair to weightedPairValue, which takes a raw score from
 * StringScore and has weightedScore scale it. The best pair decides; the three are not added up.
 * After clearNormalizedStrings no page is found and the score is 0.
 */
#include "MatchScore.h"

#include "Log.h"
#include "MatchRecord.h"
#include "SiteRelativeUrl.h"
#include "StringScore.h"
#include "VaraZadorirUrl.h"

// Drops one trailing slash, then the extension of the last path segment: "/shop/item.html" becomes
// "/shop/item".
QString MatchScore::stringByDeletingPathExtension(const QString &path)
{
    QString text = path;
    // A trailing "/" goes even when it is the whole path: the home page's text is then empty, and
    // an empty text takes no part in a comparison.
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // The dot must lie after the last slash, so "/v1.2/about" keeps its text: the dot is at 3, the
    // slash at 5.
    if (dot > slash && dot >= 0)
        text.truncate(dot);
    return text;
}

// Rebuilds all lists from scratch. Entry i of each one belongs to page i of the collection, and
// the URLs are taken relative to the new root as it is now, so a changed root or collection needs
// another call.
void MatchScore::setUpNormalizedStrings(const QList<std::shared_ptr<VaraZadorirUrl>> &newCollection)
{
    const QString root = m_display ? m_display->newRoot() : QString();
    // Holding the pages also keeps the addresses used as keys in m_positions from being reused by
    // other pages.
    m_collection = newCollection;
    m_positions.clear();
    m_normalizedUrls.clear();
    m_normalizedTitles.clear();
    m_preparedUrls.clear();
    m_preparedTitles.clear();
    m_descriptions.clear();
    m_preparedDescriptions.clear();
    m_normalizedUrls.reserve(newCollection.size());
    m_normalizedTitles.reserve(newCollection.size());
    m_preparedUrls.reserve(newCollection.size());
    m_preparedTitles.reserve(newCollection.size());
    for (qsizetype i = 0; i < newCollection.size(); ++i) {
        const std::shared_ptr<VaraZadorirUrl> &page = newCollection.at(i);
        QString url;
        QString title;
        QString description;
        if (page) {
            url = stringByDeletingPathExtension(SiteRelativeUrl::url(page->getActualLinkUrl(), root));
            title = page->getLinkPageTitle();
            description = page->getMetaDescription();
            if (!m_positions.contains(page.get()))  // a repeated page answers its first position
                m_positions.insert(page.get(), i);
        }
        // A null page adds empty texts, which keeps the lists aligned. It gets no entry in
        // m_positions.
        m_normalizedUrls.append(url);
        m_normalizedTitles.append(title);
        m_preparedUrls.append(StringScore::decomposedStringWithInvalidCharacterSet(url));
        m_preparedTitles.append(StringScore::decomposedStringWithInvalidCharacterSet(title));
        m_preparedDescriptions.append(StringScore::decomposedStringWithInvalidCharacterSet(description));
        m_descriptions.append(description);
    }
    m_hasNormalizedStrings = true;
}

void MatchScore::clearNormalizedStrings()
{
    m_hasNormalizedStrings = false;
    m_collection.clear();
    m_positions.clear();
    m_normalizedUrls.clear();
    m_normalizedTitles.clear();
    m_preparedUrls.clear();
    m_preparedTitles.clear();
    m_descriptions.clear();
    m_preparedDescriptions.clear();
}

// Compares one pair of texts. Either prepared form may be passed as null and is then made here; a
// passed one must belong to the same text, because the raw texts still decide the lengths and the
// search direction.
float MatchScore::weightedPairValue(const QString &oldText, const QString &newText, int weight,
                                    const QString *preparedNewText, const QString *preparedOldText)
{
    if (oldText.isEmpty() || newText.isEmpty())
        return 0.0f;
    const QString preparedOld = preparedOldText
        ? *preparedOldText
        : StringScore::decomposedStringWithInvalidCharacterSet(oldText);
    const QString preparedNew = preparedNewText
        ? *preparedNewText
        : StringScore::decomposedStringWithInvalidCharacterSet(newText);
    // The longer text is searched in; at equal lengths the new one.
    double score;
    if (oldText.size() <= newText.size())
        score = StringScore::scorePrepared(preparedNew, preparedOld, std::nullopt, StringScore::OptionPlain);
    else
        score = StringScore::scorePrepared(preparedOld, preparedNew, std::nullopt, StringScore::OptionPlain);

    return weightedScore(score, oldText.size(), newText.size(), weight);
}

// Scales a raw score by length factor and weight. The lengths must not both be 0, since the longer
// one is the divisor; weightedPairValue returns early on empty texts for that reason.
float MatchScore::weightedScore(double score, qsizetype oldLength, qsizetype newLength, int weight)
{
    // Whole-number quotient of the raw lengths: 1.0 for equal lengths, 0.5 otherwise.
    const auto shorter = static_cast<unsigned long long>(qMin(oldLength, newLength));
    const auto longer = static_cast<unsigned long long>(qMax(oldLength, newLength));
    // The division is in whole numbers: 10 / 10 gives 1 and a factor of 1.0, while 10 / 15 gives 0
    // and a factor of 0.5. With a score of 0.8 and a weight of 10, say, the results are 8 and 4.
    const float factor = static_cast<float>(static_cast<double>(shorter / longer) * 0.5 + 0.5);

    float value = static_cast<float>(score * factor);
    if (value > 0.0f)
        value = value * static_cast<float>(weight);
    return value;
}

// Returns the highest weighted value of the three pairs, or 0 when none is above 0. A page that is
// null or was not in the last set-up is logged, even without trace, and scores 0.
float MatchScore::getConfidenceForMatch(MatchRecord &match,
                                        const std::shared_ptr<VaraZadorirUrl> &againstpotentialMatch,
                                        bool trace) const
{
    const auto found = againstpotentialMatch ? m_positions.constFind(againstpotentialMatch.get())
                                             : m_positions.constEnd();
    if (found == m_positions.constEnd()) {
        hsLogAlways(QStringLiteral("** url %1 not found in newCollection - dipping out of getConfidenceForMatch")
                        .arg(againstpotentialMatch ? againstpotentialMatch->getActualLinkUrl() : QString()));
        return 0.0f;
    }
    const qsizetype position = found.value();

    // Stands in when no display object is set, just as set-up then works with an empty root.
    static const SiteRelativeUrl noRoots;
    const SiteRelativeUrl &display = m_display ? *m_display : noRoots;
    const QString oldUrl = stringByDeletingPathExtension(display.fromUrlForDisplayFromMatch(match));
    const QString oldTitle = SiteRelativeUrl::fromTitleForDisplayFromMatch(match);
    const QString oldDescription = match.from ? match.from->getMetaDescription() : QString();
    const QString newDescription = againstpotentialMatch->getMetaDescription();
    // The description is read now; its prepared form from set-up serves while it is unchanged.
    const QString *preparedNewDescription =
        newDescription == m_descriptions.at(position) ? &m_preparedDescriptions.at(position) : nullptr;

    // Smart Match asks for one old page against every new page in turn: the old texts' prepared
    // forms are kept per thread for the next call.
    struct PreparedCache {
        QString text;
        QString prepared;
        const QString &get(const QString &t)
        {
            if (t != text) {  // t is never empty here, so a fresh cache always misses
                text = t;
                prepared = StringScore::decomposedStringWithInvalidCharacterSet(t);
            }
            return prepared;
        }
    };
    // One cache for each kind of text, so URL, title and description do not push each other out.
    // Being per thread, they need no lock.
    thread_local PreparedCache oldCaches[3];

    struct Pair {
        QString oldText;
        QString newText;
        const QString *preparedNew;
        int weight;
        const char *traceLine;
    };
    const Pair pairs[] = {
        {oldUrl, m_normalizedUrls.at(position), &m_preparedUrls.at(position), kPairWeights[0],
         "urls have a near match with confidence %1"},
        {oldTitle, m_normalizedTitles.at(position), &m_preparedTitles.at(position), kPairWeights[1],
         "titles have a near match with confidence %1"},
        {oldDescription, newDescription, preparedNewDescription, kPairWeights[2],
         "meta descriptions have a near match with confidence %1"},
    };

    float best = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const Pair &pair = pairs[k];
        // An empty text says nothing about likeness, so the pair is left out. This also keeps
        // empty texts away from the cache, whose first lookup relies on it.
        if (pair.oldText.isEmpty() || pair.newText.isEmpty())
            continue;
        const float value = weightedPairValue(pair.oldText, pair.newText, pair.weight, pair.preparedNew,
                                              &oldCaches[k].get(pair.oldText));
        // Strictly greater, so at a tie the earlier pair stands. With trace on, a line is logged
        // for each improvement, so the last one logged names the pair that decided.
        if (value > 0.0f && value > best) {
            if (trace)
                hsLogAlways(QString::fromLatin1(pair.traceLine).arg(double(value), 0, 'f', 2));
            best = value;
        }
    }
    return best;
}
