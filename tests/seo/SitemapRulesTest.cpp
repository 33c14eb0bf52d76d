/*
 * Checks how a page's distance becomes a priority, how an edited cell becomes a rule, and how a
 * refresh overwrites the change frequencies that pages store. The refresh test wires a store to a
 * small hub and window, runs the update, and then hands the same pages and rules to the writer to
 * see what an empty stored frequency leads to. Rules come from a RuleBook, which looks them up by
 * exact URL, so a key must equal the page's address.
 */
#include "SEOManager.h"
#include "SEOManagerHub.h"
#include "SEOManagerWindow.h"
#include "SitemapRules.h"
#include "SitemapTestSupport.h"
#include "SitemapWriter.h"

#include <gtest/gtest.h>

namespace {

using Rule = SitemapRules::Rule;
using EditedCell = SitemapRules::EditedCell;

TEST(SitemapRules, PriorityFollowsTheDistanceFromHome)
{
    // From distance 3 on the priority stays at 0.2, as 40 shows. A negative distance gets that
    // lowest value too and is not taken for the start page.
    const std::pair<int, const char *> cases[] = {{0, "1.0"}, {1, "0.5"}, {2, "0.3"}, {3, "0.2"}, {40, "0.2"}, {-1, "0.2"}};
    for (const auto &[distance, priority] : cases)
        EXPECT_EQ(SitemapRules::priorityForDistance(distance), QString::fromLatin1(priority)) << distance;
}

TEST(SitemapRules, EditOfACellMakesTheRuleForThePage)
{
    struct Case {
        const char *name;
        // Without a rule the result names the page's whole URL and sets match to true. With one,
        // its contains and match are kept and just the edited value changes.
        std::optional<Rule> applying;
        std::optional<QString> ownFrequency;
        EditedCell cell;
        Rule expected;
    };
    const QString url = QStringLiteral("https://example.test/a/");
    // A partial address and match false are values that a newly built rule would not have, so a
    // copy can be told from a fresh rule.
    const Rule existing = {{QStringLiteral("contains"), QStringLiteral("/a")},
                           {QStringLiteral("match"), false},
                           {QStringLiteral("update"), QStringLiteral("daily")},
                           {QStringLiteral("priority"), QStringLiteral("0.8")}};
    const Case cases[] = {
        {"new rule from the change frequency", std::nullopt, QStringLiteral("monthly"), EditedCell::ChangeFrequency,
         {{QStringLiteral("contains"), url}, {QStringLiteral("match"), true}, {QStringLiteral("update"), QStringLiteral("NEW")},
          {QStringLiteral("priority"), QStringLiteral("0.3")}}},
        {"new rule from the priority keeps the page's frequency", std::nullopt, QStringLiteral("monthly"), EditedCell::Priority,
         {{QStringLiteral("contains"), url}, {QStringLiteral("match"), true}, {QStringLiteral("update"), QStringLiteral("monthly")},
          {QStringLiteral("priority"), QStringLiteral("NEW")}}},
        {"new rule from the priority of a page without a frequency", std::nullopt, std::nullopt, EditedCell::Priority,
         {{QStringLiteral("contains"), url}, {QStringLiteral("match"), true}, {QStringLiteral("update"), QString()},
          {QStringLiteral("priority"), QStringLiteral("NEW")}}},
        {"copy of the rule that applies", existing, QStringLiteral("monthly"), EditedCell::ChangeFrequency,
         {{QStringLiteral("contains"), QStringLiteral("/a")}, {QStringLiteral("match"), false},
          {QStringLiteral("update"), QStringLiteral("NEW")}, {QStringLiteral("priority"), QStringLiteral("0.8")}}},
    };
    for (const Case &c : cases) {
        // Distance 2 is where the 0.3 of the first case comes from: no rule applies and the
        // priority was not the edited cell.
        const VaraZadorirUrl::Ptr page = sitemapPage(url, 2, std::nullopt, c.ownFrequency);
        EXPECT_EQ(SitemapRules::ruleForEdit(*page, c.applying, c.cell, QStringLiteral("NEW")), c.expected) << c.name;
    }
}

// Notes each table it is asked to reload, so the test can require exactly one reload for a refresh
// of five pages.
class FrequencyWindow : public SEOManagerWindow {
public:
    QList<SEOTable> reloaded;
    void reloadTable(SEOTable table) override { reloaded.append(table); }
};

// Makes the store heed noindex. Together with the canonical address elsewhere this takes two of
// the five pages out of the sitemap collection.
class ObservingHub : public SEOManagerHub {
public:
    bool geObserveRobotsTag() const override { return true; }
};

// The refresh reaches every stored page, also those the sitemap leaves out, and what it stores is
// what the writer then falls back on.
TEST(SitemapRules, RefreshRewritesEveryPagesChangeFrequency)
{
    struct Case {
        const char *name;
        bool rules;
        QStringList expected;  // per page: plain, with rule, with empty rule, canonical elsewhere, noindex
    };
    // With rules, the third page ends up with an empty string because its rule has a priority but
    // no update. Pages without a rule get the popup title, and the monthly they started with is
    // overwritten in every case.
    const Case cases[] = {
        {"no rules give every page the popup title, even the tag 0 title", false,
         {"no change frequency", "no change frequency", "no change frequency", "no change frequency", "no change frequency"}},
        {"rules give their update, empty included", true,
         {"no change frequency", "hourly", "", "no change frequency", "no change frequency"}},
    };
    for (const Case &c : cases) {
        // Hub and window are declared before the store, so they are destroyed after it and its
        // pointers to them stay valid.
        ObservingHub hub;
        FrequencyWindow window;
        SEOManager store;
        store.setHub(&hub);
        store.setWindow(&window);
        RuleBook rules;
        const QStringList urls = {QStringLiteral("https://example.test/"), QStringLiteral("https://example.test/r"),
                                  QStringLiteral("https://example.test/e"), QStringLiteral("https://example.test/c"),
                                  QStringLiteral("https://example.test/n")};
        if (c.rules) {
            rules.rules.insert(urls[1], {{QStringLiteral("update"), QStringLiteral("hourly")}});
            rules.rules.insert(urls[2], {{QStringLiteral("priority"), QStringLiteral("0.1")}});
        }
        for (const QString &url : urls)
            store.add(sitemapPage(url, 1, std::nullopt, QStringLiteral("monthly")));
        // Indexes 3 and 4 rely on the store keeping pages in the order they were added, which is
        // also the order of the expected lists.
        std::dynamic_pointer_cast<VaraZadorirUrl>(store.getCollection()[3])->setCanonical(QStringLiteral("https://example.test/"));
        std::dynamic_pointer_cast<VaraZadorirUrl>(store.getCollection()[4])->setHeadContainsNoIndex(true);
        // If the two pages were still in the sitemap, a refresh that walked only the sitemap
        // collection would pass as well.
        ASSERT_EQ(store.getSitemapCollection().size(), 3);

        SitemapRules::updateChangeFrequencies(store, &rules, QStringLiteral("no change frequency"));
        QStringList stored;
        for (const auto &item : store.getCollection())
            stored.append(std::dynamic_pointer_cast<VaraZadorirUrl>(item)->getChangeFrequency());
        EXPECT_EQ(stored, c.expected) << c.name;
        EXPECT_EQ(window.reloaded, QList<SEOTable>{SEOTable::sitemapTableView}) << c.name;

        // The writer passes from an empty rule update and an empty own frequency to the popup.
        SitemapSettings settings;
        // Tag 3 is not 0, so change frequencies are written. Without rules each page holds the
        // non-empty popup title, so daily is not reached; with rules the third page has nothing of
        // its own and gets daily.
        settings.choices = {3, QStringLiteral("daily"), QStringLiteral("None")};
        const QString text = SitemapWriter(settings, &rules).getXMLSitemap(store.getSitemapCollection(), std::nullopt).value(0);
        EXPECT_EQ(text.contains(QStringLiteral("<changefreq>daily</changefreq>")), c.rules) << c.name;
    }
}

} // namespace
