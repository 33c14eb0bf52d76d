/*
 * Exercises KeyedArchive in both directions: values written as NSKeyedArchiver-style binary
 * property lists and read back, and hand-made damaged archives that must be refused with a
 * particular message. Helpers build the material, some as object tables through libplist, whose
 * nodes belong to the tree they are added to until toBinary frees it, and one as raw bytes.
 * Results are compared through sameTree, which checks types as well. Object numbers in the
 * hand-made tables are positions, with "$null" at 0, so the order of append calls decides what a
 * reference means.
 */
#include "KeyedArchive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Type-strict comparison: QVariant's own == treats true and 1 (or 1 and 1.0) as equal.
::testing::AssertionResult sameTree(const QVariant &a, const QVariant &b, const QString &where = "root")
{
    // Types must agree before anything else is compared, since the container branches below look
    // at a's type alone and convert b on the strength of it.
    if (a.typeId() != b.typeId())
        return ::testing::AssertionFailure() << where.toStdString() << ": type " << a.typeName() << " vs "
                                             << b.typeName();
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // QVariantMap keeps its keys sorted, so equal key sets give equal lists whatever the
        // insertion order. Passing this check also guarantees that the lookups in b below find a
        // real entry and not a default value.
        if (ma.keys() != mb.keys())
            return ::testing::AssertionFailure() << where.toStdString() << ": keys differ";
        for (auto it = ma.cbegin(); it != ma.cend(); ++it)
            if (auto r = sameTree(it.value(), mb.value(it.key()), where + "/" + it.key()); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return ::testing::AssertionFailure() << where.toStdString() << ": lengths differ";
        // The index goes into the path, so a mismatch deep inside is reported as, for example,
        // "root/list[4]: type ...".
        for (qsizetype i = 0; i < la.size(); ++i)
            if (auto r = sameTree(la[i], lb[i], QStringLiteral("%1[%2]").arg(where).arg(i)); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    // Reached by scalars alone, already known to have one type, so QVariant's conversions between
    // types cannot hide a difference here.
    if (a != b)
        return ::testing::AssertionFailure() << where.toStdString() << ": " << a.toString().toStdString()
                                             << " vs " << b.toString().toStdString();
    return ::testing::AssertionSuccess();
}

// The tree fixtures/keyed_archive/interop.py expects (its EXPECTED); keep the two in step.
QVariantMap interopTree()
{
    QVariantMap m;
    m["text"] = "plain";
    m["unicode"] = QString::fromUtf8("Grüße — 日本語 😀");
    m["empty"] = QString("");
    m["int"] = 42;
    m["negative"] = -7;
    // 2^40 + 3 = 1099511627779 does not fit 32 bits, so it has to come back as qlonglong.
    // Declaring it as such lets sameTree match the type exactly.
    m["big"] = qlonglong((1LL << 40) + 3);
    // The smallest value that still reads back as int; one less would become a qlonglong.
    m["min32"] = std::numeric_limits<int>::min();
    m["double"] = 0.1;
    m["yes"] = true;
    m["no"] = false;
    m["one"] = 1;
    m["zero"] = 0;
    // The literal is split because "b" is a hexadecimal digit and would otherwise be absorbed into
    // the \xff escape. The length is explicit, 3 + 5 = 8 bytes, because the leading NUL would end
    // a C string at once.
    m["data"] = QByteArray("\x00\x01\xff" "bytes", 8);
    m["list"] = QVariantList{"a", 1, 2.5, false, QVariantList(), QVariantMap()};
    m["nested"] = QVariantMap{{"inner", QVariantMap{{"deeper", QVariantList{"plain", "plain"}}}}};
    // A real text spelled like the placeholder at object 0. The writer must give it an object of
    // its own, or it would read back as nil.
    m["$null"] = "$null";
    return m;
}

// ---- raw archives for the corrupt cases, built straight with libplist ---------------------------------

plist_t uids(std::initializer_list<quint64> values)
{
    // Builds the list of references used for NS.objects and NS.keys. The new array belongs to the
    // caller until it is put into a container, which then frees it along with itself.
    plist_t a = plist_new_array();
    for (quint64 v : values)
        plist_array_append_item(a, plist_new_uid(v));
    return a;
}

// Class descriptions are ordinary entries of the object table: instances point at one through
// "$class", so it has to be appended at exactly the index they were given.
plist_t classDict(const char *name)
{
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string(name));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(name));
    plist_array_append_item(chain, plist_new_string("NSObject"));
    plist_dict_set_item(c, "$classes", chain);
    return c;
}

