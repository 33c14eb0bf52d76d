#pragma once

#include "BinaryPlistWriter.h"
#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <vector>

// Builds a keyed archive value by value, so that a caller with many records can write them without
// first making a QVariant tree of them (KeyedArchive::archive is this writer over a tree).
//
// Every value answers its archive object number (a Ref). Equal texts and equal numbers are stored
// once. A collection takes its number with reserve() before its members are written, as the archiver
// numbers them, and is filled with setDictionary() / setArray() once they are.
class KeyedArchiveWriter {
public:
    using Ref = quint64;

    // `expectedObjects`: about how many values the archive will hold, when the caller knows, so that
    // its tables are made the right size at once.
    explicit KeyedArchiveWriter(qsizetype expectedObjects = 0);

    Ref string(const QString &text);

    // Texts a caller is about to store, many at a time: lookAhead() finds them among the texts
    // stored so far on several threads; string(batch, i) then stores text i as string(text) would,
    // in the caller's order, without looking it up again. A batch holds the writer's texts only until
    // the next lookAhead().
    class TextBatch {
    public:
        void clear() { texts_.clear(); }
        void append(const QString &text) { texts_.push_back(&text); }   // the text must outlive the batch's use
        size_t size() const { return texts_.size(); }

    private:
        friend class KeyedArchiveWriter;
        std::vector<const QString *> texts_;
        std::vector<size_t> hashes_;
        std::vector<std::pair<quint32, quint32>> where_;   // shard, place in the shard's lists
        // Per shard: the batch's texts in it, and what each is in the shard (each thread writes its
        // own list, not entries next to another thread's).
        std::vector<std::vector<quint32>> byShard_;
        std::vector<std::vector<quint32>> found_;
    };
    void lookAhead(TextBatch &batch);
    Ref string(const TextBatch &batch, size_t i);
    Ref integer(qint64 value);
    Ref real(double value);
    Ref boolean(bool value);
    Ref data(const QByteArray &bytes);

    // Any value KeyedArchive::archive takes, found at nesting level `depth` (the root is level 1), or
    // why it cannot be stored.
    Result<Ref> value(const QVariant &value, int depth)
    {
        if (const std::optional<Ref> ref = store(value, depth))
            return *ref;
        return Failure{error_};
    }

    Ref reserve();
    void setDictionary(Ref at, std::span<const Ref> keys, std::span<const Ref> values);
    void setArray(Ref at, std::span<const Ref> values);

    // The archive with `root` as its root object; a failure when a reserved collection was never
    // filled or the archive would hold more objects than its references can count.
    Result<QByteArray> finish(Ref root);

private:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();

    // value() without the Result, for the walk down a tree: a Result per value would cost about one
    // per cent of writing a large archive. Nothing when the value cannot be stored; error_ says why.
    std::optional<Ref> store(const QVariant &value, int depth);
    template <typename Map>
    std::optional<Ref> dictionary(const Map &map, int depth);
    template <typename List>
    std::optional<Ref> array(const List &list, int depth);
    std::nullopt_t fail(const QString &text)
    {
        error_ = text;
        return std::nullopt;
    }
    Ref place(quint32 plistObject)
    {
        table_.push_back(plistObject);
        return table_.size() - 1;
    }
    Ref keyString(const QString &text);
    quint32 uidObject(Ref uid);
    const std::vector<quint32> &uidObjects(std::span<const Ref> uids);
    Ref classRef(bool dictionary);
    quint32 formatKey(quint32 &slot, const char *text)
    {
        if (slot == kNone)
            slot = plist_.addAscii(text);
        return slot;
    }

    // Member lists of the collections being written, one per nesting level so that nested ones do not
    // clobber each other; reused from one collection to the next.
    struct Scratch {
        std::vector<Ref> keys;
        std::vector<Ref> values;
        std::vector<const QVariant *> pending;
    };
    Scratch &scratch(int depth);

    BinaryPlistWriter plist_;
    std::vector<quint32> table_{plist_.addAscii("$null")};   // the property list object of each archive object
    qsizetype unfilled_ = 0;
    std::vector<quint32> uids_;   // property list object of each UID value, made on first use
    std::vector<quint32> uidScratch_;
    std::deque<Scratch> scratch_;   // a deque: growing it leaves the outer levels where they are
    // Texts stored so far, in shards by hash so that a batch is looked up on several threads: open
    // addressing over their hashes, so that a probe compares a text only when the hash matches (a
    // QHash compares every text it passes). A text found ahead of time but not stored yet has
    // kUnplaced for its object.
    static constexpr Ref kUnplaced = std::numeric_limits<Ref>::max();
    static constexpr int kShardBits = 6;
    struct TextSlot {
        size_t hash = 0;
        quint32 text = 0;   // index into the shard's texts + 1; 0 for an empty slot
    };
    struct TextShard {
        std::vector<TextSlot> table;
        std::vector<QString> texts;
        std::vector<Ref> refs;
        quint32 find(const QString &text, size_t hash);   // adds the text (unplaced) when new
        void grow();
    };
    static size_t shardOf(size_t hash) { return size_t((quint64(hash) * 0x9E3779B97F4A7C15ULL) >> (64 - kShardBits)); }
    Ref placed(TextShard &shard, quint32 text);
    std::vector<TextShard> shards_{size_t(1) << kShardBits};
    QHash<QString, Ref> keyStrings_;   // the few texts used as keys, looked up on every dictionary
    QHash<qint64, Ref> integers_;
    QHash<quint64, Ref> reals_;   // by bit pattern, so 0.0 and -0.0 stay apart
    Ref bools_[2] = {0, 0};
    Ref dictionaryClass_ = 0, arrayClass_ = 0;
    quint32 keysKey_ = kNone, objectsKey_ = kNone, classKey_ = kNone;
    QString error_;
};
