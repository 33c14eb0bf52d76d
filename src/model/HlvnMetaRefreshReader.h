#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// How a fetched page is read for a meta refresh. The page parser lives above the model, so the
// parsing library implements this and the crawl installs it once with setShared; without one a
// page is never taken for a meta refresh.
class HlvnMetaRefreshReader {
public:
    struct Reading {
        bool parsed = false;          // a parser could be made from the page
        std::optional<QString> href;  // its first link, which on a meta-refresh page is the target
    };

    virtual ~HlvnMetaRefreshReader();

    virtual bool pageIsMetaRefresh(const QByteArray &data) = 0;
    // Parses the page without SEO, no-index check or images, in the given encoding.
    virtual Reading readFirstHref(const QByteArray &data, HsStringEncoding encoding) = 0;

    static void setShared(std::shared_ptr<HlvnMetaRefreshReader> reader);
    static std::shared_ptr<HlvnMetaRefreshReader> shared();
};
