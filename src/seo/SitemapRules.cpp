/*
 * Combines three sources, a rule, the page's own data and the pop-up title, into the change
 * frequency and priority of a sitemap entry. The functions keep no state: callers look up the rule
 * and pass it in, except in the bulk refresh, which asks the configuration manager for each page.
 * An edit only returns a rule; storing it is left to the caller.
 */
#include "SitemapRules.h"

#include "HlvnConfigManager.h"
#include "SEOManager.h"

namespace {

const QString kContains = QStringLiteral("contains");
const QString kMatch = QStringLiteral("match");
const QString kUpdate = QStringLiteral("update");
const QString kPriority = QStringLiteral("priority");

} // namespace

QString SitemapRules::priorityForDistance(int distanceFromHome)
{
    switch (distanceFromHome) {
    case 0: return QStringLiteral("1.0");
    case 1: return QStringLiteral("0.5");
    case 2: return QStringLiteral("0.3");
    // Negative distances land here too, not just 3 and beyond.
    default: return QStringLiteral("0.2");
    }
}

QString SitemapRules::changeFrequency(const std::optional<Rule> &rule, const VaraZadorirUrl &page,
                                      const QString &popupTitle)
{
    if (rule) {
        const QString update = rule->value(kUpdate).toString();
        if (!update.isEmpty())
            return update;
    }
    const QString own = page.getChangeFrequency();
    return own.isEmpty() ? popupTitle : own;
}

QString SitemapRules::priority(const std::optional<Rule> &rule, const VaraZadorirUrl &page)
{
    // Presence decides here, not content: an entry holding "" is returned as "", whereas an empty
    // "update" falls through to the page.
    if (rule && rule->contains(kPriority))
        return rule->value(kPriority).toString();
    return priorityForDistance(page.getDistanceFromHome());
}

SitemapRules::Rule SitemapRules::ruleForEdit(const VaraZadorirUrl &page, const std::optional<Rule> &applying,
                                             EditedCell cell, const QString &value)
{
    Rule rule;
    if (applying) {
        rule = *applying;
    } else {
        rule.insert(kContains, page.getActualLinkUrl());
        rule.insert(kMatch, true);
        rule.insert(kPriority, priorityForDistance(page.getDistanceFromHome()));
        // May be empty; changeFrequency() then still falls back to the page and the pop-up.
        rule.insert(kUpdate, page.getChangeFrequency());
    }
    // Comes last so that it replaces the copied or default entry: "0.8" typed for a page two
    // clicks away overwrites "0.3".
    rule.insert(cell == EditedCell::ChangeFrequency ? kUpdate : kPriority, value);
    return rule;
}

void SitemapRules::updateChangeFrequencies(SEOManager &store, HlvnConfigManager *config, const QString &popupTitle)
{
    for (const SEOManager::Item &item : store.getCollection()) {
        const auto page = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (!page)
            continue;
        const std::optional<Rule> rule = config ? config->ruleThatApplies(page->getActualLinkUrl()) : std::nullopt;
        page->setChangeFrequency(rule ? rule->value(kUpdate).toString() : popupTitle);
    }
    if (SEOManagerWindow *window = store.getWindow())
        window->reloadTable(SEOTable::sitemapTableView);
}
