/*
 * Turns QVariant trees into a keyed archive stored as a binary property list. store() recurses
 * through a value and gives back its Ref, an index into table_, where the property list object
 * behind it is kept. Collections reserve their Ref first, store their contents, then fill the
 * reserved slot, referring to their members through UID objects. Equal texts, integers, reals and
 * booleans share one Ref. A caller with many texts can run lookAhead() on a batch first and then
 * fetch their Refs one by one. finish() comes last, and refuses while a reserved slot is unfilled.
 */
#include "KeyedArchiveWriter.h"

#include "KeyedArchive.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

const char kArchiverName[] = "NSKeyedArchiver";
constexpr qint64 kArchiveVersion = 100000;

// The value a QVariant holds, read in place (no copy, no reference count traffic).
template <typename T>
const T &held(const QVariant &v)
{
    // The cast is unchecked, so T must be exactly the type held; store() calls this only after
    // switching on typeId(). The reference lives no longer than the variant's value.
    return *static_cast<const T *>(v.constData());
}

} // namespace

KeyedArchiveWriter::KeyedArchiveWriter(qsizetype expectedObjects)
{
    if (expectedObjects <= 0)
        return;
    const size_t n = size_t(expectedObjects);
    table_.reserve(n);
    uids_.reserve(n);
    plist_.reserve(expectedObjects);
    // A good part of a large archive's values are texts, many of them different.
    for (TextShard &shard : shards_) {
        shard.texts.reserve((n / 4) >> kShardBits);
        shard.refs.reserve((n / 4) >> kShardBits);
        // Twice the texts reserved above, so that many fit without a call to grow(). The 16 keeps
        // tiny estimates from giving a tiny table, and the power of two lets a mask stand in for a
        // modulo.
        shard.table.resize(std::bit_ceil(((n / 2) >> kShardBits) + 16));
    }
}

// Gives each nesting level its own buffers, which siblings on that level reuse one after another.
// dictionary() and array() hold on to their level's reference while deeper levels call this, so
// growing scratch_ must not move existing elements.
KeyedArchiveWriter::Scratch &KeyedArchiveWriter::scratch(int depth)
{
    if (size_t(depth) >= scratch_.size())
        scratch_.resize(size_t(depth) + 1);
    Scratch &s = scratch_[size_t(depth)];
    s.keys.clear();
    s.values.clear();
    s.pending.clear();
    return s;
}

// Makes the UID object for an archive object once and reuses it for every later reference. The
// target may still be unfilled, since only its number is needed here.
quint32 KeyedArchiveWriter::uidObject(Ref uid)
{
    if (uid >= uids_.size())
        uids_.resize(std::max<size_t>(uid + 1, uids_.size() * 2), kNone);
    if (uids_[uid] == kNone)
        uids_[uid] = plist_.addUid(uid);
    return uids_[uid];
}

// The result is a shared buffer that the next call overwrites, so use it up before calling again,
// as setDictionary() does with its keys and then its values.
const std::vector<quint32> &KeyedArchiveWriter::uidObjects(std::span<const Ref> uids)
{
    uidScratch_.clear();
    for (Ref uid : uids)
        uidScratch_.push_back(uidObject(uid));
    return uidScratch_;
}

// Makes the class description on first use. A zero slot means not made yet, which works because
// Ref 0 stands for nil and is no class.
KeyedArchiveWriter::Ref KeyedArchiveWriter::classRef(bool dictionary)
{
    Ref &slot = dictionary ? dictionaryClass_ : arrayClass_;
    if (slot)
        return slot;
    // From the most specific class to the base: the first name becomes "$classname" and the whole
    // chain "$classes".
    const char *chain[3] = {dictionary ? "NSMutableDictionary" : "NSMutableArray",
                            dictionary ? "NSDictionary" : "NSArray", "NSObject"};
    quint32 names[3];
    for (int i = 0; i < 3; ++i)
        names[i] = plist_.addAscii(chain[i]);
    const quint32 keys[2] = {plist_.addAscii("$classname"), plist_.addAscii("$classes")};
    const quint32 values[2] = {names[0], plist_.addArray(names)};
    slot = place(plist_.addDictionary(keys, values));
    return slot;
}