// Takes over `members`. Nothing checks that classUid or the member numbers exist, which is what
// lets the corrupt cases below point outside the table.
plist_t arrayObject(plist_t members, quint64 classUid)
{
    plist_t o = plist_new_dict();
    plist_dict_set_item(o, "NS.objects", members);
    plist_dict_set_item(o, "$class", plist_new_uid(classUid));
    return o;
}

// Keys and values are parallel lists paired by position. They are passed separately, so a test can
// make their lengths differ.
plist_t dictObject(plist_t keys, plist_t values, quint64 classUid)
{
    plist_t o = plist_new_dict();
    plist_dict_set_item(o, "NS.keys", keys);
    plist_dict_set_item(o, "NS.objects", values);
    plist_dict_set_item(o, "$class", plist_new_uid(classUid));
    return o;
}

QByteArray toBinary(plist_t top)
{
    // Consumes `top`: the whole tree is freed here, so a caller must not touch it or its nodes
    // afterwards. QByteArray copies the bytes, which is why libplist's buffer can be released
    // before returning.
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(top, &bin, &length);
    QByteArray out(bin, qsizetype(length));
    plist_to_bin_free(bin);
    plist_free(top);
    return out;
}

// An archive whose object table the caller fills ("$null" is already at 0).
QByteArray rawArchive(const std::function<void(plist_t objects)> &fill, quint64 rootUid = 1,
                      const char *archiver = "NSKeyedArchiver")
{
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "$version", plist_new_uint(100000));
    plist_dict_set_item(top, "$archiver", plist_new_string(archiver));
    plist_t t = plist_new_dict();
    plist_dict_set_item(t, "root", plist_new_uid(rootUid));
    plist_dict_set_item(top, "$top", t);
    plist_t objects = plist_new_array();
    // The placeholder must go in before fill runs. It takes index 0, so the caller's first append
    // becomes object 1, the default root.
    plist_array_append_item(objects, plist_new_string("$null"));
    fill(objects);
    plist_dict_set_item(top, "$objects", objects);
    return toBinary(top);
}

void append(plist_t objects, plist_t node) { plist_array_append_item(objects, node); }

// A chain of `levels` arrays, each holding the next; objects 1..levels, class at levels + 1.
QByteArray nestedArrays(int levels)
{
    // With levels = 3, object 1 holds 2, object 2 holds 3, object 3 is empty and the class sits at
    // 4. The class number is used before the class is appended, so the loop must add exactly
    // `levels` objects.
    return rawArchive([levels](plist_t objects) {
        for (int i = 1; i <= levels; ++i)
            append(objects, arrayObject(i < levels ? uids({quint64(i + 1)}) : uids({}), quint64(levels + 1)));
        append(objects, classDict("NSMutableArray"));
    });
}

