// Feeds arbitrary bytes to the link relativizer and to the archive names, with the depth and session
// parameter chosen by the first byte. Whatever the bytes: the pass ends, and neither a converted
// archive path nor a rewritten page link can lead out of the browsable copy.
#include "ArchiveName.h"
#include "LinkRelativizer.h"
#include "LinkRewriteRules.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

// A ":" before the first "/" of the part before the fragment (stricter than a browser's reading).
bool hasScheme(const QString &link)
{
    const QString path = link.section(u'#', 0, 0);
    const qsizetype colon = path.indexOf(u':');
    const qsizetype slash = path.indexOf(u'/');
    return colon > 0 && (slash < 0 || colon < slash);
}

// Walks a relative link from a page `depth` folders down; false when it climbs above the root.
bool staysInside(const QString &link, int depth)
{
    const QString path = link.section(u'#', 0, 0);
    if (path.startsWith(u'/') || path.startsWith(u'\\'))
        return false;
    int level = depth;
    const QStringList segments = path.split(u'/');
    for (const QString &segment : segments) {
        if (segment == u"..")
            --level;
        else if (segment != u"." && !segment.isEmpty())
            ++level;
        if (level < 0)
            return false;
    }
    return true;
}

void checkConvertedPath(const QString &name)
{
    const ArchiveName::Converted converted = ArchiveName::convertedPath(name);
    if (converted.path.startsWith(u'/') || converted.depth != converted.path.count(u'/'))
        std::abort();
    for (const QString &segment : converted.path.split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u".." || segment.contains(QChar(0))
            || segment.toUtf8().size() > 255)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    UserDefaults::standard().useVolatileStore();
    UserDefaults::standard().setObject(0, QStringLiteral("verbosity"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int depth = data[0] & 3;
    const std::optional<QString> session =
        (data[0] & 4) ? std::optional<QString>(QStringLiteral("sid=")) : std::nullopt;
    const std::optional<QString> domain =
        (data[0] & 8) ? std::nullopt : std::optional<QString>(QStringLiteral("example.com"));
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    if (const auto r = LinkRelativizer::initWithData(bytes, domain, depth, session)) {
        if (r->outputData().isEmpty() && !bytes.isEmpty())
            std::abort();
    }

    const QString text = QString::fromUtf8(bytes.left(4096));
    checkConvertedPath(text);
    if (const std::optional<QString> name = ArchiveName::forUrl(QStringLiteral("http://example.com/") + text)) {
        if (name->contains(u'/') || name->toUtf8().size() > 255)
            std::abort();
        checkConvertedPath(*name);
    }
    const LinkRewriteRules rules(domain, depth, session);
    const QString link = rules.processLinkUrl(text);
    // A link that was rewritten is a path below the page's folder: no scheme, no root, no climb out.
    if (link != text && (hasScheme(link) || !staysInside(link, depth)))
        std::abort();
    return 0;
}
