#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the loopback server received it.
struct LoopbackRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QString path;      // the part before "?", still percent-encoded
    QByteArray query;  // the part after "?", "" when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool secure = false; // arrived over TLS

    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};
