#pragma once

#include "../crawl/SEOTestSupport.h"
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

// Pages are made as the crawl tests make them.
using SeoPage = SeoPageSpec;

// A page store wired to a window held as plain state, with the SEO logic over it and the limits the
// filter reads emptied for the test. The spell checker keeps its words in memory only.
struct SeoLogicFixture {
    ScopedDefaults defaults;
    SeoPageOwner owner;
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

    VaraZadorirUrl::Ptr page(const SeoPage &spec) { return makeSeoPage(owner, spec, pageCounter); }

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
