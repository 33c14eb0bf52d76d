// Project files: the page lists, the match list and 26 settings in one keyed archive.
#include "HS_AppDelegate.h"

#include "KeyedArchive.h"
#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"
#include "Log.h"
#include "SiteCrawl.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirUrl.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <limits>

namespace {

// These three names share the root dictionary with the setting keys, so none of them may equal a
// key in kSettingRules. saveProjectTo writes them, validateProject checks what stands under them
// and openProjectData reads them back. Renaming one would turn that list in an existing project
// file into an unknown setting, which loading passes over.
const QString kOldCollection = QStringLiteral("oldCollection");
const QString kNewCollection = QStringLiteral("newCollection");
const QString kMatches = QStringLiteral("matches");

// Bool counts as a number, so a flag stored as 1 reads the same as one stored as true. A text such
// as "12" does not count, nor does an invalid QVariant. Rules that must refuse a Bool test for it
// themselves in settingIsAcceptable.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A stored number read by value; anything else (or nothing) reads as the fallback.
double numberValue(const QVariant &v, double fallback = 0.0)
{
    if (!isNumber(v))
        return fallback;
    const double d = v.toDouble();
    // An infinity or NaN is replaced here, so the callers can compare and cast the result without
    // testing for it again.
    return std::isfinite(d) ? d : fallback;
}

// Reads a number into 32 bits by clamping, then dropping the fraction: 3000000000 gives
// 2147483647, -2.7 gives -2, and a text or a missing value gives 0.
qint32 int32Value(const QVariant &v)
{
    const double d = numberValue(v);
    // The limits are tested before the cast, since converting a double outside the range of qint32
    // is undefined behaviour in C++.
    if (d >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (d <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(d);
}

// Any number other than zero is true, so 0.5 is true; a text, even "1", and a missing value read
// as false through the fallback of numberValue.
bool boolValue(const QVariant &v)
{
    return numberValue(v) != 0.0;
}

// Gives nothing for a value of another type instead of converting it, so callers can tell a
// missing text from an empty one.
std::optional<QString> textValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// How a project setting is checked before it is applied.
struct SettingRule {
    // Text and Flag are checked by type alone. The three number kinds also use the range, and
    // WholeNumberOrText accepts a text that spells a whole number.
    enum Kind { Text, Flag, Number, WholeNumber, WholeNumberOrText };
    const char *key;
    Kind kind;
    // The range includes both ends. It is read for the number kinds only, so rows for Text and
    // Flag leave it at zero.
    double minimum = 0;
    double maximum = 0;
};

// This table drives settingsKeys, getAllCurrentSettings and loadSettingsFromSavedData, so a row
// added here is listed, saved and loaded without further code. The value then lives in
// UserDefaults under the same key, except for the two starting directories, which those methods
// route to the crawl objects by name.
const SettingRule kSettingRules[] = {
    {"oldSiteLinksLimit", SettingRule::WholeNumberOrText, 0, 6000000},
    {"newSiteLinksLimit", SettingRule::WholeNumberOrText, 0, 6000000},
    {"oldSiteLevelsLimit", SettingRule::WholeNumberOrText, 0, 100000},
    {"newSiteLevelsLimit", SettingRule::WholeNumberOrText, 0, 100000},
    {"oldSiteSlashButton", SettingRule::Flag},
    {"newSiteSlashButton", SettingRule::Flag},
    {"oldSiteQSButton", SettingRule::Flag},
    {"newSiteQSButton", SettingRule::Flag},
    {"oldSiteKeepsCanonicalOnly", SettingRule::Flag},
    {"newSiteKeepsCanonicalOnly", SettingRule::Flag},
    {"oldIgnoreList", SettingRule::Text},
    {"newIgnoreList", SettingRule::Text},
    {"status", SettingRule::Text},
    {"oldNumberThreads", SettingRule::Number, 1, 100},
    {"newNumberThreads", SettingRule::Number, 1, 100},
    {"lineSeparator", SettingRule::WholeNumber, 0, 2},
    {"old_root", SettingRule::Text},
    {"root", SettingRule::Text},
    {"oldSiteSource", SettingRule::WholeNumber, 0, 1},
    {"newSiteSource", SettingRule::WholeNumber, 0, 1},
    {"oldHubStartingDir", SettingRule::Text},
    {"newHubStartingDir", SettingRule::Text},
    {"oldStartingUrl", SettingRule::Text},
    {"newStartingUrl", SettingRule::Text},
    {"oldFileBaseUrl", SettingRule::Text},
    {"newFileBaseUrl", SettingRule::Text},
};

// Judges a value by the kind and range of its rule and changes nothing: the caller stores the
// value in the form it had in the file.
bool settingIsAcceptable(const SettingRule &rule, const QVariant &value)
{
    // The finite test comes first so that a NaN or an infinity fails whatever the range is.
    auto inRange = [&rule](double d) { return std::isfinite(d) && d >= rule.minimum && d <= rule.maximum; };
    switch (rule.kind) {
    case SettingRule::Text:
        return value.typeId() == QMetaType::QString;
    case SettingRule::Flag:
        return isNumber(value);
    case SettingRule::Number:
        // Bool is refused although isNumber accepts it; otherwise true would convert to 1 and pass
        // as a thread count.
        return isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble());
    case SettingRule::WholeNumber:
        // Comparing the value with its own floor refuses fractions: for lineSeparator 2.0 passes,
        // 1.5 fails here and 3 already fails the range.
        return isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble())
            && std::floor(value.toDouble()) == value.toDouble();
    case SettingRule::WholeNumberOrText: {
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            // The whole trimmed text must parse: " 500 " counts as 500, while "", "12.5" and
            // "many" leave ok false and are refused. A text of 6000001 parses but is above the
            // maximum for a links limit.
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            return ok && inRange(double(n));
        }
        return isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble())
            && std::floor(value.toDouble()) == value.toDouble();
    }
    }
    // Every kind returns inside the switch, so this is reached only by a value outside the enum,
    // which is refused.
    return false;
}

// Builds the text for the log line in saveProjectTo, one setting per line. QVariantMap iterates by
// key, so the lines come out in key order and not in the order of the rule table.
QString describe(const QVariantMap &settings)
{
    QStringList lines;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        lines.append(QStringLiteral("    %1 = %2;").arg(it.key(), it.value().toString()));
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

} // namespace

// Derived from the rule table, in table order, so the list of keys cannot drift from what is saved
// and loaded.
QStringList HS_AppDelegate::settingsKeys()
{
    QStringList keys;
    for (const SettingRule &rule : kSettingRules)
        keys.append(QLatin1String(rule.key));
    return keys;
}

