/*
 * Appends ids to a string of coded differences, reads one back by index, and manages the memory
 * the bytes sit in. append asks reserveFor for worst-case room before it changes anything, so a
 * failed allocation leaves the list as it was; resize moves the bytes between the inline store and
 * a block. capacity tells which member of the union is live, and the number of marks is derived
 * from runs, so both must be right before data or resize is called.
 */
#include "PackedIdList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

PackedIdList::~PackedIdList()
{
    if (capacity)
        std::free(store.heap);
}

PackedIdList::PackedIdList(const PackedIdList &other)
    : count(other.count), runs(other.runs), lastId(other.lastId), lastRunAt(other.lastRunAt)
{
    if (!other.capacity) {
        store = other.store;
        used = other.used;
        return;
    }
    // The copy is made tight: marks right behind the coded runs. Its own used stays 0 until the
    // block is there, as resize carries that many bytes over from store.local.
    const quint32 marks = storedMarks() * kMarkBytes;
    // runs is already set, so resize counts the marks. With no marks and at most 8 bytes the copy
    // stays inline even if the source has a block, which is why the bytes are then written through
    // data().
    resize(other.used + marks);
    used = other.used;
    std::memcpy(data(), other.store.heap, used);
    if (marks)
        std::memcpy(store.heap + capacity - marks, other.store.heap + other.capacity - marks, marks);
}

PackedIdList &PackedIdList::operator=(const PackedIdList &other)
{
    if (this != &other) {
        // Copying first means that running out of memory leaves this list untouched.
        PackedIdList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PackedIdList::PackedIdList(PackedIdList &&other) noexcept
    : store(std::exchange(other.store, Storage{nullptr})), used(std::exchange(other.used, 0)),
      capacity(std::exchange(other.capacity, 0)), count(std::exchange(other.count, 0)),
      runs(std::exchange(other.runs, 0)), lastId(std::exchange(other.lastId, 0)),
      lastRunAt(std::exchange(other.lastRunAt, 0))
{
}

PackedIdList &PackedIdList::operator=(PackedIdList &&other) noexcept
{
    if (this != &other) {
        if (capacity)
            std::free(store.heap);
        store = std::exchange(other.store, Storage{nullptr});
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
    // Mark k belongs to run 32 * k and starts 8 * k bytes before the block's end, so mark 1 is the
    // last and newer ones go in front of it.
    if (k == 0)
        return 0;
    quint32 offset;
    std::memcpy(&offset, store.heap + capacity - kMarkBytes * k, 4);
    return offset;
}

quint32 PackedIdList::markIndex(quint32 k) const
{
    if (k == 0)
        return 0;
    quint32 index;
    std::memcpy(&index, store.heap + capacity - kMarkBytes * k + 4, 4);
    return index;
}

void PackedIdList::resize(quint32 newCapacity)
{
    const quint32 marks = storedMarks() * kMarkBytes;
    if (newCapacity <= kInlineBytes && marks == 0) {
        // Back in place: the runs fit where the block's address was.
        if (capacity) {
            // The address is saved first because filling store.local overwrites it.
            quint8 *heap = store.heap;
            std::memcpy(store.local, heap, used);
            std::free(heap);
            capacity = 0;
        }
        return;
    }
    if (!capacity) {
        quint8 *heap = static_cast<quint8 *>(std::malloc(newCapacity));
        if (!heap)
            throw std::bad_alloc();
        std::memcpy(heap, store.local, used);
        store.heap = heap;
        capacity = newCapacity;
        return;
    }
    // Marks are found from the block's end, so a shrinking block moves them before realloc cuts
    // off the tail, and a growing one only once the new room exists.
    if (marks > 0 && newCapacity < capacity)
        std::memmove(store.heap + newCapacity - marks, store.heap + capacity - marks, marks);
    quint8 *grown = static_cast<quint8 *>(std::realloc(store.heap, newCapacity));
    if (!grown)
        throw std::bad_alloc();
    if (marks > 0 && newCapacity > capacity)
        std::memmove(grown + newCapacity - marks, grown + capacity - marks, marks);
    store.heap = grown;
    capacity = newCapacity;
}

void PackedIdList::reserveFor(quint32 bytes, quint32 marks)
{
    const quint64 wanted = quint64(used) + bytes + marks;
    if (wanted <= (capacity ? capacity : (marks ? 0 : kInlineBytes)))
        return;
    // Grow by an eighth: the room kept for growth stays with the record as long as the crawl does,
    // and realloc often grows the block in place.
    quint64 grown = quint64(capacity) + capacity / 8 + 16;
    if (grown < wanted)
        grown = wanted;
    if (grown > 0xffffffffu)
        throw std::bad_alloc();
    resize(static_cast<quint32>(grown));
}

void PackedIdList::writeVarint(quint64 value)
{
    quint8 *out = data();
    while (value >= 0x80) {
        out[used++] = static_cast<quint8>(value | 0x80);
        value >>= 7;
    }
    out[used++] = static_cast<quint8>(value);
}

void PackedIdList::append(quint32 id)
{
    if (count == 0xffffffffu)
        throw std::bad_alloc();
    const quint32 marks = storedMarks() * kMarkBytes;
    if (count > 0 && id == lastId) {
        // The last run grows: its head gains the repeated flag (same length), its count is rewritten.
        reserveFor(5, marks);
        // Taken after reserveFor, which may have moved the bytes. For ids 7, 7, 7 the run is coded
        // as 14, then 15 0, then 15 1.
        const quint8 *p = data() + lastRunAt;
        const quint64 head = readVarint(p);
        const quint32 repeats = (head & 1) ? static_cast<quint32>(readVarint(p)) + 2 : 1;
        used = lastRunAt;
        writeVarint(head | 1);
        writeVarint(repeats + 1 - 2);
        ++count;
        return;
    }
    const bool whole = runs % kStride == 0;
    const bool marked = whole && runs > 0;
    // The difference wraps modulo 2^32, and zigzag keeps small steps back short: from 10 to 7 is
    // -3, zigzag 5, head 10, one byte.
    const quint32 base = whole ? id : zigzag(id - lastId);
    // Five bytes hold any head: 33 bits at most, 7 to a byte.
    reserveFor(5, marks + (marked ? kMarkBytes : 0));
    if (marked) {
        // Written before used and count advance, so it records where this run starts and the index
        // of its first id.
        quint8 *mark = store.heap + capacity - marks - kMarkBytes;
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
    const quint8 *p = data() + markOffset(lo);
    // first never passes wanted, so the unsigned subtraction below cannot wrap. Without repeats,
    // index 40 starts from mark 1 (run 32, index 32) and is found in the ninth run read.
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
    if (capacity)
        std::free(store.heap);
    store = Storage{nullptr};
    used = 0;
    capacity = 0;
    count = 0;
    runs = 0;
    lastId = 0;
    lastRunAt = 0;
}

void PackedIdList::squeeze()
{
    if (!capacity)
        return;
    const quint32 tight = used + storedMarks() * kMarkBytes;
    // When no marks exist and 8 bytes or fewer remain, this also frees the block and goes back
    // inline.
    if (tight < capacity)
        resize(tight);
}
