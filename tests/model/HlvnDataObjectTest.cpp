/*
 * Checks what a plain data object answers before it holds any data, and which sort keys are
 * treated as numbers. The object has neutral answers for every name tried, known field names
 * included.
 */
#include "HlvnDataObject.h"

#include <gtest/gtest.h>

TEST(HlvnDataObject, NewObjectIsVisibleWithoutIdAndAnswersNothing)
{
    HlvnDataObject o;
    EXPECT_TRUE(o.getVisible());
    EXPECT_TRUE(o.getVisible2());
    EXPECT_EQ(o.getID(), 0);
    for (const char *text : {"", "anything", "linkurl", "status"}) {
        // contains() says yes even to the empty text, whereas the field questions below give an
        // empty string, zero or an invalid value.
        EXPECT_TRUE(o.contains(QString::fromUtf8(text))) << text;
        EXPECT_EQ(o.getFieldByName(QString::fromUtf8(text)), QString()) << text;
        EXPECT_EQ(o.getFieldAsNumberByName(QString::fromUtf8(text)), 0.0f) << text;
        EXPECT_FALSE(o.valueForKey(QString::fromUtf8(text)).isValid()) << text;
    }
    // These values all differ from the defaults checked above, so a setter without effect would
    // show.
    o.setID(42);
    o.setVisible(false);
    o.setVisible2(false);
    EXPECT_EQ(o.getID(), 42);
    EXPECT_FALSE(o.getVisible());
    EXPECT_FALSE(o.getVisible2());
}

TEST(HlvnDataObject, IsNumberAnswersExactlyTheNumericSortKeys)
{
    // Keys are compared exactly, with case and spaces: "filesize" is numeric, "Filesize" and
    // "filesize " are not. The spelling "ocurrences" is part of the keys and must be kept.
    const struct {
        const char *key;
        bool numeric;
    } cases[] = {
        {"distancefromhome", true}, {"responsetime", true}, {"loadtime", true},
        {"filesize", true}, {"filesizecompressed", true}, {"imageqty", true},
        {"imageweight", true}, {"totalocurrences", true}, {"ocurrencesinarchive", true},
        {"validatorwarnings", true}, {"validatorerrors", true}, {"linkcount", true},
        {"onpagecount", true}, {"wordcount", true}, {"redirectcount", true},
        // Numbers that sort as text, spelling variants and near misses.
        {"totalOcurrences", false}, {"internallinkcount", false}, {"externallinkcount", false},
        {"spelling", false}, {"grammar", false}, {"distance", false}, {"Filesize", false},
        {"filesize ", false}, {"", false}, {"linkurl", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnDataObject::isNumber(QString::fromUtf8(c.key)), c.numeric) << c.key;
}
