#include "Log.h"

#include "UserDefaults.h"

#include <QByteArray>
#include <cstdio>
#include <mutex>

int hsVerbosity()
{
    return UserDefaults::standard().verbosity();
}

bool hsLogEnabled(int level)
{
    return level <= 0 || hsVerbosity() >= level;
}

QString hsWithoutUserInfo(const QString &text)
{
    if (!text.contains(u'@'))
        return text;
    QString masked = text;
    for (qsizetype from = masked.indexOf(u"://"); from >= 0; from = masked.indexOf(u"://", from)) {
        from += 3;
        // The authority ends where the path, query or fragment starts, or where the address does.
        qsizetype end = from;
        while (end < masked.size() && !QStringView(u"/?#\"'<> \t\r\n").contains(masked.at(end)))
            ++end;
        const qsizetype at = QStringView(masked).mid(from, end - from).lastIndexOf(u'@');
        if (at > 0)
            masked.replace(from, at, QStringLiteral("***"));
    }
    return masked;
}

void hsLogAlways(const QString &line)
{
    static std::mutex mutex;
    const QByteArray bytes = hsWithoutUserInfo(line).toUtf8() + '\n';
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void hsLog(int level, const QString &line)
{
    if (hsLogEnabled(level))
        hsLogAlways(line);
}
