// Saved crawl data: the checks made on a whole file before anything is made of it, and the records
// made again from their dictionaries.
#include "CrawlDataReader.h"

#include "CrawlDataKeys.h"
#include "StoredValue.h"
#include "Log.h"
#include "VaraZadorirUrl.h"

#include <algorithm>
#include <limits>

namespace {

using Ref = KeyedArchiveReader::Ref;
using Kind = KeyedArchiveReader::Kind;
using Keys = CrawlDataKeys;
using Value = StoredValue;

// One message serves a root that is no dictionary, a link array that is missing or of another
// kind, and an empty one.
const QString kNoLinkData = QStringLiteral("Either the file is the wrong type of file or contains no link data.");

Failure notA(const QString &key, const char *what)
{
    return Failure{QStringLiteral("\"%1\" is not %2.").arg(key, QLatin1String(what))};
}

Failure entryNotADictionary(const QString &key)
{
    return Failure{QStringLiteral("\"%1\" holds an entry that is not a dictionary.").arg(key)};
}

}  // namespace

// Can be called again on the same reader. What the last file left is dropped first, so a failure
// here leaves no refs that belong to an older archive.
Result<void> CrawlDataReader::open(const QByteArray &bytes)
{
    links_ = 0;
    words_ = orphans_ = insecure_ = siteID_ = siteName_ = std::nullopt;
    if (Result<void> opened = archive_.open(bytes); !opened)
        return opened;
    // Key texts are looked up once for each key number. readLink() then gets from an entry to its
    // slot by array index, instead of hashing the same texts again for every link; -1 marks a text
    // that is no link key.
    linkKeyOf_.assign(size_t(archive_.keyCount()), -1);
    for (int n = 0; n < archive_.keyCount(); ++n)
        linkKeyOf_[size_t(n)] = Keys::linkKeyOf(archive_.keyText(n));
    Result<void> shape = checkShape();
    // checkShape() may have noted optional members before it failed. links_ needs no reset, as it
    // is set only when the checks succeed.
    if (!shape)
        words_ = orphans_ = insecure_ = siteID_ = siteName_ = std::nullopt;
    return shape;
}

// Checks kinds and notes refs without making a record, so a bad entry near the end refuses the
// file before the owner hears of the first link. The values inside a link or a word are not
// checked here; their conversions deal with them at load time.
Result<void> CrawlDataReader::checkShape()
{
    const Ref root = archive_.root();
    const bool dictionary = archive_.kind(root) == Kind::Dictionary;
    // An empty dictionary is just logged here; it finds no links in the loop and is refused by the
    // link array test below.
    if (!dictionary || archive_.count(root) == 0)
        hsLog(1, QStringLiteral("loadDataFromDictionary: empty dictrionary"));
    if (!dictionary)
        return Failure{kNoLinkData};
    std::optional<Ref> links;
    // Root keys outside this list are passed over, and a key that occurs twice leaves its later
    // value.
    for (qsizetype i = 0; i < archive_.count(root); ++i) {
        const QString &key = archive_.keyText(archive_.keyNumber(archive_.key(root, i)));
        const Ref value = archive_.member(root, i);
        if (key == Keys::varazadorirUrls)
            links = value;
        else if (key == Keys::misspelledWordDictionary)
            words_ = value;
        else if (key == Keys::orphanCollection)
            orphans_ = value;
        else if (key == Keys::insecureList)
            insecure_ = value;
        else if (key == Keys::selectedSiteID)
            siteID_ = value;
        else if (key == Keys::selectedSiteName)
            siteName_ = value;
    }
    const bool linkArray = links && archive_.kind(*links) == Kind::Array;
    hsLog(2, QStringLiteral("fileDict has %1 entries, lcurl array %2")
                 .arg(archive_.count(root))
                 .arg(linkArray ? archive_.count(*links) : 0));
    if (!linkArray || archive_.count(*links) == 0) {
        hsLog(1, kNoLinkData);
        return Failure{kNoLinkData};
    }
    // readLink() walks each element as a dictionary without testing it, so another kind has to
    // stop the file here.
    for (qsizetype i = 0; i < archive_.count(*links); ++i) {
        if (archive_.kind(archive_.element(*links, i)) != Kind::Dictionary)
            return entryNotADictionary(Keys::varazadorirUrls);
    }
    // The other members may be absent, but one of these three with the wrong kind fails the whole
    // file. The site ID and name get no kind test.
    if (words_ && archive_.kind(*words_) != Kind::Dictionary)
        return notA(Keys::misspelledWordDictionary, "a dictionary");
    if (orphans_ && archive_.kind(*orphans_) != Kind::Array)
        return notA(Keys::orphanCollection, "an array");
    if (insecure_) {
        if (archive_.kind(*insecure_) != Kind::Array)
            return notA(Keys::insecureList, "an array");
        for (qsizetype i = 0; i < archive_.count(*insecure_); ++i) {
            if (archive_.kind(archive_.element(*insecure_, i)) != Kind::Dictionary)
                return entryNotADictionary(Keys::insecureList);
        }
    }
    // Set last, because linkCount() and loadDataFromDictionary() take a non-zero links_ to mean
    // that the checks passed.
    links_ = *links;
    return {};
}

