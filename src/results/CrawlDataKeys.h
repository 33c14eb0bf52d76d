#pragma once

#include <QHash>
#include <QString>

// The key texts of saved crawl data: the root dictionary's and those of one link's dictionary. The
// link keys are numbered in the order a link is written and read back. Made once; any thread.
class CrawlDataKeys {
public:
    // clang-format off
    enum Link {
        OnPageName, OnPageUrl, OnPageLinkText, LinkedImages, NoFollow, LinkText, LinkPageTitle, LinkUrl, Status,
        Redir, MetaRefresh, RedirectCount, ActualLinkUrl, ChangeFrequency, MetaDescription, Canonical, Headings,
        Keywords, ValidatorStatus, TargetLastModified, Timestamp, FileSizeBytes, FileSize, FileSizeCompressed,
        DistanceFromHome, WordCount, SpellingCount, GrammarCount, ValidatorErrors, ValidatorWarnings,
        ResponseTimeInterval, LoadTimeInterval, IsHTML, IsImage, IsStartingPoint, IsInternal, IsBlacklisted,
        IsInBadCollection, HeadContainsNoIndex, HeadContainsNoFollow, IsKeywordStuffed, IsInSEOManagersCollection,
        LinkKeyCount
    };
    // clang-format on

    static const QString misspelledWordDictionary;
    static const QString varazadorirUrls;
    static const QString orphanCollection;
    static const QString insecureList;
    static const QString selectedSiteID;
    static const QString selectedSiteName;
    // The fields of an insecure-content entry.
    static const QString insecureType;
    static const QString insecureUrl;
    static const QString insecureArray;

    static const QString &linkKey(Link key);
    // -1 for a text that is no link key.
    static int linkKeyOf(const QString &text);

private:
    CrawlDataKeys();
    static const CrawlDataKeys &table();

    QString names_[LinkKeyCount];
    QHash<QString, int> index_;
};
