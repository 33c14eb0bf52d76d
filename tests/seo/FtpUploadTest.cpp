#include "CaseName.h"
#include "FtpUpload.h"
#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "SitemapExport.h"
#include "SitemapFixture.h"
#include "SitemapTestSupport.h"
#include "StderrCapture.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- The server field and the destination ----

TEST(FtpServerField, IsNormalisedBeforeUse)
{
    const std::pair<const char *, const char *> cases[] = {
        {"host.example", "ftp://host.example"},
        {"ab", "ftp://ab"},
        {"ftp:/", "ftp://ftp:/"},
        {"http://host.example/www", "ftp://host.example/www"},
        {"HTTP://host.example", "ftp://host.example"},
        {"ftp://host.example", "ftp://host.example"},
        {"ftps://host.example", "ftps://host.example"},
        {"sftp://host.example", "sftp://host.example"},
        // Only a leading "http://" is replaced, not one further in.
        {"ftp://host.example/http://x", "ftp://host.example/http://x"},
    };
    for (const auto &[typed, normalised] : cases)
        EXPECT_EQ(FtpUpload::normaliseServer(QString::fromUtf8(typed)), QString::fromUtf8(normalised)) << typed;
}

TEST(FtpServerField, GivesADestinationWithoutUserInformation)
{
    struct Case {
        const char *name;
        FtpDetails details;
        const char *server;  // "" when the details are refused
        const char *folder;
        const char *user;
        const char *password;
    };
    const Case cases[] = {
        {"host alone", {"host.example", "", "ann", "pw"}, "ftp://host.example", "ftp://host.example/", "ann", "pw"},
        {"folder segments encoded", {"ftp://host.example:2121", "/a b//c&d/", "ann", "pw"}, "ftp://host.example:2121",
         "ftp://host.example:2121/a%20b/c%26d/", "ann", "pw"},
        {"server path kept", {"ftp://host.example/www/", "maps", "ann", "pw"}, "ftp://host.example/www",
         "ftp://host.example/www/maps/", "ann", "pw"},
        {"user information moves to the login", {"ftp://eve:s%40cret@host.example", "", "", ""}, "ftp://host.example",
         "ftp://host.example/", "eve", "s@cret"},
        {"typed fields win over user information", {"ftp://eve:secret@host.example", "", "ann", "pw"},
         "ftp://host.example", "ftp://host.example/", "ann", "pw"},
        {"ipv6 host", {"ftps://[::1]:990", "x", "ann", "pw"}, "ftps://[::1]:990", "ftps://[::1]:990/x/", "ann", "pw"},
        {"a line break in the folder cannot start a line", {"host.example", "a\nurl = x", "ann", "pw"},
         "ftp://host.example", "ftp://host.example/a%0Aurl%20%3D%20x/", "ann", "pw"},
        {"web address refused", {"https://host.example", "", "ann", "pw"}, "", "", "", ""},
        {"other scheme refused", {"sftp://host.example", "", "ann", "pw"}, "", "", "", ""},
        {"no host refused", {"ftp:///path", "", "ann", "pw"}, "", "", "", ""},
        {"query refused", {"ftp://host.example/?x=1", "", "ann", "pw"}, "", "", "", ""},
        {"colon in the user name refused", {"host.example", "", "a:b", "pw"}, "", "", "", ""},
    };
    for (const Case &c : cases) {
        const Result<FtpUpload::Destination> to = FtpUpload::destination(c.details);
        if (*c.server == '\0') {
            EXPECT_FALSE(to.ok()) << c.name;
            continue;
        }
        ASSERT_TRUE(to.ok()) << c.name << ": " << to.error().toStdString();
        EXPECT_EQ(to->server, QString::fromUtf8(c.server)) << c.name;
        EXPECT_EQ(to->folder, QString::fromUtf8(c.folder)) << c.name;
        EXPECT_EQ(to->user, QString::fromUtf8(c.user)) << c.name;
        EXPECT_EQ(to->password, QString::fromUtf8(c.password)) << c.name;
    }
}

