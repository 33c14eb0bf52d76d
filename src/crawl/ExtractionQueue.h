#pragma once

#include "PageExtraction.h"
#include "VaraZadorirUrl.h"

#include <QList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
struct HubLinkWalk;

// The fetched pages whose extraction runs or waits, in the order they arrived, and the worker threads
// that parse them (PageExtraction) and free them once applied. The crawl controller applies each
// result; this queue says which one is next and keeps what the controller notes about each page
// meanwhile (its fetch has ended, its request slot went back early, its link walk under way).
//
// Main thread only, except onProgress, which worker threads call whenever a page (or a part of its
// links) is ready: it must only post to the main thread. Nothing here fails: a page that cannot be
// parsed is applied as such by the controller.
class ExtractionQueue {
public:
    using Record = VaraZadorirUrl::Ptr;

    // One page. ready: parsed, so that the page's own facts can be applied (its links may still be
    // resolving); walk: the link walk under way. finishArrived: the fetch's "thread has finished" came
    // while the extraction was pending; it is passed on once the extraction is applied. large: a body
    // big enough that its parse takes milliseconds; while it is being parsed, the parsed pages behind
    // it are applied first, as if it had come after them.
    struct Pending {
        Record page;
        std::shared_ptr<PageExtraction> work;
        std::shared_ptr<std::atomic<bool>> ready;
        bool finishArrived = false;
        bool slotGivenBack = false;
        bool large = false;
        std::shared_ptr<HubLinkWalk> walk;
    };

    explicit ExtractionQueue(std::function<void()> onProgress);
    ~ExtractionQueue();
    ExtractionQueue(const ExtractionQueue &) = delete;
    ExtractionQueue &operator=(const ExtractionQueue &) = delete;

    // Queues the page and starts its parse on a worker thread.
    void enqueue(const Record &page, std::shared_ptr<PageExtraction> work);
    bool empty() const { return pending.empty(); }
    // Pages whose request slots may still go back before their links are applied: beyond a bound a
    // page keeps its slot until applied, so that a main thread falling behind bounds the pages held.
    bool mayReleaseSlotsEarly() const;

    // Where the extraction to apply next is: the one whose walk is under way, else the first parsed one
    // with nothing but large pages still being parsed before it.
    std::optional<size_t> nextToApply() const;
    std::optional<size_t> indexOf(const std::shared_ptr<PageExtraction> &work) const;
    Pending &at(size_t index) { return pending[index]; }
    Pending take(size_t index);
    // Waits for every worker, then hands over the whole queue (link parts not yet started are the
    // taker's to resolve).
    std::deque<Pending> takeAll();
    // The page's entry whose fetch has not yet reported its end; null when none.
    Pending *awaitingFinish(const Record &page);
    // The fetched pages still waiting for their links whose slots may go back now, marked as given back.
    QList<Record> takeHeldSlots();

    // Pages whose request slot was given back as soon as their body was in, while their links were
    // still to apply: the "thread has finished" passed on after the apply only schedules.
    void noteSlotReleasedEarly(const Record &page) { releasedEarly.append(page); }
    bool forgetSlotReleasedEarly(const Record &page) { return releasedEarly.removeOne(page); }

    // After a turn of a walk: the links walked are freed off this thread, and the link parts the walk
    // now reaches are started.
    void releaseWalkedLinks(const std::shared_ptr<PageExtraction> &work);
    // Frees an applied page's parse off this thread (a large page's links in slices on several).
    void dispose(std::shared_ptr<PageExtraction> work);
    // Blocks until no worker runs (before the controller goes, or a new crawl starts).
    void waitForDone();

    // An apply loop runs (an extraction applied from inside another waits for it).
    bool applying = false;
    // A long walk's next turn is queued.
    bool turnPosted = false;

private:
    void ensurePool();
    void startLinkParts(const std::shared_ptr<PageExtraction> &work);

    std::function<void()> onProgress;
    std::deque<Pending> pending;
    QList<Record> releasedEarly;
    std::unique_ptr<QThreadPool> pool;
};
