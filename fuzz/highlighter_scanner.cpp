// Feeds arbitrary bytes to the link highlighter's scanner: every link value (first byte: images, trim,
// encoding), the page's base element and the place for a base text. Every walk ends within one step
// per byte and no value outgrows its 998 bytes.
#include "FuzzQtApp.h"
#include "HlvnHighlighterScanner.h"
#include "UserDefaults.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startFuzzQtApp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray page(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    HlvnHighlighterScanner s;
    s.setPage(page);
    s.setUseEncoding((flags & 0x04) ? HsEncoding::ShiftJIS : HsEncoding::UTF8);
    qsizetype steps = 0;
    while (const auto value = s.getNextHref(flags & 0x01, flags & 0x02)) {
        // A value of 998 bytes may decode to at most 998 characters.
        if (++steps > page.size() + 1 || value->size() > 998)
            std::abort();
    }
    s.setCounter(0);
    if (const auto base = s.findBaseHref(); base && base->size() > 3 * 998)
        std::abort();
    s.setCounter(0);
    while (s.moveIntoNextTag() && !s.isThisAHeadTag()) {
        if (++steps > 2 * page.size() + 2)
            std::abort();
    }
    s.setCounter(0);
    while (s.moveIntoNextTag() && !s.isThisAHtmlTag()) {
        if (++steps > 3 * page.size() + 3)
            std::abort();
    }
    return 0;
}
