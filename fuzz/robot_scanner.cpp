// Feeds arbitrary bytes to the robot view's parser, read as a page, a sitemap or a URL list (first
// byte), and walks everything it offers: links with their texts, element texts, head facts, meta tags,
// link tags, image and script sources, nested items and the highlighted copy. Every walk ends within
// one step per byte, and no value outgrows its buffer.
#include "FuzzQtApp.h"
#include "HlvnDbItem.h"
#include "KXParser.h"
#include "UserDefaults.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void walkLinks(KXParser &p, qsizetype cap, bool images, bool trim, bool data)
{
    p.reset();
    qsizetype steps = 0;
    while (const auto value = p.getNextHref(images, trim)) {
        check(++steps <= cap && value->size() <= 1000);
        const auto text = data ? p.getData() : p.getLinkText();
        check(!text || text->size() <= 1520);
    }
}

template <typename Step>
void walk(KXParser &p, qsizetype cap, Step step)
{
    p.reset();
    qsizetype steps = 0;
    while (step())
        check(++steps <= cap);
}

}  // namespace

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
    const HsStringEncoding encodings[] = {HsEncoding::UTF8, HsEncoding::ISOLatin1, HsEncoding::ShiftJIS, 0};
    const QByteArray page(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto p = KXParser::initWithData(page, QString(), flags & 0x01, false, flags & 0x02, flags & 0x04,
                                    encodings[(flags >> 3) & 3]);
    check(p != nullptr);
    const qsizetype cap = page.size() + 2;
    if ((flags & 0x60) == 0x60)
        p->setPlainTextMode();
    else if (flags & 0x20)
        p->setXMLMode();
    walkLinks(*p, cap, flags & 0x40, flags & 0x80, flags & 0x10);
    walk(*p, cap, [&] { return p->getNextImg().has_value(); });
    walk(*p, cap, [&] { return p->getNextScriptSrc().has_value(); });
    walk(*p, cap, [&] { return p->getItem() != nullptr; });
    walk(*p, cap, [&] { return p->findNextLinkHref().has_value(); });
    p->reset();
    check(p->findMetaTags().size() <= cap);
    p->reset();
    if (const auto copy = p->highlightBadink(QStringLiteral("http://h/x"), QStringLiteral(" style=\"s\""),
                                             QStringLiteral("http://h/"), flags & 0x08, flags & 0x80))
        check(copy->size() >= page.size());
    return 0;
}
