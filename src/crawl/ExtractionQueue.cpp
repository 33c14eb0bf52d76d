#include "ExtractionQueue.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <malloc.h>
#include <mutex>

namespace {

// A page's links are resolved in parts of at least this many, on at most this many threads, in
// parts of at most kMaxLinksPerPart (a page of a million links is resolved a few parts at a time).
constexpr size_t kLinksPerPart = 128;
constexpr size_t kMaxParts = 8;
constexpr size_t kMaxLinksPerPart = 2048;
// Threads that parse pages: enough to keep up with the request slots and to resolve a large page in
// parts without holding up the pages behind it; each more costs a memory arena.
constexpr int kExtractionThreads = 8;
// Pool priorities: resolving parts of a parsed page, then parsing (0), then freeing applied pages.
constexpr int kPartPriority = 1;
constexpr int kFreePriority = -1;
// A body of at least this many bytes takes milliseconds to parse: while such a page is being parsed,
// the parsed pages behind it are applied first.
constexpr qsizetype kLargePageBytes = 512 * 1024;
// Links of an applied page freed by one task: a large page is freed on several threads at once.
constexpr size_t kLinksPerFreeSlice = 2048;
// Pages at most whose request slots are given back before their links are applied.
constexpr size_t kMaxPagesAheadOfApply = 64;

// The C library raises its mmap threshold to the size of any large block freed (up to 32 MB): after
// one huge page, blocks of megabytes come out of the extraction threads' arenas, and what is freed in
// each arena stays resident there. Fixed thresholds keep a block of a megabyte or more mapped on its
// own, given back when freed, and an arena keeps at most a few megabytes free at its end. Set once,
// for the whole process: pages smaller than a megabyte are allocated as before.
void fixAllocatorThresholds()
{
#ifdef M_MMAP_THRESHOLD
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    });
#endif
}

// Starts resolving the parts of a parsed page that are within reach of its walk; tell is called as
// each is done. Parts go ahead of pages still to parse: an earlier page holds up every page behind it.
void startParts(const std::shared_ptr<PageExtraction> &work, QThreadPool *pool, const std::function<void()> &tell)
{
    while (const std::optional<size_t> part = work->claimPartToStart()) {
        pool->start(
            [work, tell, part = *part] {
                work->resolvePart(part);
                tell();
            },
            kPartPriority);
    }
}

} // namespace

ExtractionQueue::ExtractionQueue(std::function<void()> onProgress) : onProgress(std::move(onProgress)) {}

ExtractionQueue::~ExtractionQueue()
{
    waitForDone();
    pending.clear();
}

void ExtractionQueue::ensurePool()
{
    if (pool)
        return;
    fixAllocatorThresholds();
    pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kExtractionThreads));
    // A short-lived pool thread would be made again for nearly every page.
    pool->setExpiryTimeout(-1);
}

void ExtractionQueue::enqueue(const Record &page, std::shared_ptr<PageExtraction> work)
{
    ensurePool();
    auto ready = std::make_shared<std::atomic<bool>>(false);
    const bool large = work->input().data.size() >= kLargePageBytes;
    pending.push_back({page, work, ready, false, false, large, nullptr});
    QThreadPool *const threads = pool.get();
    pool->start([work = std::move(work), ready, tell = onProgress, threads] {
        work->parse();
        // A large page (an index of thousands of links) would hold up every page behind it: its
        // links are resolved in parts on several threads, and the walk starts on the first part
        // while the later ones are still being resolved.
        const size_t count = work->linkCount();
        work->planParts(std::clamp<size_t>(count / kLinksPerPart, 1, std::max(kMaxParts, count / kMaxLinksPerPart)));
        // Part 0 is resolved here; the walk starts the parts further on as it goes.
        const std::optional<size_t> first = work->claimPartToStart();
        if (work->partCount() == 1) {
            work->resolvePart(0);
            ready->store(true, std::memory_order_release);
            tell();
            return;
        }
        startParts(work, threads, tell);
        // The page's own facts need no link: they may be applied now.
        ready->store(true, std::memory_order_release);
        tell();
        if (first)
            work->resolvePart(*first);
        tell();
    });
}

bool ExtractionQueue::mayReleaseSlotsEarly() const
{
    return pending.size() <= kMaxPagesAheadOfApply;
}

std::optional<size_t> ExtractionQueue::nextToApply() const
{
    // Only one walk at a time, so that a page's new records stay together in the list.
    for (size_t n = 0; n < pending.size(); ++n)
        if (pending[n].walk)
            return n;
    for (size_t n = 0; n < pending.size(); ++n) {
        const Pending &entry = pending[n];
        if (entry.ready->load(std::memory_order_acquire))
            return n;
        if (!entry.large)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<size_t> ExtractionQueue::indexOf(const std::shared_ptr<PageExtraction> &work) const
{
    for (size_t n = 0; n < pending.size(); ++n)
        if (pending[n].work == work)
            return n;
    return std::nullopt;
}

ExtractionQueue::Pending ExtractionQueue::take(size_t index)
{
    Pending entry = std::move(pending[index]);
    pending.erase(pending.begin() + qsizetype(index));
    return entry;
}

std::deque<ExtractionQueue::Pending> ExtractionQueue::takeAll()
{
    std::deque<Pending> all;
    if (pending.empty())
        return all;
    waitForDone();
    all.swap(pending);
    return all;
}

ExtractionQueue::Pending *ExtractionQueue::awaitingFinish(const Record &page)
{
    for (Pending &entry : pending) {
        if (entry.page == page && !entry.finishArrived)
            return &entry;
    }
    return nullptr;
}

QList<ExtractionQueue::Record> ExtractionQueue::takeHeldSlots()
{
    QList<Record> held;
    if (!mayReleaseSlotsEarly())
        return held;
    for (Pending &entry : pending) {
        if (entry.finishArrived && !entry.slotGivenBack) {
            entry.slotGivenBack = true;
            held.append(entry.page);
        }
    }
    return held;
}

void ExtractionQueue::releaseWalkedLinks(const std::shared_ptr<PageExtraction> &work)
{
    if (!pool)
        return;
    // The links walked go, off this thread, and ahead of the pages waiting to be parsed: they are what
    // bounds the memory a huge page takes.
    PageExtraction::LinkChunks walked = work->takeWalkedLinks();
    if (!walked.empty()) {
        auto gone = std::make_shared<PageExtraction::LinkChunks>(std::move(walked));
        pool->start([gone] { PageExtraction::freeLinks(std::move(*gone)); }, kPartPriority);
    }
    startParts(work, pool.get(), onProgress);
}

void ExtractionQueue::dispose(std::shared_ptr<PageExtraction> work)
{
    // The parsed page and its links are many small blocks: freed on workers, off this thread, the
    // links of a large page in slices on several at once (the last to end frees the rest).
    if (!pool)
        return;
    const size_t count = work->linkCount();
    const size_t slices = std::clamp<size_t>(count / kLinksPerFreeSlice, 1, kMaxParts);
    for (size_t slice = 1; slice < slices; ++slice) {
        pool->start([work, begin = count * slice / slices, end = count * (slice + 1) / slices] {
            work->dropLinks(begin, end);
        }, kFreePriority);
    }
    pool->start([work = std::move(work)]() mutable { work.reset(); }, kFreePriority);
}

void ExtractionQueue::waitForDone()
{
    if (pool)
        pool->waitForDone();
}
