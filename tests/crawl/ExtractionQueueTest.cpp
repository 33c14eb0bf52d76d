/*
 * Checks the queue that has pages parsed by workers and decides which parsed page is applied next.
 * The fixture queues pages and waits for the workers, after which the tests set the flags of the
 * entries by hand to play pages still parsing, walks under way and fetches that have ended.
 * Entries are addressed by position, so taking one moves those behind it forward.
 */
#include "ExtractionQueue.h"
#include "HlvnParser.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<PageExtraction> extractionOf(const QByteArray &html)
{
    // Every extraction gets the same address, so the tests tell pages apart by their record or by
    // the extraction object, never by URL.
    PageExtraction::Input input;
    input.data = html;
    input.effective = QStringLiteral("http://h/page");
    input.pageUrl = *StrictUrl::parse(input.effective);
    return std::make_shared<PageExtraction>(std::move(input));
}

VaraZadorirUrl::Ptr pageRecord(int n)
{
    const auto page = VaraZadorirUrl::create();
    page->setLinkUrl(QStringLiteral("http://h/%1").arg(n), false);
    return page;
}

// A queue whose workers' progress calls are counted.
struct QueueFixture {
    // Workers call the progress callback, so the counter is atomic. It is declared before the
    // queue and therefore destroyed after it, which keeps it valid for a late call.
    std::atomic<int> progress{0};
    ExtractionQueue queue{[this] { progress.fetch_add(1); }};
    QList<VaraZadorirUrl::Ptr> pages;

    // Queues pages, small or large, and waits until each is parsed.
    void enqueue(const QList<bool> &large)
    {
        for (bool big : large) {
            pages << pageRecord(int(pages.size()));
            QByteArray html = "<title>t</title><a href=\"/a\">a</a><a href=\"/b\">b</a>";
            // The 600 KiB of filler make the queue treat the page as large; it adds no links.
            if (big)
                html += QByteArray(600 * 1024, 'x');
            queue.enqueue(pages.last(), extractionOf(html));
        }
        // Without this wait a worker could still set a ready flag after a test has overwritten it.
        queue.waitForDone();
    }
};

TEST(ExtractionQueueTest, PagesAreAppliedInArrivalOrderExceptBehindALargePageStillBeingParsed)
{
    // A large page still being parsed may be passed over, a small one may not. With large, small,
    // small and only the last one parsed, the search skips index 0 and stops at index 1, so
    // nothing is next although index 2 is ready.
    struct Case {
        const char *name;
        QList<bool> large;
        QList<bool> parsed;
        int walking;  // -1: no walk under way
        std::optional<size_t> next;
    } cases[] = {
        {"empty", {}, {}, -1, std::nullopt},
        {"first parsed", {false, false}, {true, true}, -1, 0},
        {"first still parsing holds up the rest", {false, false}, {false, true}, -1, std::nullopt},
        {"a large page still parsing is overtaken", {true, false}, {false, true}, -1, 1},
        {"only large pages are overtaken", {true, false, false}, {false, false, true}, -1, std::nullopt},
        {"the walk under way goes first", {false, false}, {true, true}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        f.enqueue(c.large);
        // Parsed by now: the cases mark the pages still being parsed.
        for (qsizetype i = 0; i < c.parsed.size(); ++i)
            f.queue.at(size_t(i)).ready->store(c.parsed[i]);
        // The queue only asks whether a walk is under way: a non-owning marker stands for one.
        static char marker;
        // The pointer is built on an empty owner: it is not null, but deletes nothing. It points
        // at a char, not a walk, so nothing may follow it.
        if (c.walking >= 0)
            f.queue.at(size_t(c.walking)).walk =
                std::shared_ptr<HubLinkWalk>(std::shared_ptr<void>(), reinterpret_cast<HubLinkWalk *>(&marker));
        EXPECT_EQ(f.queue.nextToApply(), c.next);
    }
}

TEST(ExtractionQueueTest, EveryQueuedPageIsParsedAndTakenInArrivalOrder)
{
    QueueFixture f;
    f.enqueue({false, true, false});
    EXPECT_GE(f.progress.load(), 3);
    const auto second = f.queue.at(1).work;
    EXPECT_EQ(f.queue.indexOf(second), 1u);

    ExtractionQueue::Pending taken = f.queue.take(1);
    EXPECT_EQ(taken.page, f.pages[1]);
    // The test still holds the extraction, so the lookup fails because the entry has left the
    // queue, not because the object is gone.
    EXPECT_FALSE(f.queue.indexOf(second));
    ASSERT_TRUE(taken.work->parser());
    EXPECT_EQ(taken.work->linkCount(), 2u);

    std::deque<ExtractionQueue::Pending> rest = f.queue.takeAll();
    EXPECT_TRUE(f.queue.empty());
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].page, f.pages[0]);
    EXPECT_EQ(rest[1].page, f.pages[2]);
    for (const auto &pending : rest)
        EXPECT_TRUE(pending.ready->load());
    f.queue.dispose(std::move(taken.work));
    f.queue.waitForDone();
}

