/*
 * Lets SEOManager be tested without a real window or crawl. The fakes implement the interfaces the
 * store talks to and keep what they are told in public fields, so a test sets a control, lets the
 * store read and write through the overrides, and then looks at the same fields. SeoFixture
 * connects the fakes to a store, and makeSeoPage turns a SeoPageSpec into a page record. Defaults
 * and controls should be set before the calls that depend on them, since pages are measured as
 * they are added.
 */
#pragma once

#include "SEOManager.h"
#include "SEOManagerHub.h"
#include "SEOManagerWindow.h"
#include "SEORadarChart.h"
#include "ScopedDefaults.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"
#include "v7MainTabView.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// Answers each page's link count from a table keyed by URL.
class SeoPageOwner : public VaraZadorirUrlOwner {
public:
    // An address that is not in the table has 0 links.
    QHash<QString, int> linkCounts;
    int numberOfLinksOnThisPage(const QString &page) override { return linkCounts.value(page); }
};

class SeoTestHub : public SEOManagerHub {
public:
    qint32 action = 0;
    bool observeRobots = false;
    qint32 getActionWhenFinished() const override { return action; }
    bool geObserveRobotsTag() const override { return observeRobots; }
};

class SeoTestChart : public SEORadarChart {
public:
    QList<float> values;
    QColor colour;
    int redraws = 0;
    // Only the values go; the colour and the redraw count last for the whole test.
    void clear() override { values.clear(); }
    void setColour(const QColor &c) override { colour = c; }
    void addItemWithPercent(float percent) override { values.append(percent); }
    // The bytes carry the number of values, so a test can tell which state of the chart was
    // exported.
    QByteArray getPNGImage() const override { return QByteArray("png:") + QByteArray::number(values.size()); }
    void setNeedsDisplay(bool) override { ++redraws; }
};

// The SEO window's controls held as plain values; notes what the store sets.
class SeoTestWindow : public SEOManagerWindow {
public:
    // Shared by both sides: tests write through set and the store through setValue, so the last
    // writer wins. A control nobody has written reads as an invalid QVariant, and contains can
    // tell it from one set to an empty text.
    QHash<int, QVariant> values;
    QHash<int, QColor> colours;
    QHash<int, QList<SEOSortDescriptor>> descriptors;
    QList<SEOTable> reloaded;
    int changeFrequencyUpdates = 0;
    int reloadAll = 0;
    int awoken = 0;
    SeoTestChart seoChart;
    SeoTestChart scanningChart;

    void set(SEOControl c, const QVariant &v) { values.insert(static_cast<int>(c), v); }
    QVariant get(SEOControl c) const { return values.value(static_cast<int>(c)); }
    QColor colourOf(SEOControl c) const { return colours.value(static_cast<int>(c)); }

    QVariant value(SEOControl c) const override { return get(c); }
    void setValue(SEOControl c, const QVariant &v) override { set(c, v); }
    void setTextColour(SEOControl c, const QColor &colour) override { colours.insert(static_cast<int>(c), colour); }
    QList<SEOSortDescriptor> sortDescriptors(SEOTable t) const override { return descriptors.value(static_cast<int>(t)); }
    void setSortDescriptors(SEOTable t, const QList<SEOSortDescriptor> &d) override { descriptors.insert(static_cast<int>(t), d); }
    void reloadTable(SEOTable t) override { reloaded.append(t); }
    void reloadAllData() override { ++reloadAll; }
    void updateChangeFrequencies(SEOManager *) override { ++changeFrequencyUpdates; }
    void awakeFromNib(SEOManager *) override { ++awoken; }
    // The interface asks for a changeable chart from a const method, hence the cast. Writing
    // through it is valid as long as the window object itself is not const, as in SeoFixture.
    SEORadarChart *seoRadarChartView() const override { return const_cast<SeoTestChart *>(&seoChart); }
    SEORadarChart *scanningRadarChartView() const override { return const_cast<SeoTestChart *>(&scanningChart); }
};

class SeoTestTabView : public v7MainTabView {
public:
    QStringList pagesChecked;
    // Messages are appended, not replaced, so a test also sees how many were sent.
    void updateInfoPagesChecked(const QString &text) override { pagesChecked.append(text); }
};

