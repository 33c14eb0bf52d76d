/*
 * Hands the encoded text to AtomicFile and passes its result on, logging the path on failure.
 */
#include "ExportFile.h"

#include "AtomicFile.h"
#include "Log.h"

Result<void> ExportFile::write(const QString &path, const QString &text)
{
    Result<void> written = AtomicFile::write(path, text.toUtf8());
    if (!written)
        hsLog(1, QStringLiteral("Unsuccessful exporting data to %1\n").arg(path));
    return written;
}