// A binary property list of plain arrays nested `levels` deep, written byte by byte: no library
// writer copes with that depth.
QByteArray deepPlainBplist(int levels)
{
    // Layout is header, objects, offset table, trailer. For levels = 3 the objects start at 8, 13
    // and 18, the table at 19, and the file ends with 12 bytes of offsets and a 32-byte trailer.
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    // The format is big-endian, hence the highest byte first. Four bytes are used for references
    // and offsets alike, which leaves room for 100000 objects, too many for a two-byte reference.
    auto be32 = [&out](quint64 v) {
        for (int s = 24; s >= 0; s -= 8)
            out.append(char((v >> s) & 0xFF));
    };
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(quint32(out.size()));
        if (i + 1 < levels) {
            // The high nibble A marks an array and the low nibble is its element count: one here,
            // followed by a single reference to the next object, and zero for the innermost array.
            out.append(char(0xA1));
            be32(quint64(i + 1));
        } else {
            out.append(char(0xA0));
        }
    }
    const quint64 table = quint64(out.size());
    for (quint32 o : offsets)
        be32(o);
    // The trailer must be exactly 32 bytes, as readers locate it from the end of the file: 6 zero
    // bytes, the two one-byte sizes (offset and reference), then three 8-byte numbers for object
    // count, top object and table position.
    out.append(QByteArray(6, '\0'));
    out.append(char(4));
    out.append(char(4));
    auto be64 = [&out](quint64 v) {
        for (int s = 56; s >= 0; s -= 8)
            out.append(char((v >> s) & 0xFF));
    };
    be64(quint64(levels));
    be64(0);
    be64(table);
    return out;
}

// HS_FIXTURES has to be a string literal supplied by the build, because it is joined to the path
// at compile time.
QString pythonScript() { return QStringLiteral(HS_FIXTURES "/keyed_archive/interop.py"); }

} // namespace

// Puts awkward values of the supported kinds through one archive and compares the result with what
// the reader is meant to produce, which differs from the input for hashes and string lists.
TEST(KeyedArchive, RoundTripsNestedTreesOfEveryKind)
{
    QVariantMap page;
    page["linkUrl"] = "https://example.com/a/b?q=1";
    page["linkPageTitle"] = QString::fromUtf8("Ünïcødé — 中文 🚀");
    page["nofollow"] = QVariantList{true, false, true};
    page["headings"] = QStringList{"Top", "\tSub", ""};
    page["redirectCount"] = 0;
    page["wordCount"] = -1;
    page["fileSizeBytes"] = std::numeric_limits<int>::max();
    page["huge"] = std::numeric_limits<qlonglong>::max();
    page["tiny"] = std::numeric_limits<qlonglong>::min();
    page["responseTimeInterval"] = 0.25;
    page["negativeZero"] = -0.0;
    page["isHTML"] = true;
    page["one"] = 1;
    page["bytes"] = QByteArray("\x00\xff\x7f", 3);
    page["emptyData"] = QByteArray();
    // The NUL is appended as a QChar because a C string literal would stop at it. The next line
    // puts one into a key as well, so keys and values are both shown to carry their full length.
    page["withNul"] = QString("a") + QChar(0) + QString::fromUtf8("é");
    page[QString("key") + QChar(0)] = QString(300, QChar('x'));
    QVariantHash hashed{{"h", "from a hash"}};

    // The same page appears twice, so equal content has to read back complete in both places,
    // however the writer stores the repeats.
    const QVariantMap root{{"pages", QVariantList{page, page}},
                           {"emptyList", QVariantList()},
                           {"emptyMap", QVariantMap()},
                           {"hashed", hashed},
                           {"$null", "$null"}};

    const auto bytes = KeyedArchive::archive(root);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    const auto back = KeyedArchive::unarchive(*bytes);
    ASSERT_TRUE(back) << back.error().toStdString();

    // Reading gives the reader's kinds: maps for hashes, lists for string lists, int when 32 bits suffice.
    QVariantMap expectedPage = page;
    expectedPage["headings"] = QVariantList{"Top", "\tSub", ""};
    QVariantMap expected = root;
    expected["pages"] = QVariantList{expectedPage, expectedPage};
    expected["hashed"] = QVariantMap{{"h", "from a hash"}};
    EXPECT_TRUE(sameTree(*back, expected));
    // Floating-point comparison treats -0.0 and 0.0 as equal, so sameTree would accept a lost
    // sign; the sign bit is checked on its own.
    EXPECT_TRUE(std::signbit(back->toMap()["pages"].toList()[0].toMap()["negativeZero"].toDouble()));
}