TEST(FtpConfig, ValuesAreQuotedSoNoTextStartsALine)
{
    const std::pair<QString, QString> written[] = {
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QStringLiteral("a\"b\\c:d"), QStringLiteral("\"a\\\"b\\\\c:d\"")},
        {QStringLiteral("x\ny\rz\tw\vv"), QStringLiteral("\"x\\ny\\rz\\tw\\vv\"")},
        {QStringLiteral("\\\""), QStringLiteral("\"\\\\\\\"\"")},
        {QStringLiteral("grüße"), QStringLiteral("\"grüße\"")},
    };
    for (const auto &[value, quoted] : written) {
        const Result<QString> q = FtpUpload::quoted(value);
        ASSERT_TRUE(q.ok()) << value.toStdString();
        EXPECT_EQ(*q, quoted);
        EXPECT_FALSE(q->contains(u'\n'));
    }
    for (const QString &refused : {QStringLiteral("a\x01z"), QString(QChar(0)), QStringLiteral("del\x7f")})
        EXPECT_FALSE(FtpUpload::quoted(refused).ok()) << refused.toStdString();
}

// ---- The upload through a stand-in for curl ----

// Notes its arguments, standard input and folder beside itself and ends with the status in
// "exit-code" (0 without one).
QString writeFakeCurl(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("curl"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "printf '%s\\n' \"$@\" > \"$here/argv\"\n"
                 "cat > \"$here/stdin\"\n"
                 "pwd > \"$here/cwd\"\n"
                 "exit $(cat \"$here/exit-code\" 2>/dev/null || echo 0)\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

struct HostileCase {
    const char *name;
    FtpDetails details;
    const char *userLine;
    QStringList secrets;  // texts that must appear in no argument and no log line
};

class FtpUploadCommand : public ::testing::TestWithParam<HostileCase> {};

TEST_P(FtpUploadCommand, TypedTextReachesOnlyQuotedLinesOnStandardInput)
{
    const HostileCase &c = GetParam();
    SitemapFixture f;
    f.addPages(SitemapWriter::maxUrlsPerFile + 1);
    f.sitemap.setCurlPath(writeFakeCurl(f.dir));
    f.sitemap.getFtpDetails() = c.details;
    f.defaults.set(QStringLiteral("verbosity"), 3);
    StderrCapture capture;
    const Result<void> sent = f.sitemap.exportXMLSitemapAndFTP(QStringLiteral("/else/where/my map.xml"), false);
    const QString log = capture.text();
    ASSERT_TRUE(sent.ok()) << sent.error().toStdString();

    EXPECT_EQ(readText(f.dir.filePath(QStringLiteral("argv"))), QStringLiteral("--disable\n--config\n-\n"));
    const QString folder = WorkFolder::temp();
    EXPECT_EQ(readText(f.dir.filePath(QStringLiteral("cwd"))).trimmed(), QDir(folder).canonicalPath());
    const QStringList lines = readText(f.dir.filePath(QStringLiteral("stdin"))).split(u'\n', Qt::SkipEmptyParts);
    static const QRegularExpression option(QStringLiteral(R"(^(proto|globoff|max-time|silent|show-error|user|upload-file|url)( = .*)?$)"));
    for (const QString &line : lines)
        EXPECT_TRUE(option.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^user = "))), QStringList{QString::fromUtf8(c.userLine)});
    EXPECT_TRUE(lines.contains(QStringLiteral("proto = \"=ftp,ftps\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("globoff")));
    EXPECT_TRUE(lines.contains(QStringLiteral("max-time = 30")));
    // The index, then each numbered file, each as an absolute path with its own address.
    const QStringList uploads = lines.filter(QRegularExpression(QStringLiteral("^(upload-file|url) = ")));
    const QStringList expected = {
        QStringLiteral("upload-file = \"%1/my map.xml\"").arg(folder),
        QStringLiteral("url = \"ftp://127.0.0.1:2121/site/maps%20%26%20more/my%20map.xml\""),
        QStringLiteral("upload-file = \"%1/my map-1.xml\"").arg(folder),
        QStringLiteral("url = \"ftp://127.0.0.1:2121/site/maps%20%26%20more/my%20map-1.xml\""),
        QStringLiteral("upload-file = \"%1/my map-2.xml\"").arg(folder),
        QStringLiteral("url = \"ftp://127.0.0.1:2121/site/maps%20%26%20more/my%20map-2.xml\""),
    };
    EXPECT_EQ(uploads, expected);
    EXPECT_EQ(f.sitemap.getFtpDetails().server, QStringLiteral("ftp://127.0.0.1:2121/site"));
    EXPECT_TRUE(log.contains(QStringLiteral("ftp of {my map.xml,my map-1.xml,my map-2.xml} completed successfully")))
        << log.toStdString();
    for (const QString &secret : c.secrets) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(readText(f.dir.filePath(QStringLiteral("argv"))).contains(secret)) << secret.toStdString();
    }
    EXPECT_TRUE(f.alerts.isEmpty());
}

const HostileCase kHostile[] = {
    {"password that tries to add options",
     {"ftp://127.0.0.1:2121/site", "maps & more", "bob", "p\"w\\d:x\n--upload-file /etc/passwd\nurl = ftp://evil/"},
     "user = \"bob:p\\\"w\\\\d:x\\n--upload-file /etc/passwd\\nurl = ftp://evil/\"",
     {QStringLiteral("p\"w\\d:x"), QStringLiteral("/etc/passwd")}},
    {"user information typed into the server field",
     {"ftp://eve:s3cret@127.0.0.1:2121/site", "maps & more", "", ""},
     "user = \"eve:s3cret\"",
     {QStringLiteral("s3cret")}},
};

INSTANTIATE_TEST_SUITE_P(Hostile, FtpUploadCommand, ::testing::ValuesIn(kHostile), ByCaseName());

TEST(FtpUploadFailure, CurlFailuresAreFailuresShownOrLogged)
{
    struct Case {
        const char *name;
        const char *exitCode;  // none: curl is missing
        bool unattended;
        const char *message;
    };
    const Case cases[] = {
        {"refused login, attended", "67", false, "ftp error: exit code: 67\n"},
        {"refused login, unattended", "67", true, nullptr},
        {"curl missing, attended", nullptr, false, "could not be started"},
        {"curl missing, unattended", nullptr, true, nullptr},
    };
    for (const Case &c : cases) {
        SitemapFixture f;
        f.addPages(1);
        const QString curl = writeFakeCurl(f.dir);
        if (c.exitCode) {
            QFile code(f.dir.filePath(QStringLiteral("exit-code")));
            ASSERT_TRUE(code.open(QIODevice::WriteOnly));
            code.write(c.exitCode);
        }
        f.sitemap.setCurlPath(c.exitCode ? curl : f.dir.filePath(QStringLiteral("no-such-curl")));
        f.sitemap.getFtpDetails() = {QStringLiteral("127.0.0.1"), QString(), QStringLiteral("ann"), QStringLiteral("pw")};
        f.defaults.set(QStringLiteral("verbosity"), 1);
        StderrCapture capture;
        const Result<void> sent = f.sitemap.exportXMLSitemapAndFTP(QStringLiteral("sitemap.xml"), c.unattended);
        const QString log = capture.text();
        EXPECT_FALSE(sent.ok()) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("ftp error:sitemap.xml"))) << c.name << log.toStdString();
        if (c.exitCode) {
            EXPECT_TRUE(log.contains(QStringLiteral("exit code: ") + QLatin1String(c.exitCode))) << c.name;
        }
        ASSERT_EQ(f.alerts.size(), c.unattended ? 0 : 1) << c.name;
        if (!c.unattended) {
            EXPECT_EQ(f.alerts[0].title, QStringLiteral("ftp unsuccessful"));
            EXPECT_TRUE(f.alerts[0].message.contains(QString::fromUtf8(c.message))) << f.alerts[0].message.toStdString();
        }
        // The sitemap stays in the work folder.
        EXPECT_TRUE(QFile::exists(WorkFolder::temp() + QStringLiteral("/sitemap.xml"))) << c.name;
    }
}

TEST(FtpUploadFailure, NothingHappensWithoutServerOrSavedSitemap)
{
    SitemapFixture f;
    f.addPages(1);
    f.sitemap.setCurlPath(writeFakeCurl(f.dir));
    // No server: silent.
    EXPECT_FALSE(f.sitemap.exportXMLSitemapAndFTP(QStringLiteral("sitemap.xml"), false).ok());
    EXPECT_TRUE(f.alerts.isEmpty());
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("argv"))));
    // A server, but no export has saved a sitemap on this side.
    SitemapFixture fresh;
    fresh.sitemap.setCurlPath(writeFakeCurl(fresh.dir));
    fresh.sitemap.getFtpDetails().server = QStringLiteral("127.0.0.1");
    EXPECT_FALSE(fresh.sitemap.transferFiles(false).ok());
    EXPECT_EQ(fresh.alerts.size(), 1);
    EXPECT_FALSE(QFile::exists(fresh.dir.filePath(QStringLiteral("argv"))));
}

