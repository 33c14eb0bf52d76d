#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Rewrites the bytes of one archived page so that, in the browsable copy of the archive, its links lead
// to the archived copies of the site's pages while images and style sheets still come from the live
// site. One forward pass over the bytes: small per-keyword counters recognise <a href>, <base href>,
// <link href>, <img src/srcset> and <frame src>, outside comments, scripts and style sheets; every
// other byte is copied unchanged, and each recognised value is replaced by what LinkRewriteRules
// makes of it.
//
// A replacement is escaped for the attribute it stands in (a quote or space it holds cannot end the
// attribute) and written as UTF-8. A value is kept whole however long it is.
//
// Construction is the factory initWithData, which runs the pass; it declines (none) a page that holds
// none of "href", "HREF", "frameset", "FRAMESET" and is no meta-refresh page, and missing data. Pure:
// one object per page, used by one thread; nothing shared.
class LinkRelativizer {
public:
    // domain: the site's host name (none: page links stay, resources stay relative); depth: folders
    // above the page in the browsable copy; sessionId: the session parameter with its "=" to remove
    // from page links, none to keep it.
    static std::optional<LinkRelativizer> initWithData(const std::optional<QByteArray> &data,
                                                       const std::optional<QString> &domain, int depth,
                                                       const std::optional<QString> &sessionId);

    const QByteArray &outputData() const { return output; }
    // The encoding attribute values are read in: UTF-8 unless the page names a charset the page
    // parser knows.
    HsStringEncoding getUseEncoding() const { return useEncoding; }

private:
    LinkRelativizer() = default;
    static bool carriesMarkers(const QByteArray &data);

    QByteArray output;
    HsStringEncoding useEncoding = HsEncoding::UTF8;
};
