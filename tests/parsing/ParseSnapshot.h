#pragma once

// One comparable text of everything a page parse yields, shared by the parsing tests and the page
// parser's fuzz target (which builds this file too): both compare the fast scanner with the
// byte-by-byte reference scanner through it.

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>

class HlvnParser;

namespace parsingtest {

// Head facts, word count, text (decoded and raw), headings and every link record; "<none>" for no
// parser.
QString parseSnapshot(const HlvnParser *parser);

// The page parsed once by each scanner, under the settings in force.
struct ScannerSnapshots {
    QString fast;
    QString reference;
};
ScannerSnapshots parseWithBothScanners(const QByteArray &page, bool withSEO, bool images,
                                       HsStringEncoding encoding = HsEncoding::UTF8);

}  // namespace parsingtest