TEST(ExtractionQueueTest, FinishesAndSlotsGivenBackEarlyAreNotedOncePerPage)
{
    QueueFixture f;
    f.enqueue({false, false, false});
    // A page's fetch reports its end once while its extraction waits.
    ExtractionQueue::Pending *first = f.queue.awaitingFinish(f.pages[0]);
    ASSERT_TRUE(first);
    // The caller sets this flag, and awaitingFinish only returns entries where it is unset. That
    // is why a second call for the same page gives null, as does a page never queued.
    first->finishArrived = true;
    EXPECT_FALSE(f.queue.awaitingFinish(f.pages[0]));
    EXPECT_FALSE(f.queue.awaitingFinish(pageRecord(9)));
    f.queue.awaitingFinish(f.pages[2])->finishArrived = true;

    // The slots of finished pages go back once; a page still fetching keeps its slot.
    EXPECT_TRUE(f.queue.mayReleaseSlotsEarly());
    // Pages 0 and 2 have ended their fetch. Handing out their slots marks the entries, so the next
    // call finds none left.
    EXPECT_EQ(f.queue.takeHeldSlots(), (QList<VaraZadorirUrl::Ptr>{f.pages[0], f.pages[2]}));
    EXPECT_TRUE(f.queue.takeHeldSlots().isEmpty());
    EXPECT_TRUE(f.queue.at(0).slotGivenBack);
    EXPECT_FALSE(f.queue.at(1).slotGivenBack);

    // The note is used up by the first forget, so a slot released early can't be accounted for
    // twice.
    f.queue.noteSlotReleasedEarly(f.pages[0]);
    EXPECT_TRUE(f.queue.forgetSlotReleasedEarly(f.pages[0]));
    EXPECT_FALSE(f.queue.forgetSlotReleasedEarly(f.pages[0]));
}

TEST(ExtractionQueueTest, PagesFarAheadOfTheApplyKeepTheirSlots)
{
    QueueFixture f;
    QList<bool> many(200, false);
    f.enqueue(many);
    // With every fetch ended, only the length of the queue can be what holds the slots back.
    for (size_t i = 0; i < 200; ++i)
        f.queue.at(i).finishArrived = true;
    EXPECT_FALSE(f.queue.mayReleaseSlotsEarly());
    EXPECT_TRUE(f.queue.takeHeldSlots().isEmpty());
    // Taking from the front shortens the queue until early release is allowed again. That must
    // happen before it runs empty, since the last check needs pages left that still hold slots.
    while (!f.queue.mayReleaseSlotsEarly())
        f.queue.take(0);
    EXPECT_FALSE(f.queue.takeHeldSlots().isEmpty());
}

} // namespace
