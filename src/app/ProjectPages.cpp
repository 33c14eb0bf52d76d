// Page lists of project files: the stored values of a record, by page key, and the blocks that move
// them between the records and the archive.
#include "ProjectPages.h"

#include "StoredValue.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// The keys of a page dictionary.
// clang-format off
enum PageKey {
    NoFollow, LinkText, LinkPageTitle, LinkUrl, Status, Redir, RedirectCount, HasHadSlashTrimmed,
    HasHadRedirSlashTrimmed, ChangeFrequency, MetaDescription, Canonical, Headings, Keywords,
    TargetLastModified, Timestamp, FileSizeBytes, FileSize, FileSizeCompressed, DistanceFromHome, WordCount,
    ResponseTimeInterval, LoadTimeInterval, IsHTML, IsImage, IsStartingPoint, IsInternal, IsBlacklisted,
    IsInBadCollection, HeadContainsNoIndex, HeadContainsNoFollow, IsKeywordStuffed, PageKeyCount
};

const char *const kPageKeyNames[PageKeyCount] = {
    "nofollow", "linkText", "linkPageTitle", "linkUrl", "status", "redir", "redirectCount", "hasHadSlashTrimmed",
    "hasHadRedirSlashTrimmed", "changeFrequency", "metaDescription", "canonical", "headings", "keywords",
    "targetLastModified", "timestamp", "fileSizeBytes", "fileSize", "fileSizeCompressed", "distanceFromHome",
    "wordCount", "responseTimeInterval", "loadTimeInterval", "isHTML", "isImage", "isStartingPoint", "isInternal",
    "isBlacklisted", "isInBadCollection", "headContainsNoIndex", "headContainsNoFollow", "isKeywordStuffed"};
// clang-format on

// Page dictionaries are many: their keys are made once, and a dictionary is filled in key order
// (appending to the sorted map) and read by one pass over its entries.
struct PageKeys {
    QString names[PageKeyCount];
    int sorted[PageKeyCount];
    QHash<QString, int> index;

    PageKeys()
    {
        for (int k = 0; k < PageKeyCount; ++k) {
            names[k] = QLatin1String(kPageKeyNames[k]);
            sorted[k] = k;
            index.insert(names[k], k);
        }
        std::sort(std::begin(sorted), std::end(sorted), [this](int a, int b) { return names[a] < names[b]; });
    }
};

const PageKeys &pageKeys()
{
    static const PageKeys keys;
    return keys;
}

// A record's stored values, by page key; an invalid QVariant for a value the record does not write.
void pageValues(const VaraZadorirUrl &page, QVariant (&v)[PageKeyCount])
{
    QVariantList nofollow;
    for (bool flag : page.getNofollowArray())
        nofollow.append(flag);
    v[NoFollow] = nofollow;
    v[LinkText] = page.getLinkText();
    v[LinkPageTitle] = page.getLinkPageTitle();
    v[LinkUrl] = page.getLinkUrl();
    v[Status] = page.getStatus();
    v[Redir] = page.getRedir();
    v[RedirectCount] = page.getRedirectCount();
    v[HasHadSlashTrimmed] = page.getHasHadSlashTrimmed();
    v[HasHadRedirSlashTrimmed] = page.getHasHadRedirSlashTrimmed();
    v[ChangeFrequency] = page.getChangeFrequency();
    v[MetaDescription] = page.getMetaDescription();
    v[Canonical] = page.getCanonical();
    v[Headings] = QVariant(page.getHeadings().value_or(QStringList()));
    v[Keywords] = page.getKeywords();
    // Written only when the record has one.
    const std::optional<QString> modified = page.getTargetLastModified();
    v[TargetLastModified] = modified ? QVariant(*modified) : QVariant();
    v[Timestamp] = page.getTimestamp();
    v[FileSizeBytes] = page.getFileSizeInBytes();
    v[FileSize] = static_cast<qint32>(page.getFilesize());
    v[FileSizeCompressed] = static_cast<qint32>(page.getFilesizecompressed());
    v[DistanceFromHome] = page.getDistanceFromHome();
    v[WordCount] = page.getWordCount();
    v[ResponseTimeInterval] = page.getResponseTime();
    v[LoadTimeInterval] = page.getLoadTime();
    v[IsHTML] = page.getIsHTML();
    v[IsImage] = page.getIsImage();
    v[IsStartingPoint] = page.isStartingPoint();
    v[IsInternal] = page.isInternal();
    v[IsBlacklisted] = page.isBlacklisted();
    v[IsInBadCollection] = page.isInBadCollection();
    v[HeadContainsNoIndex] = page.getHeadContainsNoIndex();
    v[HeadContainsNoFollow] = page.getHeadContainsNoFollow();
    v[IsKeywordStuffed] = page.isKeywordStuffed();
}

