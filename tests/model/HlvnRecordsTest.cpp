/*
 * Checks the text and flag accessors of two small record types, each test starting from a freshly
 * built object. The tag is searched without regard to case and shares a string handed over by
 * pointer, while the item must be unaffected by later edits to the caller's string. Null and empty
 * strings count as different throughout.
 */
#include "HlvnDbItem.h"
#include "HlvnXmlTag.h"

#include <gtest/gtest.h>

namespace {

TEST(HlvnXmlTagTest, ContainsIgnoresCase)
{
    const struct {
        const char *data;  // nullptr: the tag holds no text
        const char *needle;
        bool expected;
    } rows[] = {
        {"loc", "LOC", true},
        {"url xmlns=\"x\"", "XMLNS", true},
        {"loc", "locx", false},  // longer than the tag text
        {"loc", "", false},      // an empty text is contained nowhere
        {nullptr, "loc", false},
    };
    for (const auto &row : rows) {
        HlvnXmlTag tag;
        // With null data setData is never called, so the search runs on a tag in its initial
        // state.
        if (row.data)
            tag.setData(QString::fromLatin1(row.data));
        // GoogleTest prints a null char pointer as "(null)", so the last row can be streamed too.
        EXPECT_EQ(tag.contains(QString::fromLatin1(row.needle)), row.expected) << row.data << " / " << row.needle;
    }
}

TEST(HlvnXmlTagTest, HoldsItsTextByReference)
{
    HlvnXmlTag tag;
    EXPECT_TRUE(tag.getData().isNull());
    EXPECT_FALSE(tag.isClosing());

    auto text = std::make_shared<QString>(QStringLiteral("loc"));
    tag.setData(text);
    tag.setClosing(true);
    // Edits the string after it was handed over: a tag that had copied it would still read "loc".
    text->append(QStringLiteral("ation"));
    EXPECT_EQ(tag.getData(), QStringLiteral("location"));
    EXPECT_TRUE(tag.isClosing());
    // The text must stay readable after this call.
    tag.curlUpAndDie();
    EXPECT_EQ(tag.getData(), QStringLiteral("location"));
}

TEST(HlvnDbItemTest, StartsEmptyAndKeepsItsOwnCopies)
{
    HlvnDbItem item;
    // isNull is stricter than isEmpty: a field initialised to "" would fail here.
    EXPECT_TRUE(item.getData().isNull());
    EXPECT_TRUE(item.getName().isNull());
    EXPECT_TRUE(item.getParentName().isNull());
    EXPECT_TRUE(item.getGrandParentName().isNull());
    EXPECT_FALSE(item.isNewParent());
    EXPECT_FALSE(item.isParentClosed());
    EXPECT_FALSE(item.isGrandParentClosed());

    QString name = QStringLiteral("url");
    item.setName(name);
    // The append detaches name, which becomes "urlset"; the item must still read "url".
    name.append(QStringLiteral("set"));
    EXPECT_EQ(item.getName(), QStringLiteral("url"));

    // The texts all differ, so a setter writing into another's field would show.
    item.setData(QStringLiteral("text"));
    item.setParentName(QStringLiteral("urlset"));
    item.setGrandParentName(QStringLiteral("root"));
    item.setNewParent(true);
    item.setParentClosed(true);
    item.setGrandParentClosed(true);
    EXPECT_EQ(item.getData(), QStringLiteral("text"));
    EXPECT_EQ(item.getParentName(), QStringLiteral("urlset"));
    EXPECT_EQ(item.getGrandParentName(), QStringLiteral("root"));
    EXPECT_TRUE(item.isNewParent() && item.isParentClosed() && item.isGrandParentClosed());

    // No text leaves the field without text.
    item.setData(QString());
    EXPECT_TRUE(item.getData().isNull());
}

}  // namespace
