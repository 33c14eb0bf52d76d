#pragma once

#include "MisspeltWordOutline.h"
#include "SEOManager.h"
#include "SEOManagerHub.h"
#include "SEOReports.h"
#include "SEOStateWindow.h"
#include "ScopedDefaults.h"
#include "SpellChecker.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"

#include <QHash>
#include <QVariantMap>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Answers each page's link count from a table keyed by URL.
class SeoLogicOwner : public VaraZadorirUrlOwner {
public:
    QHash<QString, int> linkCounts;
    int numberOfLinksOnThisPage(const QString &page) override { return linkCounts.value(page); }
};

// What one test page carries; unset texts stay unset.
struct SeoPage {
    QString url;
    QString title;
    QString description;
    int words = 500;
    int links = 0;
    int bytes = 0;
    int redirects = 0;
    int distance = 0;
    bool nofollow = false;
    bool stuffed = false;
    bool mixed = false;
    int spelling = 0;
    int grammar = 0;
};

// A page store wired to a window held as plain state, with the SEO logic over it and the limits the
// filter reads emptied for the test. The spell checker keeps its words in memory only.
struct SeoLogicFixture {
    ScopedDefaults defaults;
    SeoLogicOwner owner;
    SEOStateWindow window;
    SEOManager store;
    SpellChecker checker{QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"), QString()};
    MisspeltWordOutline words{store, &checker};
    SEOReports reports{store, window.state, words};
    int pageCounter = 0;

    SeoLogicFixture()
    {
        for (const char *key : {"metaTitleMax", "metaDescriptionMax", "metaDescriptionMin", "tooManyLinks",
                                "maxThinContent", "minDeepContent", "maxKeywordDensity", "removeWhenSpellingReviewed",
                                "markupValidatorAddress"})
            defaults.remove(QString::fromLatin1(key));
        store.setWindow(&window);
        store.setReportSource(&reports);
        store.awakeFromNib();
    }
    void setDefaults(const QVariantMap &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            defaults.set(it.key(), it.value());
    }

    VaraZadorirUrl::Ptr page(SeoPage spec)
    {
        if (spec.url.isEmpty())
            spec.url = QStringLiteral("https://example.test/page%1").arg(++pageCounter);
        VaraZadorirUrl::Ptr p = VaraZadorirUrl::initWithOwner(&owner);
        p->setLinkUrl(spec.url, false);
        if (!spec.title.isEmpty())
            p->setLinkPageTitle(spec.title);
        if (!spec.description.isEmpty())
            p->setMetaDescription(spec.description);
        p->setWordCount(spec.words);
        p->setFileSize(spec.bytes);
        p->setRedirectCount(spec.redirects);
        p->setDistanceFromHome(spec.distance);
        p->setHeadContainsNoFollow(spec.nofollow);
        p->setKeywordStuffed(spec.stuffed);
        p->setHasMixedContent(spec.mixed);
        p->setSpellingCount(spec.spelling);
        p->setGrammarCount(spec.grammar);
        owner.linkCounts.insert(p->getActualLinkUrl(), spec.links);
        return p;
    }

    VaraZadorirUrl::Ptr add(const SeoPage &spec)
    {
        VaraZadorirUrl::Ptr p = page(spec);
        store.add(p);
        return p;
    }

    // The URLs of the records, in order.
    static QStringList urls(const SEOManager::RecordList &records)
    {
        QStringList out;
        for (const SEOManager::Record &r : records)
            out.append(r->getActualLinkUrl());
        return out;
    }
};
