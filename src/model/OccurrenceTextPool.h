#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PackedIdList;

// The texts of the records' occurrence lists (page URLs, page titles, link texts), each held once,
// in one byte a character when every character fits (else as UTF-8), and named by a 32-bit id.
// A link found on many pages repeats the same few texts many times; the records keep only ids. Each id counts its users and the text goes when the last one
// releases it. Safe to use from any thread (records may be released off the main thread).
class OccurrenceTextPool {
public:
    OccurrenceTextPool() = default;
    ~OccurrenceTextPool();
    OccurrenceTextPool(const OccurrenceTextPool &) = delete;
    OccurrenceTextPool &operator=(const OccurrenceTextPool &) = delete;

    // One pool for each kind of text, so that ids of one kind stay close together (the page URLs
    // of a link's occurrences then differ by a little and pack into a byte or two).
    static OccurrenceTextPool &pageUrls();
    static OccurrenceTextPool &pageNames();
    static OccurrenceTextPool &linkTexts();
    // The canonical URLs pages name: no occurrence list holds them, but a pooled text takes a
    // byte a character where a string takes two and a header.
    static OccurrenceTextPool &canonicalUrls();

    // The id of the text, with one more user.
    quint32 intern(const QString &text);
    // The same, for a caller that hashed the text already (off the lock or on another thread):
    // hash must be hashOf(text).
    quint32 intern(const QString &text, quint32 hash);
    // The ids of n texts at once, one more user each, under one hold of the lock; hashes[i] must be
    // hashOf(*texts[i]). For threads that intern a page's link texts before they are needed.
    void internMany(size_t n, const QString *const *texts, const quint32 *hashes, quint32 *ids);
    // The hash intern works with; the same for a text on any thread.
    static quint32 hashOf(QStringView text);
    // One more user for an id that has one already.
    void retain(quint32 id);
    // count more users at once for an id that has one already.
    void retain(quint32 id, quint32 count);
    // One more user for the id when it holds the text (a link met again mostly carries the text
    // it had): no hashing then. False, and nothing changed, otherwise.
    bool retainIfHolds(quint32 id, const QString &text);
    // One more user for each retained (which has one already) and one fewer for each released, under
    // one hold of the lock, in order; kNoId on either side leaves it out: records taking the texts of
    // their latest occurrences as their own (a walk makes its exchanges in bulk, while its occurrence
    // lists still hold the retained texts).
    static constexpr quint32 kNoId = 0xffffffffu;
    struct Exchange {
        quint32 retained = kNoId;
        quint32 released = kNoId;
    };
    void exchangeMany(const Exchange *exchanges, size_t n);
    // While one lives on a thread, the releases that thread makes (release, releaseMany) are
    // gathered and made when it ends: each id once, with its count, under one hold of each pool's
    // lock, and a pool that empties is dropped whole. For letting go of many records at once (a
    // crawl closed or cleared). Nested batches hand their releases to the outermost one.
    class ReleaseBatch {
    public:
        ReleaseBatch();
        ~ReleaseBatch();
        ReleaseBatch(const ReleaseBatch &) = delete;
        ReleaseBatch &operator=(const ReleaseBatch &) = delete;

    private:
        friend class OccurrenceTextPool;
        struct Pending {
            OccurrenceTextPool *pool;
            std::vector<quint32> counts;  // by id, for the ids the pool had when the batch met it
            std::vector<quint32> later;   // ids beyond those, one release each
        };
        // What is gathered for the pool.
        Pending &pendingFor(OccurrenceTextPool *pool);
        static void add(Pending &pending, quint32 id)
        {
            if (id < pending.counts.size())
                ++pending.counts[id];
            else
                pending.later.push_back(id);
        }
        std::vector<Pending> pending;
        bool outermost;
    };

