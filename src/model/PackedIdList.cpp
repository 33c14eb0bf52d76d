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
    : used(other.used), count(other.count), lastId(other.lastId)
{
    const quint32 marks = markCount() * 4;
    if (other.block && count > 0) {
        // The copy is made tight: offsets right behind the coded ids.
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
      lastId(std::exchange(other.lastId, 0))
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
        lastId = std::exchange(other.lastId, 0);
    }
    return *this;
}

quint32 PackedIdList::mark(quint32 k) const
{
    quint32 offset;
    std::memcpy(&offset, block + capacity - 4 * (k + 1), 4);
    return offset;
}

void PackedIdList::resize(quint32 newCapacity)
{
    // Without a block there are no offsets to keep yet.
    const quint32 marks = block ? markCount() * 4 : 0;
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

void PackedIdList::append(quint32 id)
{
    const bool whole = count % kStride == 0;
    quint32 value = whole ? id : zigzag(id - lastId);
    const quint32 marks = markCount() * 4 + (whole ? 4 : 0);
    // Grow by a quarter: most lists stop growing early and stay as they are.
    if (capacity < used + 5 + marks) {
        const quint64 wanted = quint64(used) + 5 + marks;
        quint64 grown = quint64(capacity) + capacity / 4 + 16;
        if (grown < wanted)
            grown = wanted;
        if (grown > 0xffffffffu)
            throw std::bad_alloc();
        resize(static_cast<quint32>(grown));
    }
    if (whole)
        std::memcpy(block + capacity - marks, &used, 4);
    while (value >= 0x80) {
        block[used++] = static_cast<quint8>(value | 0x80);
        value >>= 7;
    }
    block[used++] = static_cast<quint8>(value);
    lastId = id;
    ++count;
}

quint32 PackedIdList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < qsizetype(count));
    const quint32 k = static_cast<quint32>(index / kStride);
    const qsizetype first = qsizetype(k) * kStride;
    const quint8 *p = block + mark(k);
    quint32 value = readVarint(p);
    for (qsizetype i = first + 1; i <= index; ++i)
        value += unzigzag(readVarint(p));
    return value;
}

void PackedIdList::clear()
{
    std::free(block);
    block = nullptr;
    used = 0;
    capacity = 0;
    count = 0;
    lastId = 0;
}

void PackedIdList::squeeze()
{
    const quint32 tight = used + markCount() * 4;
    if (tight == 0) {
        clear();
        return;
    }
    if (tight < capacity)
        resize(tight);
}