// The original integer type is not kept: the reader picks the type from the value. The cases sit
// on both sides of the 32-bit limits, so 2147483647 gives Int and 2147483648 gives LongLong.
TEST(KeyedArchive, IntegersComeBackAsIntWhenTheyFit)
{
    const struct {
        QVariant in;
        QMetaType::Type type;
    } cases[] = {
        {QVariant(qlonglong(5)), QMetaType::Int},
        {QVariant(qlonglong(std::numeric_limits<int>::min())), QMetaType::Int},
        {QVariant(qlonglong(std::numeric_limits<int>::max()) + 1), QMetaType::LongLong},
        {QVariant(qlonglong(std::numeric_limits<int>::min()) - 1), QMetaType::LongLong},
        {QVariant(uint(7)), QMetaType::Int},
        {QVariant(qulonglong(std::numeric_limits<qint64>::max())), QMetaType::LongLong},
        {QVariant(1.5f), QMetaType::Double},
        {QVariant(true), QMetaType::Bool},
    };
    for (const auto &c : cases) {
        const auto back = KeyedArchive::unarchive(*KeyedArchive::archive(QVariantList{c.in}));
        ASSERT_TRUE(back);
        // value(0) gives an invalid QVariant if the list came back empty, so the type check
        // reports a failure where indexing would go out of bounds.
        const QVariant v = back->toList().value(0);
        EXPECT_EQ(v.typeId(), int(c.type)) << c.in.toString().toStdString();
        // Compared as doubles because input and output types differ on purpose, such as uint 7
        // against int 7. 1.5f is exact in binary, so widening it does not change it.
        EXPECT_EQ(v.toDouble(), c.in.toDouble());
    }
}

TEST(KeyedArchive, WriterRefusesWhatItCannotStore)
{
    QVariant deep = QVariantList();
    // The empty list is already one level, so starting at 1 gives kMaxDepth levels in total. The
    // "too deep" case below wraps this once more, going one past the limit of 256.
    for (int i = 1; i < KeyedArchive::kMaxDepth; ++i)
        deep = QVariantList{deep};
    EXPECT_TRUE(KeyedArchive::unarchive(*KeyedArchive::archive(deep))) << "the deepest allowed tree";

    // 1 << 63 is 9223372036854775808, one more than a signed 64-bit integer can hold. The date
    // case expects the message to name the offending type.
    const struct {
        const char *name;
        QVariant value;
        const char *error;
    } cases[] = {
        {"too deep", QVariantList{deep}, "nested more than 256"},
        {"unsigned too big", QVariantList{qulonglong(1) << 63}, "too large"},
        {"date", QVariantMap{{"d", QDate(2020, 1, 1)}}, "QDate"},
        {"empty value", QVariantList{QVariant()}, "empty value"},
    };
    for (const auto &c : cases) {
        const auto bytes = KeyedArchive::archive(c.value);
        EXPECT_FALSE(bytes) << c.name;
        EXPECT_TRUE(bytes.error().contains(c.error)) << c.name << ": " << bytes.error().toStdString();
    }
}

