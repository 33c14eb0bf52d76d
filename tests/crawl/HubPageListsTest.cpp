#include "CrawlTestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList urlsOf(const QList<VaraZadorirHub::Record> &records)
{
    QStringList out;
    for (const auto &record : records)
        out << record->getLinkUrl();
    return out;
}

}  // namespace

// Records listed on pages of two link stores at once (the old and the new site's crawls): each
// store's page lists must name its own records in order, whatever number the other gave them.
TEST(HubPageListsTest, RecordsListedByTwoStoresKeepEachStoresOrder)
{
    HubFixture a;
    HubFixture b;
    const auto x = a.addRecord(QStringLiteral("http://h/x"));
    const auto y = a.addRecord(QStringLiteral("http://h/y"));
    const auto z = b.addRecord(QStringLiteral("http://h/z"));
    const struct {
        VaraZadorirHub *hub;
        VaraZadorirHub::Record record;
        const char *page;
    } adds[] = {
        {&a.hub, x, "http://h/p1"}, {&b.hub, z, "http://h/q"},  {&b.hub, y, "http://h/q"},
        {&a.hub, y, "http://h/p1"}, {&b.hub, x, "http://h/q"},  {&a.hub, x, "http://h/p2"},
        {&b.hub, y, "http://h/q"},  {&a.hub, y, "http://h/p2"}, {&a.hub, z, "http://h/p2"},
    };
    for (const auto &add : adds)
        add.hub->addLink(add.record, QString::fromLatin1(add.page));
    EXPECT_EQ(urlsOf(a.hub.linksOnPage(QStringLiteral("http://h/p1"))),
              QStringList({QStringLiteral("http://h/x"), QStringLiteral("http://h/y")}));
    EXPECT_EQ(urlsOf(a.hub.linksOnPage(QStringLiteral("http://h/p2"))),
              QStringList({QStringLiteral("http://h/x"), QStringLiteral("http://h/y"), QStringLiteral("http://h/z")}));
    EXPECT_EQ(urlsOf(b.hub.linksOnPage(QStringLiteral("http://h/q"))),
              QStringList({QStringLiteral("http://h/z"), QStringLiteral("http://h/y"), QStringLiteral("http://h/x"),
                           QStringLiteral("http://h/y")}));
}