    // One user fewer for the id, or for every id of the list.
    void release(quint32 id);
    void release(const PackedIdList &ids);
    void releaseMany(const quint32 *ids, size_t n);
    QString text(quint32 id) const;
    QStringList texts(const PackedIdList &ids) const;
    // The id of the text when some list holds it; no user added.
    std::optional<quint32> find(const QString &text) const;
    // Texts held (for tests and measurements).
    qsizetype size() const;
    // Heap bytes held (for measurements).
    qsizetype heapBytes() const;

private:
    // Every text lives in one growing arena: a varint of (length << 2 | kind), a pad byte when a
    // UTF-16 text would start at an odd offset, then the characters: Latin-1 bytes when every
    // character fits, else UTF-8 bytes, or UTF-16 units for a text UTF-8 cannot bring back (a lone
    // surrogate). An id names the arena offset of its text and its users.
    struct Slot {
        quint32 offset = 0;
        quint32 users = 0;  // 0: a free id
    };
    static constexpr quint32 kRecentSlots = 16;
    struct Recent {
        QString text;  // shares the caller's buffer, which keeps the buffer's address from being reused
        quint32 id = 0;
    };

    quint32 internLocked(const QString &text, std::optional<quint32> hash);
    // count users fewer, down to none.
    void releaseLocked(quint32 id, quint32 count);
    // An id whose last user went: its text leaves the index and its bytes are dead.
    void forgetLocked(quint32 id);
    // A batch's releases: counts[id] users fewer for each id, then one fewer for each of later.
    void releaseCounts(const std::vector<quint32> &counts, const std::vector<quint32> &later);
    QString textLocked(quint32 id) const;
    QAnyStringView viewLocked(quint32 id) const;
    // Bytes the text of the id takes in the arena, header included.
    size_t entryBytes(quint32 id) const;
    // Open addressing, linear probing. An entry is 0 when empty, kTombstone where an entry was
    // erased (so that erasing moves no entry and rehashes none), else id + 1. While every id + 1
    // stays below tagLimit the top 8 bits of an entry hold the low 8 bits of the text's hash (homeOf
    // takes the high ones), so a probe reads the arena only when the tag matches; past it the
    // index is rebuilt untagged.
    static constexpr quint32 kTombstone = 0xffffffffu;
    static constexpr quint32 kIdBits = 0x00ffffffu;
    static constexpr quint32 kTagShift = 24;
    quint32 entryOf(quint32 id, quint32 hash) const { return tagged ? (hash << kTagShift) | (id + 1) : id + 1; }
    // The id an entry that is neither empty nor a tombstone names.
    quint32 idOf(quint32 entry) const { return (tagged ? entry & kIdBits : entry) - 1; }
    // The id holding the text, or none; on a miss, where the text would go (the first tombstone
    // met, else the empty slot that ended the probe) when freeAt is given.
    std::optional<quint32> findLocked(QStringView text, quint32 hash, size_t *freeAt = nullptr) const;
    // Enters an id known to be absent; freeAt is where findLocked said it would go.
    void insertIndex(quint32 id, quint32 hash, size_t freeAt);
    void eraseIndex(quint32 id);
    // Enters every live id again in an index of the given size, with no tombstones.
    void rebuildIndex(size_t size);
    // Where a hash starts its probe (the index may have any size), and the slot after i.
    size_t homeOf(quint32 hash) const { return size_t((quint64(hash) * index.size()) >> 32); }
    size_t nextOf(size_t i) const { return i + 1 == index.size() ? 0 : i + 1; }
    void compactArena();
    void dropAll();
    // The same value for a text whether it is met as UTF-16 or read back from the arena: the
    // hash runs over code units.
    static quint32 hashOfView(QAnyStringView text);

    mutable std::mutex mutex;
    std::vector<char> arena;
    size_t deadBytes = 0;  // arena bytes of texts gone, given back when the arena is compacted
    std::vector<Slot> byId;  // by id
    std::vector<quint32> freeIds;
    std::vector<quint32> index;
    size_t tombstones = 0;
    bool tagged = true;
    quint32 tagLimit = kIdBits;  // the tombstone's low bits are never an id + 1 of a tagged entry
    qsizetype live = 0;
    // Ids recently interned, by where their text's data lives: the page URL and title are added for
    // every link of a page, as copies sharing one buffer, so they skip hashing.
    Recent recent[kRecentSlots];

    // Tests lower tagLimit to reach the untagged index without 2^24 texts.
    friend struct OccurrenceTextPoolTestAccess;
};
