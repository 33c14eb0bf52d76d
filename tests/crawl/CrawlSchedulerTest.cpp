/*
 * Checks how the scheduler hands out crawl records, counts the finished ones, keeps the number of
 * slots in use and queues rechecks. Most tests work on a ListFixture, whose scheduler sees the
 * list only through an index callback, so a record appended in mid-test is visible to it at once.
 * The claim position lives in the scheduler and lasts between calls, which is why going over the
 * list again needs a rewind. Nothing is fetched: the tests set the statuses by hand.
 */
#include "CrawlScheduler.h"
#include "Localization.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// A crawl list of records with the given statuses ("" = not fetched yet).
struct ListFixture {
    QList<VaraZadorirUrl::Ptr> records;
    // The null returned past the last index is how the scheduler learns that the list has ended.
    // The lambda holds this fixture's address, so a fixture must stay where it was built.
    CrawlScheduler scheduler{[this](int n) { return n >= 0 && n < records.size() ? records.at(n) : nullptr; }};

    VaraZadorirUrl::Ptr add(const QString &status)
    {
        const auto record = VaraZadorirUrl::create();
        record->setLinkUrl(QStringLiteral("http://h/%1").arg(records.size()), false);
        record->setStatus(status);
        records << record;
        return record;
    }
    QList<int> claimAll()
    {
        QList<int> order;
        // Claiming leaves the status as it is, so this loop ends only because the scheduler moves
        // on after each claim.
        while (const auto record = scheduler.claimNext())
            order << int(records.indexOf(record));
        return order;
    }
};

TEST(CrawlSchedulerTest, ClaimsSkipWhatIsAlreadyGoodOrExemptAndStopAtTheEnd)
{
    struct Case {
        const char *name;
        QStringList statuses;
        QList<int> claimed;
    } cases[] = {
        {"empty list", {}, {}},
        {"all unfetched", {u""_qs, u""_qs}, {0, 1}},
        {"good and exempt skipped", {u"200 OK"_qs, u""_qs, hsHalvorn(u"Not checked"_qs), u""_qs}, {1, 3}},
        {"a bad record is fetched again", {u"404 Not Found"_qs, u""_qs}, {0, 1}},
        {"nothing left at the end", {u""_qs, hsHalvorn(u"Disallowed by robots.txt"_qs)}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        for (const QString &status : c.statuses)
            f.add(status);
        EXPECT_EQ(f.claimAll(), c.claimed);
        EXPECT_FALSE(f.scheduler.hasWaitingRecord());
        // Records added after the end are claimed next; a rewind starts from the top again.
        f.add(QString());
        EXPECT_TRUE(f.scheduler.hasWaitingRecord());
        // With two unfetched records the first pass claims 0 and 1, the added record is claimed as
        // 2, and the pass after the rewind claims 0, 1, 2.
        EXPECT_EQ(f.claimAll(), QList<int>{int(c.statuses.size())});
        f.scheduler.rewind();
        EXPECT_EQ(f.claimAll(), c.claimed + QList<int>{int(c.statuses.size())});
    }
}

TEST(CrawlSchedulerTest, SlotsNeverGoBelowZeroAndOneIsAlwaysFreeWhenNoneIsInUse)
{
    ListFixture f;
    EXPECT_TRUE(f.scheduler.hasFreeSlot(0));  // a crawl set to no slots still makes progress
    f.scheduler.takeSlot();
    f.scheduler.takeSlot();
    EXPECT_TRUE(f.scheduler.hasFreeSlot(3));
    EXPECT_FALSE(f.scheduler.hasFreeSlot(2));
    // Three releases follow two takes: the surplus one must leave the count at 0, or later takes
    // would be undercounted.
    for (int i = 0; i < 3; ++i)
        f.scheduler.releaseSlot();
    EXPECT_EQ(f.scheduler.slotsInUse(), 0);
    f.scheduler.takeSlot();
    f.scheduler.releaseAllSlots();
    EXPECT_EQ(f.scheduler.slotsInUse(), 0);
}

TEST(CrawlSchedulerTest, CountDoneGivesUpOnRecordsSilentPastTheLimit)
{
    ListFixture f;
    f.add(u"200 OK"_qs);
    const auto silent = f.add(QString());
    silent->setSentRequest();
    const auto waiting = f.add(QString());  // never sent
    f.add(u"404 Not Found"_qs);             // beyond the count asked for

    QList<VaraZadorirUrl::Ptr> givenUp;
    const auto giveUp = [&](const VaraZadorirUrl::Ptr &record) {
        givenUp << record;
        record->setStatus(u"timed out"_qs);
    };
    // The first argument limits how many records are looked at, from the top: the 404 at index 3
    // stays out, and only the 200 counts.
    EXPECT_EQ(f.scheduler.countDone(3, 60.0, giveUp), 1u);
    EXPECT_TRUE(givenUp.isEmpty());
    // The pause puts the sent record past the 0.001 limit used next, while the 60.0 above was far
    // from reached.
    QThread::msleep(20);
    // Given up records count once their status is in: on the next count.
    EXPECT_EQ(f.scheduler.countDone(3, 0.001, giveUp), 1u);
    EXPECT_EQ(givenUp, QList<VaraZadorirUrl::Ptr>{silent});
    EXPECT_EQ(f.scheduler.countDone(3, 0.001, giveUp), 2u);
    // Of the four records the 200, the timed out one and the 404 count; the one never sent still
    // has no status.
    EXPECT_EQ(f.scheduler.countDone(10, 60.0, giveUp), 3u);  // the list ends before the count
    EXPECT_TRUE(waiting->getStatus().isEmpty());
}

TEST(CrawlSchedulerTest, CompleteOnlyWithEverythingDoneAndNothingOut)
{
    struct Case {
        const char *name;
        quint64 done;
        int count;
        int slotsTaken;
        bool extractionsWaiting;
        bool complete;
    } cases[] = {
        {"all done", 3, 3, 0, false, true},
        {"one not done", 2, 3, 0, false, false},
        {"a slot in use", 3, 3, 1, false, false},
        {"a page still being parsed", 3, 3, 0, true, false},
        {"an empty list", 0, 0, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        for (int i = 0; i < c.slotsTaken; ++i)
            f.scheduler.takeSlot();
        // The done and total counts are passed in, so the list can stay empty; only the slots come
        // from the scheduler's own state.
        EXPECT_EQ(f.scheduler.isComplete(c.done, c.count, c.extractionsWaiting), c.complete);
    }
}

TEST(CrawlSchedulerTest, RechecksComeOutOnceEachInQueueOrder)
{
    ListFixture f;
    const auto a = f.add(u"404 Not Found"_qs);
    const auto b = f.add(u"500 Internal Server Error"_qs);
    for (const auto &record : {a, b, a})
        f.scheduler.queueForRecheck(record);
    // The second queueing of a adds nothing: after a and b the queue is empty and a further take
    // gives null.
    EXPECT_EQ(f.scheduler.takeRecheck(), a);
    EXPECT_EQ(f.scheduler.takeRecheck(), b);
    EXPECT_TRUE(f.scheduler.recheckQueueEmpty());
    EXPECT_FALSE(f.scheduler.takeRecheck());
    f.scheduler.queueForRecheck(a);
    f.scheduler.clearRechecks();
    EXPECT_TRUE(f.scheduler.recheckQueueEmpty());
}

} // namespace
