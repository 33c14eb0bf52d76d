#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QObject;

// The site's configuration as a crawl controller asks for it: start address, scope lists, site id and
// the status line of a finished crawl. The defaults are the neutral answers (nothing done, "", no
// list); the application's adapter overrides what its site settings provide.
class HlvnConfigManager {
public:
    virtual ~HlvnConfigManager();

    // The start address of the site ("" when none, never missing).
    virtual QString getStartingUrlForCurrentSite(QObject *ignored = nullptr);
    virtual void setStartingUrlForCurrentSite(const QString &url);
    virtual void synchronise();
    virtual void weHaveNewData();
    virtual void setStatusForCurrentSite(const QString &status);
    virtual void setDateStampForCurrentSite(const QDateTime &when);
    virtual QString getIDForCurrentSite();
    virtual QString getNameForCurrentSite();
    // The folder the site's page archive is saved to without asking; "" when none is remembered.
    virtual QString getArchiveDirectoryForCurrentSite();
    virtual void setArchiveDirectory(const QString &folder);
    // Scope lists; none means no terms.
    virtual std::optional<QStringList> getCheckBlacklistArray();
    virtual std::optional<QStringList> getFollowBlacklistArray();
    virtual std::optional<QStringList> getFollowWhitelistArray();
    virtual std::optional<QStringList> getIgnoreArray();
    // The sitemap rule for a page; none when no rule applies.
    virtual std::optional<QVariantMap> ruleThatApplies(const QString &url);
    // Where the sitemap save panel starts and the name it offers ("" for none), and what the user
    // chose last (none when no panel was shown).
    virtual QString getSitemapSaveDirectory();
    virtual QString getSitemapSaveFilename();
    virtual void setSitemapSaveDirectory(const std::optional<QString> &path);
    virtual void setSitemapSaveFilename(const std::optional<QString> &name);
    // Told before each upload from the FTP sheet, with the crawl controller whose sheet it is.
    virtual void saveFtpDetails(QObject *hub);
    // The text with every character that cannot stand in a file name written "-".
    virtual QString filenameFromURL(const QString &text);

    // An ignore field's text as a list: split on ",", each item trimmed of whitespace and line ends,
    // empty items dropped; none when nothing is left.
    static std::optional<QStringList> ignoreArrayFromText(const QString &text);
};
