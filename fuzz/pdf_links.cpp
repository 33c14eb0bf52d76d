// Feeds arbitrary bytes to the PDF link reader: damaged documents give fewer links, never a crash, and
// every link has its text.
#include "HlvnPDFParser.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    UserDefaults::standard().useVolatileStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parser = HlvnPDFParser::initWithData(bytes);
    if (!parser || parser->getLength() != bytes.size())
        std::abort();
    if (parser->getLinkCollection().size() != parser->getLinkTextCollection().size())
        std::abort();
    qsizetype walked = 0;
    while (const auto url = parser->getNextHref()) {
        if (url->isEmpty() || ++walked > parser->getLinkCollection().size())
            std::abort();
        if (parser->lastLinkWasNofollow())
            std::abort();
    }
    return 0;
}
