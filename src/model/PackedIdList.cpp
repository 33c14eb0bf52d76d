#include "PackedIdList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

PackedIdList::~PackedIdList()
{
    std::free(block);
}

PackedIdList::PackedIdList(const PackedIdList &other)
    : used(other.used), count(other.count), runs(other.runs), lastId(other.lastId), lastRunAt(other.lastRunAt)
{
    const quint32 marks = markCount() * kMarkBytes;
    if (other.block && count > 0) {
        // The copy is made tight: marks right behind the coded runs.
        resize(used + marks);
        std::memcpy(block, other.block, used);
        std::memcpy(block + capacity - marks, other.block + other.capacity - marks, marks);
    }
}

PackedIdList &PackedIdList::operator=(const PackedIdList &other)
{
    if (this != &other) {
        PackedIdList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PackedIdList::PackedIdList(PackedIdList &&other) noexcept
    : block(std::exchange(other.block, nullptr)), used(std::exchange(other.used, 0)),
      capacity(std::exchange(other.capacity, 0)), count(std::exchange(other.count, 0)),
      runs(std::exchange(other.runs, 0)), lastId(std::exchange(other.lastId, 0)),
      lastRunAt(std::exchange(other.lastRunAt, 0))
{
}

PackedIdList &PackedIdList::operator=(PackedIdList &&other) noexcept
{
    if (this != &other) {
        std::free(block);
        block = std::exchange(other.block, nullptr);
        used = std::exchange(other.used, 0);
        capacity = std::exchange(other.capacity, 0);
        count = std::exchange(other.count, 0);
        runs = std::exchange(other.runs, 0);
        lastId = std::exchange(other.lastId, 0);
        lastRunAt = std::exchange(other.lastRunAt, 0);
    }
    return *this;
}

quint32 PackedIdList::markOffset(quint32 k) const
{
    quint32 offset;
    std::memcpy(&offset, block + capacity - kMarkBytes * (k + 1), 4);
    return offset;
}

quint32 PackedIdList::markIndex(quint32 k) const
{
    quint32 index;
    std::memcpy(&index, block + capacity - kMarkBytes * (k + 1) + 4, 4);
    return index;
}

void PackedIdList::resize(quint32 newCapacity)
{
    // Without a block there are no marks to keep yet.
    const quint32 marks = block ? markCount() * kMarkBytes : 0;
    if (marks > 0 && newCapacity < capacity)
        std::memmove(block + newCapacity - marks, block + capacity - marks, marks);
    quint8 *grown = static_cast<quint8 *>(std::realloc(block, newCapacity));
    if (!grown)
        throw std::bad_alloc();
    if (marks > 0 && newCapacity > capacity)
        std::memmove(grown + newCapacity - marks, grown + capacity - marks, marks);
    block = grown;
    capacity = newCapacity;
}

void PackedIdList::reserveFor(quint32 bytes, quint32 marks)
{
    if (quint64(capacity) >= quint64(used) + bytes + marks)
        return;
    // Grow by an eighth: the room kept for growth stays with the record as long as the crawl does,
    // and realloc often grows the block in place.
    const quint64 wanted = quint64(used) + bytes + marks;
    quint64 grown = quint64(capacity) + capacity / 8 + 16;
    if (grown < wanted)
        grown = wanted;
    if (grown > 0xffffffffu)
        throw std::bad_alloc();
    resize(static_cast<quint32>(grown));
}

void PackedIdList::writeVarint(quint64 value)
{
    while (value >= 0x80) {
        block[used++] = static_cast<quint8>(value | 0x80);
        value >>= 7;
    }
    block[used++] = static_cast<quint8>(value);
}

void PackedIdList::append(quint32 id)
{
    if (count == 0xffffffffu)
        throw std::bad_alloc();
    const quint32 marks = markCount() * kMarkBytes;
    if (count > 0 && id == lastId) {
        // The last run grows: its head gains the repeated flag (same length), its count is rewritten.
        reserveFor(5, marks);
        const quint8 *p = block + lastRunAt;
        const quint64 head = readVarint(p);
        const quint32 repeats = (head & 1) ? static_cast<quint32>(readVarint(p)) + 2 : 1;
        used = lastRunAt;
        writeVarint(head | 1);
        writeVarint(repeats + 1 - 2);
        ++count;
        return;
    }
    const bool whole = runs % kStride == 0;
    const quint32 base = whole ? id : zigzag(id - lastId);
    reserveFor(5, marks + (whole ? kMarkBytes : 0));
    if (whole) {
        quint8 *mark = block + capacity - marks - kMarkBytes;
        std::memcpy(mark, &used, 4);
        std::memcpy(mark + 4, &count, 4);
    }
    lastRunAt = used;
    writeVarint(quint64(base) << 1);
    lastId = id;
    ++runs;
    ++count;
}

quint32 PackedIdList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < qsizetype(count));
    const quint32 wanted = static_cast<quint32>(index);
    // The last mark whose first index is not past the one wanted.
    quint32 lo = 0;
    quint32 hi = markCount();
    while (hi - lo > 1) {
        const quint32 mid = lo + (hi - lo) / 2;
        if (markIndex(mid) <= wanted)
            lo = mid;
        else
            hi = mid;
    }
    const quint8 *p = block + markOffset(lo);
    quint32 first = markIndex(lo);
    quint32 value = 0;
    for (quint32 run = lo * kStride;; ++run) {
        quint32 repeats;
        value = readRun(p, run, value, repeats);
        if (wanted - first < repeats)
            return value;
        first += repeats;
    }
}

void PackedIdList::clear()
{
    std::free(block);
    block = nullptr;
    used = 0;
    capacity = 0;
    count = 0;
    runs = 0;
    lastId = 0;
    lastRunAt = 0;
}

void PackedIdList::squeeze()
{
    const quint32 tight = used + markCount() * kMarkBytes;
    if (tight == 0) {
        clear();
        return;
    }
    if (tight < capacity)
        resize(tight);
}
