/*
 * Copies the head of a reply out of QNetworkReply into plain values and answers questions about
 * it. Once fromReply has run, the other methods read only that copy, so the object can outlive the
 * reply. Header lookups ignore case and take the first match; the length and redirect methods are
 * built on them.
 */
#include "HttpResponse.h"

#include <QMimeDatabase>
#include <QNetworkReply>

HttpResponse HttpResponse::fromReply(const QNetworkReply *reply)
{
    HttpResponse response;
    response.url = reply->url();
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.isHttp = code.isValid();
    response.statusCode = response.isHttp ? code.toInt() : 0;
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.headers = reply->rawHeaderPairs();
    const QByteArray type = response.header("Content-Type");
    if (!type.isEmpty()) {
        const qsizetype semicolon = type.indexOf(';');
        // Parameters are cut off: "text/html; charset=utf-8" becomes "text/html".
        response.mimeType = QString::fromLatin1(semicolon < 0 ? type : type.left(semicolon)).trimmed();
    } else if (!response.isHttp && response.url.isLocalFile()) {
        // MatchExtension goes by the file name alone, so the file is not opened here.
        response.mimeType = QMimeDatabase().mimeTypeForFile(response.url.toLocalFile(), QMimeDatabase::MatchExtension).name();
    }
    return response;
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

qint64 HttpResponse::contentLength() const
{
    if (!hasHeader("Content-Length"))
        return -1;
    bool ok = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&ok);
    // Text, a negative number and a value beyond 64 bits all end up as -1, the same answer as a
    // missing header.
    return ok && length >= 0 ? length : -1;
}

bool HttpResponse::isRedirect() const
{
    return isHttp && statusCode >= 300 && statusCode < 400 && hasHeader("Location");
}

QUrl HttpResponse::redirectTarget() const
{
    const QByteArray location = header("Location").trimmed();
    if (location.isEmpty())
        return {};
    // Some servers send raw UTF-8 or spaces; tolerant parsing percent-encodes them.
    const QUrl target(QString::fromUtf8(location), QUrl::TolerantMode);
    if (!target.isValid())
        return {};
    // A relative Location needs the request's URL as its base: "b?x=1" answered for the path
    // /dir/a leads to /dir/b?x=1.
    return url.resolved(target);
}
