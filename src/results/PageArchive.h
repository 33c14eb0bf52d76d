#pragma once

#include "Result.h"

#include <QString>

class VaraZadorirHub;

// Hands a finished crawl's page archive (the work folder's "archive", one flat file per page, named by
// ArchiveName) to the user: into a folder the site remembers or the user chooses, either copied as it
// is or, with the setting "convertArchivedPages", rebuilt as a browsable tree of folders and ".html"
// files whose links LinkRelativizer points at each other.
//
// Main thread (the folder panel goes through UserInteraction). Nothing is thrown: every failure is a log
// line, and one page that fails never stops the others. Nothing written leaves the destination folder,
// whatever the archived names or the site's name hold, and symbolic links are never followed.
class PageArchive {
public:
    explicit PageArchive(VaraZadorirHub &hub);

    // The whole operation; silent when there is no archive.
    void saveArchive();

    // The archive folder copied into the destination as "Corvexa archived pages <date>"; the copy's
    // path. Fails when that folder exists already or a file cannot be copied.
    static Result<QString> copyArchive(const QString &archive, const QString &destination, const QString &date);
    // The browsable tree in the destination as "Corvexa archived pages <site><date>"; the tree's path.
    // domain: the site's host, "" for none; sessionParam: "" to keep session parameters.
    static QString convertArchive(const QString &archive, const QString &destination, const QString &treeName,
                                  const QString &domain, const QString &sessionParam);

private:
    QString destinationFolder() const;
    void rememberDestination(const QString &folder) const;
    static void convertPage(const QString &archive, const QString &name, const QString &tree,
                            const QString &domain, const QString &sessionParam);

    VaraZadorirHub &hub;
};
