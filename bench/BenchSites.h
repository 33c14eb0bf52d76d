/*
 * Builds two matching lists of page records and a crawl object that hands a list out without
 * fetching anything. Each pass of benchSites appends one new page and one old page made from the
 * same words, so within the appended entries equal positions are the right pairs. The generator
 * has a fixed seed, which repeats the pages from run to run of one build. A caller puts a list
 * into pages and calls finish() when listeners should hear that the crawl is over, since go()
 * neither starts work nor emits a signal.
 */
#pragma once

// Realistic page lists of a site that moved, shared by the redirect mapper's benchmarks.
#include "SiteCrawl.h"
#include "VaraZadorirUrl.h"

#include <QRandomGenerator>
#include <QStringList>

class BenchCrawl : public SiteCrawl {
public:
    QList<Page> pages;
    QString root;

    // Both collections are the same list, so code under test sees no link that is not also an
    // internal page.
    QList<Page> getInternalPagesCollection() const override { return pages; }
    QList<Page> getLinksCollection() const override { return pages; }
    QString getStartingDir() const override { return root; }
    void setStartingDir(const QString &dir) override { root = dir; }
    void clear() override {}
    bool go() override { return true; }
    void pause() override {}
    void resume() override {}
    void stop() override {}
    bool isCrawling() const override { return false; }
    void finish() { emit finished(); }
};

inline std::shared_ptr<VaraZadorirUrl> benchPage(const QString &url, const QString &title, const QString &description)
{
    auto p = VaraZadorirUrl::initWithOwner(nullptr);
    p->setLinkUrl(url, false);
    p->setLinkPageTitle(title);
    p->setMetaDescription(description);
    p->setStatus(QStringLiteral("200 OK"));
    return p;
}

// count new pages, and as many old pages: a third keep their path, a third keep their title under a
// new path, a third are renamed and reworded (left to the fuzzy test).
inline void benchSites(int count, QList<std::shared_ptr<VaraZadorirUrl>> &oldPages,
                       QList<std::shared_ptr<VaraZadorirUrl>> &newPages)
{
    static const QStringList words = {
        "about", "contact", "news", "products", "shop", "blog", "team", "services", "careers", "press",
        "help", "faq", "pricing", "garden", "tools", "kitchen", "store", "events", "offers", "guide",
        "summer", "winter", "outdoor", "indoor", "lighting", "furniture", "chairs", "tables", "beds",
        "storage", "bathroom", "textiles", "rugs", "curtains", "decor", "plants", "pots", "paint",
        "wood", "metal", "glass", "stone", "modern", "classic", "rustic", "compact", "large", "small"};
    // The word() calls inside one arg() list run in an order C++ leaves open, so another compiler
    // may give other texts from this seed.
    QRandomGenerator random(4242);
    auto word = [&] { return words.at(random.bounded(words.size())); };
    for (int i = 0; i < count; ++i) {
        const QString section = word();
        const QString slug = QStringLiteral("%1-%2-%3").arg(word(), word(), word());
        // The number i makes each title unique, whereas section and slug are random and may repeat
        // between pages.
        const QString title = QStringLiteral("%1 %2 %3 | %4 %5").arg(word(), word(), word(), section).arg(i);
        const QString description =
            QStringLiteral("Discover our %1 %2 range: %3 and %4 at fair prices, item %5.").arg(word(), word(), word(), word()).arg(i);
        newPages.append(benchPage(QStringLiteral("https://www.new-example.com/%1/%2").arg(section, slug),
                                  title, description));
        // With a count of 10, cases 0, 1 and 2 get 4, 3 and 3 old pages.
        switch (i % 3) {
        case 0:
            // The "Old " prefix keeps the titles from being equal, which leaves the path as the
            // exact link between the two pages.
            oldPages.append(benchPage(QStringLiteral("http://old-example.com/%1/%2").arg(section, slug),
                                      QStringLiteral("Old ") + title, QString()));
            break;
        case 1:
            oldPages.append(benchPage(QStringLiteral("http://old-example.com/pages/%1.php?id=%2").arg(slug).arg(i),
                                      title, QString()));
            break;
        default: {
            QString oldSlug = slug;
            // For example garden-tools-shop becomes garden_tools_shop.html, so neither path nor
            // title equals the new page's, though section and slug words still overlap.
            oldSlug.replace(QLatin1Char('-'), QLatin1Char('_'));
            oldPages.append(benchPage(QStringLiteral("http://old-example.com/%1/%2.html").arg(section, oldSlug),
                                      QStringLiteral("%1 - %2").arg(word(), section),
                                      QStringLiteral("Our %1 %2 range.").arg(word(), word())));
        }
        }
    }
}
