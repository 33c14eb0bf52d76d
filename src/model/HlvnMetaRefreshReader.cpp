/*
 * Keeps one process-wide reader that setShared replaces and shared hands out, null until one is
 * installed.
 */
#include "HlvnMetaRefreshReader.h"

namespace {

std::shared_ptr<HlvnMetaRefreshReader> &sharedReader()
{
    // Built on first use, so it is ready even during static initialisation.
    static std::shared_ptr<HlvnMetaRefreshReader> reader;
    return reader;
}

} // namespace

HlvnMetaRefreshReader::~HlvnMetaRefreshReader() = default;

void HlvnMetaRefreshReader::setShared(std::shared_ptr<HlvnMetaRefreshReader> reader)
{
    sharedReader() = std::move(reader);
}

std::shared_ptr<HlvnMetaRefreshReader> HlvnMetaRefreshReader::shared()
{
    return sharedReader();
}
