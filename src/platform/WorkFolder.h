#pragma once

#include <QString>

// The application's work folder (~/.local/share/Hopscribe) with its "temp", "archive" and "autosave"
// sub-folders. Each accessor creates its folder when missing and answers its absolute path
// (without a trailing slash), or "" when it cannot be made.
class WorkFolder {
public:
    static QString root();
    static QString temp();
    static QString archive();
    static QString autosave();
    // The "archive" folder when it and the work folder exist, else "": made by nobody here, so that
    // a reader of archived pages leaves no folder behind where no page was archived.
    static QString existingArchive();

    // Tests point the work folder somewhere else; "" restores the default.
    static void setRootForTesting(const QString &path);

    // A file name made from arbitrary text (a URL) that always stays inside its folder:
    // no separators, no "." or ".." names, no control characters, bounded length.
    static QString safeFileName(const QString &text, int maxLength = 200);

private:
    static QString rootPath();
    static QString sub(const char *name);
};
