#pragma once

#include "CrawlControlValues.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"

#include <QString>
#include <memory>

// A hub that notes the progress callbacks its records send.
class ObservedHub : public VaraZadorirHub {
public:
    int numberDoneCalls = 0;
    int finishedCalls = 0;
    void incNumberDone(const Record &) override { ++numberDoneCalls; }
    void threadHasFinished(const Record &) override { ++finishedCalls; }
};

// A hub wired to plain control values, with a links limit high enough for any test.
struct HubFixture {
    CrawlControlValues controls;
    ObservedHub hub;

    HubFixture()
    {
        controls.setValue(CrawlControl::linksLimitField, QStringLiteral("200000"));
        hub.setControls(&controls);
    }

    // A record owned by the hub with the link URL set (and registered), added to the crawl list.
    VaraZadorirUrl::Ptr addRecord(const QString &url, const QString &status = QString(), bool internal = true)
    {
        VaraZadorirUrl::Ptr record = VaraZadorirUrl::initWithOwner(&hub);
        record->setIsInternal(internal);
        record->setLinkUrl(url, false);
        if (!status.isEmpty())
            record->setStatus(status);
        hub.add(record);
        return record;
    }
};
