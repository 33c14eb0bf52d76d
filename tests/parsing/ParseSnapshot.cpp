/*
 * Turns a parse into newline-joined text, so that two parses can be compared as plain strings, and
 * builds such a pair for one page: first with the byte-by-byte scanner, then with the fast one.
 * Both runs get the same arguments, so any difference in the pair comes from the scanner.
 */
#include "ParseSnapshot.h"

#include "HlvnParser.h"

#include <QStringList>

namespace parsingtest {

QString parseSnapshot(const HlvnParser *p)
{
    if (!p)
        return QStringLiteral("<none>");
    QStringList out;
    // A missing title is written as <nil>, which keeps it apart from an empty one.
    out << p->getTitle().value_or("<nil>") << p->getDescription() << p->getKeywords() << p->getCanonical()
        << p->getBaseHref().value_or("<nil>") << QString::number(p->getHeadContainsNoindex())
        << QString::number(p->getHeadContainsNofollow()) << QString::number(p->getWordCount())
        << p->getTextContent() << QString::fromLatin1(p->getTextContentAsData().value_or("<nil>").toHex())
        << p->getHeadings().value_or(QStringList{"<nil>"}).join(u'|');
    for (const auto &r : p->getCollection())
        out << r.urlArray.join(u' ') + u'|' + r.linkText.value_or("<nil>") + u'|' + r.altText.value_or("<nil>") +
                   u'|' + QString::number(r.nofollow);
    return out.join(u'\n');
}

ScannerSnapshots parseWithBothScanners(const QByteArray &page, bool withSEO, bool images, HsStringEncoding encoding)
{
    ScannerSnapshots out;
    // The switch is static and outlasts the call, so it is set before each parse; the fast path is
    // left on afterwards.
    HlvnParser::setFastPathForTesting(false);
    out.reference = parseSnapshot(HlvnParser::initWithData(page, withSEO, false, images, encoding, false).get());
    HlvnParser::setFastPathForTesting(true);
    out.fast = parseSnapshot(HlvnParser::initWithData(page, withSEO, false, images, encoding, false).get());
    return out;
}

}  // namespace parsingtest
