#pragma once

#include "Result.h"

#include <QString>

// Writes an export's text to the file the user chose. Main thread.
class ExportFile {
public:
    // The text as UTF-8 without byte-order mark, whole or not at all (an existing file stays as it was
    // when the write fails). A failure is logged with the path at "verbosity" 1 and answered, not shown.
    static Result<void> write(const QString &path, const QString &text);
};
