#include "CaseName.h"
#include "HlvnPDFParser.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray pdfFixture(const char *name)
{
    QFile file(QStringLiteral(HS_FIXTURES "/parsing/pdf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

struct Link {
    QString url;
    QString text;
    bool operator==(const Link &) const = default;
};

void PrintTo(const Link &link, std::ostream *os)
{
    *os << "{" << link.url.toStdString() << ", \"" << link.text.toStdString() << "\"}";
}

// Walks the parser as the link extractor does: text and nofollow asked after each URL.
QList<Link> walk(HlvnPDFParser &parser)
{
    QList<Link> links;
    while (const std::optional<QString> url = parser.getNextHref()) {
        EXPECT_FALSE(parser.lastLinkWasNofollow());
        links.append({*url, parser.getLinkText()});
    }
    return links;
}

struct PdfCase {
    const char *file;
    QList<Link> links;
};

// gtest prints the case by its description rather than as raw bytes.
void PrintTo(const PdfCase &c, std::ostream *os)
{
    *os << c.file;
}

class PdfFixtures : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfFixtures, ReadsUrlLinksWithTheirText)
{
    const PdfCase &c = GetParam();
    const QByteArray bytes = pdfFixture(c.file);
    const auto parser = HlvnPDFParser::initWithData(bytes);
    ASSERT_TRUE(parser);
    EXPECT_EQ(walk(*parser), c.links);
    EXPECT_EQ(parser->getLength(), bytes.size());
    EXPECT_EQ(parser->getNextHref(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PdfFixtures,
    ::testing::Values(
        // Two pages in page order; the link to a page of the same document is left out; a link over a
        // drawing has no text; the tiny "+" lies within 2 points right of its link's rectangle.
        PdfCase{"links.pdf",
                {{QStringLiteral("https://example.com/one"), QStringLiteral("Example site")},
                 {QStringLiteral("https://example.com/picture"), QString()},
                 {QStringLiteral("http://example.org/two?x=1&y=2"), QStringLiteral("Second page")},
                 {QStringLiteral("https://example.com/near"), QStringLiteral("Near +")}}},
        PdfCase{"no_links.pdf", {}},
        // needs a password to open
        PdfCase{"encrypted.pdf", {}},
        // cut off before its link annotations
        PdfCase{"truncated.pdf", {}},
        PdfCase{"not_a_pdf.pdf", {}}),
    [](const ::testing::TestParamInfo<PdfCase> &info) { return caseName(info.param.file); });

TEST(HlvnPDFParser, NoDataGivesNoParserButEmptyDataGivesNoLinks)
{
    EXPECT_FALSE(HlvnPDFParser::initWithData(std::nullopt));
    const auto empty = HlvnPDFParser::initWithData(QByteArray());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getNextHref(), std::nullopt);
    EXPECT_EQ(empty->getLinkText(), QString());
    EXPECT_EQ(empty->getLength(), 0);
}

TEST(HlvnPDFParser, LinkTextFollowsTheIterator)
{
    const auto parser = HlvnPDFParser::initWithData(pdfFixture("links.pdf"));
    ASSERT_TRUE(parser);
    // Nothing answered yet.
    EXPECT_EQ(parser->getLinkText(), QString());
    EXPECT_FALSE(parser->lastLinkWasNofollow());
    while (parser->getNextHref()) {
    }
    // After the end, still the last link's text.
    EXPECT_EQ(parser->getLinkText(), QStringLiteral("Near +"));
    EXPECT_EQ(parser->getNextHref(), std::nullopt);
    EXPECT_EQ(parser->getLinkText(), QStringLiteral("Near +"));
}

TEST(HlvnPDFParser, PageFactsAreEmpty)
{
    const QByteArray bytes = pdfFixture("links.pdf");
    const auto parser = HlvnPDFParser::initWithData(bytes);
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->getTitle(), std::nullopt);
    EXPECT_EQ(parser->getBaseHref(), std::nullopt);
    EXPECT_EQ(parser->getHeadings(), std::nullopt);
    EXPECT_EQ(parser->getTextContentAsData(), std::nullopt);
    EXPECT_EQ(parser->getTextContent(), QString());
    EXPECT_EQ(parser->getWordCount(), 0);
    EXPECT_FALSE(parser->getHeadContainsNoindex());
    EXPECT_FALSE(parser->getHeadContainsNofollow());
    EXPECT_FALSE(parser->isMetaRefresh());
    EXPECT_EQ(parser->getFileSize(), bytes.size());
    // Switching to sitemap mode changes nothing: the PDF's own iterator stays in charge.
    parser->setXMLMode();
    EXPECT_EQ(parser->getNextHref(), QStringLiteral("https://example.com/one"));
}

}  // namespace
