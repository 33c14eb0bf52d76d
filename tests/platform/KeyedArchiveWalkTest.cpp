// The object-by-object writer and the checked walk of an archive, beside the tree functions.
#include "KeyedArchive.h"
#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"

#include <QMap>
#include <QtConcurrent/QtConcurrentMap>
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <functional>

namespace {

using Ref = KeyedArchiveReader::Ref;
using Kind = KeyedArchiveReader::Kind;

// An archive whose object table the caller fills ("$null" is already at 0), written by libplist so
// that objects can be laid out as our writer never would (equal texts apart, keys twice).
QByteArray rawArchive(const std::function<void(plist_t objects)> &fill)
{
    // The root reference is fixed at 1, so the first node `fill` appends is the root. The tree
    // owns all the nodes added to it and frees them at the end, after the bytes have been copied
    // out.
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "$version", plist_new_uint(100000));
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t t = plist_new_dict();
    plist_dict_set_item(t, "root", plist_new_uid(1));
    plist_dict_set_item(top, "$top", t);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    fill(objects);
    plist_dict_set_item(top, "$objects", objects);
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(top, &bin, &length);
    QByteArray out(bin, qsizetype(length));
    plist_to_bin_free(bin);
    plist_free(top);
    return out;
}

// Numbers are stored as given, repeats included, so a dictionary can name one key object twice.
plist_t uids(std::initializer_list<quint64> values)
{
    plist_t a = plist_new_array();
    for (quint64 v : values)
        plist_array_append_item(a, plist_new_uid(v));
    return a;
}

// Keys and values pair up by position. No check is made that the numbers exist or differ, which
// leaves that to the reader under test.
plist_t dictObject(std::initializer_list<quint64> keys, std::initializer_list<quint64> values, quint64 classUid)
{
    plist_t o = plist_new_dict();
    plist_dict_set_item(o, "NS.keys", uids(keys));
    plist_dict_set_item(o, "NS.objects", uids(values));
    plist_dict_set_item(o, "$class", plist_new_uid(classUid));
    return o;
}

// Makes a new node on every call, since the table it is appended to takes ownership and frees it.
plist_t dictionaryClass()
{
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string("NSDictionary"));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string("NSDictionary"));
    plist_array_append_item(chain, plist_new_string("NSObject"));
    plist_dict_set_item(c, "$classes", chain);
    return c;
}

void append(plist_t objects, plist_t node) { plist_array_append_item(objects, node); }

// Goes from position to key object, to key number, to text. The same position passed to member
// gives the value belonging to this key.
QString keyOf(const KeyedArchiveReader &r, Ref dictionary, qsizetype i)
{
    return r.keyText(r.keyNumber(r.key(dictionary, i)));
}

} // namespace

