/*
 * Builds damaged or wrongly shaped crawl archives and checks that the reader refuses them with a
 * telling reason. Helpers make archives that are valid except for one thing, and the table pairs
 * such bytes with a part of the message they must produce. One test body opens the bytes and then
 * also loads from the refused reader, which must give nothing.
 */
#include "CaseName.h"
#include "CrawlDataReader.h"
#include "KeyedArchive.h"
#include "KeyedArchiveWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The smallest link used here: a dictionary with just an address.
const QVariantMap kLink{{"linkUrl", "http://site.test/"}};

QByteArray archive(const QVariant &root)
{
    // Dereferenced unchecked, so the root must be something the archive can hold; the damage in
    // these cases lies in the shape of the data.
    return *KeyedArchive::archive(root);
}

// Puts one good link beside the entry under test, so that a refusal can only come from that entry.
QByteArray withLinks(const QString &key, const QVariant &value)
{
    return archive(QVariantMap{{"varazadorirUrls", QVariantList{kLink}}, {key, value}});
}

// Arrays nested deeper than any reader takes, under a key the reader hands on unchanged.
QByteArray deeplyNested()
{
    // Objects are reserved first and filled afterwards, which lets a container refer to one that
    // has no content yet.
    KeyedArchiveWriter writer;
    const auto root = writer.reserve();
    const auto links = writer.reserve();
    const auto link = writer.reserve();
    std::vector<KeyedArchiveWriter::Ref> nested;
    // Counted from the limit itself, so the nesting stays too deep if the limit changes.
    for (int i = 0; i < KeyedArchive::kMaxDepth + 10; ++i)
        nested.push_back(writer.reserve());
    // Array i holds only array i + 1, which makes one long chain. The last array has no successor
    // and is closed as an empty one below.
    for (size_t i = 0; i + 1 < nested.size(); ++i)
        writer.setArray(nested[i], std::vector<KeyedArchiveWriter::Ref>{nested[i + 1]});
    writer.setArray(nested.back(), {});
    // A link without keys will do, as it is the depth that has to be refused.
    writer.setDictionary(link, {}, {});
    writer.setArray(links, std::vector<KeyedArchiveWriter::Ref>{link});
    const std::vector<KeyedArchiveWriter::Ref> keys{writer.string("varazadorirUrls"),
                                                    writer.string("orphanCollection")};
    // Keys and values pair up by position: the links go under the first key, the outermost nested
    // array under the second.
    writer.setDictionary(root, keys, std::vector<KeyedArchiveWriter::Ref>{links, nested.front()});
    return *writer.finish(root);
}

struct CorruptCase {
    const char *name;
    // A function, so the bytes are made inside the running test and not while the table is set up.
    std::function<QByteArray()> bytes;
    const char *reason;  // a part of the failure text
};

class CrawlDataCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CrawlDataCorrupt, IsRefusedWithAReasonAndMakesNothing)
{
    CrawlDataReader reader;
    const Result<void> opened = reader.open(GetParam().bytes());
    // The error text exists only on failure, so the test must stop here if the archive was
    // accepted.
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    EXPECT_TRUE(opened.error().contains(QString::fromUtf8(GetParam().reason))) << opened.error().toStdString();
    EXPECT_EQ(reader.linkCount(), 0);
    // Loading after a refused open must be harmless and give empty contents, with no owner needed.
    const CrawlDataReader::Contents contents = reader.loadDataFromDictionary(nullptr);
    EXPECT_TRUE(contents.records.isEmpty() && contents.misspelledWords.isEmpty() && contents.insecureList.isEmpty());
}

// Shared by the cases where no list of links can be found at all, whatever the cause. Once there
// is such a list, the reason names the key at fault instead.
const char *const kNoLinkData = "Either the file is the wrong type of file or contains no link data.";

INSTANTIATE_TEST_SUITE_P(
    Files, CrawlDataCorrupt,
    ::testing::Values(
        CorruptCase{"not an archive", [] { return QByteArray("saved crawl data"); }, "not a readable keyed archive"},
        CorruptCase{"truncated file",
                    [] {
                        const QByteArray whole = withLinks("selectedSiteID", "id");
                        // The first half is that of a real archive, so unlike plain text these
                        // bytes begin correctly and fail only for what is cut off.
                        return whole.left(whole.size() / 2);
                    },
                    "not a readable keyed archive"},
        CorruptCase{"deep nesting", deeplyNested, "nested more than"},
        CorruptCase{"root is an array", [] { return archive(QVariantList{kLink}); }, kNoLinkData},
        CorruptCase{"empty root", [] { return archive(QVariantMap{}); }, kNoLinkData},
        CorruptCase{"no link list",
                    [] {
                        return archive(QVariantMap{{"selectedSiteID", "id"}});
                    },
                    kNoLinkData},
        CorruptCase{"empty link list",
                    [] {
                        // An empty list counts the same as a missing one.
                        return archive(QVariantMap{{"varazadorirUrls", QVariantList{}}});
                    },
                    kNoLinkData},
        CorruptCase{"link list is a text",
                    [] {
                        // For this key a value of the wrong kind gets the general message, not the
                        // "is not an array" that the other lists get.
                        return archive(QVariantMap{{"varazadorirUrls", "links"}});
                    },
                    kNoLinkData},
        CorruptCase{"link list holding a number",
                    [] {
                        // The good link comes first: one bad entry refuses the whole file, and the
                        // links before it are not kept.
                        return archive(QVariantMap{{"varazadorirUrls", QVariantList{kLink, 3}}});
                    },
                    "\"varazadorirUrls\" holds an entry that is not a dictionary."},
        CorruptCase{"link that is an array",
                    [] {
                        // The inner array does hold a good link, but the reader must not look for
                        // links a level further down.
                        return archive(QVariantMap{{"varazadorirUrls", QVariantList{QVariantList{kLink}}}});
                    },
                    "\"varazadorirUrls\" holds an entry that is not a dictionary."},
        CorruptCase{"insecure entry that is a text",
                    [] { return withLinks("insecureList", QVariantList{"http://site.test/"}); },
                    "\"insecureList\" holds an entry that is not a dictionary."},
        CorruptCase{"insecure list is a dictionary",
                    [] {
                        // The other lists are optional, yet when present they must be of the right
                        // kind; a wrong one is refused, not skipped.
                        return withLinks("insecureList", QVariantMap{{"a", 1}});
                    },
                    "\"insecureList\" is not an array."},
        CorruptCase{"word index is an array", [] { return withLinks("misspelledWordDictionary", QVariantList{1}); },
                    "\"misspelledWordDictionary\" is not a dictionary."},
        CorruptCase{"orphan list is a number", [] { return withLinks("orphanCollection", 4); },
                    "\"orphanCollection\" is not an array."}),
    ByCaseName());

}  // namespace