void KeyedArchiveWriter::TextShard::grow()
{
    std::vector<TextSlot> grown(std::max<size_t>(64, table.size() * 2));
    const size_t mask = grown.size() - 1;
    for (const TextSlot &slot : table) {
        if (!slot.text)
            continue;
        // The stored hash spares rehashing the text, and texts in the table are all different, so
        // looking for a free slot is enough.
        size_t i = slot.hash & mask;
        while (grown[i].text)
            i = (i + 1) & mask;
        grown[i] = slot;
    }
    table = std::move(grown);
}

// Returns the text's index in texts, adding it if new. Touches nothing outside its shard, which is
// what lets lookAhead() run one thread per shard.
quint32 KeyedArchiveWriter::TextShard::find(const QString &text, size_t hash)
{
    // At most half full, so that probes stay short.
    if (2 * (texts.size() + 1) > table.size())
        grow();
    // Taken after the possible grow(), which changes the table's size. An empty table has grown to
    // 64 slots by now; that one grows to 128 when the 33rd text is due.
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    for (; table[i].text; i = (i + 1) & mask) {
        const TextSlot &slot = table[i];
        // Different texts can have equal hashes, so the text itself decides.
        if (slot.hash == hash && texts[slot.text - 1] == text)
            return slot.text - 1;
    }
    texts.push_back(text);
    refs.push_back(kUnplaced);
    // Slots hold the index plus one, leaving 0 for empty: the first text is stored as 1 and
    // returned as 0.
    table[i] = {hash, quint32(texts.size())};
    return quint32(texts.size() - 1);
}

// A text enters the property list at its first use, not when it is found. Numbering therefore
// follows the order of use, whatever order lookAhead()'s threads ran in.
KeyedArchiveWriter::Ref KeyedArchiveWriter::placed(TextShard &shard, quint32 text)
{
    Ref &ref = shard.refs[text];
    if (ref == kUnplaced)
        ref = place(plist_.addString(shard.texts[text]));
    return ref;
}

KeyedArchiveWriter::Ref KeyedArchiveWriter::string(const QString &text)
{
    const size_t hash = qHash(text);
    TextShard &shard = shards_[shardOf(hash)];
    return placed(shard, shard.find(text, hash));
}

// Hashes the batch's texts, sorts them by shard and finds each one's index there. Only the shard
// tables change; plist_ is left alone, so no lock is needed. The texts pointed to must stay alive
// until this returns.
void KeyedArchiveWriter::lookAhead(TextBatch &batch)
{
    const size_t n = batch.texts_.size();
    batch.hashes_.resize(n);
    batch.where_.resize(n);
    batch.byShard_.resize(shards_.size());
    batch.found_.resize(shards_.size());
    for (std::vector<quint32> &list : batch.byShard_)
        list.clear();
    // Small batches are not worth the threads.
    const bool parallel = n >= 4096;
    constexpr size_t kRun = 4096;
    std::vector<size_t> runs;
    // For 10000 texts the runs start at 0, 4096 and 8192, the last one ending at 10000. Runs write
    // separate elements of hashes_.
    for (size_t at = 0; at < n; at += kRun)
        runs.push_back(at);
    auto hashRun = [&](size_t at) {
        for (size_t i = at; i < std::min(n, at + kRun); ++i)
            batch.hashes_[i] = qHash(*batch.texts_[i]);
    };
    if (parallel)
        QtConcurrent::blockingMap(runs, hashRun);
    else
        std::for_each(runs.begin(), runs.end(), hashRun);
    for (size_t i = 0; i < n; ++i) {
        const size_t s = shardOf(batch.hashes_[i]);
        // If text 7 is the third to fall in shard 3, where_[7] is {3, 2}, and its index will be in
        // found_[3][2].
        batch.where_[i] = {quint32(s), quint32(batch.byShard_[s].size())};
        batch.byShard_[s].push_back(quint32(i));
    }
    // Each shard's texts in the batch's order, so that a text new to the writer is added once.
    std::vector<size_t> shardNumbers(shards_.size());
    for (size_t s = 0; s < shardNumbers.size(); ++s)
        shardNumbers[s] = s;
    auto findShard = [&](size_t s) {
        TextShard &shard = shards_[s];
        std::vector<quint32> &found = batch.found_[s];
        found.clear();
        for (quint32 i : batch.byShard_[s])
            found.push_back(shard.find(*batch.texts_[i], batch.hashes_[i]));
    };
    if (parallel)
        QtConcurrent::blockingMap(shardNumbers, findShard);
    else
        std::for_each(shardNumbers.begin(), shardNumbers.end(), findShard);
}

