#pragma once

#include "KeyedArchiveReader.h"
#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class VaraZadorirUrl;
class VaraZadorirUrlOwner;

// Saved crawl data, read back in two steps: open() checks the whole file and its shape (a root
// dictionary with at least one link, every link and insecure-content entry a dictionary, each list
// and index of the kind it must be) and makes nothing; then loadDataFromDictionary() makes the records
// for their owner, in file order, so that a caller can empty its own lists between the two and keep
// them when the file is refused.
//
// Values of another kind than the format gives read as if absent. Failures are user-readable texts.
// One thread at a time.
class CrawlDataReader {
public:
    using Record = std::shared_ptr<VaraZadorirUrl>;

    struct Contents {
        // Every link of the file, in order, made for the owner (which was told each record's URL and
        // each page it occurs on as the record was made).
        QList<Record> records;
        // Per record: it belongs in the page store.
        std::vector<bool> inPageStore;
        // Misspelt word to the link URLs of its pages (empty when the file has no index).
        QHash<QString, QStringList> misspelledWords;
        QVariantList orphanCollection;
        // Entries with "type" (int), "url" (text) and "array" (a list of texts), as a crawl makes them.
        QList<QVariantMap> insecureList;
        std::optional<QString> siteID;
        QString siteName;
    };

    Result<void> open(const QByteArray &bytes);
    // 0 until open() succeeds.
    qsizetype linkCount() const;
    // After open() succeeded; answers nothing made otherwise.
    Contents loadDataFromDictionary(VaraZadorirUrlOwner *owner) const;

private:
    Result<void> checkShape();
    Record readLink(KeyedArchiveReader::Ref link, VaraZadorirUrlOwner *owner, bool &inPageStore) const;

    KeyedArchiveReader archive_;
    std::vector<int> linkKeyOf_;  // per archive key number: the link key, or -1
    // The root's entries: the links (0 until a file is accepted), the others none when absent.
    KeyedArchiveReader::Ref links_ = 0;
    std::optional<KeyedArchiveReader::Ref> words_, orphans_, insecure_, siteID_, siteName_;
};
