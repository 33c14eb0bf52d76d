#pragma once

#include "HlvnMetaRefreshReader.h"

// Reads meta refreshes with the page parser; the crawl installs it with
// HlvnMetaRefreshReader::setShared(std::make_shared<HlvnParserMetaRefreshReader>()).
class HlvnParserMetaRefreshReader : public HlvnMetaRefreshReader {
public:
    bool pageIsMetaRefresh(const QByteArray &data) override;
    Reading readFirstHref(const QByteArray &data, HsStringEncoding encoding) override;
};
