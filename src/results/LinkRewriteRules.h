#pragma once

#include <QString>
#include <optional>

// What the link relativizer writes in place of one decoded attribute value of an archived page: page
// links lead to the archived copies (named by ArchiveName, so that they name the files the browsable
// copy writes), resources are made absolute on the live site, a base address is remembered and
// replaced by "./".
//
// Links that do not lead to the site's pages are left as they are: another host (also one that merely
// ends with or contains the site's name), a scheme other than http and https (mailto:, javascript:,
// tel:, ...), a value that is only a fragment. A relative path never climbs above the archive's root.
//
// One object per page and thread; never fails (a value it cannot place comes back unchanged).
class LinkRewriteRules {
public:
    // domain: the site's host name, none to leave page links as they are and resources relative.
    // depth: folders above the page inside the archive. sessionParam: the session parameter with its
    // "=", none to keep it.
    LinkRewriteRules(std::optional<QString> domain, int depth, std::optional<QString> sessionParam);

    // <a href> and <frame src>.
    QString processLinkUrl(const QString &value) const;
    // <img src> and <link href>: the absolute address, or the value when there is none.
    QString processImgUrl(const QString &value);
    // <img srcset>: each candidate's address made absolute, its descriptor kept.
    QString processImgSet(const QString &value);
    // <base href>: remembered for later resources; "./" takes its place.
    QString processBaseUrl(const QString &value);
    std::optional<QString> absolutizeUrl(const QString &value);

    // The page path of an address on the site below the archive's root ("" for the root itself), its
    // query kept and the session parameter removed; none for an address elsewhere or of another kind.
    std::optional<QString> sitePathOf(const QString &value) const;

private:
    QString linkToSitePath(const QString &pathAndQuery, bool bare) const;
    QString linkToRelativePath(const QString &value) const;
    QString withoutSession(const QString &text) const;

    std::optional<QString> domain;
    int depth = 0;
    std::optional<QString> sessionParam;
    std::optional<QString> baseUrl;
};
