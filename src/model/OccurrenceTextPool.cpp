#include "OccurrenceTextPool.h"

#include "PackedIdList.h"

#include <QAnyStringView>
#include <QHashFunctions>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

quint32 recentSlot(const QString &text, quint32 count)
{
    return static_cast<quint32>((reinterpret_cast<quintptr>(text.constData()) >> 4) % count);
}

bool isLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

QAnyStringView OccurrenceTextPool::viewOf(const Entry &entry)
{
    if (entry.wide)
        return QStringView(reinterpret_cast<const QChar *>(entry.characters()), qsizetype(entry.length));
    return QLatin1StringView(entry.characters(), qsizetype(entry.length));
}

OccurrenceTextPool::~OccurrenceTextPool()
{
    for (Entry *entry : entries)
        std::free(entry);
}

// Never destroyed: records held by other statics may release their ids at exit.
OccurrenceTextPool &OccurrenceTextPool::pageUrls()
{
    static OccurrenceTextPool *pool = new OccurrenceTextPool;
    return *pool;
}

OccurrenceTextPool &OccurrenceTextPool::pageNames()
{
    static OccurrenceTextPool *pool = new OccurrenceTextPool;
    return *pool;
}

OccurrenceTextPool &OccurrenceTextPool::linkTexts()
{
    static OccurrenceTextPool *pool = new OccurrenceTextPool;
    return *pool;
}

quint32 OccurrenceTextPool::hashOf(QStringView text)
{
    const size_t h = qHash(text, 0);
    return static_cast<quint32>(h ^ (h >> 32));
}

quint32 OccurrenceTextPool::intern(const QString &text)
{
    std::lock_guard lock(mutex);
    return internLocked(text);
}

quint32 OccurrenceTextPool::internLocked(const QString &text)
{
    Recent &slot = recent[recentSlot(text, kRecentSlots)];
    // Shared data is never changed in place, so the same buffer is the same text.
    if (slot.text.isSharedWith(text) && slot.text.constData() == text.constData() && slot.text.size() == text.size()) {
        ++entries[slot.id]->users;
        return slot.id;
    }
    const quint32 hash = hashOf(text);
    quint32 id;
    if (const std::optional<quint32> found = findLocked(text, hash)) {
        id = *found;
    } else {
        const qsizetype n = text.size();
        const bool wide = !isLatin1(text);
        const size_t bytes = size_t(n) * (wide ? 2 : 1);
        Entry *entry = static_cast<Entry *>(std::malloc(sizeof(Entry) + bytes));
        if (!entry)
            throw std::bad_alloc();
        entry->users = 0;
        entry->hash = hash;
        entry->length = static_cast<quint32>(n);
        entry->wide = wide;
        if (wide) {
            std::memcpy(entry->characters(), text.constData(), bytes);
        } else {
            char *out = entry->characters();
            for (qsizetype i = 0; i < n; ++i)
                out[i] = static_cast<char>(text.at(i).unicode());
        }
        if (!freeIds.empty()) {
            id = freeIds.back();
            freeIds.pop_back();
            entries[id] = entry;
        } else {
            id = static_cast<quint32>(entries.size());
            entries.push_back(entry);
        }
        insertIndex(id);
        ++live;
    }
    ++entries[id]->users;
    slot.text = text;
    slot.id = id;
    return id;
}

std::optional<quint32> OccurrenceTextPool::findLocked(QStringView text, quint32 hash) const
{
    if (index.empty())
        return std::nullopt;
    const size_t mask = index.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = index[i];
        if (slot == 0)
            return std::nullopt;
        const Entry &entry = *entries[slot - 1];
        if (entry.hash == hash && QAnyStringView::equal(text, viewOf(entry)))
            return slot - 1;
    }
}

void OccurrenceTextPool::insertIndex(quint32 id)
{
    if (size_t(live + 1) * 2 > index.size())
        growIndex();
    const size_t mask = index.size() - 1;
    size_t i = entries[id]->hash & mask;
    while (index[i] != 0)
        i = (i + 1) & mask;
    index[i] = id + 1;
}

void OccurrenceTextPool::growIndex()
{
    std::vector<quint32> old = std::move(index);
    index.assign(old.empty() ? 64 : old.size() * 2, 0);
    const size_t mask = index.size() - 1;
    for (const quint32 slot : old) {
        if (slot == 0)
            continue;
        size_t i = entries[slot - 1]->hash & mask;
        while (index[i] != 0)
            i = (i + 1) & mask;
        index[i] = slot;
    }
}

void OccurrenceTextPool::eraseIndex(quint32 id)
{
    const size_t mask = index.size() - 1;
    size_t i = entries[id]->hash & mask;
    while (index[i] != id + 1)
        i = (i + 1) & mask;
    // Shift later members of the run back so that no lookup stops early at the hole.
    for (size_t j = (i + 1) & mask; index[j] != 0; j = (j + 1) & mask) {
        const size_t home = entries[index[j] - 1]->hash & mask;
        // The entry at j may move to i when its home does not lie cyclically in (i, j].
        const bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            index[i] = index[j];
            i = j;
        }
    }
    index[i] = 0;
}

void OccurrenceTextPool::releaseLocked(quint32 id)
{
    if (id >= entries.size() || !entries[id])
        return;
    if (--entries[id]->users > 0)
        return;
    eraseIndex(id);
    for (Recent &slot : recent)
        if (slot.id == id && !slot.text.isNull())
            slot = Recent();
    std::free(entries[id]);
    entries[id] = nullptr;
    freeIds.push_back(id);
    --live;
}

void OccurrenceTextPool::release(quint32 id)
{
    std::lock_guard lock(mutex);
    releaseLocked(id);
}

void OccurrenceTextPool::release(const PackedIdList &ids)
{
    if (ids.isEmpty())
        return;
    std::lock_guard lock(mutex);
    ids.forEach([this](quint32 id) { releaseLocked(id); });
}

QString OccurrenceTextPool::textLocked(quint32 id) const
{
    if (id >= entries.size() || !entries[id])
        return QString();
    const Entry &entry = *entries[id];
    if (entry.wide)
        return QString(reinterpret_cast<const QChar *>(entry.characters()), qsizetype(entry.length));
    return QString::fromLatin1(entry.characters(), qsizetype(entry.length));
}

QString OccurrenceTextPool::text(quint32 id) const
{
    std::lock_guard lock(mutex);
    return textLocked(id);
}

QStringList OccurrenceTextPool::texts(const PackedIdList &ids) const
{
    QStringList out;
    out.reserve(ids.size());
    std::lock_guard lock(mutex);
    ids.forEach([&](quint32 id) { out.append(textLocked(id)); });
    return out;
}

std::optional<quint32> OccurrenceTextPool::find(const QString &text) const
{
    std::lock_guard lock(mutex);
    return findLocked(text, hashOf(text));
}

qsizetype OccurrenceTextPool::size() const
{
    std::lock_guard lock(mutex);
    return live;
}
