#pragma once

#include "VaraZadorirUrl.h"

#include <QList>
#include <QStringList>

// The occurrence lists of a record, parallel by index though not always of equal length (some kinds
// of occurrence carry no nofollow flag, and saved data may restore the lists separately).
struct VaraZadorirUrl::Occurrences {
    QStringList onPageName;
    QStringList onPageUrl;
    QStringList onPageLinkText;
    QList<bool> nofollow;
    // The nofollow list was replaced by none: flags added later are not kept.
    bool nofollowMissing = false;
};
