#pragma once

#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class HlvnDataObject;
class VaraZadorirUrl;

// Saved crawl data, written: one keyed archive whose root dictionary holds a crawl's link records
// (every one, or only those in the bad collection) with their page facts, the misspelt-word index, the
// orphan-page list, the insecure-content list and the site's identity. The writer only reads what it is
// given; the crawl controller hands over its lists as they are.
//
// Runs on the calling thread (also a background one, when the progress callback is safe to call there).
// Fails only when a value of the orphan or insecure list cannot be stored, or the archive would be too
// large; the text says why.
class CrawlDataWriter {
public:
    using Record = std::shared_ptr<VaraZadorirUrl>;

    struct Source {
        // The crawl list in discovery order; entries that are not link records are passed over.
        QList<std::shared_ptr<HlvnDataObject>> collection;
        // Whether a record is in the page store; none counts every record as outside it.
        std::function<bool(const Record &)> inPageStore;
        // Misspelt word to the pages it occurs on; written only when spelling was checked.
        bool checkSpelling = false;
        QHash<QString, QList<Record>> misspelledWords;
        QVariantList orphanCollection;
        QList<QVariantMap> insecureList;
        QString siteID;
        QString siteName;
        // (status text, maximum, value): told once per change of the whole percentage written.
        std::function<void(const QString &, int, int)> progress;
    };

    // The archive's bytes, or none when no record qualifies (then no file is to be written).
    static Result<std::optional<QByteArray>> getDataWithAllLinks(const Source &source, bool allLinks);
};