// Gives a map with an entry for each rule, which saveProjectTo uses as the start of the root
// dictionary. Nothing is checked against the rules here; that happens on loading.
QVariantMap HS_AppDelegate::getAllCurrentSettings() const
{
    UserDefaults &defaults = UserDefaults::standard();
    QVariantMap settings;
    for (const SettingRule &rule : kSettingRules) {
        const QString key = QLatin1String(rule.key);
        // The starting directories belong to the crawl of each site, not to the defaults, and
        // loading sends them back to the same place. A site without a crawl is saved with an empty
        // text.
        if (key == QLatin1String("oldHubStartingDir"))
            settings.insert(key, m_old.crawl ? m_old.crawl->getStartingDir() : QString());
        else if (key == QLatin1String("newHubStartingDir"))
            settings.insert(key, m_new.crawl ? m_new.crawl->getStartingDir() : QString());
        else
            settings.insert(key, defaults.objectForKey(key));
    }
    return settings;
}

// Walks the rules and not the map, so keys in the file without a rule are passed over. Each
// setting stands alone: one that is missing or refused leaves the present value in force, and the
// rest are still applied.
void HS_AppDelegate::loadSettingsFromSavedData(const QVariantMap &root)
{
    UserDefaults &defaults = UserDefaults::standard();
    for (const SettingRule &rule : kSettingRules) {
        const QString key = QLatin1String(rule.key);
        const auto found = root.constFind(key);
        if (found == root.constEnd())
            continue;
        // The check comes before either destination, so a value of the wrong type or out of range
        // reaches neither the defaults nor a crawl.
        if (!settingIsAcceptable(rule, found.value())) {
            hsLog(1, QStringLiteral("** project setting %1 ignored: unexpected value %2")
                         .arg(key, found.value().toString()));
            continue;
        }
        // Without a crawl object the stored directory is dropped; it is not put in the defaults,
        // because getAllCurrentSettings would not look for it there.
        if (key == QLatin1String("oldHubStartingDir")) {
            if (m_old.crawl)
                m_old.crawl->setStartingDir(found.value().toString());
        } else if (key == QLatin1String("newHubStartingDir")) {
            if (m_new.crawl)
                m_new.crawl->setStartingDir(found.value().toString());
        } else {
            defaults.setObject(found.value(), key);
        }
    }
    // Called once after the loop, so the defaults are synchronized for the whole set and not for
    // each key.
    defaults.synchronize();
}

namespace {

// The keys of a page dictionary.
enum PageKey {
    // The values index kPageKeyNames and the value arrays, so a new key goes before PageKeyCount
    // and its name goes at the same position in the table below. For example Redir is 5, and entry
    // 5 of the names is "redir".
    NoFollow, LinkText, LinkPageTitle, LinkUrl, Status, Redir, RedirectCount, HasHadSlashTrimmed,
    HasHadRedirSlashTrimmed, ChangeFrequency, MetaDescription, Canonical, Headings, Keywords,
    TargetLastModified, Timestamp, FileSizeBytes, FileSize, FileSizeCompressed, DistanceFromHome, WordCount,
    ResponseTimeInterval, LoadTimeInterval, IsHTML, IsImage, IsStartingPoint, IsInternal, IsBlacklisted,
    IsInBadCollection, HeadContainsNoIndex, HeadContainsNoFollow, IsKeywordStuffed, PageKeyCount
};

// These are the names as they stand in the files. A changed name would make the value under the
// old one unknown when an existing project is read, and the record would get its default instead.
const char *const kPageKeyNames[PageKeyCount] = {
    "nofollow", "linkText", "linkPageTitle", "linkUrl", "status", "redir", "redirectCount", "hasHadSlashTrimmed",
    "hasHadRedirSlashTrimmed", "changeFrequency", "metaDescription", "canonical", "headings", "keywords",
    "targetLastModified", "timestamp", "fileSizeBytes", "fileSize", "fileSizeCompressed", "distanceFromHome",
    "wordCount", "responseTimeInterval", "loadTimeInterval", "isHTML", "isImage", "isStartingPoint", "isInternal",
    "isBlacklisted", "isInBadCollection", "headContainsNoIndex", "headContainsNoFollow", "isKeywordStuffed"};

// Page dictionaries are many: their keys are made once, and a dictionary is filled in key order
// (appending to the sorted map) and read by one pass over its entries.
struct PageKeys {
    // Indexed by PageKey.
    QString names[PageKeyCount];
    // PageKey numbers arranged by name, not names: the writers walk this to visit values in key
    // order.
    int sorted[PageKeyCount];
    // The way back, from a name found in a file to its PageKey; a name that is not in it belongs
    // to no known value.
    QHash<QString, int> index;

    PageKeys()
    {
        for (int k = 0; k < PageKeyCount; ++k) {
            names[k] = QLatin1String(kPageKeyNames[k]);
            sorted[k] = k;
            index.insert(names[k], k);
        }
        // The order is that of QString's operator<, the same one QVariantMap uses, by code unit.
        // So "isHTML" comes before "isImage", and "isInBadCollection" before "isInternal", because
        // capitals sort before small letters.
        std::sort(std::begin(sorted), std::end(sorted), [this](int a, int b) { return names[a] < names[b]; });
    }
};

const PageKeys &pageKeys()
{
    // A function-local static is built once even when several threads arrive together, and the
    // object is const afterwards, so the pool's threads can read it without a lock.
    static const PageKeys keys;
    return keys;
}

} // namespace

