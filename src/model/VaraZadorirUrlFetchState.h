#pragma once

#include "VaraZadorirUrl.h"

#include <QByteArray>
#include <memory>
#include <optional>

class QNetworkRequest;
class WebThumbGetter;

// The fetch buffers of a record, allocated only when a fetch stores something.
struct VaraZadorirUrl::FetchState {
    std::optional<QByteArray> data;
    qint64 announcedBytes = 0;  // a large body's Content-Length, to size data from its first bytes
    std::optional<QByteArray> cacheData;
    std::shared_ptr<QNetworkRequest> runJS;
    std::shared_ptr<WebThumbGetter> WTG;
};