TEST(KeyedArchive, ReadsSharedObjectsAndTheArchiversOtherForms)
{
    // A shared array, an immutable dictionary class, NSMutableString and NSMutableData objects.
    const QByteArray bytes = rawArchive([](plist_t o) {
        // Pairs up as a and b to object 6, c to 7, d to 8. Object 6 is reached twice without being
        // a cycle, so a reader may refuse an object only while it is still inside it.
        append(o, dictObject(uids({2, 3, 4, 5}), uids({6, 6, 7, 8}), 11));   // 1
        append(o, plist_new_string("a"));                                    // 2
        append(o, plist_new_string("b"));                                    // 3
        append(o, plist_new_string("c"));                                    // 4
        append(o, plist_new_string("d"));                                    // 5
        // Its member is object 2, the text that also serves as a key of the root, so one string
        // object has to work in both roles.
        append(o, arrayObject(uids({2}), 12));                              // 6
        plist_t s = plist_new_dict();                                       // 7
        // A mutable string is not a bare string in the table but an object wrapping its text under
        // NS.string, which the reader must unwrap to a plain QString. NS.data does the same for
        // bytes.
        plist_dict_set_item(s, "NS.string", plist_new_string("mutable"));
        plist_dict_set_item(s, "$class", plist_new_uid(13));
        append(o, s);
        plist_t d = plist_new_dict();                                       // 8
        plist_dict_set_item(d, "NS.data", plist_new_data("xy", 2));
        plist_dict_set_item(d, "$class", plist_new_uid(14));
        append(o, d);
        // Objects 9 and 10 are referred to by nothing; the archive must still read. They also hold
        // the class descriptions at 11 to 14, so removing one means renumbering the "$class"
        // references.
        append(o, plist_new_string("unused"));                               // 9
        append(o, plist_new_string("unused2"));                              // 10
        append(o, classDict("NSDictionary"));                                // 11
        append(o, classDict("NSArray"));                                     // 12
        append(o, classDict("NSMutableString"));                             // 13
        append(o, classDict("NSMutableData"));                               // 14
    });
    const auto back = KeyedArchive::unarchive(bytes);
    ASSERT_TRUE(back) << back.error().toStdString();
    const QVariantMap expected{{"a", QVariantList{"a"}},
                               {"b", QVariantList{"a"}},
                               {"c", "mutable"},
                               {"d", QByteArray("xy")}};
    EXPECT_TRUE(sameTree(*back, expected));

    // An archived nil root reads as an invalid value; the caller's root check refuses it.
    const auto nil = KeyedArchive::unarchive(rawArchive([](plist_t) {}, 0));
    // Reading succeeds although there is no value, so callers have to tell an error apart from an
    // invalid QVariant; rootDictionary turns the latter into an error.
    ASSERT_TRUE(nil);
    EXPECT_FALSE(nil->isValid());
}

