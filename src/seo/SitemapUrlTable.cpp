#include "SitemapUrlTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

SitemapUrlTable::SitemapUrlTable(const std::vector<QString> &texts) : texts(texts)
{
    // At most half full, so that probes stay short.
    cells.resize(std::bit_ceil(texts.size() * 2 + 2));
    mask = cells.size() - 1;
    first.resize(texts.size());
    // A batch is hashed ahead and its cells asked for, so that the probes do not wait on memory
    // one after the other.
    constexpr size_t batch = 16;
    for (size_t from = 0; from < texts.size(); from += batch) {
        const size_t to = std::min(texts.size(), from + batch);
        quint64 hashes[batch];
        for (size_t i = from; i < to; ++i) {
            hashes[i - from] = hashOf(texts[i]);
            __builtin_prefetch(&cells[size_t(hashes[i - from]) & mask]);
        }
        for (size_t i = from; i < to; ++i)
            enter(i, hashes[i - from]);
    }
}

void SitemapUrlTable::enter(size_t index, quint64 hash)
{
    first[index] = qsizetype(index);
    if (texts[index].isNull())
        return;
    Cell &cell = cells[probe(texts[index], hash)];
    if (cell.entry != 0)
        first[index] = cell.entry - 1;
    else
        cell = {quint32(hash >> 32), quint32(index + 1)};
}

qsizetype SitemapUrlTable::find(QStringView text) const
{
    return qsizetype(cells[probe(text, hashOf(text))].entry) - 1;
}

size_t SitemapUrlTable::probe(QStringView text, quint64 hash) const
{
    const quint32 tag = quint32(hash >> 32);
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Cell &cell = cells[i];
        if (cell.entry == 0 || (cell.tag == tag && QStringView(texts[cell.entry - 1]) == text))
            return i;
    }
}

quint64 SitemapUrlTable::hashOf(QStringView text)
{
    // Four UTF-16 units a step, each step mixed by a multiplication; the length keeps texts that
    // differ only in trailing zero units apart. Ends with a full avalanche (MurmurHash3's finaliser).
    constexpr quint64 k = 0x9E3779B97F4A7C15ull;
    const char16_t *data = text.utf16();
    qsizetype left = text.size();
    quint64 h = k ^ quint64(left);
    for (; left >= 4; left -= 4, data += 4) {
        quint64 word;
        std::memcpy(&word, data, sizeof word);
        h = (h ^ word) * k;
        h ^= h >> 29;
    }
    quint64 rest = 0;
    if (left > 0)
        std::memcpy(&rest, data, size_t(left) * sizeof(char16_t));
    h = (h ^ rest) * k;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}
