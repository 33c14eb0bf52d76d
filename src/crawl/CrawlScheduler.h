#pragma once

#include "VaraZadorirUrl.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <memory>

class myNSURLConnection;

// Which record of the crawl list is fetched next, the request slots in use, the requests out (so that
// a pause or a give-up can end them for good), the queue of records to recheck and the completion
// count. It sends nothing and shows nothing: the crawl controller asks it, then sends.
//
// Main thread only. Nothing here fails: the end of the list answers null, a count never goes below 0.
class CrawlScheduler {
public:
    using Record = VaraZadorirUrl::Ptr;

    // recordAt answers the crawl list's n-th record, null past its end.
    explicit CrawlScheduler(std::function<Record(int)> recordAt) : recordAt(std::move(recordAt)) {}

    // ---- Request slots ----
    qint32 slotsInUse() const { return inUse; }
    // A slot may be taken while fewer than slotCount are in use (and always when none is).
    bool hasFreeSlot(int slotCount) const { return inUse < slotCount || inUse == 0; }
    void takeSlot() { ++inUse; }
    void releaseSlot() { inUse = std::max(0, inUse - 1); }

    // ---- The crawl list ----
    qint32 nextIndex() const { return next; }
    // A record waits to be sent: the list goes on past the next position.
    bool hasWaitingRecord() const { return recordAt(next) != nullptr; }
    // The next record to fetch, past the ones already good or exempt; null at the end of the list.
    Record claimNext();
    // The starting point is sent at once: the next claim begins after it.
    void skipStart() { ++next; }
    // A new crawl or a pause frees every slot, and takes the list from its start again.
    void releaseAllSlots() { inUse = 0; }
    void rewind() { next = 0; }

    // ---- Runs ----
    // Bumped at every pause and start: staggered sends of an earlier run are dropped.
    quint64 generation() const { return runGeneration; }
    void newGeneration() { ++runGeneration; }

    // ---- Requests out ----
    // One request per record at a time: an earlier request of the record is cancelled.
    void cancelEarlierRequest(const Record &record);
    void track(const Record &record, const std::shared_ptr<myNSURLConnection> &connection);
    // The record's fetch has ended: it is no longer tracked unless it was sent again meanwhile.
    void forgetEnded(const Record &record);
    // Cancels and forgets the record's request (a silent fetch given up on).
    void cancel(const Record &record);
    // Cancels every request out and forgets them; records that had no answer lose what they received.
    void abandonAll();
    bool anyFetchOut() const;

    // ---- Rechecks ----
    void queueForRecheck(const Record &record) { recheckQueue.append(record); }
    bool recheckQueueEmpty() const { return recheckQueue.isEmpty(); }
    Record takeRecheck();
    void clearRechecks() { recheckQueue.clear(); }

    // ---- Completion ----
    // Records of the first count that have a status; those sent more than limit seconds ago without
    // one are handed to giveUp first.
    quint64 countDone(int count, double limit, const std::function<void(const Record &)> &giveUp) const;
    // The crawl is over: every record done, no slot in use, no extraction waiting, no fetch out.
    bool isComplete(quint64 done, int count, bool extractionsWaiting) const;

private:
    struct LiveRequest {
        Record record;
        std::weak_ptr<myNSURLConnection> connection;
    };

    std::function<Record(int)> recordAt;
    qint32 inUse = 0;
    qint32 next = 0;
    quint64 runGeneration = 0;
    QHash<const VaraZadorirUrl *, LiveRequest> live;
    QList<Record> recheckQueue;
};
