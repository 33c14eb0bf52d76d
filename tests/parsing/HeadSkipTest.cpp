/*
 * Parses small hand-written heads with the fast path on and off and compares the facts read from
 * them. Each page is reduced to one comparable record of title, description, canonical, base,
 * links and noindex. That record must match between the two runs and also match the values listed
 * with the case.
 */
#include "HlvnParser.h"
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using parsingtest::ScopedDefaults;

namespace {

struct HeadFacts {
    QString title, description, canonical, base, linkedFiles;
    bool noindex = false;
    bool operator==(const HeadFacts &) const = default;
};

// The switch is a static setting on the parser, so it is turned back on right after parsing,
// before the early return, and cannot leak into later tests. A failed parse gives empty facts,
// whose base "" differs from the "<nil>" or address every case expects, so two failed parses
// cannot pass as equal.
HeadFacts headFacts(const QByteArray &page, bool fastPath)
{
    HlvnParser::setFastPathForTesting(fastPath);
    auto p = HlvnParser::initWithData(page, true, false, false, HsEncoding::UTF8, false);
    HlvnParser::setFastPathForTesting(true);
    HeadFacts f;
    if (!p)
        return f;
    f.title = p->getTitle().value_or(QStringLiteral("<nil>"));
    f.description = p->getDescription();
    f.canonical = p->getCanonical();
    f.base = p->getBaseHref().value_or(QStringLiteral("<nil>"));
    f.noindex = p->getHeadContainsNoindex();
    // URLs within a record are joined by a space and records by "|", so "s.css|/x" means two
    // records in collection order.
    QStringList files;
    for (const auto &r : p->getCollection())
        files << r.urlArray.join(u' ');
    f.linkedFiles = files.join(u'|');
    return f;
}

}  // namespace

// The head pass skips bytes while its recognisers are idle. Each head puts a keyword's first letter, a
// comment edge or a script source where the skipping must stop; the facts must be the expected ones,
// and the same with the skipping off.
TEST(HeadSkip, StopsWhereAKeywordCanStart)
{
    ScopedDefaults defaults{{"linkedFiles", true}};
    // The body's link adds "/x" to the expected files of every case.
    const QByteArray body = "<body><a href=\"/x\">x</a></body>";
    struct Case {
        const char *head;
        HeadFacts expected;
    };
    // Expected values follow the field order of HeadFacts: title, description, canonical, base,
    // linked files, noindex.
    const Case cases[] = {
        {"<head><title lang=\"en\">Shop &amp; Sons</title></head>",
         {"Shop & Sons", "", "", "<nil>", "/x", false}},
        {"<head><link rel=\"stylesheet\" HREF=\"s.css\"><link rel=\"canonical\" href=\"https://e.org/c\"></head>",
         {"", "", "https://e.org/c", "<nil>", "s.css|/x", false}},
        {"<head><!-- <title>hidden</title> --><title>shown</title></head>",
         {"shown", "", "", "<nil>", "/x", false}},
        {"<head><base href=\"https://e.org/b/\"><script SRC=\"js/a.js\"></script></head>",
         {"", "", "", "https://e.org/b/", "js/a.js|/x", false}},
        {"<head><meta name=\"robots\" content=\"noindex\"><meta name=\"description\" content=\"about\"></head>",
         {"", "about", "", "<nil>", "/x", true}},
        {"<head><!-- a -- b --->< title>t</title></head>", {"", "", "", "<nil>", "/x", false}},
    };
    for (const Case &c : cases) {
        const QByteArray page = QByteArray("<html>") + c.head + body;
        const HeadFacts fast = headFacts(page, true);
        EXPECT_EQ(fast, headFacts(page, false)) << c.head;
        // Checking field by field names the fact that differs, which the whole-record comparison
        // does not.
        EXPECT_EQ(fast.title, c.expected.title) << c.head;
        EXPECT_EQ(fast.description, c.expected.description) << c.head;
        EXPECT_EQ(fast.canonical, c.expected.canonical) << c.head;
        EXPECT_EQ(fast.base, c.expected.base) << c.head;
        EXPECT_EQ(fast.linkedFiles, c.expected.linkedFiles) << c.head;
        EXPECT_EQ(fast.noindex, c.expected.noindex) << c.head;
    }
}
