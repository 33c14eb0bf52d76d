#pragma once

#include <QString>

// Where the link highlighter writes the marked copy of a page: the work folder's "temp" folder, named
// after the last path component of the page's address (query included) with ".html" added. The name
// is cleaned so that the file always lies inside that folder, whatever the address holds.
class HighlightCopyFile {
public:
    // The last path component as path functions take it: trailing "/" ignored, "/" for "/" itself.
    static QString lastPathComponent(const QString &address);
    // The file's path in the given folder (the "temp" folder when none is given); "" when the work
    // folder cannot be made.
    static QString pathFor(const QString &address, const QString &folder = QString());
};