// A reason is expected for every input, not just a refusal. The damaged copies start from a good
// archive and change one spot, so that the intended check is the one that answers.
TEST(KeyedArchive, CorruptInputsGiveErrors)
{
    const QByteArray valid = *KeyedArchive::archive(interopTree());
    QByteArray wrongMagic = valid;
    wrongMagic.replace(0, 8, "bplist99");
    QByteArray badTop = valid;   // top object index past the object count
    // The last 16 bytes of the trailer are the top object index and the table position, 8 bytes
    // each. Filling the first of them with 0xFF gives an index of 2^64 - 1.
    for (int i = 0; i < 8; ++i)
        badTop[badTop.size() - 16 + i] = char(0xFF);
    QByteArray badRefSize = valid;
    // The reference size is the last byte before the trailer's three 8-byte numbers, so it lies 24
    // + 1 = 25 bytes from the end.
    badRefSize[badRefSize.size() - 25] = char(0);

    // Exponential fan-out: 64 levels, each an array holding the next one twice.
    const QByteArray fanOut = rawArchive([](plist_t o) {
        // Level n is reached 2^(n-1) times, so the innermost array alone would be expanded 2^63
        // times from a table of 66 entries. Depth 64 is under the limit and there is no cycle, so
        // a bound on the number of values has to stop it.
        for (quint64 i = 1; i <= 64; ++i)
            append(o, arrayObject(i < 64 ? uids({i + 1, i + 1}) : uids({}), 65));
        append(o, classDict("NSArray"));
    });

    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"empty", QByteArray(), "too short"},
        {"truncated", valid.left(valid.size() / 2), "not a readable keyed archive"},
        {"trailer cut", valid.left(valid.size() - 1), "not a readable keyed archive"},
        {"wrong magic", wrongMagic, "not a binary property list"},
        {"text file", QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"), "not a binary property list"},
        {"plain plist",
         toBinary([] {
             // A well-formed property list without "$archiver" or "$objects", so it passes the
             // format checks and fails on being no keyed archive.
             plist_t d = plist_new_dict();
             plist_dict_set_item(d, "oldCollection", plist_new_array());
             return d;
         }()),
         "not a keyed archive"},
        {"other archiver", rawArchive([](plist_t o) { append(o, plist_new_string("x")); }, 1, "NSArchiver"),
         "not a keyed archive"},
        {"root out of range", rawArchive([](plist_t o) { append(o, plist_new_string("x")); }, 99),
         "refers to object 99"},
        {"element out of range",
         rawArchive([](plist_t o) {
             append(o, arrayObject(uids({1000}), 2));
             append(o, classDict("NSArray"));
         }),
         "refers to object 1000"},
        {"class out of range",
         rawArchive([](plist_t o) { append(o, arrayObject(uids({}), 77)); }), "class that is not there"},
        {"self-containing array",
         rawArchive([](plist_t o) {
             append(o, arrayObject(uids({1}), 2));
             append(o, classDict("NSMutableArray"));
         }),
         "contains itself"},
        {"two-object cycle",
         rawArchive([](plist_t o) {
             // Object 1 holds 2 and object 2 holds 1, so comparing an array with its own direct
             // members would not notice; the whole path down from the root counts.
             append(o, arrayObject(uids({2}), 3));
             append(o, arrayObject(uids({1}), 3));
             append(o, classDict("NSMutableArray"));
         }),
         "contains itself"},
        {"1000 levels", nestedArrays(1000), "nested more than 256"},
        {"257 levels", nestedArrays(257), "nested more than 256"},
        {"class not allowed",
         rawArchive([](plist_t o) {
             // The object is well formed and its class exists in the table. It is refused for the
             // class name alone.
             plist_t date = plist_new_dict();
             plist_dict_set_item(date, "NS.time", plist_new_real(0));
             plist_dict_set_item(date, "$class", plist_new_uid(2));
             append(o, date);
             append(o, classDict("NSDate"));
         }),
         "class \"NSDate\""},
        {"key not a text",
         rawArchive([](plist_t o) {
             // Object 2, the integer 5, is both key and value. It is acceptable as a value, so the
             // error can come only from its use as a key.
             append(o, dictObject(uids({2}), uids({2}), 3));
             append(o, plist_new_uint(5));
             append(o, classDict("NSDictionary"));
         }),
         "key that is not a text"},
        {"keys and values differ in number",
         rawArchive([](plist_t o) {
             append(o, dictObject(uids({2}), uids({}), 3));
             append(o, plist_new_string("k"));
             append(o, classDict("NSDictionary"));
         }),
         "1 keys but 0 values"},
        {"nil element",
         rawArchive([](plist_t o) {
             // Reference 0 is the "$null" placeholder. Nil is accepted as a root but not inside an
             // array, where it would leave an element without a value.
             append(o, arrayObject(uids({0}), 2));
             append(o, classDict("NSArray"));
         }),
         "nil element"},
        {"plain array in the table", rawArchive([](plist_t o) { append(o, plist_new_array()); }),
         "kind the archive cannot hold"},
        {"exponential fan-out", fanOut, "expands to more values"},
        {"deep plain nesting", deepPlainBplist(100000), "not a keyed archive"},
        {"top out of range", badTop, "object count"},
        {"reference size 0", badRefSize, "trailer"},
    };
    // Matching part of the message makes sure the input was refused for the expected reason; a
    // case stopped early by some other check fails here.
    for (const auto &c : cases) {
        const auto back = KeyedArchive::unarchive(c.bytes);
        EXPECT_FALSE(back) << c.name;
        EXPECT_TRUE(back.error().contains(c.error)) << c.name << ": " << back.error().toStdString();
    }
}

TEST(KeyedArchive, RootDictionaryHelper)
{
    EXPECT_TRUE(KeyedArchive::rootDictionary(QVariantMap{{"a", 1}}));
    // The invalid QVariant is what reading an archived nil root gives, so that route ends in the
    // same error as a list or a text.
    for (const QVariant &v : {QVariant(QVariantList{}), QVariant("text"), QVariant()}) {
        const auto root = KeyedArchive::rootDictionary(v);
        EXPECT_FALSE(root);
        EXPECT_TRUE(root.error().contains("not a dictionary"));
    }
}