// What one test page carries; unset fields keep the record's defaults.
struct SeoPageSpec {
    QString url = QStringLiteral("https://example.test/");
    QString title;
    QString description;
    // Well above the fallback threshold of 250, so a page is thin only when a test asks for it.
    int words = 500;
    int links = 0;
    int bytes = 0;
    int redirects = 0;
    int distance = 0;
    QString canonical;
    bool noindex = false;
    bool nofollow = false;
    bool stuffed = false;
    bool mixed = false;
    int spelling = 0;
    int grammar = 0;
    bool reviewed = false;
};

// A page record as the crawl would store it, its link count answered by the owner. Pages left at the
// default address get a numbered one.
inline VaraZadorirUrl::Ptr makeSeoPage(SeoPageOwner &owner, SeoPageSpec spec, int &pageCounter)
{
    // The literal has to match the default in SeoPageSpec. A test that sets this same address by
    // hand also gets a numbered one.
    if (spec.url == QStringLiteral("https://example.test/"))
        spec.url = QStringLiteral("https://example.test/page%1").arg(++pageCounter);
    VaraZadorirUrl::Ptr p = VaraZadorirUrl::initWithOwner(&owner);
    p->setLinkUrl(spec.url, false);
    // Empty texts are not passed on, so the record keeps its own unset state.
    if (!spec.title.isEmpty())
        p->setLinkPageTitle(spec.title);
    if (!spec.description.isEmpty())
        p->setMetaDescription(spec.description);
    if (!spec.canonical.isEmpty())
        p->setCanonical(spec.canonical);
    p->setWordCount(spec.words);
    p->setFileSize(spec.bytes);
    p->setRedirectCount(spec.redirects);
    p->setDistanceFromHome(spec.distance);
    p->setHeadContainsNoIndex(spec.noindex);
    p->setHeadContainsNoFollow(spec.nofollow);
    p->setKeywordStuffed(spec.stuffed);
    p->setHasMixedContent(spec.mixed);
    p->setSpellingCount(spec.spelling);
    p->setGrammarCount(spec.grammar);
    p->setSpellingReviewed(spec.reviewed);
    // The key is the address as the record reports it, read after setLinkUrl, and not spec.url, so
    // that a later lookup by the record's address finds the count.
    owner.linkCounts.insert(p->getActualLinkUrl(), spec.links);
    return p;
}

// A store wired to a test hub, window and tab view, with the page-store defaults emptied per test.
struct SeoFixture {
    ScopedDefaults defaults;
    SeoPageOwner owner;
    SeoTestHub hub;
    SeoTestWindow window;
    SeoTestTabView tabView;
    // Declared after the fakes and the owner, and so destroyed before them. The pointers it holds
    // stay valid to the end of its life.
    SEOManager store;
    int pageCounter = 0;

    SeoFixture()
    {
        // Values already stored on the machine would otherwise change the limits and the counts.
        for (const char *key : {"metaTitleMax", "metaDescriptionMax", "metaDescriptionMin", "tooManyLinks",
                                "maxThinContent", "minDeepContent", "v7DubiousColour", "dockProg",
                                "animateDockIcon"})
            defaults.remove(QString::fromLatin1(key));
        store.setHub(&hub);
        store.setWindow(&window);
        store.setMainTabView(&tabView);
        // Comes after the wiring because the store passes this call on to its window.
        store.awakeFromNib();
    }
    void setDefaults(const QVariantMap &values)
    {
        // Adds to the defaults already set; keys missing from the map keep their values.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            defaults.set(it.key(), it.value());
    }

    // Makes the record without storing it, for PDFs and for pages a test wants to change first.
    VaraZadorirUrl::Ptr page(const SeoPageSpec &spec) { return makeSeoPage(owner, spec, pageCounter); }

    VaraZadorirUrl::Ptr add(const SeoPageSpec &spec)
    {
        VaraZadorirUrl::Ptr p = page(spec);
        store.add(p);
        // Handing back the stored record lets a test change its flags later or compare it with
        // what the store returns.
        return p;
    }
};
