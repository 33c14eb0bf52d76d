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

void hsLogAlways(const QString &line)
{
    static std::mutex mutex;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void hsLog(int level, const QString &line)
{
    if (hsLogEnabled(level))
        hsLogAlways(line);
}
