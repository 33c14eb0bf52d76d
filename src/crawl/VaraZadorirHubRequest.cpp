// Sending a record: the request builder makes its request, and the controller starts it and tracks it.

#include "VaraZadorirHub.h"

#include "Localization.h"
#include "Log.h"
#include "myNSURLConnection.h"

#include <QTimer>
#include <algorithm>

bool VaraZadorirHub::readsLocalFiles() const
{
    return !plainTextMode && urlField && urlField->startsWith(u"file:", Qt::CaseInsensitive);
}

std::optional<HttpRequest> VaraZadorirHub::requestFor(const Record &record)
{
    // Any record that gets as far as its address marks the crawl's data as changed.
    if (record && !record->directoryTooHigh())
        dataEdited = true;
    return requests.requestFor(record);
}

void VaraZadorirHub::sendAsyncServerResponse(const Record &record)
{
    if (!record)
        return;
    // Nothing goes out while the crawl is paused; Continue sends the record again.
    if (stopPressed_) {
        hsLog(2, QStringLiteral("paused: not requesting %1").arg(record->getLinkUrlForTesting()));
        return;
    }
    const bool refused = record->directoryTooHigh();
    const std::optional<HttpRequest> request = requestFor(record);
    if (!request) {
        // A link that climbs above its directory, or one no URL can be made of, is never requested.
        if (!refused && record->getStatus().isEmpty())
            hsLog(1, QStringLiteral("no url can be made of %1").arg(record->getLinkUrlForTesting()));
        if (record->getStatus().isEmpty())
            record->setStatus(hsHalvorn(QStringLiteral("badly formed url")));
        incNumberDone(record);
        threadHasFinished(record);
        return;
    }
    const int identifier = record->requiresHighlightCallback() ? myNSURLConnection::highlightCallbackFetch
                                                               : myNSURLConnection::ordinaryFetch;
    // One request per record at a time: a record sent again drops its earlier request.
    scheduler.cancelEarlierRequest(record);
    const myNSURLConnection::Ptr connection =
        myNSURLConnection::initWithRequest(*request, record, identifier, transport.get());
    if (!connection) {
        hsLogAlways(QStringLiteral("connection can't be created to %1").arg(record->getLinkUrlForTesting()));
        return;
    }
    if (connection->isRunning())
        scheduler.track(record, connection);
}

void VaraZadorirHub::sendAsyncServerResponseAfter(const Record &record, int delaySeconds)
{
    if (!record)
        return;
    const quint64 generation = scheduler.generation();
    QTimer::singleShot(std::max(0, delaySeconds) * 1000, this, [this, record, generation] {
        // A pause or a new crawl has let the slot go; a record given up meanwhile has a status and
        // its slot back.
        if (generation != scheduler.generation() || stopPressed_ || !record->getStatus().isEmpty())
            return;
        sendAsyncServerResponse(record);
    });
}
