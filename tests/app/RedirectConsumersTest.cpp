#include "MatchRecord.h"
#include "PageFactory.h"
#include "RedirectRenderer.h"
#include "ScopedDefaults.h"
#include "SiteRelativeUrl.h"
#include "TemplateManager.h"
#include "UserDefaults.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// The rules the built-in templates write, read by the programs they are written for: a web server
// and a CSV reader. Each must read exactly the pages, whatever their addresses hold.
namespace {

struct PageCase {
    const char16_t *from;   // the old page as crawled
    const char16_t *to;     // the new page as crawled
    const char *request;    // the old page as a browser asks for it
    const char *location;   // the new page's URL: the redirect's Location and the CSV's second field
    const char *csvFrom;    // the old page's URL as the CSV's first field
};

const PageCase kPages[] = {
    {u"http://old.example/a b.html", u"http://new.example/moved/a b.html", "/a%20b.html",
     "http://new.example/moved/a%20b.html", "/a%20b.html"},
    {u"http://old.example/say \"hi\".html", u"http://new.example/quote.html", "/say%20%22hi%22.html",
     "http://new.example/quote.html", "/say%20%22hi%22.html"},
    {u"http://old.example/a,b.html", u"http://new.example/c,d.html", "/a,b.html", "http://new.example/c,d.html",
     "/a,b.html"},
    {u"http://old.example/100%25.html", u"http://new.example/percent.html", "/100%25.html",
     "http://new.example/percent.html", "/100%25.html"},
    {u"http://old.example/50%.html", u"http://new.example/half.html", "/50%25.html", "http://new.example/half.html",
     "/50%25.html"},
    {u"http://old.example/x%23y.html", u"http://new.example/hash.html", "/x%23y.html",
     "http://new.example/hash.html", "/x%23y.html"},
    {u"http://old.example/caf\u00E9.html", u"http://new.example/moved/caf\u00E9.html", "/caf%C3%A9.html",
     "http://new.example/moved/caf%C3%A9.html", "/caf%C3%A9.html"},
    // The server's Redirect compares paths only; the new page's own query keeps the request's off.
    {u"http://old.example/list.php?p=2", u"http://new.example/list/?page=2", "/list.php?p=2",
     "http://new.example/list/?page=2", "/list.php?p=2"},
    {u"http://old.example/i%20http://evil.example/%20j.html", u"http://new.example/j.html",
     "/i%20http://evil.example/%20j.html", "http://new.example/j.html", "/i%20http://evil.example/%20j.html"},
    {u"http://old.example/a%5Cb$x%09y.html", u"http://new.example/b.html", "/a%5Cb$x%09y.html",
     "http://new.example/b.html", "/a%5Cb$x%09y.html"},
};

struct Answer {
    int status = 0;
    QByteArray location;
};

// One request over loopback, the answer read to its end.
Answer fetch(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    Answer answer;
    const QList<QByteArray> lines = reply.left(reply.indexOf("\r\n\r\n")).split('\n');
    if (!lines.isEmpty())
        answer.status = lines.first().split(' ').value(1).toInt();
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("location:"))
            answer.location = line.mid(9).trimmed();
    }
    return answer;
}

