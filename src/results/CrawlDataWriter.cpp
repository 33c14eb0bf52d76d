// Saved crawl data: the root dictionary and one dictionary per link record, written straight from the
// records into the archive.
#include "CrawlDataWriter.h"

#include "CrawlDataKeys.h"
#include "KeyedArchiveWriter.h"
#include "VaraZadorirUrl.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace {

using Ref = KeyedArchiveWriter::Ref;
using Keys = CrawlDataKeys;

// One link dictionary at a time; its key texts are stored once for the whole file.
class LinkWriter {
public:
    // Stores the text of each link key up front and keeps its reference by key number, so
    // keyRefs_[k] answers for Keys::Link(k) as long as those values run from 0 to LinkKeyCount -
    // 1. The archive writer is held by reference and must outlive this object.
    explicit LinkWriter(KeyedArchiveWriter &writer) : writer_(writer)
    {
        for (int k = 0; k < Keys::LinkKeyCount; ++k)
            keyRefs_[k] = writer_.string(Keys::linkKey(Keys::Link(k)));
    }

    // Gathers the record's entries in keys_ and values_ through put() and its typed helpers, then
    // hands both lists to the dictionary reserved at the start. The returned reference is what the
    // caller adds to the file's link list.
    Ref write(const VaraZadorirUrl &link, bool inPageStore)
    {
        const Ref dictionary = writer_.reserve();
        // The lists are reused from record to record; without clearing them a dictionary would
        // repeat the entries of the records written before it.
        keys_.clear();
        values_.clear();
        texts(Keys::OnPageName, link.getOnPageNameArray());
        texts(Keys::OnPageUrl, link.getOnPageUrlArray());
        texts(Keys::OnPageLinkText, link.getOnPageLinkTextArray());
        texts(Keys::LinkedImages, link.getFlattenedLinkedImagesArray());
        // The same reserve, collect and set steps as in texts(), with flag references as members.
        // An empty list still gives an array and its key.
        const Ref nofollow = writer_.reserve();
        std::vector<Ref> flags;
        for (bool flag : link.getNofollowArray())
            flags.push_back(writer_.boolean(flag));
        writer_.setArray(nofollow, flags);
        put(Keys::NoFollow, nofollow);
        text(Keys::LinkText, link.getLinkText());
        text(Keys::LinkPageTitle, link.getLinkPageTitle());
        text(Keys::LinkUrl, link.getLinkUrl());
        text(Keys::Status, link.getStatus());
        text(Keys::Redir, link.getRedir());
        // An empty refresh text leaves the key out altogether, while the texts around it are
        // stored even when empty.
        if (const QString refresh = link.getMetaRefresh(); !refresh.isEmpty())
            text(Keys::MetaRefresh, refresh);
        integer(Keys::RedirectCount, link.getRedirectCount());
        text(Keys::ActualLinkUrl, link.getActualLinkUrl());
        text(Keys::ChangeFrequency, link.getChangeFrequency());
        text(Keys::MetaDescription, link.getMetaDescription());
        text(Keys::Canonical, link.getCanonical());
        // No headings and an empty heading list both become an empty array, so the file does not
        // tell them apart.
        texts(Keys::Headings, link.getHeadings().value_or(QStringList()));
        text(Keys::Keywords, link.getKeywords());
        text(Keys::ValidatorStatus, link.getValidatorStatus());
        // Only a missing value leaves this key out; one that is present but empty is still stored.
        if (const std::optional<QString> modified = link.getTargetLastModified())
            text(Keys::TargetLastModified, *modified);
        text(Keys::Timestamp, link.getTimestamp());
        integer(Keys::FileSizeBytes, link.getFileSizeInBytes());
        integer(Keys::FileSize, qint64(link.getFilesize()));
        integer(Keys::FileSizeCompressed, qint64(link.getFilesizecompressed()));
        integer(Keys::DistanceFromHome, link.getDistanceFromHome());
        integer(Keys::WordCount, link.getWordCount());
        integer(Keys::SpellingCount, link.getSpellingCount());
        integer(Keys::GrammarCount, link.getGrammarCount());
        integer(Keys::ValidatorErrors, link.getValidatorErrors());
        integer(Keys::ValidatorWarnings, link.getValidatorWarnings());
        put(Keys::ResponseTimeInterval, writer_.real(link.getResponseTime()));
        put(Keys::LoadTimeInterval, writer_.real(link.getLoadTime()));
        flag(Keys::IsHTML, link.getIsHTML());
        flag(Keys::IsImage, link.getIsImage());
        flag(Keys::IsStartingPoint, link.isStartingPoint());
        flag(Keys::IsInternal, link.isInternal());
        flag(Keys::IsBlacklisted, link.isBlacklisted());
        flag(Keys::IsInBadCollection, link.isInBadCollection());
        flag(Keys::HeadContainsNoIndex, link.getHeadContainsNoIndex());
        flag(Keys::HeadContainsNoFollow, link.getHeadContainsNoFollow());
        flag(Keys::IsKeywordStuffed, link.isKeywordStuffed());
        // Taken from the caller's answer and not from the record, unlike the flags above.
        flag(Keys::IsInSEOManagersCollection, inPageStore);
        writer_.setDictionary(dictionary, keys_, values_);
        return dictionary;
    }

private:
    // Both lists grow here and nowhere else, which keeps keys_[i] and values_[i] a pair.
    void put(Keys::Link key, Ref value)
    {
        keys_.push_back(keyRefs_[key]);
        values_.push_back(value);
    }
    void text(Keys::Link key, const QString &value) { put(key, writer_.string(value)); }
    void integer(Keys::Link key, qint64 value) { put(key, writer_.integer(value)); }
    void flag(Keys::Link key, bool value) { put(key, writer_.boolean(value)); }
    // Collects in members_ and not in values_, because this runs while the link dictionary is only
    // half gathered.
    void texts(Keys::Link key, const QStringList &list)
    {
        const Ref array = writer_.reserve();
        members_.clear();
        for (const QString &member : list)
            members_.push_back(writer_.string(member));
        writer_.setArray(array, members_);
        put(key, array);
    }

