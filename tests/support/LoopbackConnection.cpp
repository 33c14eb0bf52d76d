/*
 * Bytes from the socket collect in one buffer; requests are cut from it one at a time, handed to
 * the responder, and the answer is played at once, in timed pieces or with a deliberate fault.
 * m_busy is the gate: while it is set nothing more is parsed, so requests sent back to back are
 * answered in order. When an answer ends, the connection either closes or opens the gate and
 * returns to the buffer. The object deletes itself once its socket disconnects or is reset.
 */
#include "LoopbackConnection.h"

#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>

namespace {
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qint64 kMaxQueued = 256 * 1024; // endless streams wait while this much is unsent
} // namespace

LoopbackConnection::LoopbackConnection(QTcpSocket *socket, bool secure, Responder responder, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_secure(secure)
    , m_responder(std::move(responder))
    , m_pieceTimer(new QTimer(this))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &LoopbackConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(m_pieceTimer, &QTimer::timeout, this, &LoopbackConnection::sendNextPiece);
    // Bytes that came in before the connect above may raise no new readyRead, so a first read is
    // queued.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &LoopbackConnection::onReadyRead);
}

// abort() can emit disconnected, which would call deleteLater() on an object already being
// destroyed, so the signals are cut first. The socket is a child and still exists here.
LoopbackConnection::~LoopbackConnection()
{
    m_pieceTimer->stop();
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
}

// While an answer is playing, new bytes are only stored; finishResponse() arranges the call that
// parses them.
void LoopbackConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    while (!m_busy && parseOne()) {
    }
}

// Returns true only after a whole request has left the buffer and gone to play(). False means that
// more bytes are needed or that fail() has ended the connection. An incomplete request stays in
// the buffer and is parsed from its start again when more arrives.
bool LoopbackConnection::parseOne()
{
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > kMaxHead)
            fail(431);
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    LoopbackRequest request;
    request.secure = m_secure;
    // Splitting at "\n" leaves a "\r" on each line, which trimmed() removes.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
        fail(400);
        return false;
    }
    request.method = first[0];
    request.target = first[1];
    const qsizetype question = request.target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? request.target : request.target.left(question));
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        fail(501); // our clients always send a length
        return false;
    }
    bool ok = true;
    // A value that is no number, an empty one included, clears ok and is answered 400.
    const qint64 length = request.hasHeader("Content-Length") ? request.header("Content-Length").toLongLong(&ok) : 0;
    if (!ok || length < 0) {
        fail(400);
        return false;
    }
    // The 4 is the blank line's "\r\n\r\n": a head of 50 bytes with a length of 10 needs 64 bytes
    // in the buffer.
    if (m_buffer.size() < headEnd + 4 + length)
        return false;
    request.body = m_buffer.mid(headEnd + 4, length);
    // Removed before play(), so that what finishResponse() finds in the buffer belongs to the next
    // request.
    m_buffer.remove(0, headEnd + 4 + length);

    m_closeWhenDone = request.header("Connection").toLower() == "close";
    play(request, m_responder(request));
    return true;
}

