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
    // One more user for an id that has one already.
    void retain(quint32 id);
    // One more user for the id when it holds the text (a link met again mostly carries the text
    // it had): no hashing then. False, and nothing changed, otherwise.
    bool retainIfHolds(quint32 id, const QString &text);
    // One user fewer for the id, or for every id of the list.
    void release(quint32 id);
    void release(const PackedIdList &ids);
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

    quint32 internLocked(const QString &text);
    void releaseLocked(quint32 id);
    QString textLocked(quint32 id) const;
    QAnyStringView viewLocked(quint32 id) const;
    // Bytes the text of the id takes in the arena, header included.
    size_t entryBytes(quint32 id) const;
    // Open addressing over ids + 1 (0 is an empty slot), linear probing, deletion by shifting back.
    // The index keeps no hashes: they are worked out again from the arena when the index changes.
    std::optional<quint32> findLocked(QStringView text, quint32 hash) const;
    void insertIndex(quint32 id, quint32 hash);
    void eraseIndex(quint32 id);
    void growIndex();
    // Where a hash starts its probe (the index may have any size), and the slot after i.
    size_t homeOf(quint32 hash) const { return size_t((quint64(hash) * index.size()) >> 32); }
    size_t nextOf(size_t i) const { return i + 1 == index.size() ? 0 : i + 1; }
    void compactArena();
    void dropAll();
    // The same value for a text whether it is met as UTF-16 or read back from the arena: the
    // hash runs over code units.
    static quint32 hashOf(QAnyStringView text);

    mutable std::mutex mutex;
    std::vector<char> arena;
    size_t deadBytes = 0;  // arena bytes of texts gone, given back when the arena is compacted
    std::vector<Slot> byId;  // by id
    std::vector<quint32> freeIds;
    std::vector<quint32> index;
    qsizetype live = 0;
    // Ids recently interned, by where their text's data lives: the page URL and title are added for
    // every link of a page, as copies sharing one buffer, so they skip hashing.
    Recent recent[kRecentSlots];
};
