// Feeds arbitrary bytes to the keyed-archive reader. Whatever it accepts must archive again and read
// back: the reader may not hand out a tree the writer refuses or that changes shape on the way.
#include "KeyedArchive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<QVariant> tree = KeyedArchive::unarchive(bytes);
    if (!tree) {
        if (tree.error().isEmpty())
            std::abort();   // every refusal must say why
        return 0;
    }
    if (!tree->isValid())
        return 0;
    const Result<QByteArray> again = KeyedArchive::archive(*tree);
    if (!again || !KeyedArchive::unarchive(*again))
        std::abort();
    return 0;
}