TEST(KeyedArchiveWriter, BuildsWhatTheTreeWriterWouldAndStoresEqualValuesOnce)
{
    // {"list": [1, 2.5, true, <data>, "x"], "name": "x", "nested": {"k": ["x", "y"]}} written by hand.
    KeyedArchiveWriter w;
    // A container's number is reserved before its contents are stored and filled in once their
    // numbers are known. Each reserved object must be filled before finish.
    const Ref root = w.reserve();
    const Ref keys[3] = {w.string("list"), w.string("name"), w.string("nested")};
    const Ref list = w.reserve();
    const Ref members[5] = {w.integer(1), w.real(2.5), w.boolean(true), w.data(QByteArray("\x00\x01", 2)), w.string("x")};
    w.setArray(list, members);
    // The 2 is the level this dictionary sits on, the root being level 1. The writer cannot work
    // it out, as nothing yet says where the result will be used, and the depth limit is counted
    // from it.
    const Result<Ref> nested = w.value(QVariantMap{{"k", QStringList{"x", "y"}}}, 2);
    ASSERT_TRUE(nested) << nested.error().toStdString();
    const Ref values[3] = {list, w.string("x"), *nested};
    // Position i of `keys` belongs to position i of `values`, so the two arrays have to stay in
    // the same order.
    w.setDictionary(root, keys, values);

    // Storing an equal value again must return the earlier object. "x" was already asked for as a
    // list member, as a value of the root and inside the nested list, and all of them share one
    // number.
    EXPECT_EQ(w.string("x"), members[4]);
    EXPECT_EQ(w.integer(1), members[0]);
    EXPECT_EQ(w.boolean(true), members[2]);
    EXPECT_NE(w.string("y"), members[4]);
    // The two zeros compare equal as numbers, so a lookup by plain == would merge them and lose
    // the sign.
    EXPECT_NE(w.real(-0.0), w.real(0.0));

    const Result<QByteArray> bytes = w.finish(root);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    const Result<QVariant> back = KeyedArchive::unarchive(*bytes);
    ASSERT_TRUE(back) << back.error().toStdString();
    const QVariantMap expected{{"list", QVariantList{1, 2.5, true, QByteArray("\x00\x01", 2), "x"}},
                               {"name", "x"},
                               {"nested", QVariantMap{{"k", QVariantList{"x", "y"}}}}};
    EXPECT_EQ(*back, QVariant(expected));
    // The comparison above goes through QVariant's ==, which accepts 1 and 1.0 as equal, so the
    // integer type is checked separately.
    EXPECT_EQ(back->toMap().value("list").toList().at(0).typeId(), QMetaType::Int);
}

TEST(KeyedArchiveWriter, RefusesAnUnfinishedArchiveOrAValueItCannotStore)
{
    KeyedArchiveWriter unfilled;
    const Ref root = unfilled.reserve();
    // Nothing refers to this object, yet finish must refuse: what counts is that a reserved place
    // was left unfilled, not whether the root reaches it.
    unfilled.reserve();   // never filled
    unfilled.setArray(root, {});
    const Result<QByteArray> incomplete = unfilled.finish(root);
    EXPECT_FALSE(incomplete);
    EXPECT_TRUE(incomplete.error().contains("incomplete"));

    // The depth is that of the value itself. A list at kMaxDepth + 1 is too deep at once, while a
    // string list at kMaxDepth fails because its texts would lie one level further down.
    const struct {
        const char *name;
        QVariant value;
        int depth;
        const char *error;
    } cases[] = {
        {"empty value", QVariant(), 1, "empty value"},
        {"unsigned too big", QVariant(qulonglong(1) << 63), 1, "too large"},
        {"too deep", QVariantList{1}, KeyedArchive::kMaxDepth + 1, "nested more than"},
        {"texts one level too deep", QStringList{"a"}, KeyedArchive::kMaxDepth, "nested more than"},
    };
    for (const auto &c : cases) {
        // A fresh writer for each case keeps a refused value from influencing the next one.
        KeyedArchiveWriter w;
        const Result<Ref> stored = w.value(c.value, c.depth);
        EXPECT_FALSE(stored) << c.name;
        EXPECT_TRUE(stored.error().contains(c.error)) << c.name << ": " << stored.error().toStdString();
    }
}

