/*
 * Runs a listener on a thread of its own and answers requests from a table of routes. m_home lives
 * on that thread and is the parent of the listener and the connections, so setup and teardown are
 * invoked there while the caller waits. Every connection asks respond(), which logs the request
 * and picks an exact route, then a prefix, then a 404. One mutex guards the routes, the prefixes
 * and the log, which the test's thread and the server's thread share.
 */
#include "LoopbackServer.h"

#include "LoopbackConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

// Returns once the listener is up or has failed. On failure m_port stays 0, which is how
// isListening() tells.
LoopbackServer::LoopbackServer(Tls tls)
    : m_secure(tls == Tls::SelfSigned)
{
    m_thread.setObjectName(QStringLiteral("loopback server"));
    m_thread.start();
    m_home = new QObject;
    m_home->moveToThread(&m_thread);
    // The listener must be created on the thread it lives on. The blocking call needs that thread
    // to be running already, and it makes sure m_port is set before anyone can read it.
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            QTcpServer *listener = nullptr;
            if (m_secure) {
                auto *ssl = new QSslServer(m_home);
                QSslConfiguration config = QSslConfiguration::defaultConfiguration();
                QFile certFile(certificatePath());
                QFile keyFile(keyPath());
                if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
                    return;
                config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
                config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
                // No certificate is asked of the client.
                config.setPeerVerifyMode(QSslSocket::VerifyNone);
                ssl->setSslConfiguration(config);
                listener = ssl;
            } else {
                listener = new QTcpServer(m_home);
            }
            // Only ever the loopback address.
            if (!listener->listen(QHostAddress(QHostAddress::LocalHost), 0))
                return;
            QObject::connect(listener, &QTcpServer::pendingConnectionAvailable, m_home, [this, listener] {
                // Takes all waiting sockets, since several may be queued by the time this runs.
                // Each connection deletes itself when its socket disconnects.
                while (QTcpSocket *socket = listener->nextPendingConnection())
                    new LoopbackConnection(socket, m_secure,
                                           [this](const LoopbackRequest &request) { return respond(request); }, m_home);
            });
            m_port = listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

// Must not run on the server's own thread, for instance from a handler, as the blocking call would
// wait for itself. The children go first, on their own thread, so no handler can run once the
// routes and the mutex are destroyed; then the thread is stopped and waited for.
LoopbackServer::~LoopbackServer()
{
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            // Connections abort their sockets; the listener stops listening.
            qDeleteAll(m_home->children());
            m_home->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl LoopbackServer::url(const QString &pathAndQuery) const
{
    // pathAndQuery is filled in last, so percent escapes in it such as "%20" are not taken for
    // place markers. "a?b=1" gets its missing slash and becomes "/a?b=1".
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port)
                    .arg(pathAndQuery.startsWith(QLatin1Char('/')) ? pathAndQuery : QLatin1Char('/') + pathAndQuery));
}

void LoopbackServer::route(const QString &path, const LoopbackResponse &response)
{
    route(path, [response](const LoopbackRequest &) { return response; });
}

void LoopbackServer::route(const QString &path, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    // A second route for the same path replaces the first.
    m_routes.insert(path, std::move(handler));
}

void LoopbackServer::routePrefix(const QString &prefix, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_prefixes.append({prefix, std::move(handler)});
    // Longest first, so respond() can stop at the first match: "/docs/api/" is tried before
    // "/docs/". Prefixes of equal length keep their order, so of two handlers for one prefix the
    // earlier wins.
    std::stable_sort(m_prefixes.begin(), m_prefixes.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void LoopbackServer::serveFolder(const QString &urlPrefix, const QString &folder)
{
    const QString prefix = urlPrefix.endsWith(QLatin1Char('/')) ? urlPrefix : urlPrefix + QLatin1Char('/');
    // Canonical because fromFolder() compares canonical paths with it. A folder that doesn't exist
    // gives an empty root, and every request under the prefix is then answered 404.
    const QString root = QFileInfo(folder).canonicalFilePath();
    routePrefix(prefix, [this, prefix, root](const LoopbackRequest &request) {
        // With the prefix "/docs/", the path "/docs/a/b.css" leaves "a/b.css".
        return fromFolder(root, request.path.mid(prefix.size()));
    });
    if (prefix.size() > 1) // "/docs" as well as "/docs/"
        route(prefix.chopped(1), [this, root](const LoopbackRequest &) { return fromFolder(root, QString()); });
}

void LoopbackServer::clearRoutes()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
    m_prefixes.clear();
}

QList<LoopbackRequest> LoopbackServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QList<LoopbackRequest> LoopbackServer::requestsFor(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    QList<LoopbackRequest> out;
    for (const LoopbackRequest &r : m_log)
        if (r.path == path)
            out.append(r);
    return out;
}

void LoopbackServer::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

QString LoopbackServer::certificatePath()
{
    return QStringLiteral(HS_TEST_FIXTURES "/tls/loopback-cert.pem");
}

QString LoopbackServer::keyPath()
{
    return QStringLiteral(HS_TEST_FIXTURES "/tls/loopback-key.pem");
}

LoopbackResponse LoopbackServer::respond(const LoopbackRequest &request)
{
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        // Logged before the lookup, so requests that end in a 404 are in the log too.
        m_log.append(request);
        handler = m_routes.value(request.path);
        if (!handler)
            for (const auto &p : std::as_const(m_prefixes))
                if (request.path.startsWith(p.first)) {
                    handler = p.second;
                    break;
                }
    }
    if (!handler)
        return LoopbackResponse::html("<html><body>not found</body></html>", 404);
    // Called on a copy after the lock is released, so a handler may itself add routes or read the
    // log; the mutex is not recursive and would deadlock otherwise.
    return handler(request);
}

// Checks the path twice: as text, where a ".." part is refused, and after links are resolved,
// where the file must still lie under root. Each refusal gives the same 404 as a missing file.
LoopbackResponse LoopbackServer::fromFolder(const QString &root, const QString &relative) const
{
    const LoopbackResponse notFound = LoopbackResponse::html("<html><body>not found</body></html>", 404);
    // Decoded before the checks, so that "%2e%2e" is seen as "..".
    const QString decoded = QUrl::fromPercentEncoding(relative.toLatin1());
    if (root.isEmpty() || decoded.contains(QChar(0)) || decoded.contains(QLatin1Char('\\')))
        return notFound;
    const QStringList parts = decoded.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return notFound;
    QFileInfo info(root + QLatin1Char('/') + decoded);
    if (info.isDir())
        info.setFile(info.absoluteFilePath() + QStringLiteral("/index.html"));
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that doesn't exist. The slash added to root matters:
    // without it "/srv/ab/x" would pass as lying under "/srv/a".
    if (canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || !info.isFile())
        return notFound;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return notFound;
    // The type comes from the file name alone; the contents are not examined.
    const QString type = QMimeDatabase().mimeTypeForFile(canonical, QMimeDatabase::MatchExtension).name();
    return LoopbackResponse::text(file.readAll(), type.toLatin1());
}
