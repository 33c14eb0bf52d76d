/*
 * Writes through QSaveFile, which fills a temporary file that commit() renames over the target.
 */
#include "AtomicFile.h"

#include <QSaveFile>

Result<void> AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString())};
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // The error text is taken before cancelWriting(), so it describes the original failure.
        const QString error = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString());
        file.cancelWriting();
        return Failure{error};
    }
    return {};
}
