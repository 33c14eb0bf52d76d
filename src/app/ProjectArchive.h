#pragma once

#include "ProjectMatches.h"
#include "ProjectPages.h"
#include "Result.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class VaraZadorirUrlOwner;

// A project file: one keyed archive whose root dictionary holds the project's settings beside the two
// page lists ("oldCollection", "newCollection") and the match list ("matches"). Reading checks the
// whole file before anything is made from it and answers plain project data; applying it is the
// caller's business. Both directions run on the calling thread and use the thread pool for long lists.
// Failures come back as user-readable texts; nothing is written unless the whole file could be.
class ProjectArchive {
public:
    using PageList = ProjectPages::PageList;
    using MatchList = ProjectMatches::MatchList;

    struct Contents {
        QVariantMap settings;              // every other root key, as stored (not checked: see settingIsAcceptable)
        std::optional<PageList> oldPages;  // none when the file has no list for the site
        std::optional<PageList> newPages;
        std::optional<MatchList> matches;
        QStringList notes;  // addresses the matches name that no page has, in the matches' order
    };

    // The settings a project holds, in the order they are applied.
    static QStringList settingsKeys();
    // False for a value of the wrong kind or out of range, and for a key that is no project setting.
    static bool settingIsAcceptable(const QString &key, const QVariant &value);

    // Lists that are absent or empty are left out of the file.
    static Result<void> write(const QString &path, const QVariantMap &settings, const std::optional<PageList> &oldPages,
                              const std::optional<PageList> &newPages, const MatchList &matches);
    // The records are made for `owner`. Matches find their pages in the file's page lists, or for a site
    // whose list the file lacks, in `oldPagesIfAbsent` / `newPagesIfAbsent`.
    static Result<Contents> read(const QString &path, VaraZadorirUrlOwner *owner,
                                 const std::optional<PageList> &oldPagesIfAbsent,
                                 const std::optional<PageList> &newPagesIfAbsent);
};