namespace {

// A record's stored values, by page key; an invalid QVariant for a value the record does not write.
void pageValues(const VaraZadorirUrl &page, QVariant (&v)[PageKeyCount])
{
    // The flags go into a QVariantList, not a text list, so writePages hands them to writer.value
    // instead of its text batch.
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
    // Missing headings are stored as an empty list, so the key is written for every page. The
    // explicit QVariant keeps the type QStringList, which writePages tests for.
    v[Headings] = QVariant(page.getHeadings().value_or(QStringList()));
    v[Keywords] = page.getKeywords();
    // Written only when the record has one.
    const std::optional<QString> modified = page.getTargetLastModified();
    // The invalid value must be assigned, not just left out: callers reuse the array from page to
    // page, and a skipped entry would carry the date of an earlier page into this one. All the
    // other entries are assigned unconditionally.
    v[TargetLastModified] = modified ? QVariant(*modified) : QVariant();
    v[Timestamp] = page.getTimestamp();
    v[FileSizeBytes] = page.getFileSizeInBytes();
    // This entry is written but not read back: pageFromValues restores the size from
    // FileSizeBytes.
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
HS_AppDelegate::Page pageFromValues(VaraZadorirUrlOwner *owner, const QVariant (&v)[PageKeyCount])
{
    // The owner may be null, when the record is made on a pool thread; createCollectionFromArchive
    // then sets it later. Entries left invalid become zero, false or no text through the reading
    // helpers, so a dictionary with missing keys still gives a record.
    HS_AppDelegate::Page page = VaraZadorirUrl::initWithOwner(owner);
    QList<bool> nofollow;
    for (const QVariant &flag : v[NoFollow].toList())
        nofollow.append(boolValue(flag));
    page->setNoFollowArray(nofollow);
    page->setLinkText(textValue(v[LinkText]));
    page->setLinkPageTitle(textValue(v[LinkPageTitle]));
    // The addresses before the slash flags, which then give the address its "/" back.
    if (const auto url = textValue(v[LinkUrl]))
        page->setLinkUrl(*url, false);
    page->setStatus(textValue(v[Status]));
    // setRedir takes a text and not an optional, so a page without a stored redirect skips the
    // call.
    if (const auto redir = textValue(v[Redir]))
        page->setRedir(*redir);
    page->setRedirectCount(int32Value(v[RedirectCount]));
    page->setHasHadSlashTrimmed(boolValue(v[HasHadSlashTrimmed]));
    page->setHasHadRedirSlashTrimmed(boolValue(v[HasHadRedirSlashTrimmed]));
    page->setChangeFrequency(textValue(v[ChangeFrequency]));
    page->setMetaDescription(textValue(v[MetaDescription]));
    page->setCanonical(textValue(v[Canonical]));
    // A stored value of any other type leaves the headings as a new record has them. Within the
    // list, members that are not texts are dropped and the others keep their order.
    if (v[Headings].typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &heading : v[Headings].toList()) {
            if (const auto h = textValue(heading))
                list.append(*h);
        }
        page->setHeadings(list);
    }
    page->setKeywords(textValue(v[Keywords]));
    if (const auto modified = textValue(v[TargetLastModified]))
        page->setTargetLastModified(*modified);
    page->setTimestamp(textValue(v[Timestamp]));
    page->setFileSize(int32Value(v[FileSizeBytes]));
    // The stored figure is multiplied by 1024, so 12 becomes 12288. The product is made in 64 bits
    // because 2097152 times 1024 is 2147483648, one more than a qint32 holds; the clamp then gives
    // 2147483647 before the value is narrowed.
    const qint64 compressed = qint64(int32Value(v[FileSizeCompressed])) * 1024;
    page->setFileSizeCompressed(static_cast<int>(std::clamp<qint64>(
        compressed, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    page->setDistanceFromHome(int32Value(v[DistanceFromHome]));
    page->setWordCount(int32Value(v[WordCount]));
    page->setResponseTimeInterval(numberValue(v[ResponseTimeInterval]));
    page->setLoadTimeInterval(numberValue(v[LoadTimeInterval]));
    page->setIsHTML(boolValue(v[IsHTML]));
    page->setIsImage(boolValue(v[IsImage]));
    page->setIsStartingPoint(boolValue(v[IsStartingPoint]));
    page->setIsInternal(boolValue(v[IsInternal]));
    page->setIsBlacklisted(boolValue(v[IsBlacklisted]));
    page->setIsInBadCollection(boolValue(v[IsInBadCollection]));
    page->setHeadContainsNoIndex(boolValue(v[HeadContainsNoIndex]));
    page->setHeadContainsNoFollow(boolValue(v[HeadContainsNoFollow]));
    page->setKeywordStuffed(boolValue(v[IsKeywordStuffed]));
    return page;
}

// Page lists are long: their values are gathered a block at a time on the pool's threads (reading
// records, or the checked archive, from several threads at once is safe), and the records written or
// made from them in order on this one.
constexpr qsizetype kPageBlock = 2048;

// A long list goes in larger blocks, so that the threads meet fewer times (each meeting waits for the
// slowest thread); a block stays small enough that its values do not take much memory.
qsizetype blockSize(qsizetype count) { return std::clamp<qsizetype>(count / 8, kPageBlock, 8 * kPageBlock); }

// One page's place in a block. The slots are used again for the next block, so whoever fills one
// must overwrite or clear what it held.
struct PageSlot {
    QVariant v[PageKeyCount];
    HS_AppDelegate::Page page;   // made on the pool, when that is the same as making it here
    bool linked = false;         // it was given an address
};

// A page list written straight into the archive, each page a dictionary in key order, as
// arrayForExportFromCollection would give it.
std::optional<KeyedArchiveWriter::Ref> writePages(KeyedArchiveWriter &writer, const HS_AppDelegate::PageList &collection)
{
    const PageKeys &keys = pageKeys();
    // The key texts are stored once, ahead of the pages, and every page dictionary refers to these
    // same entries.
    KeyedArchiveWriter::Ref keyRefs[PageKeyCount];
    for (int k = 0; k < PageKeyCount; ++k)
        keyRefs[k] = writer.string(keys.names[k]);
    // The list's reference is taken before its pages exist and its contents are set at the end,
    // once the references of all page dictionaries are known.
    const KeyedArchiveWriter::Ref list = writer.reserve();
    // The last three are scratch space cleared for each page or text list, which keeps their
    // memory between uses; only pages grows over the whole call.
    std::vector<KeyedArchiveWriter::Ref> pages, pageKeyRefs, pageValueRefs, members;
    pages.reserve(size_t(collection.size()));
    // With 10000 pages an eighth is 1250, so the lower bound of 2048 applies and there are five
    // blocks, the last of 1808 pages. With 100000 pages a block is 12500, and with a million the
    // upper bound of 16384 holds.
    const qsizetype blockPages = blockSize(collection.size());
    // A list shorter than a block gets just as many slots as it has pages. An empty list gets
    // none, skips the loop and is written as an empty array.
    std::vector<PageSlot> block(size_t(std::min(blockPages, collection.size())));
    KeyedArchiveWriter::TextBatch texts;
    for (qsizetype start = 0; start < collection.size(); start += blockPages) {
        const qsizetype n = std::min(blockPages, collection.size() - start);
        // Each slot works out its page from its own position in the block, so the threads share no
        // counter and write to separate slots. The call returns when the whole block is done. A
        // null page leaves its slot with old values, which is why the loops below test the
        // collection and not the slot.
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](PageSlot &slot) {
            if (const HS_AppDelegate::Page &page = collection.at(start + (&slot - block.data())))
                pageValues(*page, slot.v);
        });
        // The block's texts are looked up all at once, then stored in order with the rest.
        texts.clear();
        // This pass and the writing pass below must visit the same texts in the same order,
        // because the second one finds them by a running index. Both skip null pages, follow
        // keys.sorted, and take a text as one entry and a text list as one entry per member. A
        // change to one needs the same change in the other.
        for (qsizetype j = 0; j < n; ++j) {
            if (!collection.at(start + j))
                continue;
            for (int k : keys.sorted) {
                const QVariant &value = block[size_t(j)].v[k];
                if (value.typeId() == QMetaType::QString) {
                    // The type was tested just above, which makes the cast of the raw pointer
                    // valid; it reads the text inside the QVariant without taking a copy first.
                    texts.append(*static_cast<const QString *>(value.constData()));
                } else if (value.typeId() == QMetaType::QStringList) {
                    for (const QString &member : *static_cast<const QStringList *>(value.constData()))
                        texts.append(member);
                }
            }
        }
        writer.lookAhead(texts);
        // Position of the next text within the batch. It starts again for each block and moves on
        // by one for a plain text and by the number of members for a text list: three headings use
        // three positions.
        size_t text = 0;
        for (qsizetype j = 0; j < n; ++j) {
            if (!collection.at(start + j))
                continue;
            QVariant (&v)[PageKeyCount] = block[size_t(j)].v;
            const KeyedArchiveWriter::Ref dictionary = writer.reserve();
            pageKeyRefs.clear();
            pageValueRefs.clear();
            for (int k : keys.sorted) {
                // A missing value adds neither a key nor a value, so the two reference lists stay
                // the same length and match position by position.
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
                // Flags, numbers and the nofollow list come this way. On failure the list stays
                // unfinished, and saveProjectTo takes the reason from the writer's error.
                const Result<KeyedArchiveWriter::Ref> value = writer.value(v[k], 4);
                if (!value)
                    return std::nullopt;
                pageKeyRefs.push_back(keyRefs[k]);
                pageValueRefs.push_back(*value);
            }
            writer.setDictionary(dictionary, pageKeyRefs, pageValueRefs);
            pages.push_back(dictionary);
        }
    }
    // Null pages added no reference, so the array can be shorter than the collection.
    writer.setArray(list, pages);
    return list;
}

} // namespace

// Gives the same dictionaries as writePages, but as values in memory. Null pages are left out, so
// positions in the result need not match positions in the collection.
QVariantList HS_AppDelegate::arrayForExportFromCollection(const PageList &collection)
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
            // The keys arrive sorted, so each one belongs at the end and the hint spares a search
            // of the map. Moving the value out is fine because pageValues assigns every entry
            // again for the next page.
            if (v[k].isValid())
                d.emplace_hint(d.end(), keys.names[k], std::move(v[k]));
        }
        pages.append(QVariantMap(std::move(d)));
    }
    return pages;
}

