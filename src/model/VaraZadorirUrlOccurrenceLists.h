#pragma once

#include "OccurrenceTextPool.h"
#include "PackedIdList.h"
#include "VaraZadorirUrl.h"


// The occurrence lists of a record, parallel by index though not always of equal length (some kinds
// of occurrence carry no nofollow flag, and saved data may restore the lists separately). The texts
// live in the text pools, one for each list; the lists hold their ids.
struct VaraZadorirUrl::Occurrences {
    PackedIdList onPageName;
    PackedIdList onPageUrl;
    PackedIdList onPageLinkText;
    PackedIdList nofollow;  // 1 for a nofollow occurrence, else 0; a run of equal flags takes a few bytes
    // The nofollow list was replaced by none: flags added later are not kept.
    bool nofollowMissing = false;

    Occurrences() = default;
    Occurrences(const Occurrences &) = delete;
    Occurrences &operator=(const Occurrences &) = delete;
    ~Occurrences()
    {
        OccurrenceTextPool::pageNames().release(onPageName);
        OccurrenceTextPool::pageUrls().release(onPageUrl);
        OccurrenceTextPool::linkTexts().release(onPageLinkText);
    }

    // Replaces a list by the ids of the texts in the list's pool.
    static void replace(PackedIdList &list, OccurrenceTextPool &pool, const QStringList &texts)
    {
        pool.release(list);
        list.clear();
        for (const QString &text : texts)
            list.append(pool.intern(text));
    }
};
