#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One e-mail message handed to the system's sendmail program: run with an argument list (never a
// shell), the message on its standard input. The headers are our own: the address is checked to be
// exactly one plain address and goes after "--", the subject loses its line breaks and control
// characters and is encoded when it is not plain ASCII, and the body is UTF-8 with line feeds only, so
// that no text of a crawl or a setting can add a header or a recipient.
//
// Any thread; send() waits for the program to end. A program that is missing, cannot start, fails or
// does not end within the time-out is a failure with its reason; nothing is logged here.
class SystemMail {
public:
    // A program given with a "/" is used as it is; a bare name is looked for on PATH and then in the
    // usual sendmail folders, or only in searchPaths when they are given.
    explicit SystemMail(QString program = QStringLiteral("sendmail"),
                        std::optional<QStringList> searchPaths = std::nullopt);

    // The program's path; "" when it is found nowhere.
    QString programPath() const;
    void setTimeoutMs(int value) { timeoutMs = value; }

    Result<void> send(const QString &address, const QString &subject, const QString &body) const;

    // The address trimmed of white space and line ends, when it is one plain address.
    static Result<QString> checkedAddress(const QString &address);
    // The subject as it stands in its header: control characters and line breaks removed, then
    // RFC 2047 encoded words (folded) unless it is short printable ASCII.
    static QByteArray encodedSubject(const QString &subject);
    // The whole message for a checked address.
    static QByteArray message(const QString &address, const QString &subject, const QString &body);

private:
    QString program;
    std::optional<QStringList> searchPaths;
    int timeoutMs = 60'000;
};