// The counterpart of arrayForExportFromCollection: one record for each saved entry, in the same
// order, owned by this object. An entry that is not a dictionary converts to an empty map and
// gives a record with default values.
HS_AppDelegate::PageList HS_AppDelegate::createCollectionFromSavedData(const QVariantList &saved)
{
    const PageKeys &keys = pageKeys();
    PageList pages;
    pages.reserve(saved.size());
    QVariant v[PageKeyCount];
    for (const QVariant &item : saved) {
        // Cleared for each entry, since a key missing from this dictionary would otherwise take
        // the value of the previous page.
        for (QVariant &value : v)
            value = QVariant();
        const QVariantMap d = item.toMap();
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            const auto found = keys.index.constFind(it.key());
            if (found != keys.index.constEnd())
                v[found.value()] = it.value();
        }
        pages.append(pageFromValues(this, v));
    }
    return pages;
}

// Expects the reference of an array whose entries are dictionaries, which validateProject has
// established before a project is opened. Reading the archive is spread over the pool, while the
// owner is told about the records on the calling thread.
HS_AppDelegate::PageList HS_AppDelegate::createCollectionFromArchive(const KeyedArchiveReader &archive, quint64 list)
{
    // The archive numbers its key texts: each number is looked up once, not each page's keys.
    const PageKeys &keys = pageKeys();
    // Translates the archive's key numbers to PageKey numbers, with -1 for a key no page value
    // uses. It is complete before the threads start and only read by them.
    std::vector<int> pageKeyOf(size_t(archive.keyCount()));
    for (int n = 0; n < archive.keyCount(); ++n)
        pageKeyOf[size_t(n)] = keys.index.value(archive.keyText(n), -1);
    const qsizetype count = archive.count(list);
    // A record asks its owner, while it is made, how to trim its address, and tells it the result.
    // An owner that trims nothing gets the same records when they are made on the pool without it
    // and handed to it afterwards, in order.
    const bool trimsNothing = !shouldIgnoreSessid() && !shouldIgnoreSlash();
    PageList pages;
    pages.reserve(count);
    const qsizetype blockPages = blockSize(count);
    std::vector<PageSlot> block(size_t(std::min(blockPages, count)));
    for (qsizetype start = 0; start < count; start += blockPages) {
        const qsizetype n = std::min(blockPages, count - start);
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](PageSlot &slot) {
            // The slots still hold the values of the previous block, and a dictionary need not
            // contain every key.
            for (QVariant &value : slot.v)
                value = QVariant();
            const KeyedArchiveReader::Ref d = archive.element(list, start + (&slot - block.data()));
            for (qsizetype j = 0; j < archive.count(d); ++j) {
                const int k = pageKeyOf[size_t(archive.keyNumber(archive.key(d, j)))];
                if (k >= 0)
                    slot.v[k] = archive.value(archive.member(d, j));
            }
            if (trimsNothing) {
                // A null owner keeps the pool threads from calling into this object while they
                // make records.
                slot.page = pageFromValues(nullptr, slot.v);
                // This repeats the condition under which pageFromValues sets the address: the
                // stored value is a text. It is noted here so that the loop below enters just
                // those pages in the lookup.
                slot.linked = slot.v[LinkUrl].typeId() == QMetaType::QString;
            }
        });
        for (qsizetype j = 0; j < n; ++j) {
            PageSlot &slot = block[size_t(j)];
            // When the owner does trim addresses, the pool has gathered only the values, and the
            // records are made here one after another, as each asks the owner while it is made.
            if (!trimsNothing) {
                pages.append(pageFromValues(this, slot.v));
                continue;
            }
            // The owner is set before the page is entered in the lookup and handed to the result,
            // so no page leaves this method without one.
            slot.page->setOwner(this);
            if (slot.linked)
                addToLookup(slot.page, slot.page->getLinkUrl());
            pages.append(std::move(slot.page));
        }
    }
    return pages;
}

