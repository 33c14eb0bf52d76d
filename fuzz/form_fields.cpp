// Feeds arbitrary bytes to the login-form reader. Whatever the bytes, the pass ends, no value outgrows
// its buffer, and there is never more than one input record per ">" of the page.
#include "HlvnFormFieldParser.h"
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
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parser = HlvnFormFieldParser::initWithData(page);
    if (!parser)
        return size == 0 ? 0 : (std::abort(), 0);
    if (parser->getFormAction() && parser->getFormAction()->size() > 998)
        std::abort();
    if (parser->getCollection().size() > page.count('>'))
        std::abort();
    for (const HlvnFormFieldParser::InputRecord &record : parser->getCollection()) {
        if ((record.name && record.name->size() > 998) || (record.value && record.value->size() > 998))
            std::abort();
    }
    return 0;
}