// A web server of its own, in the foreground, on a free loopback port, with a minimal config that
// includes the rules file.
class WebServer {
public:
    static QString binary()
    {
        return QStandardPaths::findExecutable(QStringLiteral("apache2"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }

    explicit WebServer(const QString &rulesPath) : m_config(m_dir.filePath(QStringLiteral("httpd.conf")))
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        const QString modules = QStringLiteral("/usr/lib/apache2/modules/");
        QString config = QStringLiteral("ServerRoot \"%1\"\n"
                                        "LoadModule mpm_event_module %2mod_mpm_event.so\n"
                                        "LoadModule alias_module %2mod_alias.so\n"
                                        "Listen 127.0.0.1:%3\n"
                                        "ServerName 127.0.0.1\n"
                                        "PidFile \"%1/httpd.pid\"\n"
                                        "DefaultRuntimeDir \"%1\"\n"
                                        "ErrorLog \"%1/error.log\"\n"
                                        "Mutex posixsem\n"
                                        "DocumentRoot \"%1\"\n"
                                        "Include \"%4\"\n")
                             .arg(m_dir.path(), modules)
                             .arg(m_port)
                             .arg(rulesPath);
        // Started as root (as CI runs), the server hands its workers to an unprivileged user.
        if (geteuid() == 0)
            config += QStringLiteral("User #65534\nGroup #65534\n");
        QFile file(m_config);
        if (file.open(QIODevice::WriteOnly))
            file.write(config.toUtf8());
    }

    ~WebServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // The server's own check of the config and the rules it includes; "" when it accepts them.
    QString configTest()
    {
        QProcess test;
        test.start(binary(), {QStringLiteral("-t"), QStringLiteral("-f"), m_config});
        test.waitForFinished(10000);
        const QString output = QString::fromLocal8Bit(test.readAllStandardError() + test.readAllStandardOutput());
        return test.exitCode() == 0 && output.contains(QLatin1String("Syntax OK")) ? QString() : output;
    }

    // "" once the server answers on its port.
    QString start()
    {
        m_process.start(binary(), {QStringLiteral("-f"), m_config, QStringLiteral("-DFOREGROUND")});
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0))
                break;
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (socket.waitForConnected(200))
                return QString();
            QThread::msleep(50);
        }
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError())
            + QString::fromLocal8Bit(log.readAll());
    }

    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QString m_config;
    QProcess m_process;
    quint16 m_port = 0;
};

class RedirectConsumersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().useVolatileStore();
        defaults.set("root", QStringLiteral("new.example"));
        for (const PageCase &c : kPages) {
            auto match = std::make_shared<MatchRecord>();
            match->from = makePage(QString::fromUtf16(c.from));
            match->to = makePage(QString::fromUtf16(c.to));
            match->status = QStringLiteral("301");
            match->selected = true;
            matches.append(match);
        }
    }

    // The rules as the output sheet saves them: rendered, shown in the preview, written from it.
    QString saveRules(const QString &templateText, const QString &name)
    {
        QPlainTextEdit preview;
        preview.setPlainText(renderer.getMatchesUsingTemplate(templateText, matches));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(RedirectRenderer::writeOutput(preview.toPlainText(), path));
        return path;
    }

    ScopedDefaults defaults;
    SiteRelativeUrl display{[] { return QStringLiteral("http://old.example"); },
                            [] { return QStringLiteral("http://new.example"); }};
    RedirectRenderer renderer{&display};
    QList<std::shared_ptr<MatchRecord>> matches;
    QTemporaryDir dir;
};

TEST_F(RedirectConsumersTest, TheWebServerRedirectsEachOldPageToItsNewPage)
{
    if (WebServer::binary().isEmpty())
        GTEST_SKIP() << "apache2 is not installed (scripts/install-deps installs it)";
    WebServer server(saveRules(TemplateManager::htaccessContent(), QStringLiteral("rules.txt")));
    EXPECT_EQ(server.configTest(), QString());
    const QString started = server.start();
    ASSERT_EQ(started, QString());

    for (const PageCase &c : kPages) {
        SCOPED_TRACE(c.request);
        const Answer answer = fetch(server.port(), c.request);
        EXPECT_EQ(answer.status, 301);
        EXPECT_EQ(answer.location, QByteArray(c.location));
    }
    // No address became a rule of its own ("/i" would be one for the address with " http://...").
    for (const char *other : {"/i", "/i/x", "/a", "/caf"}) {
        SCOPED_TRACE(other);
        const Answer answer = fetch(server.port(), other);
        EXPECT_GE(answer.status, 400);  // no file is served from the empty document folder
        EXPECT_TRUE(answer.location.isEmpty());
    }
}

TEST_F(RedirectConsumersTest, ACsvReaderReadsTwoFieldsPerLineEachExactlyTheUrl)
{
    const QString path = saveRules(TemplateManager::csvContent(), QStringLiteral("rules.csv"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(20000)) << "python3 did not run";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();

    ASSERT_EQ(rows.size(), qsizetype(std::size(kPages)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PageCase &c = kPages[i];
        SCOPED_TRACE(c.csvFrom);
        const QJsonArray fields = rows.at(i).toArray();
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields.at(0).toString(), QString::fromUtf8(c.csvFrom));
        EXPECT_EQ(fields.at(1).toString(), QString::fromUtf8(c.location));
    }
}

} // namespace
