#pragma once

#include <QtGlobal>
#include <cstdint>

// An append-only sequence of 32-bit ids stored as variable-length differences: ids that repeat or
// grow slowly (the pages a link occurs on, met in crawl order) take one or two bytes each instead
// of four. Every 32nd id is written whole and its offset kept, so at() decodes at most 31 entries.
// One heap block holds both: the coded ids grow from its front, the offsets from its back.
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
        const quint8 *p = block;
        quint32 previous = 0;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 raw = readVarint(p);
            previous = (i % kStride == 0) ? raw : previous + unzigzag(raw);
            visit(previous);
        }
    }

private:
    static constexpr quint32 kStride = 32;
    static quint32 zigzag(quint32 delta) { return (delta << 1) ^ (0u - (delta >> 31)); }
    static quint32 unzigzag(quint32 v) { return (v >> 1) ^ (0u - (v & 1)); }
    static quint32 readVarint(const quint8 *&p)
    {
        quint32 value = 0;
        for (int shift = 0;; shift += 7) {
            const quint8 b = *p++;
            value |= quint32(b & 0x7f) << shift;
            if (!(b & 0x80))
                return value;
        }
    }
    quint32 markCount() const { return (count + kStride - 1) / kStride; }
    quint32 mark(quint32 k) const;
    // Moves the block to newCapacity bytes, the offsets staying at its back.
    void resize(quint32 newCapacity);

    quint8 *block = nullptr;
    quint32 used = 0;      // bytes of coded ids at the front
    quint32 capacity = 0;  // bytes of the block
    quint32 count = 0;
    quint32 lastId = 0;
};
