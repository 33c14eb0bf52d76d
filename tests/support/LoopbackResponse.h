#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A scripted answer of the loopback server. The defaults give a well-formed HTTP/1.1 response with
// a true Content-Length on a connection that stays open; the other fields break it on purpose.
struct LoopbackResponse {
    enum class Action {
        Answer,            // send the response (optionally dripped)
        Silent,            // read the request, never answer, keep the connection open
        ResetAtOnce,       // reset the connection instead of answering
        ResetAfterHeaders, // send the head and half the body, then reset
        Endless,           // send the head, then body bytes until the client goes away
    };

    int status = 200;
    QByteArray reason; // "" -> the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Action action = Action::Answer;

    qint64 declaredLength = -1;      // Content-Length to announce; -1 -> the true length (a lie otherwise)
    bool omitContentLength = false;  // no Content-Length: the body ends when the connection closes
    bool closeAfter = false;         // close the connection after this response
    enum class Encoding { Identity, Gzip, Deflate };
    Encoding encoding = Encoding::Identity; // compress the body and say so in Content-Encoding
    int dripBytes = 0;               // > 0: send the body (or the endless stream) in pieces of this size
    int dripIntervalMs = 0;          // pause between pieces

    LoopbackResponse &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }

    static LoopbackResponse html(const QByteArray &body, int status = 200);
    static LoopbackResponse text(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static LoopbackResponse redirect(int status, const QByteArray &location);
    static LoopbackResponse silent();
    static LoopbackResponse reset(Action when = Action::ResetAtOnce);
    // Body bytes ("x" repeated) forever, piece by piece.
    static LoopbackResponse endless(int pieceBytes = 16384, int intervalMs = 0);
    static QByteArray standardReason(int status);

    static QByteArray gzip(const QByteArray &data);
    static QByteArray deflate(const QByteArray &data); // zlib format, as HTTP's "deflate" means
};
