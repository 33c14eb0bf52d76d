#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// Files written whole or not at all: an existing file is replaced only once the new one is complete
// and on disc, so a failed or interrupted write leaves the old one as it was. Any thread.
class AtomicFile {
public:
    // The failure text names the file and the system's reason.
    static Result<void> write(const QString &path, const QByteArray &bytes);
};
