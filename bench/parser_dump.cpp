// Prints everything the page parser and the login-form reader make of each given file, in a stable
// text form, under several sets of settings: two builds' dumps compared with cmp show whether a change
// to the parser changed its output. Usage:
//   parser_dump FILE... > dump.txt
#include "HlvnFormFieldParser.h"
#include "HlvnParser.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Parses each file named on the command line once per entry of kSettings and prints what the
// parser returns, then prints the form fields once. dumpPage stores the entry's options in the
// shared UserDefaults before it makes the parser, so the order of the two matters. Since dumps are
// compared byte by byte, the order and wording of the printed lines are part of the result, and a
// change to them makes older dumps differ.
struct Settings {
    const char *name;
    bool withSEO, images;
    HsStringEncoding encoding;
    // From here on the fields reach the parser through UserDefaults, set by apply; the three above
    // are passed to initWithData.
    bool linkedFiles, formActions, consolidate, includeAlt, ignoreSections;
    int headingLevelMax;
};

// The crawl's own call, then every option that changes what the passes watch.
const Settings kSettings[] = {
    {"crawl", true, false, HsEncoding::UTF8, true, false, false, false, false, 4},
    {"crawl-images", true, true, HsEncoding::UTF8, true, false, false, false, false, 4},
    {"all-options", true, true, HsEncoding::UTF8, true, true, true, true, true, 2},
    {"no-seo", false, false, 0, false, true, false, true, false, 0},
};

QString opt(const std::optional<QString> &s)
{
    return s ? u'"' + *s + u'"' : QStringLiteral("<none>");
}

// Writes every option each time, because the store keeps its values between calls and an option
// left out would carry over from the previous entry.
void apply(const Settings &s)
{
    UserDefaults &d = UserDefaults::standard();
    d.setObject(s.linkedFiles, QStringLiteral("linkedFiles"));
    d.setObject(s.formActions, QStringLiteral("formActions"));
    d.setObject(s.consolidate, QStringLiteral("parserContentConsolidateWhitespace"));
    d.setObject(s.includeAlt, QStringLiteral("parserContentIncludeAltText"));
    // One flag drives both the nav and the header option, so no entry can tell their effects
    // apart.
    d.setObject(s.ignoreSections, QStringLiteral("parserContentIgnoreNav"));
    d.setObject(s.ignoreSections, QStringLiteral("parserContentIgnoreHeader"));
    d.setObject(s.headingLevelMax, QStringLiteral("headingLevelMax"));
}

void dumpPage(QTextStream &out, const QByteArray &page, const Settings &s)
{
    apply(s);
    out << "== settings " << s.name << "\n";
    auto p = HlvnParser::initWithData(page, s.withSEO, false, s.images, s.encoding, false);
    if (!p) {
        out << "no parser\n";
        return;
    }
    out << "encoding " << p->getUseEncoding() << " length " << p->getLength() << "\n";
    out << "metaRefresh " << opt(p->getMetaRefreshURL()) << "\n";
    out << "title " << opt(p->getTitle()) << "\n";
    out << "description \"" << p->getDescription() << "\"\nkeywords \"" << p->getKeywords() << "\"\n";
    out << "canonical \"" << p->getCanonical() << "\"\nbase " << opt(p->getBaseHref()) << "\n";
    out << "noindex " << p->getHeadContainsNoindex() << " nofollow " << p->getHeadContainsNofollow() << "\n";
    out << "words " << p->getWordCount() << "\n";
    if (const auto headings = p->getHeadings()) {
        out << "headings " << headings->size() << "\n";
        for (const QString &h : *headings)
            out << "  \"" << h << "\"\n";
    } else {
        out << "headings <none>\n";
    }
    out << "text \"" << p->getTextContent() << "\"\n";
    // Hex shows the bytes exactly, whatever their encoding, and keeps them on one line.
    if (const auto raw = p->getTextContentAsData())
        out << "textData " << raw->toHex() << "\n";
    else
        out << "textData <none>\n";
    const QList<HlvnParser::LinkRecord> records = p->getCollection();
    out << "records " << records.size() << "\n";
    for (const HlvnParser::LinkRecord &r : records) {
        out << "  record nofollow=" << r.nofollow << " text=" << opt(r.linkText) << " alt=" << opt(r.altText)
            << "\n";
        for (const QString &u : r.urlArray)
            out << "    url \"" << u << "\"\n";
    }
    // The text and the nofollow flag belong to the link just returned, so both are read before the
    // next getNextHref call. The walk ends at the first empty optional; an empty href is still
    // printed.
    while (const auto href = p->getNextHref())
        out << "  next \"" << *href << "\" text \"" << p->getLinkText() << "\" nofollow "
            << p->lastLinkWasNofollow() << "\n";
}

// Takes no settings of its own: main calls it after the loop over kSettings, so the options of the
// last entry, "no-seo", are still in the store.
void dumpForm(QTextStream &out, const QByteArray &page)
{
    out << "== form fields\n";
    auto f = HlvnFormFieldParser::initWithData(page);
    if (!f) {
        out << "no parser\n";
        return;
    }
    out << "encoding " << f->getUseEncoding() << " action " << opt(f->getFormAction()) << "\n";
    for (const HlvnFormFieldParser::InputRecord &r : f->getCollection())
        out << "  input name=" << opt(r.name) << " value=" << opt(r.value) << " hidden=" << r.hidden << "\n";
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::standard().useVolatileStore();
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly))
        return 1;
    // Declared after stdoutFile, so it is destroyed first and flushes its buffered text while the
    // file is still open.
    QTextStream out(&stdoutFile);
    out.setEncoding(QStringConverter::Utf8);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        // An unreadable file is reported on stderr, which keeps the message out of the dump, and
        // the remaining files are still processed.
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            ++failures;
            continue;
        }
        const QByteArray page = f.readAll();
        out << "#### " << argv[i] << "\n";
        for (const Settings &s : kSettings)
            dumpPage(out, page, s);
        dumpForm(out, page);
    }
    // Any number of unreadable files gives 1; a run without arguments prints nothing and gives 0.
    return failures ? 1 : 0;
}
