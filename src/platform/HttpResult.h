#pragma once

#include "HttpOutcome.h"
#include "HttpResponse.h"

#include <QByteArray>
#include <optional>

// Everything a synchronous fetch brings back.
struct HttpResult {
    HttpOutcome outcome;
    std::optional<HttpResponse> response; // none when no response head arrived
    QByteArray body;

    // A response arrived and the fetch finished (any status code).
    bool ok() const { return outcome.isFinished() && response.has_value(); }
};
