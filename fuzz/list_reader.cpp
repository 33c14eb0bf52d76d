// Feeds arbitrary bytes to the URL-list reader, as a plain list or as a sitemap (first byte). Every
// call goes forward, the list ends, and no value outgrows its limit. (A tag that decodes in no
// encoding ends a sitemap early; a later call may read on, so nothing is asked after the end.)
#include "HlvnParser.h"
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
    if (size == 0)
        return 0;
    const bool xml = data[0] & 1;
    const HsStringEncoding encoding = (data[0] & 2) ? HsEncoding::ShiftJIS : HsEncoding::UTF8;
    const QByteArray list(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto p = HlvnParser::initWithData(list, false, false, false, encoding, true);
    if (!p)
        return 0;
    if (xml)
        p->setXMLMode();
    qsizetype values = 0;
    while (auto url = p->getNextHref()) {
        if (url->size() > (xml ? 1498 : 998) || ++values > list.size())
            std::abort();
    }
    return 0;
}
