/*
 * Holds the do-nothing defaults of the site configuration and two text helpers that do real work.
 * The setters drop their argument, so a getter answers the same before and after a set, and an
 * adapter that wants a value remembered has to override both. The helpers keep no state between
 * calls and work from their argument alone.
 */
#include "HlvnConfigManager.h"

HlvnConfigManager::~HlvnConfigManager() = default;

QString HlvnConfigManager::getStartingUrlForCurrentSite(QObject *) { return QStringLiteral(""); }
void HlvnConfigManager::setStartingUrlForCurrentSite(const QString &) {}
void HlvnConfigManager::synchronise() {}
void HlvnConfigManager::weHaveNewData() {}
void HlvnConfigManager::setStatusForCurrentSite(const QString &) {}
void HlvnConfigManager::setDateStampForCurrentSite(const QDateTime &) {}
QString HlvnConfigManager::getIDForCurrentSite() { return QStringLiteral(""); }
QString HlvnConfigManager::getNameForCurrentSite() { return QStringLiteral(""); }
QString HlvnConfigManager::getArchiveDirectoryForCurrentSite() { return QStringLiteral(""); }
void HlvnConfigManager::setArchiveDirectory(const QString &) {}
std::optional<QStringList> HlvnConfigManager::getCheckBlacklistArray() { return std::nullopt; }
std::optional<QStringList> HlvnConfigManager::getFollowBlacklistArray() { return std::nullopt; }
std::optional<QStringList> HlvnConfigManager::getFollowWhitelistArray() { return std::nullopt; }
std::optional<QStringList> HlvnConfigManager::getIgnoreArray() { return std::nullopt; }
std::optional<QVariantMap> HlvnConfigManager::ruleThatApplies(const QString &) { return std::nullopt; }
QString HlvnConfigManager::getSitemapSaveDirectory() { return QStringLiteral(""); }
QString HlvnConfigManager::getSitemapSaveFilename() { return QStringLiteral(""); }
void HlvnConfigManager::setSitemapSaveDirectory(const std::optional<QString> &) {}
void HlvnConfigManager::setSitemapSaveFilename(const std::optional<QString> &) {}
void HlvnConfigManager::saveFtpDetails(QObject *) {}

// Replaces one character by one, so the length stays the same and different texts can give the
// same name: "a/b" and "a.b" both become "a-b". Dots go too, so an extension has to be added
// afterwards.
QString HlvnConfigManager::filenameFromURL(const QString &text)
{
    static const QString unsafe = QStringLiteral("/\\ :.@?#&*{}$!+`|='\"<>");
    QString out = text;
    for (QChar &c : out) {
        if (unsafe.contains(c))
            c = u'-';
    }
    return out;
}

// " a, ,b," gives "a" and "b", while "," gives no list rather than an empty one. Order and
// duplicates are kept.
std::optional<QStringList> HlvnConfigManager::ignoreArrayFromText(const QString &text)
{
    QStringList items;
    for (const QString &piece : text.split(u',')) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    if (items.isEmpty())
        return std::nullopt;
    return items;
}
