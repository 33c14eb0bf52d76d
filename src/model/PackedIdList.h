#pragma once

#include <QtGlobal>
#include <cstdint>

// An append-only sequence of 32-bit ids stored as variable-length differences, an id repeated in a
// row written once with its count: ids that repeat or grow slowly (the pages a link occurs on, met
// in crawl order) take a byte or two for each change. Every 32nd run is written whole and its offset
// and first index kept, so at() decodes at most 31 runs after a binary search.
// One heap block holds both: the coded runs grow from its front, the offsets from its back. A list
// whose runs fit in eight bytes (one id, or one id repeated) needs no block: they sit in place of
// the block's address. The first run's offset and index are 0 and never stored.
class PackedIdList {
public:
    PackedIdList() = default;
    ~PackedIdList();
    PackedIdList(const PackedIdList &other);
    PackedIdList &operator=(const PackedIdList &other);
    PackedIdList(PackedIdList &&other) noexcept;
    PackedIdList &operator=(PackedIdList &&other) noexcept;

    qsizetype size() const { return count; }
    bool isEmpty() const { return count == 0; }
    void append(quint32 id);
    // The id at index, which must be in range.
    quint32 at(qsizetype index) const;
    quint32 last() const { return lastId; }
    void clear();
    // Gives back the room kept for growth.
    void squeeze();
    // Heap bytes held (for measurements).
    qsizetype heapBytes() const { return qsizetype(capacity); }

    template <typename F>
    void forEach(F &&visit) const
    {
        const quint8 *p = data();
        quint32 previous = 0;
        for (quint32 run = 0; run < runs; ++run) {
            quint32 repeats;
            previous = readRun(p, run, previous, repeats);
            for (quint32 i = 0; i < repeats; ++i)
                visit(previous);
        }
    }

private:
    static constexpr quint32 kStride = 32;
    static constexpr quint32 kMarkBytes = 8;  // offset, index of the run's first id
    static quint32 zigzag(quint32 delta) { return (delta << 1) ^ (0u - (delta >> 31)); }
    static quint32 unzigzag(quint32 v) { return (v >> 1) ^ (0u - (v & 1)); }
    static quint64 readVarint(const quint8 *&p)
    {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            const quint8 b = *p++;
            value |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return value;
        }
    }
    // A run: varint of (id or difference) << 1 | repeated, then for a repeated id varint(count - 2).
    static quint32 readRun(const quint8 *&p, quint32 run, quint32 previous, quint32 &repeats)
    {
        const quint64 head = readVarint(p);
        const quint32 base = static_cast<quint32>(head >> 1);
        repeats = (head & 1) ? static_cast<quint32>(readVarint(p)) + 2 : 1;
        return (run % kStride == 0) ? base : previous + unzigzag(base);
    }
    static constexpr quint32 kInlineBytes = 8;
    const quint8 *data() const { return capacity ? store.heap : store.local; }
    quint8 *data() { return capacity ? store.heap : store.local; }
    // Marks written in the block: one for every kStride-th run but the first.
    quint32 storedMarks() const { return runs == 0 ? 0 : (runs - 1) / kStride; }
    quint32 markCount() const { return storedMarks() + (runs ? 1 : 0); }
    quint32 markOffset(quint32 k) const;
    quint32 markIndex(quint32 k) const;
    void writeVarint(quint64 value);
    // Room for bytes more coded data and the marks, growing the block when needed.
    void reserveFor(quint32 bytes, quint32 marks);
    // Moves the runs to a heap block of newCapacity bytes, the marks staying at its back; none of
    // them when they fit in place.
    void resize(quint32 newCapacity);

    union Storage {
        quint8 *heap;
        quint8 local[kInlineBytes];
    } store = {nullptr};
    quint32 used = 0;      // bytes of coded runs at the front
    quint32 capacity = 0;  // bytes of the heap block; 0 while the runs sit in store.local
    quint32 count = 0;     // ids
    quint32 runs = 0;
    quint32 lastId = 0;
    quint32 lastRunAt = 0;  // offset of the last run
};
