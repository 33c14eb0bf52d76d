// Feeds arbitrary bytes to the saved crawl data reader. A refusal must say why; whatever it accepts
// must make one record per link without failing.
#include "CrawlDataReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CrawlDataReader reader;
    const Result<void> opened = reader.open(bytes);
    if (!opened) {
        if (opened.error().isEmpty())
            std::abort();
        return 0;
    }
    const CrawlDataReader::Contents contents = reader.loadDataFromDictionary(nullptr);
    if (contents.records.size() != reader.linkCount() || contents.inPageStore.size() != size_t(reader.linkCount()))
        std::abort();
    return 0;
}
