/*
 * Saves text as UTF-8 through QSaveFile, which leaves an existing file at the path untouched until
 * commit() succeeds.
 */
#include "ExportFile.h"

#include "Log.h"

#include <QSaveFile>

namespace {

Failure failed(const QString &path, const QString &reason)
{
    hsLog(1, QStringLiteral("Unsuccessful exporting data to %1\n").arg(path));
    return Failure{QStringLiteral("The export could not be saved to %1: %2").arg(path, reason)};
}

}  // namespace

Result<void> ExportFile::write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting(), so that it describes the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(path, reason);
    }
    if (!file.commit())
        return failed(path, file.errorString());
    return {};
}