// Needs lookAhead() to have run on this batch. The indices stay good when more texts arrive,
// because shards only append.
KeyedArchiveWriter::Ref KeyedArchiveWriter::string(const TextBatch &batch, size_t i)
{
    const auto [s, at] = batch.where_[i];
    return placed(shards_[s], batch.found_[s][at]);
}

KeyedArchiveWriter::Ref KeyedArchiveWriter::keyString(const QString &text)
{
    if (auto it = keyStrings_.constFind(text); it != keyStrings_.constEnd())
        return *it;
    const Ref uid = string(text);
    // The limit bounds this cache alone; a key left out of it still gets the same Ref from
    // string().
    if (keyStrings_.size() < 4096)
        keyStrings_.insert(text, uid);
    return uid;
}

KeyedArchiveWriter::Ref KeyedArchiveWriter::integer(qint64 value)
{
    if (auto it = integers_.constFind(value); it != integers_.constEnd())
        return *it;
    const Ref uid = place(plist_.addInteger(value));
    integers_.insert(value, uid);
    return uid;
}

KeyedArchiveWriter::Ref KeyedArchiveWriter::real(double value)
{
    // Looked up by bit pattern rather than by ==, so 0.0 and -0.0 stay separate objects, and a NaN
    // can match an earlier one with the same bits.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (auto it = reals_.constFind(bits); it != reals_.constEnd())
        return *it;
    const Ref uid = place(plist_.addReal(value));
    reals_.insert(bits, uid);
    return uid;
}

KeyedArchiveWriter::Ref KeyedArchiveWriter::boolean(bool value)
{
    Ref &slot = bools_[value ? 1 : 0];
    if (!slot)
        slot = place(plist_.addBool(value));
    return slot;
}

// Equal byte arrays are not shared: each call makes a new object.
KeyedArchiveWriter::Ref KeyedArchiveWriter::data(const QByteArray &bytes) { return place(plist_.addData(bytes)); }

// Hands out a number before the contents exist, so that a collection comes before its new members.
// If storing a member fails, the slot stays unfilled and finish() will refuse.
KeyedArchiveWriter::Ref KeyedArchiveWriter::reserve()
{
    ++unfilled_;
    table_.push_back(kNone);
    return table_.size() - 1;
}

void KeyedArchiveWriter::setDictionary(Ref at, std::span<const Ref> keys, std::span<const Ref> values)
{
    // Each reserved slot is to be filled exactly once, because unfilled_ counts down per call. The
    // assertion checks this in debug builds only.
    Q_ASSERT(at < table_.size() && table_[at] == kNone && keys.size() == values.size());
    // The archiver's layout: all keys, then all values, then the class.
    const quint32 cls = uidObject(classRef(true));
    const quint32 keyList = plist_.addArray(uidObjects(keys));
    const quint32 valueList = plist_.addArray(uidObjects(values));
    const quint32 names[3] = {formatKey(keysKey_, "NS.keys"), formatKey(objectsKey_, "NS.objects"),
                              formatKey(classKey_, "$class")};
    const quint32 members[3] = {keyList, valueList, cls};
    table_[at] = plist_.addDictionary(names, members);
    --unfilled_;
}

void KeyedArchiveWriter::setArray(Ref at, std::span<const Ref> values)
{
    Q_ASSERT(at < table_.size() && table_[at] == kNone);
    const quint32 cls = uidObject(classRef(false));
    const quint32 valueList = plist_.addArray(uidObjects(values));
    const quint32 names[2] = {formatKey(objectsKey_, "NS.objects"), formatKey(classKey_, "$class")};
    const quint32 members[2] = {valueList, cls};
    table_[at] = plist_.addDictionary(names, members);
    --unfilled_;
}