TEST(KeyedArchiveWriter, TextsLookedUpAheadGetTheObjectsStoringThemOneByOneWould)
{
    // Texts stored before the batch, the batch, and texts stored on their own just before a
    // batch text is (by position); both writers must answer the same objects and bytes.
    QStringList many;
    // 7 and 3000 share no factor, so the first 3000 entries are all different and the sequence
    // then repeats: 10000 entries, 3000 distinct texts, scattered out of order.
    for (int i = 0; i < 10000; ++i)
        many.append(QStringLiteral("text %1").arg((i * 7) % 3000));   // large enough for the threads
    // In `direct`, the key is the batch position before which the text is stored. In the third
    // case the order is x, z, y, z, w, z, so "z" must be numbered ahead of "y" although the batch
    // lists it later. In the large case "text 1" is already stored by position 5000 (2143 * 7 =
    // 15001), while "new" is not.
    const struct {
        const char *name;
        QStringList before;
        QStringList batch;
        QMap<int, QString> direct;
    } cases[] = {
        {"repeats in a small batch", {}, {"a", "b", "a", "", "c", "b", ""}, {}},
        {"texts stored earlier", {"b", "z"}, {"a", "b", "c", "z"}, {}},
        {"a later batch text stored on its own first", {}, {"x", "y", "z", "z"}, {{1, "z"}, {3, "w"}}},
        {"large batch", {"text 17", "text 2999"}, many, {{5000, "text 1"}, {9999, "new"}}},
    };
    for (const auto &c : cases) {
        // `plain` stores the texts singly and sets the standard; `ahead` gets the same texts in
        // the same order through the batch. Object numbers depend on the order of first use, so
        // both must be driven in step.
        KeyedArchiveWriter plain, ahead;
        std::vector<Ref> plainRefs, aheadRefs;
        for (const QString &text : c.before) {
            plainRefs.push_back(plain.string(text));
            aheadRefs.push_back(ahead.string(text));
        }
        KeyedArchiveWriter::TextBatch batch;
        for (const QString &text : c.batch)
            batch.append(text);
        // Called once the batch is complete and before any of its texts is asked for by position.
        // It must not fix object numbers yet, since directly stored texts can still come in
        // between.
        ahead.lookAhead(batch);
        for (qsizetype i = 0; i < c.batch.size(); ++i) {
            if (c.direct.contains(int(i))) {
                plainRefs.push_back(plain.string(c.direct.value(int(i))));
                aheadRefs.push_back(ahead.string(c.direct.value(int(i))));
            }
            plainRefs.push_back(plain.string(c.batch.at(i)));
            // Names the text by its position in the batch, which lets the writer use what
            // lookAhead found for it.
            aheadRefs.push_back(ahead.string(batch, size_t(i)));
        }
        EXPECT_EQ(aheadRefs, plainRefs) << c.name;
        // The roots are reserved after all texts in both writers; any other order would shift the
        // numbers of one against the other and the bytes would differ.
        const Ref plainRoot = plain.reserve(), aheadRoot = ahead.reserve();
        plain.setArray(plainRoot, plainRefs);
        ahead.setArray(aheadRoot, aheadRefs);
        const Result<QByteArray> aheadBytes = ahead.finish(aheadRoot), plainBytes = plain.finish(plainRoot);
        ASSERT_TRUE(aheadBytes && plainBytes) << c.name;
        // Equal bytes cover what equal numbers do not, namely that the stored texts themselves are
        // the same.
        EXPECT_EQ(*aheadBytes, *plainBytes) << c.name;
    }
}

