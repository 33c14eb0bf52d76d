// Feeds arbitrary bytes to the page parser with settings chosen by the first byte. Whatever the bytes,
// the parse ends, every link can be walked, no value outgrows its buffer, and the fast scanner gives
// exactly what the byte-by-byte reference scanner gives.
#include "HlvnParser.h"
#include "ParseSnapshot.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

// Parses each page twice with the same settings, with the fast path on and then off, and aborts
// when the snapshots differ. The surviving parser is then checked against size limits and walked
// link by link. The initializer must come first, since each run writes to the standard settings.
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
    const uint8_t flags = data[0];
    UserDefaults &d = UserDefaults::standard();
    // Each run sets all of these again, so no choice carries over from the previous input.
    d.setObject(bool(flags & 0x01), QStringLiteral("linkedFiles"));
    d.setObject(bool(flags & 0x02), QStringLiteral("formActions"));
    d.setObject(bool(flags & 0x04), QStringLiteral("parserContentConsolidateWhitespace"));
    d.setObject(bool(flags & 0x08), QStringLiteral("parserContentIncludeAltText"));
    d.setObject(bool(flags & 0x10), QStringLiteral("parserContentIgnoreNav"));
    d.setObject(bool(flags & 0x10), QStringLiteral("parserContentIgnoreHeader"));
    d.setObject((flags & 0x20) ? 4 : 0, QStringLiteral("headingLevelMax"));
    const HsStringEncoding encodings[] = {0, HsEncoding::UTF8, HsEncoding::ShiftJIS, HsEncoding::HZ_GB_2312};
    // The top two bits also serve as two separate parser arguments below: 0x40 gives UTF8 with the
    // first set, 0xC0 gives HZ_GB_2312 with both.
    const HsStringEncoding encoding = encodings[(flags >> 6) & 3];

    const QByteArray page(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto p = HlvnParser::initWithData(page, flags & 0x40, false, flags & 0x80, encoding, false);
    // The switch is shared by all parsers, so it goes back on before any return; otherwise the
    // next input would compare the reference scanner with itself.
    HlvnParser::setFastPathForTesting(false);
    auto reference = HlvnParser::initWithData(page, flags & 0x40, false, flags & 0x80, encoding, false);
    HlvnParser::setFastPathForTesting(true);
    if (bool(p) != bool(reference))
        std::abort();
    if (!p)
        return 0;
    if (parsingtest::parseSnapshot(p.get()) != parsingtest::parseSnapshot(reference.get()))
        std::abort();
    if (p->getTitle() && p->getTitle()->size() > 998)
        std::abort();
    if (p->getTextContentAsData() && p->getTextContentAsData()->size() > page.size())
        std::abort();
    if (p->getWordCount() > page.size())
        std::abort();
    qsizetype walked = 0;
    while (auto url = p->getNextHref()) {
        // The cap turns an endless walk into an abort: a page of 10 bytes may give at most 11
        // links.
        if (url->size() > 998 || ++walked > page.size() + 1)
            std::abort();
        p->getLinkText();
        p->lastLinkWasNofollow();
    }
    return 0;
}
