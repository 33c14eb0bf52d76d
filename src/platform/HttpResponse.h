#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkReply;

// The head of a response as it arrived: status line and header fields, untouched.
class HttpResponse {
public:
    QUrl url;
    bool isHttp = false;    // false for file URLs and other non-HTTP schemes
    int statusCode = 0;     // 0 when not HTTP
    QByteArray reasonPhrase; // as the server sent it
    QList<QPair<QByteArray, QByteArray>> headers;
    QString mimeType;       // from Content-Type, or guessed from the file name when not HTTP

    static HttpResponse fromReply(const QNetworkReply *reply);

    bool hasHeader(const QByteArray &name) const;
    // The value of the header (compared ignoring case), "" when absent.
    QByteArray header(const QByteArray &name) const;
    // Content-Length as a number, -1 when absent or not a number. A compressed body arrives decoded
    // and without Content-Length (it would no longer match); Content-Encoding stays.
    qint64 contentLength() const;
    bool isRedirect() const; // 3xx with a Location header
    // Location resolved against the request's URL; empty when there is none.
    QUrl redirectTarget() const;
};
