/*
 * Builds scripted answers and encodes their bodies. The builders only fill in fields; nothing is
 * sent here. Those with a body or a content type all pass through text(), while silent() sets
 * nothing but its action. gzip() reuses the output of deflate(), swapping the zlib wrapping for a
 * gzip header and trailer.
 */
#include "LoopbackResponse.h"

#include <QtEndian>

namespace {

// Bit-by-bit CRC-32 for the gzip trailer; the zlib stream carries an Adler-32 instead, so its
// checksum can't be reused. 0u - (crc & 1u) is all ones or all zeros, which applies the polynomial
// only when the bit shifted out is 1.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // Without the cast a negative char would be sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

LoopbackResponse LoopbackResponse::html(const QByteArray &body, int status)
{
    return text(body, "text/html; charset=utf-8", status);
}

LoopbackResponse LoopbackResponse::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    LoopbackResponse response;
    response.status = status;
    response.body = body;
    // An empty contentType leaves the header out altogether.
    if (!contentType.isEmpty())
        response.header("Content-Type", contentType);
    return response;
}

LoopbackResponse LoopbackResponse::redirect(int status, const QByteArray &location)
{
    LoopbackResponse response = html("<html><body>moved</body></html>", status);
    response.header("Location", location);
    return response;
}

LoopbackResponse LoopbackResponse::silent()
{
    LoopbackResponse response;
    response.action = Action::Silent;
    return response;
}

LoopbackResponse LoopbackResponse::reset(Action when)
{
    // The body matters only for ResetAfterHeaders, where half of it, 2048 bytes, is sent before
    // the reset.
    LoopbackResponse response = html(QByteArray(4096, 'r'));
    response.action = when;
    return response;
}

LoopbackResponse LoopbackResponse::endless(int pieceBytes, int intervalMs)
{
    // The body stays empty because the connection makes up the bytes while it streams.
    LoopbackResponse response = text({}, "application/octet-stream");
    response.action = Action::Endless;
    response.dripBytes = pieceBytes;
    response.dripIntervalMs = intervalMs;
    return response;
}

QByteArray LoopbackResponse::standardReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Keeps the status line complete for codes not listed: 431 gives "431 Status".
    default: return "Status";
    }
}

QByteArray LoopbackResponse::deflate(const QByteArray &data)
{
    // qCompress gives a 4-byte length followed by a zlib stream.
    return qCompress(data, 9).mid(4);
}

QByteArray LoopbackResponse::gzip(const QByteArray &data)
{
    const QByteArray zlib = deflate(data);
    // Raw deflate data sits between the 2-byte zlib header and the 4-byte Adler-32 trailer.
    const QByteArray raw = zlib.mid(2, zlib.size() - 6);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += raw;
    char trailer[8];
    qToLittleEndian<quint32>(crc32(data), trailer);
    // Checksum and size both describe the uncompressed data, in little-endian order.
    qToLittleEndian<quint32>(static_cast<quint32>(data.size()), trailer + 4);
    out.append(trailer, 8);
    return out;
}