TEST(KeyedArchiveReader, WalksCheckedObjectsWithKeyNumbers)
{
    // The map sorts its keys, so the positions used below are linkUrl 0, nofollow 1 and wordCount
    // 2; in the root, pages is 0 and status is 1.
    const QVariantMap page{{"linkUrl", "http://a/"}, {"nofollow", QVariantList{true}}, {"wordCount", 12}};
    const QVariantMap root{{"pages", QVariantList{page, QVariantMap{{"linkUrl", "http://b/"}}}}, {"status", "301"}};
    KeyedArchiveReader r;
    ASSERT_TRUE(r.open(*KeyedArchive::archive(root)));

    ASSERT_EQ(r.kind(r.root()), Kind::Dictionary);
    ASSERT_EQ(r.count(r.root()), 2);
    EXPECT_EQ(keyOf(r, r.root(), 0), "pages");
    EXPECT_EQ(r.value(r.member(r.root(), 1)), QVariant("301"));
    const Ref pages = r.member(r.root(), 0);
    ASSERT_EQ(r.kind(pages), Kind::Array);
    ASSERT_EQ(r.count(pages), 2);
    // The second page has linkUrl alone, so position 0 is the key both pages share.
    const Ref first = r.element(pages, 0), second = r.element(pages, 1);
    // The same key text has one number in every dictionary.
    EXPECT_EQ(r.keyNumber(r.key(first, 0)), r.keyNumber(r.key(second, 0)));
    EXPECT_EQ(keyOf(r, first, 2), "wordCount");
    EXPECT_EQ(r.kind(r.member(first, 1)), Kind::Array);
    EXPECT_EQ(r.kind(r.member(first, 2)), Kind::Integer);
    EXPECT_EQ(r.value(first), QVariant(page));
    EXPECT_EQ(r.value(r.root()), QVariant(root));

    // Read from several threads at once, every element gives what it gives alone.
    const QVariantList many(200, page);
    KeyedArchiveReader shared;
    ASSERT_TRUE(shared.open(*KeyedArchive::archive(QVariantMap{{"a", many}, {"b", many}})));
    std::vector<qsizetype> indexes(400);
    for (qsizetype i = 0; i < 400; ++i)
        indexes[size_t(i)] = i;
    // An index covers both lists: 250 gives list 250 / 200 = 1, which is "b", and element 250 %
    // 200 = 50. The results come back in the order of the indexes, whichever thread produced them.
    const QList<QVariant> values = QtConcurrent::blockingMapped<QList<QVariant>>(indexes, [&shared](qsizetype i) {
        const Ref list = shared.member(shared.root(), i / 200);
        return shared.value(shared.element(list, i % 200));
    });
    EXPECT_EQ(values, QList<QVariant>(400, page));
}

// Keys count as equal by their text, not by their object, and each dictionary is judged on its
// own, even with another one being read in the middle of it.
TEST(KeyedArchiveReader, KeysTwiceAreRefusedWhereverTheyAre)
{
    // Objects: 1 the root, 2 "a", 3 another "a", 4 "b", 5 the number 1, 6 a nested dictionary, 7 class.
    const struct {
        const char *name;
        std::function<plist_t()> root;
        plist_t (*nested)();
        const char *error;   // nullptr: readable
    } cases[] = {
        {"one key object twice", [] { return dictObject({2, 2}, {5, 5}, 7); }, nullptr, "the key \"a\" twice"},
        {"two objects of one text", [] { return dictObject({2, 3}, {5, 5}, 7); }, nullptr, "the key \"a\" twice"},
        // A nested dictionary using the outer one's keys does not make them twice in either.
        {"keys shared with a nested dictionary", [] { return dictObject({2, 4}, {6, 5}, 7); },
         [] { return dictObject({3, 4}, {5, 5}, 7); }, nullptr},
        // ... nor hides a key the outer one has twice.
        {"twice around a nested dictionary", [] { return dictObject({2, 4, 3}, {6, 5, 5}, 7); },
         [] { return dictObject({3}, {5}, 7); }, "the key \"a\" twice"},
    };
    for (const auto &c : cases) {
        // The append order has to follow the numbering above, because the references in the cases
        // are plain positions in this table.
        const QByteArray bytes = rawArchive([&c](plist_t o) {
            append(o, c.root());
            append(o, plist_new_string("a"));
            append(o, plist_new_string("a"));
            append(o, plist_new_string("b"));
            append(o, plist_new_uint(1));
            // Without a nested dictionary a text fills place 6, so the class stays at 7, where the
            // dictionaries expect it.
            append(o, c.nested ? c.nested() : plist_new_string("unused"));
            append(o, dictionaryClass());
        });
        KeyedArchiveReader r;
        const Result<void> opened = r.open(bytes);
        // The readable case ends here, as a successful result carries no error text to look at.
        if (!c.error) {
            EXPECT_TRUE(opened) << c.name << ": " << opened.error().toStdString();
            continue;
        }
        ASSERT_FALSE(opened) << c.name;
        EXPECT_TRUE(opened.error().contains(c.error)) << c.name << ": " << opened.error().toStdString();
    }
}
