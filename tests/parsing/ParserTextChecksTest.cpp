/*
 * Runs the stuffing and spelling checks through whole parsers, on pages built to fall just on
 * either side of the stuffing limit.
 */
#include "HlvnParser.h"

#include <gtest/gtest.h>

// The parser hands its page text to the checks and rewinds itself after the stuffing variant.
TEST(ParserTextChecks, ForwardsThePageText)
{
    // The fillers all differ, so only apple repeats. With the link's x, six apples make 6 of 101
    // words, about 5.9%, and five make 5 of 100, exactly 5%, which is still accepted.
    QByteArray body;
    for (int i = 0; i < 94; ++i)
        body += "filler" + QByteArray::number(i) + " ";
    const QByteArray stuffed = "<a href=x>x</a><p>" + body + "apple apple apple apple apple apple</p>";
    const QByteArray fine = "<a href=x>x</a><p>" + body + "apple apple apple apple apple</p>";

    auto p = HlvnParser::initWithData(stuffed, true, false, false, HsEncoding::UTF8, false);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isKeywordStuffed());
    EXPECT_GT(p->getWordCount(), 0);
    EXPECT_TRUE(p->isKeywordStuffed(nullptr));
    EXPECT_EQ(p->getWordCount(), 0);  // reset by the variant with a sender

    auto q = HlvnParser::initWithData(fine, true, false, false, HsEncoding::UTF8, false);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->isKeywordStuffed());

    auto s = HlvnParser::initWithData("<a href=x>Thiss wurd www.exmaple.com</a>", true, false, false,
                                      HsEncoding::UTF8, false);
    ASSERT_TRUE(s);
    // The misspelt web address is not counted, which leaves two words.
    EXPECT_EQ(s->getSpellingCount(), 2);
    EXPECT_EQ(s->getAllSpelling(), QSet<QString>({"Thiss", "wurd"}));
    EXPECT_TRUE(HlvnParser::isWebAddress("www.exmaple.com"));
}
