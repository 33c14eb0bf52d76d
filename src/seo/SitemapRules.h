#pragma once

#include "VaraZadorirUrl.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class HlvnConfigManager;
class SEOManager;

// Sitemap rules: records under "contains" (the URL the rule is about), "match" (YES for a rule made
// from the sitemap table), "update" (a change frequency) and "priority" (a decimal text). A rule
// overrides what a page's sitemap entry says about how often it changes and how much it matters.
// This class says what the sitemap entries take from a rule, makes the rule an edit of the sitemap
// table hands to the rule keeper, and refreshes the pages' stored change frequencies when the rules
// change. Which rule applies to a URL is the configuration manager's answer (ruleThatApplies).
//
// Main thread (the refresh reloads the sitemap table). Nothing fails: a missing entry passes on.
class SitemapRules {
public:
    using Rule = QVariantMap;

    // "1.0" for the start page, "0.5" one click away, "0.3" two, "0.2" beyond.
    static QString priorityForDistance(int distanceFromHome);
    // The first non-empty of: the rule's "update", the page's own change frequency, the pop-up's title.
    static QString changeFrequency(const std::optional<Rule> &rule, const VaraZadorirUrl &page,
                                   const QString &popupTitle);
    // The rule's "priority" when it has that entry, else the priority of the page's distance.
    static QString priority(const std::optional<Rule> &rule, const VaraZadorirUrl &page);

    enum class EditedCell { ChangeFrequency, Priority };
    // The rule an edit of a page's change-frequency or priority cell makes: a copy of the rule that
    // applies, or a new one about the page's effective URL; the edited entry takes the new value.
    static Rule ruleForEdit(const VaraZadorirUrl &page, const std::optional<Rule> &applying, EditedCell cell,
                            const QString &value);

    // Every page of the store (not only the sitemap's) gets the "update" of the rule that applies to
    // it ("" when the rule has none), or the pop-up's title without a rule; then the sitemap table is
    // reloaded.
    static void updateChangeFrequencies(SEOManager &store, HlvnConfigManager *config, const QString &popupTitle);
};
