/*
 * Checks that a redirect page is told from an ordinary one by its markup, and that the address in
 * its content attribute comes back as the first link.
 */
#include "HlvnParserMetaRefreshReader.h"

#include <gtest/gtest.h>

namespace {

TEST(HlvnParserMetaRefreshReader, ReadsTheTargetOfAMetaRefreshPage)
{
    const QByteArray refresh = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/new/place.html\">"
                               "</head><body>Moved.</body></html>";
    // The word refresh stands only in the body text here, so a plain search for it would misjudge
    // this page.
    const QByteArray page = "<html><head><title>A page of some length</title></head><body>"
                            "<a href=\"/other\">other</a> refresh</body></html>";
    HlvnParserMetaRefreshReader reader;
    EXPECT_TRUE(reader.pageIsMetaRefresh(refresh));
    EXPECT_FALSE(reader.pageIsMetaRefresh(page));
    const HlvnMetaRefreshReader::Reading reading = reader.readFirstHref(refresh, HsEncoding::UTF8);
    EXPECT_TRUE(reading.parsed);
    EXPECT_EQ(reading.href.value_or(QString()).toStdString(), "/new/place.html");
    EXPECT_FALSE(reader.readFirstHref(QByteArray(), HsEncoding::UTF8).parsed);
}

} // namespace