// A record made again from its stored values (as pageValues gave them, or as another writer wrote them).
ProjectPages::Page pageFromValues(VaraZadorirUrlOwner *owner, const QVariant (&v)[PageKeyCount])
{
    ProjectPages::Page page = VaraZadorirUrl::initWithOwner(owner);
    QList<bool> nofollow;
    for (const QVariant &flag : v[NoFollow].toList())
        nofollow.append(StoredValue::flag(flag));
    page->setNoFollowArray(nofollow);
    page->setLinkText(StoredValue::text(v[LinkText]));
    page->setLinkPageTitle(StoredValue::text(v[LinkPageTitle]));
    // The addresses before the slash flags, which then give the address its "/" back.
    if (const auto url = StoredValue::text(v[LinkUrl]))
        page->setLinkUrl(*url, false);
    page->setStatus(StoredValue::text(v[Status]));
    if (const auto redir = StoredValue::text(v[Redir]))
        page->setRedir(*redir);
    page->setRedirectCount(StoredValue::int32(v[RedirectCount]));
    page->setHasHadSlashTrimmed(StoredValue::flag(v[HasHadSlashTrimmed]));
    page->setHasHadRedirSlashTrimmed(StoredValue::flag(v[HasHadRedirSlashTrimmed]));
    page->setChangeFrequency(StoredValue::text(v[ChangeFrequency]));
    page->setMetaDescription(StoredValue::text(v[MetaDescription]));
    page->setCanonical(StoredValue::text(v[Canonical]));
    if (v[Headings].typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &heading : v[Headings].toList()) {
            if (const auto h = StoredValue::text(heading))
                list.append(*h);
        }
        page->setHeadings(list);
    }
    page->setKeywords(StoredValue::text(v[Keywords]));
    if (const auto modified = StoredValue::text(v[TargetLastModified]))
        page->setTargetLastModified(*modified);
    page->setTimestamp(StoredValue::text(v[Timestamp]));
    page->setFileSize(StoredValue::int32(v[FileSizeBytes]));
    const qint64 compressed = qint64(StoredValue::int32(v[FileSizeCompressed])) * 1024;
    page->setFileSizeCompressed(static_cast<int>(
        std::clamp<qint64>(compressed, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    page->setDistanceFromHome(StoredValue::int32(v[DistanceFromHome]));
    page->setWordCount(StoredValue::int32(v[WordCount]));
    page->setResponseTimeInterval(StoredValue::number(v[ResponseTimeInterval]));
    page->setLoadTimeInterval(StoredValue::number(v[LoadTimeInterval]));
    page->setIsHTML(StoredValue::flag(v[IsHTML]));
    page->setIsImage(StoredValue::flag(v[IsImage]));
    page->setIsStartingPoint(StoredValue::flag(v[IsStartingPoint]));
    page->setIsInternal(StoredValue::flag(v[IsInternal]));
    page->setIsBlacklisted(StoredValue::flag(v[IsBlacklisted]));
    page->setIsInBadCollection(StoredValue::flag(v[IsInBadCollection]));
    page->setHeadContainsNoIndex(StoredValue::flag(v[HeadContainsNoIndex]));
    page->setHeadContainsNoFollow(StoredValue::flag(v[HeadContainsNoFollow]));
    page->setKeywordStuffed(StoredValue::flag(v[IsKeywordStuffed]));
    return page;
}

// Page lists are long: their values are gathered a block at a time on the pool's threads (reading
// records, or the checked archive, from several threads at once is safe), and the records written or
// made from them in order on this one.
constexpr qsizetype kPageBlock = 2048;

struct PageSlot {
    QVariant v[PageKeyCount];
    ProjectPages::Page page;  // made on the pool, when that is the same as making it here
    bool linked = false;      // it was given an address
};

}  // namespace

qsizetype ProjectPages::blockSize(qsizetype count)
{
    return std::clamp<qsizetype>(count / 8, kPageBlock, 8 * kPageBlock);
}

// Each page a dictionary in key order, as toTree gives it.
Result<KeyedArchiveWriter::Ref> ProjectPages::write(KeyedArchiveWriter &writer, const PageList &collection)
{
    const PageKeys &keys = pageKeys();
    KeyedArchiveWriter::Ref keyRefs[PageKeyCount];
    for (int k = 0; k < PageKeyCount; ++k)
        keyRefs[k] = writer.string(keys.names[k]);
    const KeyedArchiveWriter::Ref list = writer.reserve();
    std::vector<KeyedArchiveWriter::Ref> pages, pageKeyRefs, pageValueRefs, members;
    pages.reserve(size_t(collection.size()));
    const qsizetype blockPages = blockSize(collection.size());
    std::vector<PageSlot> block(size_t(std::min(blockPages, collection.size())));
    KeyedArchiveWriter::TextBatch texts;
    for (qsizetype start = 0; start < collection.size(); start += blockPages) {
        const qsizetype n = std::min(blockPages, collection.size() - start);
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](PageSlot &slot) {
            if (const ProjectPages::Page &page = collection.at(start + (&slot - block.data())))
                pageValues(*page, slot.v);
        });
        // The block's texts are looked up all at once, then stored in order with the rest.
        texts.clear();
        for (qsizetype j = 0; j < n; ++j) {
            if (!collection.at(start + j))
                continue;
            for (int k : keys.sorted) {
                const QVariant &value = block[size_t(j)].v[k];
                if (value.typeId() == QMetaType::QString) {
                    texts.append(*static_cast<const QString *>(value.constData()));
                } else if (value.typeId() == QMetaType::QStringList) {
                    for (const QString &member : *static_cast<const QStringList *>(value.constData()))
                        texts.append(member);
                }
            }
        }
        writer.lookAhead(texts);
        size_t text = 0;
        for (qsizetype j = 0; j < n; ++j) {
            if (!collection.at(start + j))
                continue;
            QVariant(&v)[PageKeyCount] = block[size_t(j)].v;
            const KeyedArchiveWriter::Ref dictionary = writer.reserve();
            pageKeyRefs.clear();
            pageValueRefs.clear();
            for (int k : keys.sorted) {
                if (!v[k].isValid())
                    continue;
                if (v[k].typeId() == QMetaType::QString) {
                    pageKeyRefs.push_back(keyRefs[k]);
                    pageValueRefs.push_back(writer.string(texts, text++));
                    continue;
                }
                if (v[k].typeId() == QMetaType::QStringList) {
                    // An array of texts, made as the writer makes one from the list.
                    const KeyedArchiveWriter::Ref array = writer.reserve();
                    members.clear();
                    for (qsizetype m = 0; m < static_cast<const QStringList *>(v[k].constData())->size(); ++m)
                        members.push_back(writer.string(texts, text++));
                    writer.setArray(array, members);
                    pageKeyRefs.push_back(keyRefs[k]);
                    pageValueRefs.push_back(array);
                    continue;
                }
                const auto value = writer.value(v[k], 4);
                if (!value)
                    return Failure{value.error()};
                pageKeyRefs.push_back(keyRefs[k]);
                pageValueRefs.push_back(*value);
            }
            writer.setDictionary(dictionary, pageKeyRefs, pageValueRefs);
            pages.push_back(dictionary);
        }
    }
    writer.setArray(list, pages);
    return list;
}