// Places all keys before storing any value. If the next free number is 5 and nothing is shared
// yet, {"a": 1} becomes 5, "a" 6, the integer 7 and the class 8. The pending pointers refer into
// the map, which must not change meanwhile.
template <typename Map>
std::optional<KeyedArchiveWriter::Ref> KeyedArchiveWriter::dictionary(const Map &map, int depth)
{
    const Ref uid = reserve();
    Scratch &s = scratch(depth);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        s.keys.push_back(keyString(it.key()));
        s.pending.push_back(&it.value());
    }
    for (const QVariant *v : s.pending) {
        const std::optional<Ref> ref = store(*v, depth + 1);
        if (!ref)
            return std::nullopt;
        s.values.push_back(*ref);
    }
    setDictionary(uid, s.keys, s.values);
    return uid;
}

template <typename List>
std::optional<KeyedArchiveWriter::Ref> KeyedArchiveWriter::array(const List &list, int depth)
{
    const Ref uid = reserve();
    Scratch &s = scratch(depth);
    for (const auto &element : list) {
        // Texts go straight to string(), without a QVariant made for each.
        if constexpr (std::is_same_v<List, QStringList>) {
            s.values.push_back(string(element));
        } else {
            const std::optional<Ref> ref = store(element, depth + 1);
            if (!ref)
                return std::nullopt;
            s.values.push_back(*ref);
        }
    }
    setArray(uid, s.values);
    return uid;
}

std::optional<KeyedArchiveWriter::Ref> KeyedArchiveWriter::store(const QVariant &value, int depth)
{
    if (depth > KeyedArchive::kMaxDepth)
        return fail(QStringLiteral("The data to be archived is nested more than %1 levels deep.")
                        .arg(KeyedArchive::kMaxDepth));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return boolean(held<bool>(value));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return integer(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // 9223372036854775807 is the largest value accepted; one more would turn negative in the
        // cast below.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return fail(QStringLiteral("The integer %1 is too large to be archived.").arg(u));
        return integer(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // A float is widened exactly, so 0.1f is archived as 0.10000000149011612.
        return real(value.toDouble());
    case QMetaType::QString:
        return string(held<QString>(value));
    case QMetaType::QByteArray:
        return data(held<QByteArray>(value));
    case QMetaType::QVariantList:
        return array(held<QVariantList>(value), depth);
    case QMetaType::QStringList:
        // Its texts are one level further down: that level must be allowed too.
        if (depth + 1 > KeyedArchive::kMaxDepth && !held<QStringList>(value).isEmpty())
            return fail(QStringLiteral("The data to be archived is nested more than %1 levels deep.")
                            .arg(KeyedArchive::kMaxDepth));
        return array(held<QStringList>(value), depth);
    case QMetaType::QVariantMap:
        return dictionary(held<QVariantMap>(value), depth);
    case QMetaType::QVariantHash:
        return dictionary(held<QVariantHash>(value), depth);
    default:
        break;
    }
    if (!value.isValid())
        return fail(QStringLiteral("An empty value cannot be archived."));
    return fail(QStringLiteral("A value of type %1 cannot be archived.").arg(QString::fromLatin1(value.typeName())));
}

Result<QByteArray> KeyedArchiveWriter::finish(Ref root)
{
    if (unfilled_ != 0 || root >= table_.size()) {
        error_ = QStringLiteral("The archive is incomplete.");
        return Failure{error_};
    }
    // Object numbers must stay below kNone, which marks an absent one. The 16 leaves room for the
    // objects added below, at most eleven.
    if (plist_.objectCount() + 16 >= kNone) {
        error_ = QStringLiteral("The data holds too many values to be archived.");
        return Failure{error_};
    }
    // table_ is in Ref order, so a UID's value is the position of its target in "$objects".
    const quint32 objects = plist_.addArray(table_);
    const quint32 rootKey = plist_.addAscii("root");
    const quint32 rootUid = uidObject(root);
    const quint32 topDict = plist_.addDictionary(std::span(&rootKey, 1), std::span(&rootUid, 1));
    const quint32 version = plist_.addInteger(kArchiveVersion);
    const quint32 archiver = plist_.addAscii(kArchiverName);
    const quint32 keys[4] = {plist_.addAscii("$version"), plist_.addAscii("$archiver"), plist_.addAscii("$top"),
                             plist_.addAscii("$objects")};
    const quint32 values[4] = {version, archiver, topDict, objects};
    return plist_.finish(plist_.addDictionary(keys, values));
}