// ---- The upload to a real FTP server on loopback ----

bool pyftpdlibInstalled()
{
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}) == 0;
}

// One account with write access to a folder, on a free loopback port, for the test's lifetime.
class FtpPeer {
public:
    FtpPeer(const QString &user, const QString &password, const QString &root)
    {
        server.setProgram(QStringLiteral("/usr/bin/python3"));
        server.setArguments({QStringLiteral(HS_FIXTURES "/seo/ftp_server.py")});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        if (!server.waitForStarted(10000))
            return;
        const QJsonObject account{{QStringLiteral("user"), user}, {QStringLiteral("password"), password},
                                  {QStringLiteral("root"), root}};
        server.write(QJsonDocument(account).toJson(QJsonDocument::Compact) + '\n');
        while (!server.canReadLine() && server.waitForReadyRead(10000)) {
        }
        const QByteArray line = server.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    ~FtpPeer() { stop(); }
    void stop()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    int port = 0;

private:
    QProcess server;
};

struct PeerCase {
    const char *name;
    QString serverPassword;
    QString typedPassword;
    QString folder;
    int pages;
    QStringList uploaded;  // names in the folder on the server; none when the upload fails
    int exitCode;
};

class FtpUploadToServer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(FtpUploadToServer, UploadsEveryFileOfTheSitemap)
{
    if (!pyftpdlibInstalled()) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << "python3-pyftpdlib is missing; scripts/install-deps installs it";
        GTEST_SKIP() << "python3-pyftpdlib is not installed here (scripts/install-deps installs it); the FTP server tests did not run";
    }
    const PeerCase &c = GetParam();
    SitemapFixture f;
    f.addPages(c.pages);
    const QString root = f.dir.filePath(QStringLiteral("server"));
    ASSERT_TRUE(QDir().mkpath(root + u'/' + c.folder));
    FtpPeer peer(QStringLiteral("ann"), c.serverPassword, root);
    ASSERT_GT(peer.port, 0);
    f.sitemap.getFtpDetails() = {QStringLiteral("127.0.0.1:%1").arg(peer.port), c.folder, QStringLiteral("ann"), c.typedPassword};
    const Result<void> sent = f.sitemap.exportXMLSitemapAndFTP(QStringLiteral("sitemap.xml"), true);