qsizetype CrawlDataReader::linkCount() const
{
    return links_ ? archive_.count(links_) : 0;
}

// Record i and inPageStore[i] belong to the same link, in file order. Without an accepted file the
// contents come back empty and no error is reported.
CrawlDataReader::Contents CrawlDataReader::loadDataFromDictionary(VaraZadorirUrlOwner *owner) const
{
    Contents contents;
    if (!links_)
        return contents;
    const qsizetype count = linkCount();
    contents.records.reserve(count);
    contents.inPageStore.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        bool inPageStore = false;
        contents.records.append(readLink(archive_.element(links_, i), owner, inPageStore));
        contents.inPageStore.push_back(inPageStore);
    }
    if (words_) {
        // The words are the keys of this dictionary. One whose value does not convert to a list of
        // texts is still kept, with an empty list.
        for (qsizetype i = 0; i < archive_.count(*words_); ++i) {
            const QString &word = archive_.keyText(archive_.keyNumber(archive_.key(*words_, i)));
            contents.misspelledWords.insert(
                word, Value::texts(archive_.value(archive_.member(*words_, i))).value_or(QStringList()));
        }
    }
    if (orphans_)
        contents.orphanCollection = archive_.value(*orphans_).toList();
    if (insecure_) {
        // In the form a crawl makes them, whatever kinds the file holds.
        for (qsizetype i = 0; i < archive_.count(*insecure_); ++i) {
            const QVariantMap stored = archive_.value(archive_.element(*insecure_, i)).toMap();
            QVariantMap entry;
            // Just these three fields are carried over. A url or array that does not convert
            // becomes empty instead of dropping the entry, so the list keeps its length.
            entry.insert(Keys::insecureType, Value::int32(stored.value(Keys::insecureType)));
            entry.insert(Keys::insecureUrl, Value::text(stored.value(Keys::insecureUrl)).value_or(QString()));
            entry.insert(Keys::insecureArray, Value::texts(stored.value(Keys::insecureArray)).value_or(QStringList()));
            contents.insecureList.append(entry);
        }
    }
    if (siteID_)
        contents.siteID = Value::text(archive_.value(*siteID_));
    if (siteName_)
        contents.siteName = Value::text(archive_.value(*siteName_)).value_or(QString());
    hsLog(2, QStringLiteral("have loaded %1 urls, site is %2").arg(count).arg(contents.siteName));
    return contents;
}

