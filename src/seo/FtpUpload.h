#pragma once

#include "Result.h"
#include "SitemapService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Uploads files by FTP with the curl tool, in a form no typed text can subvert: the argument list is
// fixed ("--disable --config -"), every option comes on standard input with its value quoted and
// escaped, so that no text can start another line or option; globbing is off, protocols are limited
// to ftp and ftps, the server must be an ftp or ftps address with a host, and each folder and file
// name is percent-encoded. User information typed into the server field becomes the user option and
// leaves the address (and so every log line). The password stands in no argument, log line or file.
// Each transfer may take 30 seconds.
//
// Blocks the calling thread until curl ends (the upload is modal). Fails when the details cannot be
// sent safely, curl cannot start, or curl ends with another status than 0.
class FtpUpload {
public:
    // Where the files go and who logs in, from the FTP sheet's fields.
    struct Destination {
        QString server;    // the server field's normalised text, without user information
        QString folder;    // the address every file goes into, ending in "/"
        QString user;      // the user field, else the server's user name
        QString password;  // the password field, else the server's password
    };

    explicit FtpUpload(QString curlPath = QStringLiteral("/usr/bin/curl"));

    // "ftp://" before a text shorter than six characters or without "://", in place of a leading
    // "http://" (any letter case); any other text as it is.
    static QString normaliseServer(const QString &server);
    static Result<Destination> destination(const FtpDetails &details);
    // A config value in double quotes with backslash, quote, tab, line feed, carriage return and
    // vertical tab escaped; other control characters cannot be written and fail.
    static Result<QString> quoted(const QString &value);
    // Standard input for curl: the options, the user line, then one upload-file and url per file.
    static Result<QByteArray> configText(const Destination &destination, const QStringList &files);

    // Uploads the files (absolute paths) into the destination's folder; curl runs in the folder given.
    Result<void> upload(const Destination &destination, const QStringList &files, const QString &workingDirectory);
    // curl's exit status in the last upload; none when curl did not run to its end.
    std::optional<int> exitCode() const { return lastExitCode; }

private:
    QString curlPath;
    std::optional<int> lastExitCode;
};