    EXPECT_EQ(sent.ok(), c.exitCode == 0) << sent.error().toStdString();
    const QString folder = root + u'/' + c.folder;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.uploaded);
    for (const QString &name : c.uploaded)
        EXPECT_EQ(readText(folder + u'/' + name), readText(WorkFolder::temp() + u'/' + name)) << name.toStdString();
    if (c.exitCode != 0) {
        EXPECT_TRUE(sent.error().contains(QStringLiteral("exit code: %1").arg(c.exitCode))) << sent.error().toStdString();
    }
}

const PeerCase kPeerCases[] = {
    {"one file", QStringLiteral("pw"), QStringLiteral("pw"), QString(), 3, {QStringLiteral("sitemap.xml")}, 0},
    {"several files", QStringLiteral("pw"), QStringLiteral("pw"), QString(), SitemapWriter::maxUrlsPerFile + 1,
     {QStringLiteral("sitemap-1.xml"), QStringLiteral("sitemap-2.xml"), QStringLiteral("sitemap.xml")}, 0},
    {"password with quote, backslash, colon and line break", QStringLiteral("a\"b\\c:d\ne"),
     QStringLiteral("a\"b\\c:d\ne"), QString(), 3, {QStringLiteral("sitemap.xml")}, 0},
    {"folder with a blank", QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("sub dir"), 3,
     {QStringLiteral("sitemap.xml")}, 0},
    {"wrong password", QStringLiteral("pw"), QStringLiteral("nope"), QString(), 3, {}, 67},
};

INSTANTIATE_TEST_SUITE_P(Loopback, FtpUploadToServer, ::testing::ValuesIn(kPeerCases), ByCaseName());

TEST(FtpUploadToServerDown, FailsWithCurlsConnectStatus)
{
    if (!pyftpdlibInstalled()) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << "python3-pyftpdlib is missing; scripts/install-deps installs it";
        GTEST_SKIP() << "python3-pyftpdlib is not installed here (scripts/install-deps installs it); the FTP server tests did not run";
    }
    SitemapFixture f;
    f.addPages(1);
    int port = 0;
    {
        FtpPeer peer(QStringLiteral("ann"), QStringLiteral("pw"), f.dir.path());
        port = peer.port;
    }
    ASSERT_GT(port, 0);
    f.sitemap.getFtpDetails() = {QStringLiteral("ftp://127.0.0.1:%1").arg(port), QString(), QStringLiteral("ann"), QStringLiteral("pw")};
    const Result<void> sent = f.sitemap.exportXMLSitemapAndFTP(QStringLiteral("sitemap.xml"), true);
    EXPECT_FALSE(sent.ok());
    EXPECT_TRUE(sent.error().contains(QStringLiteral("exit code: 7"))) << sent.error().toStdString();
}

} // namespace