namespace {

// The keys of a match dictionary the record models; every other key is kept as it came.
enum MatchKey { FromStatus, Selected, Confidence, MatchStatus, Verified, Custom, External, FromActual, ToActual,
                // Dropped stands for the keys that are recognised but not kept, and since it
                // follows the nine written keys it also serves as their count. Values read under
                // it land in its own place in the value array, where matchFromValues does not
                // look.
                Dropped, MatchKeyCount };

// Indexed by MatchKey in enum order. The size is Dropped, so the dropped keys have no name here
// and are not written.
const QLatin1StringView kMatchKeyNames[Dropped] = {
    MatchRecord::kFromStatus, MatchRecord::kSelected, MatchRecord::kConfidence, MatchRecord::kStatus,
    MatchRecord::kVerified, MatchRecord::kCustom, MatchRecord::kExternal, MatchRecord::kFromActual,
    MatchRecord::kToActual};

// The written match keys in key order.
const std::vector<int> &sortedMatchKeys()
{
    // Sorted on first use and kept. The order has to agree with the key order of the otherKeys
    // map, because writeMatches merges the two sequences.
    static const std::vector<int> sorted = [] {
        std::vector<int> keys;
        for (int k = 0; k < Dropped; ++k)
            keys.push_back(k);
        std::sort(keys.begin(), keys.end(), [](int a, int b) { return kMatchKeyNames[a] < kMatchKeyNames[b]; });
        return keys;
    }();
    return sorted;
}

// A match's stored values by match key; an invalid QVariant for a value the record does not write.
void matchValues(const MatchRecord &match, QVariant (&v)[MatchKeyCount])
{
    // Cleared first because the optional values below are assigned only when the match has them,
    // and callers use the array again for the next match.
    for (QVariant &value : v)
        value = QVariant();
    v[FromStatus] = match.fromstatus;
    v[Selected] = match.selected;
    // The stored number keeps the kind it was read as, which matchFromValues noted: a confidence
    // of 80 that came as a whole number goes back as the int 80, not as 80.0.
    if (match.confidenceIsFloat)
        v[Confidence] = match.confidence;
    else
        v[Confidence] = static_cast<int>(match.confidence);
    // An optional that is not set leaves its entry invalid, so the key stays out of the file. That
    // keeps "not given" apart from false when the project is read again.
    if (match.status)
        v[MatchStatus] = *match.status;
    if (match.verified)
        v[Verified] = *match.verified;
    if (match.custom)
        v[Custom] = *match.custom;
    if (match.external)
        v[External] = *match.external;
    // A page the match no longer has keeps the address an earlier file gave it.
    if (match.from)
        v[FromActual] = match.from->getActualLinkUrl();
    else if (match.fromActual)
        v[FromActual] = *match.fromActual;
    // The target follows the rule of the source: the address of the page the match has now comes
    // before the remembered one, and with neither the key is not written.
    if (match.to)
        v[ToActual] = match.to->getActualLinkUrl();
    else if (match.toActual)
        v[ToActual] = *match.toActual;
}

// The match list written straight into the archive: each match's keys that it does not model, with
// the values it writes in their place or beside them, in key order (as matchArrayForExport gives them).
std::optional<KeyedArchiveWriter::Ref> writeMatches(KeyedArchiveWriter &writer, const HS_AppDelegate::MatchList &matches)
{
    const std::vector<int> &sorted = sortedMatchKeys();
    // Only the nine modelled keys are stored ahead; the other keys differ from match to match and
    // are looked up when each dictionary is written.
    KeyedArchiveWriter::Ref keyRefs[Dropped];
    for (int k = 0; k < Dropped; ++k)
        keyRefs[k] = writer.string(kMatchKeyNames[k]);
    const KeyedArchiveWriter::Ref list = writer.reserve();
    // Like the pages, a block at a time: each match's values and entries on the pool, then its
    // texts looked up at once, then everything stored in order here.
    struct MatchSlot {
        // The pending pointers below lead into this array and into the match's otherKeys. So the
        // block must not be resized, nor the matches changed, between the gathering on the pool
        // and the end of the writing loop.
        QVariant v[MatchKeyCount];
        std::vector<const QString *> otherKeys;   // per entry: a kept key, or null for a modelled one
        std::vector<int> modelled;                // per entry: the modelled key, when it is one
        std::vector<const QVariant *> pending;    // per entry: the value
    };
    const qsizetype blockMatches = blockSize(matches.size());
    std::vector<MatchSlot> block(size_t(std::min(blockMatches, matches.size())));
    KeyedArchiveWriter::TextBatch texts;
    std::vector<KeyedArchiveWriter::Ref> items, keys, values;
    items.reserve(size_t(matches.size()));
    for (qsizetype start = 0; start < matches.size(); start += blockMatches) {
        const qsizetype n = std::min(blockMatches, matches.size() - start);
        // Every entry of the match list must point to a record, as it is dereferenced without a
        // test. Each thread fills just its own slot and reads the match.
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](MatchSlot &slot) {
            const HS_AppDelegate::Match &match = matches.at(start + (&slot - block.data()));
            QVariant (&v)[MatchKeyCount] = slot.v;
            matchValues(*match, v);
            slot.otherKeys.clear();
            slot.modelled.clear();
            slot.pending.clear();
            // A merge of two sorted sequences, the kept keys and the modelled ones. With kept keys
            // a and c and modelled keys b and c, the entries come out as a, b, c, and the c is the
            // record's own if it has a value for it.
            auto other = match->otherKeys.cbegin();
            const auto otherEnd = match->otherKeys.cend();
            for (auto k = sorted.cbegin(); k != sorted.cend() || other != otherEnd;) {
                // With equal keys the kept one is looked at first. If the record has a value, the
                // kept entry is skipped and the modelled one follows in the next round; if it has
                // none, the kept entry is used and the modelled key adds nothing.
                const bool takeOther = k == sorted.cend() || (other != otherEnd && other.key() <= kMatchKeyNames[*k]);
                if (takeOther) {
                    // A value the record writes replaces a kept one of the same key.
                    const bool replaced = k != sorted.cend() && other.key() == kMatchKeyNames[*k] && v[*k].isValid();
                    if (!replaced) {
                        slot.otherKeys.push_back(&other.key());
                        // The three vectors grow together, one place per entry. The -1 is not used
                        // as an index, because a non-null pointer in otherKeys is tested first
                        // when the keys are written.
                        slot.modelled.push_back(-1);
                        slot.pending.push_back(&other.value());
                    }
                    ++other;
                    continue;
                }
                if (v[*k].isValid()) {
                    slot.otherKeys.push_back(nullptr);
                    slot.modelled.push_back(*k);
                    slot.pending.push_back(&v[*k]);
                }
                // Moves on whether or not the key had a value; otherwise the loop would stay on a
                // key without one.
                ++k;
            }
        });
        texts.clear();
        // Gathers the texts in the order in which the writing loop will take them, matches first
        // and then entries. Only plain texts are batched here; any list among the kept values goes
        // through writer.value as a whole.
        for (qsizetype j = 0; j < n; ++j) {
            for (const QVariant *value : block[size_t(j)].pending) {
                if (value->typeId() == QMetaType::QString)
                    texts.append(*static_cast<const QString *>(value->constData()));
            }
        }
        writer.lookAhead(texts);
        size_t text = 0;
        for (qsizetype j = 0; j < n; ++j) {
            const MatchSlot &slot = block[size_t(j)];
            const KeyedArchiveWriter::Ref dictionary = writer.reserve();
            // All of a match's key references are made before its first value. Both loops run over
            // the same entries, so key and value agree by position.
            keys.clear();
            for (size_t e = 0; e < slot.pending.size(); ++e)
                keys.push_back(slot.otherKeys[e] ? writer.string(*slot.otherKeys[e]) : keyRefs[slot.modelled[e]]);
            values.clear();
            for (const QVariant *value : slot.pending) {
                if (value->typeId() == QMetaType::QString) {
                    values.push_back(writer.string(texts, text++));
                    continue;
                }
                // As with the pages, one value that cannot be stored ends the whole list, and the
                // save with it.
                const Result<KeyedArchiveWriter::Ref> ref = writer.value(*value, 4);
                if (!ref)
                    return std::nullopt;
                values.push_back(*ref);
            }
            writer.setDictionary(dictionary, keys, values);
            items.push_back(dictionary);
        }
    }
    writer.setArray(list, items);
    return list;
}

} // namespace

// Produces in memory what writeMatches stores. It starts from the kept keys and lets the record's
// values replace equal ones, while a modelled key without a value leaves a kept entry untouched.
QVariantList HS_AppDelegate::matchArrayForExport() const
{
    QVariantList saved;
    saved.reserve(m_matches.size());
    QVariant v[MatchKeyCount];
    for (const Match &match : m_matches) {
        matchValues(*match, v);
        QVariantMap d = match->otherKeys;
        for (int k = 0; k < Dropped; ++k) {
            if (v[k].isValid())
                d.insert(kMatchKeyNames[k], v[k]);
        }
        saved.append(d);
    }
    return saved;
}

