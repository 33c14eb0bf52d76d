#pragma once

#include "HttpOrigin.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One request as the transport sends it. Redirects are never followed here: a 3xx comes back as a
// response and the caller decides whether to ask again.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET"; // GET, HEAD, POST or any other verb
    // Header lines in the order they were set; see setHeader.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Idle time-out: the fetch ends as timed out when no bytes move for this long (<= 0: none).
    double timeoutSeconds = 60.0;
    // The whole fetch ends as timed out after this long (<= 0: none), so that a server that drips
    // bytes forever cannot hold a request slot for ever.
    double totalTimeoutSeconds = 600.0;

    // Send cookies from, and store cookies into, the transport's jar.
    bool handleCookies = false;

    // The one origin that may receive credentials and whose invalid certificate may be trusted.
    HttpOrigin allowedOrigin;
    // Accept an invalid certificate, but only from allowedOrigin.
    bool trustInvalidCertificate = false;

    // Body bytes delivered at most (< 0: no limit). Beyond it the fetch stops reading and ends as
    // finished with bodyTruncated set (and a log line at verbosity 1), so memory stays bounded
    // whatever the server sends.
    qint64 maxBodyBytes = -1;

    // Sets a header; a header of the same name (compared ignoring case) set earlier is replaced.
    void setHeader(const QByteArray &name, const QByteArray &value)
    {
        for (auto it = headers.begin(); it != headers.end();) {
            if (it->first.compare(name, Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
        headers.append({name, value});
    }

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};
