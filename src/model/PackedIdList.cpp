#include "PackedIdList.h"

void PackedIdList::append(quint32 id)
{
    const bool whole = count % kStride == 0;
    quint32 value = whole ? id : zigzag(id - lastId);
    if (whole)
        marks.push_back(static_cast<quint32>(bytes.size()));
    // Grow by half rather than doubling: most lists stop growing early and stay as they are.
    if (bytes.capacity() - bytes.size() < 5)
        bytes.reserve(bytes.size() + bytes.size() / 2 + 8);
    while (value >= 0x80) {
        bytes.push_back(static_cast<quint8>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<quint8>(value));
    lastId = id;
    ++count;
}

quint32 PackedIdList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < qsizetype(count));
    const qsizetype first = index - index % kStride;
    const quint8 *p = bytes.data() + marks[static_cast<size_t>(first / kStride)];
    quint32 value = readVarint(p);
    for (qsizetype i = first + 1; i <= index; ++i)
        value += unzigzag(readVarint(p));
    return value;
}

void PackedIdList::clear()
{
    std::vector<quint8>().swap(bytes);
    std::vector<quint32>().swap(marks);
    count = 0;
    lastId = 0;
}

void PackedIdList::squeeze()
{
    bytes.shrink_to_fit();
    marks.shrink_to_fit();
}
