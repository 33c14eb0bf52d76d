#include "Log.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(LogTest, UserInformationOfEveryAddressIsMasked)
{
    struct Case {
        const char *line;
        const char *logged;
    };
    const Case cases[] = {
        {"getting http://ann:pw1@site.test/a?b=c@d", "getting http://***@site.test/a?b=c@d"},
        {"a password with an at sign https://ann:p@ss@site.test:8080/", "a password with an at sign https://***@site.test:8080/"},
        {"two: http://a:x@one.test and \"ftp://b:y@two.test\"", "two: http://***@one.test and \"ftp://***@two.test\""},
        {"a name alone http://ann@site.test/", "a name alone http://***@site.test/"},
        {"nothing to hide: mailto:ann@site.test http://site.test/@page", "nothing to hide: mailto:ann@site.test http://site.test/@page"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hsWithoutUserInfo(QString::fromUtf8(c.line)), QString::fromUtf8(c.logged)) << c.line;
}

TEST(LogTest, LinesAreWrittenMasked)
{
    StderrCapture capture;
    hsLogAlways(QStringLiteral("saving settings: {\n    oldStartingUrl = http://ann:pw1@site.test/;\n}"));
    const QString written = capture.text();
    EXPECT_TRUE(written.contains(QStringLiteral("oldStartingUrl = http://***@site.test/;")));
    EXPECT_FALSE(written.contains(QStringLiteral("pw1")));
}

} // namespace