// The values are applied in the order the record's setters expect: the occurrences (which tell the
// owner each page), the addresses (which register the record with the owner), then the facts.
CrawlDataReader::Record CrawlDataReader::readLink(Ref link, VaraZadorirUrlOwner *owner, bool &inPageStore) const
{
    // One slot for each link key. Collecting the values first frees the setters from the order of
    // entries in the file; a key the link lacks leaves an invalid QVariant, which goes through the
    // same conversions.
    QVariant v[Keys::LinkKeyCount];
    for (qsizetype j = 0; j < archive_.count(link); ++j) {
        const int k = linkKeyOf_[size_t(archive_.keyNumber(archive_.key(link, j)))];
        if (k >= 0)
            v[k] = archive_.value(archive_.member(link, j));
    }
    const Record record = VaraZadorirUrl::initWithOwner(owner);
    record->setOnPageName(Value::texts(v[Keys::OnPageName]));
    for (const QString &page : Value::texts(v[Keys::OnPageUrl]).value_or(QStringList()))
        record->addOnPageUrl(page);
    record->setOnPageLinkText(Value::texts(v[Keys::OnPageLinkText]));
    record->setNoFollowArray(Value::flags(v[Keys::NoFollow]));
    record->setLinkText(Value::text(v[Keys::LinkText]));
    record->setLinkPageTitle(Value::text(v[Keys::LinkPageTitle]));
    record->setLinkUrl(Value::text(v[Keys::LinkUrl]), false);
    record->setStatus(Value::text(v[Keys::Status]));
    record->setRedir(Value::text(v[Keys::Redir]));
    // Called only when there is a text, so that otherwise the record keeps the value it started
    // with. Headings and the last-modified text below are handled alike.
    if (const auto refresh = Value::text(v[Keys::MetaRefresh]))
        record->setMetaRefresh(*refresh);
    record->setRedirectCount(Value::int32(v[Keys::RedirectCount]));
    record->setActualLinkUrl();
    record->setChangeFrequency(Value::text(v[Keys::ChangeFrequency]));
    record->setMetaDescription(Value::text(v[Keys::MetaDescription]));
    record->setCanonical(Value::text(v[Keys::Canonical]));
    if (const auto headings = Value::texts(v[Keys::Headings]))
        record->setHeadings(*headings);
    record->setKeywords(Value::text(v[Keys::Keywords]));
    record->setValidatorStatus(Value::text(v[Keys::ValidatorStatus]));
    if (const auto modified = Value::text(v[Keys::TargetLastModified]))
        record->setTargetLastModified(*modified);
    record->setTimestamp(Value::text(v[Keys::Timestamp]));
    record->setFileSize(Value::int32(v[Keys::FileSizeBytes]));
    // Stored in KB; the record takes bytes and keeps KB again.
    const qint64 compressed = qint64(Value::int32(v[Keys::FileSizeCompressed])) * 1024;
    // The product is made in 64 bits: 3,000,000 KB is 3,072,000,000 bytes, past the 32-bit maximum
    // of 2,147,483,647, and is held at that maximum instead of overflowing.
    record->setFileSizeCompressed(
        int(std::clamp<qint64>(compressed, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    record->setDistanceFromHome(Value::int32(v[Keys::DistanceFromHome]));
    record->setWordCount(Value::int32(v[Keys::WordCount]));
    record->setSpellingCount(Value::int32(v[Keys::SpellingCount]));
    record->setGrammarCount(Value::int32(v[Keys::GrammarCount]));
    record->setValidatorErrors(Value::int32(v[Keys::ValidatorErrors]));
    record->setValidatorWarnings(Value::int32(v[Keys::ValidatorWarnings]));
    record->setResponseTimeInterval(Value::number(v[Keys::ResponseTimeInterval]));
    record->setLoadTimeInterval(Value::number(v[Keys::LoadTimeInterval]));
    record->setIsHTML(Value::flag(v[Keys::IsHTML]));
    record->setIsStartingPoint(Value::flag(v[Keys::IsStartingPoint]));
    record->setIsInternal(Value::flag(v[Keys::IsInternal]));
    record->setIsImage(Value::flag(v[Keys::IsImage]));
    record->setIsBlacklisted(Value::flag(v[Keys::IsBlacklisted]));
    record->setIsInBadCollection(Value::flag(v[Keys::IsInBadCollection]));
    record->setHeadContainsNoIndex(Value::flag(v[Keys::HeadContainsNoIndex]));
    record->setHeadContainsNoFollow(Value::flag(v[Keys::HeadContainsNoFollow]));
    record->setKeywordStuffed(Value::flag(v[Keys::IsKeywordStuffed]));
    // This flag is not set on the record; it goes back through the reference for the caller to
    // store beside it.
    inPageStore = Value::flag(v[Keys::IsInSEOManagersCollection]);
    return record;
}