void LoopbackConnection::play(const LoopbackRequest &request, LoopbackResponse response)
{
    using Action = LoopbackResponse::Action;
    if (response.action == Action::Silent) {
        // Nothing clears m_busy after this, so later requests on this connection are stored but
        // not parsed.
        m_busy = true;
        return;
    }
    if (response.action == Action::ResetAtOnce) {
        m_busy = true;
        resetConnection();
        return;
    }

    // Compression comes first because the announced length and the headers depend on its result.
    QByteArray body = response.body;
    if (response.encoding == LoopbackResponse::Encoding::Gzip) {
        body = LoopbackResponse::gzip(body);
        response.header("Content-Encoding", "gzip");
    } else if (response.encoding == LoopbackResponse::Encoding::Deflate) {
        body = LoopbackResponse::deflate(body);
        response.header("Content-Encoding", "deflate");
    }
    const bool endless = response.action == Action::Endless;
    bool hasLength = false;
    for (const auto &h : response.headers)
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
    // With 100 declared and 40 sent, the client would take the next answer's first 60 bytes for
    // this body, so the connection has to close. A Content-Length set by hand is not compared with
    // the body and closes it as well.
    const bool lengthLies = response.declaredLength >= 0 && response.declaredLength != body.size();
    const bool untilClose = endless || response.omitContentLength;
    m_closeWhenDone = m_closeWhenDone || response.closeAfter || untilClose || lengthLies || hasLength
                      || response.action == Action::ResetAfterHeaders;

    const QByteArray reason = response.reason.isEmpty() ? LoopbackResponse::standardReason(response.status)
                                                        : response.reason;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (!untilClose && !hasLength)
        head += "Content-Length: "
                + QByteArray::number(response.declaredLength >= 0 ? response.declaredLength : body.size()) + "\r\n";
    if (m_closeWhenDone)
        head += "Connection: close\r\n";
    head += "\r\n";
    // Cleared only after the head is built, so HEAD announces the length that GET would.
    if (request.method == "HEAD")
        body.clear();

    m_busy = true;
    m_socket->write(head);
    if (response.action == Action::ResetAfterHeaders) {
        m_socket->write(body.left(body.size() / 2));
        // abort() drops what is still in the socket's own write buffer, so it is passed to the
        // system now.
        m_socket->flush();
        // Give the client a moment to read the head before the reset wipes its buffers.
        QTimer::singleShot(50, this, &LoopbackConnection::resetConnection);
        return;
    }
    // HEAD on an endless answer has no body to stream: it takes the direct path below and closes.
    m_endless = endless && request.method != "HEAD";
    m_pending = body;
    m_pieceBytes = response.dripBytes;
    if (m_endless || (m_pieceBytes > 0 && !m_pending.isEmpty())) {
        if (m_pieceBytes <= 0)
            m_pieceBytes = 16384;
        m_pieceTimer->start(qMax(0, response.dripIntervalMs));
        return;
    }
    m_socket->write(m_pending);
    m_pending.clear();
    finishResponse();
}

void LoopbackConnection::sendNextPiece()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_pieceTimer->stop();
        return;
    }
    // The timer keeps running, so a later tick tries again once the client has read enough.
    if (m_socket->bytesToWrite() > kMaxQueued)
        return;
    if (m_endless) {
        m_socket->write(QByteArray(m_pieceBytes, 'x'));
        return;
    }
    m_socket->write(m_pending.left(m_pieceBytes));
    // Ten bytes in pieces of 4 go out as 4, 4 and 2, and the third tick finishes the answer.
    m_pending.remove(0, qMin<qsizetype>(m_pieceBytes, m_pending.size()));
    if (m_pending.isEmpty()) {
        m_pieceTimer->stop();
        finishResponse();
    }
}

void LoopbackConnection::finishResponse()
{
    if (m_closeWhenDone) {
        // Unsent bytes still go out before the close, and m_busy stays set so that nothing more is
        // parsed.
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    // Queued because this may be running inside the loop of onReadyRead(); after a dripped answer
    // there is no such loop, and this call resumes parsing.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &LoopbackConnection::onReadyRead);
}

void LoopbackConnection::resetConnection()
{
    // Linger 0 turns the close into a TCP reset.
    const qintptr fd = m_socket->socketDescriptor();
    // The descriptor is -1 when the socket has already closed, as when the client leaves during
    // the 50 ms wait.
    if (fd >= 0) {
        struct linger option {1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
    m_pieceTimer->stop();
    m_socket->abort();
    deleteLater();
}

// Answers without asking the responder, then closes: after a request that can't be read, the start
// of the next one is unknown. Setting m_busy also ends the parse loop.
void LoopbackConnection::fail(int status)
{
    m_busy = true;
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + LoopbackResponse::standardReason(status)
                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    m_socket->disconnectFromHost();
}