QVariantList ProjectPages::toTree(const PageList &collection)
{
    const PageKeys &keys = pageKeys();
    QVariantList pages;
    pages.reserve(collection.size());
    QVariant v[PageKeyCount];
    for (const Page &page : collection) {
        if (!page)
            continue;
        pageValues(*page, v);
        std::map<QString, QVariant> d;
        for (int k : keys.sorted) {
            if (v[k].isValid())
                d.emplace_hint(d.end(), keys.names[k], std::move(v[k]));
        }
        pages.append(QVariantMap(std::move(d)));
    }
    return pages;
}

ProjectPages::PageList ProjectPages::fromTree(const QVariantList &saved, VaraZadorirUrlOwner *owner)
{
    const PageKeys &keys = pageKeys();
    PageList pages;
    pages.reserve(saved.size());
    QVariant v[PageKeyCount];
    for (const QVariant &item : saved) {
        for (QVariant &value : v)
            value = QVariant();
        const QVariantMap d = item.toMap();
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            const auto found = keys.index.constFind(it.key());
            if (found != keys.index.constEnd())
                v[found.value()] = it.value();
        }
        pages.append(pageFromValues(owner, v));
    }
    return pages;
}

ProjectPages::PageList ProjectPages::read(const KeyedArchiveReader &archive, KeyedArchiveReader::Ref list,
                                          VaraZadorirUrlOwner *owner)
{
    // The archive numbers its key texts: each number is looked up once, not each page's keys.
    const PageKeys &keys = pageKeys();
    std::vector<int> pageKeyOf(size_t(archive.keyCount()));
    for (int n = 0; n < archive.keyCount(); ++n)
        pageKeyOf[size_t(n)] = keys.index.value(archive.keyText(n), -1);
    const qsizetype count = archive.count(list);
    // A record asks its owner, while it is made, how to trim its address, and tells it the result.
    // An owner that trims nothing gets the same records when they are made on the pool without it
    // and handed to it afterwards, in order.
    const bool trimsNothing = !owner || (!owner->shouldIgnoreSessid() && !owner->shouldIgnoreSlash());
    PageList pages;
    pages.reserve(count);
    const qsizetype blockPages = blockSize(count);
    std::vector<PageSlot> block(size_t(std::min(blockPages, count)));
    for (qsizetype start = 0; start < count; start += blockPages) {
        const qsizetype n = std::min(blockPages, count - start);
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](PageSlot &slot) {
            for (QVariant &value : slot.v)
                value = QVariant();
            const KeyedArchiveReader::Ref d = archive.element(list, start + (&slot - block.data()));
            for (qsizetype j = 0; j < archive.count(d); ++j) {
                const int k = pageKeyOf[size_t(archive.keyNumber(archive.key(d, j)))];
                if (k >= 0)
                    slot.v[k] = archive.value(archive.member(d, j));
            }
            if (trimsNothing) {
                slot.page = pageFromValues(nullptr, slot.v);
                slot.linked = slot.v[LinkUrl].typeId() == QMetaType::QString;
            }
        });
        for (qsizetype j = 0; j < n; ++j) {
            PageSlot &slot = block[size_t(j)];
            if (!trimsNothing) {
                pages.append(pageFromValues(owner, slot.v));
                continue;
            }
            slot.page->setOwner(owner);
            if (slot.linked)
                if (owner)
                    owner->addToLookup(slot.page, slot.page->getLinkUrl());
            pages.append(std::move(slot.page));
        }
    }
    return pages;
}
