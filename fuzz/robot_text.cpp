// Feeds arbitrary bytes to the robot view's text: extraction, the rewriting for rendering with its
// inline notes (first byte: link and image notes, encoding) and the styled lines. The text never holds
// more than the page gives (one blank per '>' and the list numbers aside), the word count stays below
// the byte count, the rewriting ends and the styled text stays in proportion to the page.
#include "FuzzQtApp.h"
#include "KXParser.h"
#include "UserDefaults.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startFuzzQtApp(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    UserDefaults &d = UserDefaults::standard();
    d.setObject(bool(flags & 0x01), QStringLiteral("KXShowLinksInline"));
    d.setObject(bool(flags & 0x02), QStringLiteral("KXShowImageAltTextInline"));
    const HsStringEncoding encodings[] = {HsEncoding::UTF8, HsEncoding::ISOLatin1, HsEncoding::ShiftJIS,
                                          HsEncoding::Unicode};
    const QByteArray page(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto p = KXParser::initWithData(page, QString(), flags & 0x10, false, false, false, encodings[(flags >> 2) & 3]);
    if (!p)
        std::abort();
    const QString text = p->getTextContent();
    if (p->getWordCount() > page.size() || text.size() > 4 * page.size() + 16)
        std::abort();
    p->preProcessForGlassify();
    const qsizetype rewritten = p->getLength();
    if (rewritten != p->getPageBytes().size())
        std::abort();
    if (flags & 0x20) {
        const KXStyledText styled = p->getPostProcessedTextContent();
        // (Each extraction starts with the tag flag the last scan left, so two texts of one page may
        // differ: the bound is the page's size.)
        if (styled.toPlainText().size() > 16 * (rewritten + 1))
            std::abort();
    }
    return 0;
}