// One path is written, then a second write to it is made to fail, so the first content is there to
// be compared afterwards.
TEST(KeyedArchive, FilesAreWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("project.vph");
    const auto written = KeyedArchive::writeFile(path, interopTree());
    ASSERT_TRUE(written) << written.error().toStdString();
    const auto back = KeyedArchive::readFile(path);
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_TRUE(sameTree(*back, interopTree()));

    // A value that cannot be archived leaves the earlier file as it was.
    const auto refused = KeyedArchive::writeFile(path, QVariantMap{{"d", QDate(2020, 1, 1)}});
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains("cannot be archived")) << refused.error().toStdString();
    EXPECT_TRUE(sameTree(*KeyedArchive::readFile(path), interopTree()));
    // The directory must hold the project file and nothing else, so neither the good write nor the
    // refused one may leave a temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"project.vph"});

    // An empty map can be archived, so the failure here comes from the missing parent directory,
    // which writeFile is expected not to create.
    const auto unwritable = KeyedArchive::writeFile(dir.filePath("missing/x.vph"), QVariantMap());
    EXPECT_FALSE(unwritable);
    EXPECT_TRUE(unwritable.error().contains("could not be written")) << unwritable.error().toStdString();

    // A directory exists but cannot be read as a file, so it must give a different message from a
    // path where there is nothing.
    const struct {
        QString path;
        const char *error;
    } unreadable[] = {
        {dir.filePath("absent.vph"), "does not exist"},
        {dir.path(), "could not be read"},
    };
    for (const auto &c : unreadable) {
        const auto read = KeyedArchive::readFile(c.path);
        EXPECT_FALSE(read) << c.path.toStdString();
        EXPECT_TRUE(read.error().contains(c.error)) << read.error().toStdString();
    }
}

// A round trip through our own code would hide a mistake made the same way in writer and reader.
// Each direction is therefore checked against the Python script.
TEST(KeyedArchive, InteroperatesWithAnIndependentImplementation)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    // Both output streams are joined so that a failure shows the script's own explanation. The
    // result is also returned, letting a caller stop when the next step depends on it.
    auto run = [&](const QString &mode, const QString &file) {
        QProcess p;
        p.start(python, {pythonScript(), mode, file});
        EXPECT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        // The exit code means something only after a normal exit, so a crashed process has to be
        // ruled out separately.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };

    // Ours, read and checked there.
    const QString ours = dir.filePath("ours.archive");
    ASSERT_TRUE(KeyedArchive::writeFile(ours, interopTree()));
    EXPECT_TRUE(run("check", ours));

    // Theirs, read here.
    const QString theirs = dir.filePath("theirs.archive");
    // Asserted, unlike the check above, because the steps below read the file this run creates.
    ASSERT_TRUE(run("write", theirs));
    const auto back = KeyedArchive::readFile(theirs);
    ASSERT_TRUE(back) << back.error().toStdString();
    const QVariantList shared{QString::fromUtf8("Café 🌍"), 7};
    // These values must match what the script writes in its "write" mode, types included:
    // -123456789012 and 2^62 exceed 32 bits and come back as qlonglong, while 7 comes back as int.
    const QVariantMap expected{{"title", QString::fromUtf8("Café 🌍")},
                               {"count", 7},
                               {"shared1", shared},
                               {"shared2", shared},
                               {"flags", QVariantList{true, false, true}},
                               {"blob", QByteArray("\x00raw\xfe", 5)},
                               {"mstring", "mutable text"},
                               {"emptyDict", QVariantMap()},
                               {"negative", qlonglong(-123456789012LL)},
                               {"big", qlonglong(1LL << 62)},
                               {"real", -2.5},
                               {"unicode", QString::fromUtf8("Жж é")}};
    EXPECT_TRUE(sameTree(*back, expected));
}
