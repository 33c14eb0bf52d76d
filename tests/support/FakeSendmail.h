#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>

// A "sendmail" shell script in a temporary folder that records its arguments (one per line) and the
// message it reads, then exits with the given code. With onPath it is put first on PATH while alive.
class FakeSendmail {
public:
    explicit FakeSendmail(int exitCode = 0, bool onPath = true)
    {
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/argv'\n"
                                              "cat > '%1/message'\n"
                                              "echo 'refused by test' >&2\n"
                                              "exit %2\n")
                                   .arg(dir.path())
                                   .arg(exitCode);
        QFile file(program());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(script.toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (onPath) {
            savedPath = qgetenv("PATH");
            qputenv("PATH", dir.path().toUtf8() + ':' + savedPath);
            pathSet = true;
        }
    }
    ~FakeSendmail()
    {
        if (pathSet)
            qputenv("PATH", savedPath);
    }
    FakeSendmail(const FakeSendmail &) = delete;
    FakeSendmail &operator=(const FakeSendmail &) = delete;

    QString program() const { return dir.filePath(QStringLiteral("sendmail")); }
    bool ran() const { return QFile::exists(dir.filePath(QStringLiteral("argv"))); }
    QStringList arguments() const
    {
        QString text = QString::fromUtf8(read(QStringLiteral("argv")));
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.split(u'\n');
    }
    QByteArray message() const { return read(QStringLiteral("message")); }
    // The header lines (up to the first empty line) and the body after it.
    QList<QByteArray> headerLines() const { return message().left(message().indexOf("\n\n")).split('\n'); }
    QByteArray body() const { return message().mid(message().indexOf("\n\n") + 2); }

private:
    QByteArray read(const QString &name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray savedPath;
    bool pathSet = false;
};
