#pragma once

#include "LoopbackRequest.h"
#include "LoopbackResponse.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QUrl>
#include <functional>

class QObject;

// A scripted HTTP/1.1 server on 127.0.0.1 only, for tests. It runs on its own thread, so that the
// code under test may block the main thread (synchronous fetches) and still be answered.
// Routes and the request log may be used from any thread; handlers run on the server's thread
// (use atomics or the log for anything they share with the test).
class LoopbackServer {
public:
    enum class Tls { Off, SelfSigned };
    using Handler = std::function<LoopbackResponse(const LoopbackRequest &)>;

    explicit LoopbackServer(Tls tls = Tls::Off);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (https with TLS) followed by pathAndQuery.
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Exact path (without the query) -> a fixed answer or a handler.
    void route(const QString &path, const LoopbackResponse &response);
    void route(const QString &path, Handler handler);
    // Every path that starts with prefix, unless an exact route matches; the longest prefix wins.
    void routePrefix(const QString &prefix, Handler handler);
    // Files of folder under urlPrefix ("/" for a whole site); a folder answers with its index.html.
    // Paths that would leave the folder are answered 404.
    void serveFolder(const QString &urlPrefix, const QString &folder);
    void clearRoutes();

    QList<LoopbackRequest> requests() const;
    QList<LoopbackRequest> requestsFor(const QString &path) const;
    void clearLog();

    // The self-signed test certificate (for 127.0.0.1) and its key, committed with the fixtures.
    static QString certificatePath();
    static QString keyPath();

private:
    LoopbackResponse respond(const LoopbackRequest &request);
    LoopbackResponse fromFolder(const QString &folder, const QString &relative) const;

    bool m_secure;
    quint16 m_port = 0;
    QThread m_thread;
    QObject *m_home = nullptr; // lives on m_thread; parent of the listener and the connections

    mutable QMutex m_mutex;
    QHash<QString, Handler> m_routes;
    QList<QPair<QString, Handler>> m_prefixes;
    QList<LoopbackRequest> m_log;
};