namespace {

// Sorts the keys of a saved match into three groups: those with a value in the record, those
// mapped to Dropped, and those not found here, which callers put in otherKeys so that they survive
// the next save.
const QHash<QString, int> &matchKeys()
{
    static const QHash<QString, int> keys = {
        {MatchRecord::kFromStatus, FromStatus}, {MatchRecord::kSelected, Selected},
        {MatchRecord::kConfidence, Confidence}, {MatchRecord::kStatus, MatchStatus},
        {MatchRecord::kVerified, Verified}, {MatchRecord::kCustom, Custom}, {MatchRecord::kExternal, External},
        {MatchRecord::kFromActual, FromActual}, {MatchRecord::kToActual, ToActual},
        // Made again from the pages, not kept.
        {MatchRecord::kFrom, Dropped}, {MatchRecord::kTo, Dropped}, {MatchRecord::kFromTitle, Dropped},
        {MatchRecord::kToTitle, Dropped}, {MatchRecord::kFromRelative, Dropped}, {MatchRecord::kToRelative, Dropped}};
    return keys;
}

// The pages of a site by the address a match names them with; later pages with the same address
// replace earlier ones.
QHash<QString, HS_AppDelegate::Page> pagesByAddress(const std::optional<HS_AppDelegate::PageList> &collection)
{
    // A site without a page list gives an empty table, so the lookups of its addresses find
    // nothing instead of failing.
    QHash<QString, HS_AppDelegate::Page> pages;
    if (!collection)
        return pages;
    pages.reserve(collection->size());
    for (const HS_AppDelegate::Page &page : *collection)
        if (page)
            pages.insert(page->getActualLinkUrl(), page);
    return pages;
}

// A match record made again from its modelled values and the keys it does not model.
// What could not be found is noted in `notes`, for the caller to log in the matches' order.
HS_AppDelegate::Match matchFromValues(const QVariant (&v)[MatchKeyCount], QVariantMap otherKeys,
                                      const QHash<QString, HS_AppDelegate::Page> &oldPages,
                                      const QHash<QString, HS_AppDelegate::Page> &newPages, QStringList &notes)
{
    // The order matters near the end: the custom flag and both addresses must be in place before
    // the pages are looked up, since a missing target is treated differently for a custom match.
    auto match = std::make_shared<MatchRecord>();
    match->fromstatus = textValue(v[FromStatus]).value_or(QString());
    match->selected = boolValue(v[Selected]);
    match->confidence = static_cast<float>(numberValue(v[Confidence]));
    // Remembers whether the file held a floating number, so that matchValues writes the same kind
    // back.
    match->confidenceIsFloat =
        v[Confidence].typeId() == QMetaType::Double || v[Confidence].typeId() == QMetaType::Float;
    match->status = textValue(v[MatchStatus]);
    // Assigned only when a number was stored. Calling boolValue without the test would turn a
    // missing flag into false, and the next save would write a key the file did not have.
    if (isNumber(v[Verified]))
        match->verified = boolValue(v[Verified]);
    if (isNumber(v[Custom]))
        match->custom = boolValue(v[Custom]);
    if (isNumber(v[External]))
        match->external = boolValue(v[External]);
    match->fromActual = textValue(v[FromActual]);
    match->toActual = textValue(v[ToActual]);
    match->otherKeys = std::move(otherKeys);
    // A lookup that fails gives a null page. The match then keeps its stored address in
    // fromActual, so the next save still writes it.
    if (match->fromActual) {
        if (const HS_AppDelegate::Page page = oldPages.value(*match->fromActual))
            match->from = page;
        else
            notes.append(QStringLiteral("unable to find from lcurl %1").arg(*match->fromActual));
    }
    // Targets are sought among the pages of the new site, sources among those of the old one.
    if (match->toActual) {
        if (const HS_AppDelegate::Page page = newPages.value(*match->toActual)) {
            match->to = page;
        } else if (match->isCustom()) {
            // A typed target is no page of the new site: it is made again as typing made it, so that
            // the user's rule is still written after the project is reopened.
            HS_AppDelegate::Page typed = VaraZadorirUrl::initWithOwner(nullptr);
            // The typed address goes in as stored. This page hangs on the match alone and joins
            // neither site's page list.
            typed->setLinkUrl(*match->toActual, false);
            typed->setLinkPageTitle(QString());
            typed->setMetaDescription(QString());
            match->to = typed;
        } else {
            notes.append(QStringLiteral("unable to find to lcurl %1").arg(*match->toActual));
        }
    }
    return match;
}

} // namespace

// Both page lists must be in place before this is called, since the matches find their pages by
// looking up addresses in them. Entries keep their order, and one whose pages are not found still
// gives a match.
HS_AppDelegate::MatchList HS_AppDelegate::createMatchesFromSavedData(const QVariantList &saved) const
{
    const QHash<QString, Page> oldPages = pagesByAddress(m_old.collection);
    const QHash<QString, Page> newPages = pagesByAddress(m_new.collection);
    const QHash<QString, int> &keys = matchKeys();
    MatchList matches;
    matches.reserve(saved.size());
    QVariant v[MatchKeyCount];
    for (const QVariant &item : saved) {
        // A value left from the previous match would otherwise fill in for a key this one lacks.
        for (QVariant &value : v)
            value = QVariant();
        QVariantMap otherKeys;
        const QVariantMap d = item.toMap();
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            const auto found = keys.constFind(it.key());
            // The source map is walked in key order, so a kept key belongs at the end of the new
            // map, and cend is the right hint.
            if (found == keys.constEnd())
                otherKeys.insert(otherKeys.cend(), it.key(), it.value());
            else
                v[*found] = it.value();
        }
        QStringList notes;
        matches.append(matchFromValues(v, std::move(otherKeys), oldPages, newPages, notes));
        for (const QString &note : notes)
            hsLog(1, note);
    }
    return matches;
}

