#include "TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, DecodesLegacyCodePages)
{
    struct Case {
        HsStringEncoding enc;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {HsEncoding::UTF8, "caf\xc3\xa9", QString::fromUtf8("café")},
        {HsEncoding::ISOLatin1, "caf\xe9", QString::fromUtf8("café")},
        {HsEncoding::WindowsCP1252, "\x93q\x94 \x80", QString::fromUtf8("“q” €")},
        {HsEncoding::ISOLatin2, "\xb1", QString::fromUtf8("ą")},
        {HsEncoding::ShiftJIS, "\x93\xfa\x96\x7b", QString::fromUtf8("日本")},
        {HsEncoding::DOSChineseSimplif, "\xd6\xd0\xce\xc4", QString::fromUtf8("中文")},
        {HsEncoding::GB_2312_80, "\xd6\xd0\xce\xc4", QString::fromUtf8("中文")},
        {HsEncoding::Big5, "\xa4\xa4\xa4\xe5", QString::fromUtf8("中文")},
        {HsEncoding::HZ_GB_2312, "~{VPND~}", QString::fromUtf8("中文")},
        {HsEncoding::ISOLatinThai, "\xca\xc7\xd1\xca\xb4\xd5", QString::fromUtf8("สวัสดี")},
        {HsEncoding::DOSThai, "\xca\xc7\xd1\xca\xb4\xd5", QString::fromUtf8("สวัสดี")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(TextEncoding::converterName(c.enc));
        const auto decoded = TextEncoding::decode(c.bytes, c.enc);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.text);
        const auto encoded = TextEncoding::encode(c.text, c.enc);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(TextEncoding::decode(*encoded, c.enc).value_or(QString()), c.text);
    }
}

TEST(TextEncoding, InvalidBytesGiveNothing)
{
    EXPECT_FALSE(TextEncoding::decode(QByteArray("\xff\xfe\xc3", 3), HsEncoding::UTF8).has_value());
    EXPECT_FALSE(TextEncoding::decode(QByteArray("ok \x80"), HsEncoding::ASCII).has_value());
    EXPECT_FALSE(TextEncoding::decode(QByteArray("\x81"), HsEncoding::ShiftJIS).has_value());
    EXPECT_FALSE(TextEncoding::decode(QByteArray("abc"), 0x12345).has_value());
    // Latin-1 takes every byte.
    EXPECT_EQ(TextEncoding::decode(QByteArray("\xff\x00", 2), HsEncoding::ISOLatin1)->size(), 2);
    EXPECT_FALSE(TextEncoding::encode(QString::fromUtf8("日"), HsEncoding::ISOLatin1).has_value());
}

TEST(TextEncoding, EmptyAndNull)
{
    EXPECT_EQ(TextEncoding::decode(QByteArray(), HsEncoding::UTF8).value(), QString());
    EXPECT_EQ(TextEncoding::decode(nullptr, 10, HsEncoding::ShiftJIS).value(), QString());
}
