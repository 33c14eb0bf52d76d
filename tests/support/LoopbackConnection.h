#pragma once

#include "LoopbackRequest.h"
#include "LoopbackResponse.h"

#include <QByteArray>
#include <QObject>
#include <functional>

class QTcpSocket;
class QTimer;

// One client connection of the loopback server, living on the server's thread: reads HTTP/1.1
// requests (keep-alive, Content-Length bodies) and plays back the scripted responses.
class LoopbackConnection : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<LoopbackResponse(const LoopbackRequest &)>;

    LoopbackConnection(QTcpSocket *socket, bool secure, Responder responder, QObject *parent);
    ~LoopbackConnection() override;

private:
    void onReadyRead();
    bool parseOne();
    void play(const LoopbackRequest &request, LoopbackResponse response);
    void sendNextPiece();
    void finishResponse();
    void resetConnection();
    void fail(int status);

    QTcpSocket *m_socket;
    bool m_secure;
    Responder m_responder;
    QByteArray m_buffer;
    bool m_busy = false;       // a response is still playing (or never will: silent)
    QTimer *m_pieceTimer;
    QByteArray m_pending;      // dripped body still to send
    bool m_endless = false;
    int m_pieceBytes = 0;
    bool m_closeWhenDone = false;
};