HS_AppDelegate::MatchList HS_AppDelegate::createMatchesFromArchive(const KeyedArchiveReader &archive, quint64 list) const
{
    // The two address tables side by side, then the matches on the pool; what
    // could not be found is logged here, in the matches' order.
    QFuture<QHash<QString, Page>> oldPagesLater = QtConcurrent::run([this] { return pagesByAddress(m_old.collection); });
    // This table is built on the calling thread while a pool thread builds the other. Neither page
    // list may change until the result call below has returned.
    const QHash<QString, Page> newPages = pagesByAddress(m_new.collection);
    const QHash<QString, Page> oldPages = oldPagesLater.result();
    const QHash<QString, int> &keys = matchKeys();
    // As for the pages, the archive's key numbers are translated once. Here -1 means the key is
    // kept in otherKeys and not that it is ignored.
    std::vector<int> matchKeyOf(size_t(archive.keyCount()));
    for (int n = 0; n < archive.keyCount(); ++n)
        matchKeyOf[size_t(n)] = keys.value(archive.keyText(n), -1);
    const qsizetype count = archive.count(list);
    struct MatchSlot {
        Match match;
        QStringList notes;
    };
    // One slot for each match for the whole list, without blocks, as the slots hold finished
    // matches and not raw values. The vector is not resized afterwards, so a slot's distance from
    // the start is the index of its match.
    std::vector<MatchSlot> made(static_cast<size_t>(count));
    QtConcurrent::blockingMap(made, [&](MatchSlot &slot) {
        // Declared inside the task, so every match starts with empty values and nothing needs
        // clearing.
        QVariant v[MatchKeyCount];
        QVariantMap otherKeys;
        const KeyedArchiveReader::Ref d = archive.element(list, &slot - made.data());
        for (qsizetype j = 0; j < archive.count(d); ++j) {
            const int number = archive.keyNumber(archive.key(d, j));
            const int k = matchKeyOf[size_t(number)];
            if (k < 0)
                otherKeys.insert(archive.keyText(number), archive.value(archive.member(d, j)));
            else
                v[k] = archive.value(archive.member(d, j));
        }
        // The threads share the two page tables for reading. Notes go into the slot instead of the
        // log, because the threads finish in no fixed order.
        slot.match = matchFromValues(v, std::move(otherKeys), oldPages, newPages, slot.notes);
    });
    MatchList matches;
    matches.reserve(count);
    for (MatchSlot &slot : made) {
        for (const QString &note : slot.notes)
            hsLog(1, note);
        matches.append(std::move(slot.match));
    }
    return matches;
}

// Returns false when the panel gives no path, which is how a cancelled choice arrives here;
// otherwise the result is that of saveProjectTo.
bool HS_AppDelegate::saveProject()
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.extensions = {QStringLiteral("vph")};
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty())
        return false;
    return saveProjectTo(path);
}

// Builds the whole archive in memory and writes the file at the end, so a value that cannot be
// stored leaves the file at the path untouched. The site states change only after the write has
// succeeded.
bool HS_AppDelegate::saveProjectTo(const QString &path)
{
    if (path.isEmpty()) {
        hsLog(1, QStringLiteral("Unsuccessful exporting project to %1\n").arg(path));
        return false;
    }
    QVariantMap root = getAllCurrentSettings();
    hsLogAlways(QStringLiteral("saving settings: %1").arg(describe(root)));

    // A crawled site whose pages were not taken yet gives its crawl's pages; they become the
    // site's page list once the file is written.
    auto pagesFor = [this](Site site) -> std::optional<PageList> {
        // A list that was already taken wins even if it is empty; the crawl's pages are asked for
        // only when there is no list at all.
        const SiteState &s = state(site);
        if (s.collection)
            return s.collection;
        if (siteIsCrawled(site) && s.crawl)
            return s.crawl->getInternalPagesCollection();
        return std::nullopt;
    };
    const std::optional<PageList> oldPages = pagesFor(Site::Old);
    const std::optional<PageList> newPages = pagesFor(Site::New);
    // The page lists go straight from the records into the archive; the rest as values. The root's
    // keys in order, as a dictionary writes them.
    QStringList rootKeys = root.keys();
    // An empty list gets no key. When such a project is opened, that site is not given a page
    // list.
    if (oldPages && !oldPages->isEmpty())
        rootKeys.append(kOldCollection);
    if (newPages && !newPages->isEmpty())
        rootKeys.append(kNewCollection);
    if (!m_matches.isEmpty())
        rootKeys.append(kMatches);
    // The setting keys came sorted from the map, but the list names were appended behind them and
    // have to move to their places.
    rootKeys.sort();
    // A page dictionary is about 30 archive objects, a match about a dozen.
    const qsizetype pageCount = (oldPages ? oldPages->size() : 0) + (newPages ? newPages->size() : 0);
    // The estimate for 1000 pages and 200 matches is 30000 + 2400 = 32400 objects.
    KeyedArchiveWriter writer(30 * pageCount + 12 * m_matches.size());
    const KeyedArchiveWriter::Ref rootRef = writer.reserve();
    std::vector<KeyedArchiveWriter::Ref> keyRefs, valueRefs;
    // The key references are made in a loop of their own, before any value, and in the order of
    // rootKeys, which the value loop below repeats.
    for (const QString &key : rootKeys)
        keyRefs.push_back(writer.string(key));
    std::optional<QByteArray> bytes;
    for (const QString &key : rootKeys) {
        std::optional<KeyedArchiveWriter::Ref> value;
        // The page lists can be dereferenced because their keys were added only when the list
        // exists and is not empty.
        if (key == kOldCollection)
            value = writePages(writer, *oldPages);
        else if (key == kNewCollection)
            value = writePages(writer, *newPages);
        else if (key == kMatches)
            value = writeMatches(writer, m_matches);
        else if (const Result<KeyedArchiveWriter::Ref> stored = writer.value(root.value(key), 2))
            value = *stored;
        // Stopping early leaves fewer values than keys, and the comparison after the loop
        // recognises a failed build by that.
        if (!value)
            break;
        valueRefs.push_back(*value);
    }
    if (valueRefs.size() == keyRefs.size()) {
        writer.setDictionary(rootRef, keyRefs, valueRefs);
        if (Result<QByteArray> finished = writer.finish(rootRef))
            bytes = std::move(*finished);
    }
    // Without finished bytes nothing is written and the writer's own error is passed on, so one
    // branch below reports both a failed build and a failed write.
    const Result<void> written = bytes ? KeyedArchive::writeBytes(path, *bytes) : Failure{writer.error()};
    const QString error = written.error();
    if (!written) {
        hsLog(1, QStringLiteral("project not written successfully to %1").arg(path));
        UserInteraction::alert(QStringLiteral("Save project"),
                               QStringLiteral("The project could not be saved. %1").arg(error),
                               {QStringLiteral("OK")});
        return false;
    }
    // Applies to a site whose pages came from its crawl just now. A site that already had a list
    // keeps it as it is.
    if (!m_old.collection && oldPages)
        setCollection(Site::Old, oldPages);
    if (!m_new.collection && newPages)
        setCollection(Site::New, newPages);
    emit recentDocumentAdded(path);
    hsLog(2, QStringLiteral("project written successfully to %1").arg(path));
    return true;
}

