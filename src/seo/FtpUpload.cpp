/*
 * Turns the FTP sheet's fields into a curl configuration and runs curl on it. destination()
 * settles the address and the login, configText() writes them as option lines through quoted(),
 * and upload() builds that text before the process starts, so a value that cannot be written fails
 * with no curl running. The first failure ends the work and travels up as a Result. Apart from the
 * tool's path, the only state kept is the last upload's exit status.
 */
#include "FtpUpload.h"

#include "Log.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

QString percentEncoded(const QString &text)
{
    // A "/" inside the text becomes "%2F", so one name cannot add a folder level. The result is
    // plain ASCII, which Latin-1 carries without loss.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The folder field as encoded path segments ("a/b c/" -> "a/b%20c/"); "" for no folder.
QString encodedFolder(const QString &folder)
{
    // Leading, trailing and doubled slashes yield no segment: "/a//b" gives "a/b/".
    QString out;
    for (const QString &segment : folder.split(u'/', Qt::SkipEmptyParts))
        out += percentEncoded(segment) + u'/';
    return out;
}

Result<void> appendOption(QByteArray &out, const char *name, const QString &value)
{
    // Quoted before anything is appended, so a failure leaves the text unchanged.
    const Result<QString> text = FtpUpload::quoted(value);
    if (!text)
        return Failure{text.error()};
    out += name;
    out += " = ";
    out += text->toUtf8();
    out += '\n';
    return {};
}

} // namespace

FtpUpload::FtpUpload(QString curlPath) : curlPath(std::move(curlPath)) {}

QString FtpUpload::normaliseServer(const QString &server)
{
    if (server.size() < 6 || !server.contains(QStringLiteral("://")))
        return QStringLiteral("ftp://") + server;
    if (server.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return QStringLiteral("ftp://") + server.mid(7);
    return server;
}

Result<FtpUpload::Destination> FtpUpload::destination(const FtpDetails &details)
{
    const QUrl url(normaliseServer(details.server.trimmed()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"ftp" && scheme != u"ftps"))
        return Failure{QStringLiteral("The FTP server must be a host name or an ftp:// or ftps:// address.")};
    // The folder address below is built from scheme, authority and path alone, so a query or
    // fragment would be lost silently.
    if (url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return Failure{QStringLiteral("The FTP server address must name a host, with no query or fragment.")};
    const QUrl bare = url.adjusted(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    Destination to;
    to.server = bare.toString(QUrl::FullyEncoded);
    to.folder = scheme + QStringLiteral("://") + bare.authority(QUrl::FullyEncoded) + bare.path(QUrl::FullyEncoded) +
                u'/' + encodedFolder(details.directory);
    // Name and password fall back separately, and are decoded because curl takes them as plain
    // text, not as part of an address.
    to.user = details.username.isEmpty() ? url.userName(QUrl::FullyDecoded) : details.username;
    to.password = details.password.isEmpty() ? url.password(QUrl::FullyDecoded) : details.password;
    // curl splits its user option at the first colon, so part of such a name would be read as
    // password.
    if (to.user.contains(u':'))
        return Failure{QStringLiteral("An FTP user name cannot hold a colon.")};
    return to;
}

Result<QString> FtpUpload::quoted(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\t': out += u"\\t"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\v': out += u"\\v"; break;
        default:
            // Tab, line feed, carriage return and vertical tab were handled above; the remaining
            // control characters fail the whole value instead of being dropped from it.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return Failure{QStringLiteral("A name, password or path holds a control character that cannot be sent.")};
            out += c;
        }
    }
    out += u'"';
    return out;
}

Result<QByteArray> FtpUpload::configText(const Destination &destination, const QStringList &files)
{
    // The "=" replaces curl's list of allowed protocols instead of adding to it. "silent" hides
    // the progress meter, and "show-error" keeps the messages that upload() logs.
    QByteArray out = "proto = \"=ftp,ftps\"\ngloboff\nmax-time = 30\nsilent\nshow-error\n";
    // With one of the two empty the colon is still written, so curl has no password to prompt for.
    if (!destination.user.isEmpty() || !destination.password.isEmpty()) {
        if (Result<void> user = appendOption(out, "user", destination.user + u':' + destination.password); !user)
            return Failure{user.error()};
    }
    for (const QString &file : files) {
        const QString url = destination.folder + percentEncoded(QFileInfo(file).fileName());
        if (Result<void> upload = appendOption(out, "upload-file", file); !upload)
            return Failure{upload.error()};
        if (Result<void> target = appendOption(out, "url", url); !target)
            return Failure{target.error()};
    }
    return out;
}

Result<void> FtpUpload::upload(const Destination &destination, const QStringList &files, const QString &workingDirectory)
{
    // Cleared first, so that an early failure cannot show the status of an earlier upload.
    lastExitCode.reset();
    const Result<QByteArray> config = configText(destination, files);
    if (!config)
        return Failure{config.error()};
    QProcess curl;
    curl.setProgram(curlPath);
    // curl honours "--disable" only as the first argument; it keeps the user's own curl
    // configuration file out.
    curl.setArguments({QStringLiteral("--disable"), QStringLiteral("--config"), QStringLiteral("-")});
    curl.setWorkingDirectory(workingDirectory);
    curl.start();
    if (!curl.waitForStarted())
        return Failure{QStringLiteral("The curl tool (%1) could not be started: %2").arg(curlPath, curl.errorString())};
    curl.write(*config);
    // curl reads its configuration to the end of input, so without this close both sides would
    // wait for ever.
    curl.closeWriteChannel();
    curl.waitForFinished(-1);
    const bool ended = curl.exitStatus() == QProcess::NormalExit;
    if (ended)
        lastExitCode = curl.exitCode();
    // The test of ended comes first, so the status is read only when it was set.
    const bool failed = !ended || *lastExitCode != 0;
    // curl's own words on what went wrong; it never repeats the password.
    const QString said = QString::fromUtf8(curl.readAllStandardError()).trimmed();
    if (!said.isEmpty())
        hsLog(failed ? 1 : 2, said);
    if (!ended)
        return Failure{QStringLiteral("The curl tool stopped before the upload ended.")};
    if (failed)
        return Failure{QStringLiteral("ftp error: exit code: %1\n").arg(*lastExitCode)};
    return {};
}
