#pragma once

#include <QString>
#include <functional>

struct MatchRecord;

// Page addresses relative to their site's root, and the display texts of a match record's two
// pages (cached in the record on first use). The roots come from the two crawl controllers'
// starting directories, through the providers handed in.
class SiteRelativeUrl {
public:
    using RootProvider = std::function<QString()>;

    SiteRelativeUrl() = default;
    SiteRelativeUrl(RootProvider oldRoot, RootProvider newRoot);

    void setOldRootProvider(RootProvider provider) { m_oldRoot = std::move(provider); }
    void setNewRootProvider(RootProvider provider) { m_newRoot = std::move(provider); }
    QString oldRoot() const { return m_oldRoot ? m_oldRoot() : QString(); }
    QString newRoot() const { return m_newRoot ? m_newRoot() : QString(); }

    // The URL with the root cut off (root matched as plain text); the part after the host when
    // the root is empty, "/" alone, or not in the URL. A URL that holds characters a URL may not
    // (a space, a quote, a non-ASCII letter) is cut in its encoded form.
    static QString url(const QString &url, const QString &withoutDir);
    // The text with every character a URL may not hold written as UTF-8 %XX: spaces, controls,
    // non-ASCII letters, quotes, "<", ">", backslash, "^", grave accent, braces, "|", brackets outside
    // the host, a "%" not before two hex digits, every "#" after the first. A valid URL is unchanged.
    static QString encoded(const QString &url);
    // The part of the URL after its host ("/" when nothing follows); unparseable or host-less
    // texts come back unchanged.
    static QString urlWithoutDomain(const QString &url);

    QString fromUrlForDisplayFromMatch(MatchRecord &match) const;
    QString toUrlForDisplayFromMatch(MatchRecord &match) const;
    static QString fromTitleForDisplayFromMatch(MatchRecord &match);
    static QString toTitleForDisplayFromMatch(MatchRecord &match);

private:
    RootProvider m_oldRoot;
    RootProvider m_newRoot;
};