// Returns the first problem found as a sentence for the user, or nothing when the shape is right.
// It checks only the structure the loading methods count on: a dictionary at the root, and arrays
// of dictionaries under the three list names. Single values are judged later, settings by their
// rules and page and match values by the reading helpers.
std::optional<QString> HS_AppDelegate::validateProject(const KeyedArchiveReader &archive)
{
    const KeyedArchiveReader::Ref root = archive.root();
    if (archive.kind(root) != KeyedArchiveReader::Kind::Dictionary)
        return QStringLiteral("The archive's root object is not a dictionary.");
    for (qsizetype i = 0; i < archive.count(root); ++i) {
        const QString &key = archive.keyText(archive.keyNumber(archive.key(root, i)));
        // All three lists are optional, so their absence is no error, and other keys pass without
        // a look at their values.
        if (key != kOldCollection && key != kNewCollection && key != kMatches)
            continue;
        const KeyedArchiveReader::Ref list = archive.member(root, i);
        if (archive.kind(list) != KeyedArchiveReader::Kind::Array)
            return QStringLiteral("\"%1\" is not an array.").arg(key);
        // An empty array has no entry to refuse and is accepted.
        for (qsizetype j = 0; j < archive.count(list); ++j) {
            if (archive.kind(archive.element(list, j)) != KeyedArchiveReader::Kind::Dictionary)
                return QStringLiteral("\"%1\" holds an entry that is not a dictionary.").arg(key);
        }
    }
    return std::nullopt;
}

// Returns an opened archive that has passed validateProject, or null. It changes nothing in the
// current work, so loadProject can call it before clearing anything.
std::unique_ptr<KeyedArchiveReader> HS_AppDelegate::readProject(const QString &path)
{
    // The comparison is case-sensitive and looks at the part after the last dot: "site.old.vph"
    // passes, "site.VPH" does not. A refusal here returns null without an alert.
    if (QFileInfo(path).suffix() != QLatin1String("vph"))
        return nullptr;
    QString error;
    auto archive = std::make_unique<KeyedArchiveReader>();
    // The steps form a chain: opening is tried only when the bytes were read, and validation only
    // when the archive opened. At most one error is set, the one of the first step that failed.
    if (const Result<QByteArray> bytes = KeyedArchive::readBytes(path); !bytes)
        error = bytes.error();
    else if (const Result<void> opened = archive->open(*bytes); !opened)
        error = opened.error();
    else if (const std::optional<QString> invalid = validateProject(*archive))
        error = *invalid;
    if (!error.isEmpty()) {
        hsLog(1, QStringLiteral("** unable to open project %1: %2").arg(path, error));
        UserInteraction::alert(QStringLiteral("Open project"),
                               QStringLiteral("The project \"%1\" could not be opened. %2")
                                   .arg(QFileInfo(path).fileName(), error),
                               {QStringLiteral("OK")});
        // The failure has been logged and shown by now, so callers just return.
        return nullptr;
    }
    return archive;
}

// Touches only sites whose crawl is running; the title is set before the signal, so that a
// listener reading the state sees the new one.
void HS_AppDelegate::stopCrawls()
{
    for (Site site : {Site::Old, Site::New}) {
        SiteState &s = state(site);
        if (s.crawl && s.crawl->isCrawling()) {
            s.crawl->stop();
            s.scanTitle = QStringLiteral("Scan");
            emit siteStateChanged(site);
        }
    }
}

// Before loading is complete the path is only stored in m_autoStart, so true then means that the
// request was accepted, not that the project is open. A second early call replaces the stored
// path.
bool HS_AppDelegate::openFile(const QString &path)
{
    if (!m_loaded) {
        m_autoStart = path;
        return true;
    }
    hsLog(2, QStringLiteral("doing that thing with %1").arg(path));
    const std::unique_ptr<KeyedArchiveReader> archive = readProject(path);
    if (!archive)
        return false;
    openProjectData(*archive);
    return true;
}

// Needs an archive that readProject has accepted, since the lists are read without further type
// tests. A list missing from the file leaves the present pages or matches as they are; clearing
// beforehand is up to the caller.
void HS_AppDelegate::openProjectData(const KeyedArchiveReader &archive)
{
    // The page and match lists are made straight from the archive, the settings from their values.
    std::optional<KeyedArchiveReader::Ref> oldList, newList, matchList;
    QVariantMap settings;
    const KeyedArchiveReader::Ref root = archive.root();
    // The lists are only noted here and made below in a fixed order. The file has its keys sorted,
    // so "matches" stands before "newCollection", and making the matches during this pass would
    // find no new pages to link to.
    for (qsizetype i = 0; i < archive.count(root); ++i) {
        const QString &key = archive.keyText(archive.keyNumber(archive.key(root, i)));
        const KeyedArchiveReader::Ref value = archive.member(root, i);
        if (key == kOldCollection)
            oldList = value;
        else if (key == kNewCollection)
            newList = value;
        else if (key == kMatches)
            matchList = value;
        else
            settings.insert(key, archive.value(value));
    }

    // A crawl still running would hand in its pages at its end and replace the opened work.
    stopCrawls();
    if (oldList) {
        setCollection(Site::Old, createCollectionFromArchive(archive, *oldList));
        // Marks the site as having finished pages, which also makes loadProject ask before
        // replacing them.
        m_old.hubFinished = true;
        hsLog(2, QStringLiteral("loaded oldCollection with %1 pages").arg(m_old.collection->size()));
        emit pageCountChanged(Site::Old, m_old.collection->size());
    }
    if (newList) {
        setCollection(Site::New, createCollectionFromArchive(archive, *newList));
        m_new.hubFinished = true;
        hsLog(2, QStringLiteral("loaded newCollection with %1 pages").arg(m_new.collection->size()));
        emit pageCountChanged(Site::New, m_new.collection->size());
    }
    // Comes after both page lists, because the matches are linked to the records now held in m_old
    // and m_new.
    if (matchList) {
        m_matches = createMatchesFromArchive(archive, *matchList);
        hsLog(2, QStringLiteral("loaded %1 match records").arg(m_matches.size()));
    }
    // The settings are applied before the buttons, fields and table are refreshed, so that these
    // can show the loaded values.
    loadSettingsFromSavedData(settings);
    validateButtonsForFullyPopulated();
    populateDisplayFields();
    emit siteStateChanged(Site::Old);
    emit siteStateChanged(Site::New);
    emit tabRequested(QStringLiteral("1"));
    reloadTable();
}

// Asks, picks, reads, clears and then loads, in that order; each step that fails or is declined
// ends the call with false.
bool HS_AppDelegate::loadProject()
{
    // The question is put only when at least one site has finished pages, from a crawl or from an
    // opened project.
    if (m_old.hubFinished || m_new.hubFinished) {
        const int answer = UserInteraction::alert(
            QStringLiteral("Open project"),
            QStringLiteral("Are you sure that you want to open a saved project and clear all of the current data?"),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        // The answer is the position of the button in the list, so 0 is OK and anything else
        // leaves the work alone.
        if (answer != 0)
            return false;
    }
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Open;
    request.extensions = {QStringLiteral("vph")};
    request.prompt = QStringLiteral("Open");
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty()) {
        newMenuItem(this);
        hsLog(2, QStringLiteral("Not OK button"));
        return false;
    }
    hsLog(2, QStringLiteral("doing that thing with %1").arg(path));
    // The file is read before the work is cleared, so an unreadable one leaves the work as it was.
    const std::unique_ptr<KeyedArchiveReader> archive = readProject(path);
    if (!archive)
        return false;
    // Clearing comes before loading because openProjectData replaces only the lists the file
    // holds; without it, matches or pages of the earlier work could remain beside the opened ones.
    newMenuItem(this);
    openProjectData(*archive);
    return true;
}
