/*
 * Keeps the books of a crawl: the position of the next record to fetch, the requests now out,
 * keyed by record address, and the queue of records to check again. A tracked connection is held
 * weakly, so its entry does not keep it alive, and the entry goes once the request has ended or is
 * cancelled. countDone and isComplete tell when the crawl is over.
 */
#include "CrawlScheduler.h"

#include "myNSURLConnection.h"

CrawlScheduler::Record CrawlScheduler::claimNext()
{
    // With next at 4, record 4 already good and 5 still to fetch, 5 is returned and next becomes
    // 6. When no record is left, next stays put, so one added there later can still be claimed.
    Record record = recordAt(next);
    while (record && (record->isGoodLink() || record->isExempt())) {
        ++next;
        record = recordAt(next);
    }
    if (record)
        ++next;
    return record;
}

void CrawlScheduler::cancelEarlierRequest(const Record &record)
{
    const auto earlier = live.constFind(record.get());
    if (earlier == live.cend())
        return;
    // The entry stays in place; a later track for the same record replaces it.
    if (const std::shared_ptr<myNSURLConnection> connection = earlier->connection.lock())
        connection->cancel();
}

void CrawlScheduler::track(const Record &record, const std::shared_ptr<myNSURLConnection> &connection)
{
    live.insert(record.get(), {record, connection});
}

void CrawlScheduler::forgetEnded(const Record &record)
{
    // A record sent again from its own callbacks (a refresh) keeps its new request tracked.
    const auto it = live.constFind(record.get());
    if (it == live.cend())
        return;
    const std::shared_ptr<myNSURLConnection> connection = it->connection.lock();
    if (!connection || !connection->isRunning())
        live.erase(it);
}

void CrawlScheduler::cancel(const Record &record)
{
    const auto it = live.constFind(record.get());
    if (it == live.cend())
        return;
    if (const std::shared_ptr<myNSURLConnection> connection = it->connection.lock())
        connection->cancel();
    live.erase(it);
}

void CrawlScheduler::abandonAll()
{
    const auto requests = live;
    // Emptied before the cancels, so the loop runs over a copy that changes to live cannot
    // disturb.
    live.clear();
    for (const LiveRequest &request : requests) {
        if (const std::shared_ptr<myNSURLConnection> connection = request.connection.lock())
            connection->cancel();
        // The record loses what it had received; it is fetched anew.
        request.record->clearWTG();
        // Only a record still without a status loses its data.
        if (request.record->getStatus().isEmpty()) {
            request.record->clearData();
            request.record->releaseAll();
        }
    }
}

bool CrawlScheduler::anyFetchOut() const
{
    for (const LiveRequest &request : live) {
        const std::shared_ptr<myNSURLConnection> connection = request.connection.lock();
        if (connection && connection->isRunning())
            return true;
    }
    return false;
}

CrawlScheduler::Record CrawlScheduler::takeRecheck()
{
    if (recheckQueue.isEmpty())
        return nullptr;
    const Record record = recheckQueue.first();
    // Takes out repeats too: a queue of A, B, A returns A and leaves B.
    recheckQueue.removeAll(record);
    return record;
}

quint64 CrawlScheduler::countDone(int count, double limit, const std::function<void(const Record &)> &giveUp) const
{
    quint64 done = 0;
    for (int n = 0; n < count; ++n) {
        const Record record = recordAt(n);
        if (!record)
            continue;
        // A record given up on is not counted in this pass, even if giveUp sets its status; a
        // later pass counts it then.
        if (!record->getStatus().isEmpty())
            ++done;
        else if (record->getTimeSinceSent() > limit)
            giveUp(record);
    }
    return std::min<quint64>(done, static_cast<quint64>(count));
}

bool CrawlScheduler::isComplete(quint64 done, int count, bool extractionsWaiting) const
{
    // A page still being parsed may add links yet; a fetch still out may change its record yet.
    return done == static_cast<quint64>(count) && inUse < 1 && !extractionsWaiting && !anyFetchOut();
}
