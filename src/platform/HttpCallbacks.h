#pragma once

#include "HttpCredentials.h"
#include "HttpOutcome.h"
#include "HttpResponse.h"

#include <QByteArray>
#include <functional>
#include <optional>

// What the caller hears about one fetch, always on the transport's thread, in this order:
// onResponse once when the head arrives, onData for each body chunk, then onEnd exactly once.
// onAuthenticate may come before the response, only for Basic challenges from the request's
// allowedOrigin; an answer is sent once, with the same request again, and kept nowhere. Answering
// nothing lets the 401 response through. Any callback may cancel the fetch; after
// cancel() nothing more is called. Unset callbacks are skipped.
struct HttpCallbacks {
    std::function<void(const HttpResponse &)> onResponse;
    std::function<void(const QByteArray &)> onData;
    std::function<std::optional<HttpCredentials>(const HttpChallenge &)> onAuthenticate;
    std::function<void(const HttpOutcome &)> onEnd;
};