    KeyedArchiveWriter &writer_;
    Ref keyRefs_[Keys::LinkKeyCount];
    std::vector<Ref> keys_, values_, members_;
};

// The word index as the file keeps it: each word with the link URLs of its pages.
QVariantMap misspelledWordTree(const QHash<QString, QList<CrawlDataWriter::Record>> &words)
{
    // The map is ordered by key, so the words come out sorted whatever order the hash gives. Null
    // pages are passed over, but their word stays, with an empty list if no page is left.
    QVariantMap tree;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        QStringList urls;
        for (const CrawlDataWriter::Record &page : it.value()) {
            if (page)
                urls.append(page->getLinkUrl());
        }
        tree.insert(it.key(), urls);
    }
    return tree;
}

// Every root entry beside the links: few and small, so stored as values.
QList<std::pair<QString, QVariant>> otherRootEntries(const CrawlDataWriter::Source &source)
{
    QList<std::pair<QString, QVariant>> entries;
    // Both conditions count: words still held from elsewhere are not saved when spelling was not
    // checked.
    if (source.checkSpelling && !source.misspelledWords.isEmpty())
        entries.append({Keys::misspelledWordDictionary, misspelledWordTree(source.misspelledWords)});
    if (!source.orphanCollection.isEmpty())
        entries.append({Keys::orphanCollection, source.orphanCollection});
    if (!source.insecureList.isEmpty()) {
        // Each map is wrapped in a QVariant of its own, since the root entry has to hold a
        // QVariantList.
        QVariantList list;
        for (const QVariantMap &entry : source.insecureList)
            list.append(entry);
        entries.append({Keys::insecureList, list});
    }
    // The site's identity is stored even when empty, unlike the conditional entries above.
    entries.append({Keys::selectedSiteID, source.siteID});
    entries.append({Keys::selectedSiteName, source.siteName});
    return entries;
}

}  // namespace

// Reserves the root and the link list, writes the qualifying records one by one, and fills the two
// containers only when the references of their members are known.
Result<std::optional<QByteArray>> CrawlDataWriter::getDataWithAllLinks(const Source &source, bool allLinks)
{
    // A link dictionary is about 60 archive objects, most of them shared numbers and flags.
    KeyedArchiveWriter writer(20 * source.collection.size());
    const Ref root = writer.reserve();
    const Ref list = writer.reserve();
    LinkWriter links(writer);
    std::vector<Ref> written;
    const qsizetype count = source.collection.size();
    // No percentage equals -1, so the first record already reports 0.
    int reported = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const Record link = std::dynamic_pointer_cast<VaraZadorirUrl>(source.collection.at(i));
        // An empty std::function would throw when called, so it is tested first and then counts as
        // "not in the store".
        if (link && (allLinks || link->isInBadCollection()))
            written.push_back(links.write(*link, source.inPageStore && source.inPageStore(link)));
        // Passed-over entries count too. With 250 entries, i = 2 gives 200 / 250 = 0, i = 3 gives
        // 1, and the last, i = 249, gives 99, so 100 is never reported. An empty collection never
        // gets here, which rules out a division by zero.
        const int percent = int(qint64(i) * 100 / count);
        if (percent != reported) {
            reported = percent;
            if (source.progress)
                source.progress(QStringLiteral("Autosaving data"), 100, percent);
        }
    }
    if (written.empty())
        return std::optional<QByteArray>();
    writer.setArray(list, written);

    // Keys and values are matched by position, so each addition to one list needs its partner in
    // the other.
    std::vector<Ref> keys{writer.string(Keys::varazadorirUrls)}, values{list};
    for (const auto &[key, value] : otherRootEntries(source)) {
        // A value that cannot be stored ends the whole export with its error, so no partial
        // archive is returned.
        const Result<Ref> ref = writer.value(value, 2);
        if (!ref)
            return Failure{ref.error()};
        keys.push_back(writer.string(key));
        values.push_back(*ref);
    }
    writer.setDictionary(root, keys, values);
    Result<QByteArray> bytes = writer.finish(root);
    if (!bytes)
        return Failure{bytes.error()};
    return std::optional<QByteArray>(std::move(*bytes));
}
