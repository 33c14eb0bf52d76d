#include "OccurrenceTextPool.h"

#include "PackedIdList.h"

#include <QAnyStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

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

// How a text's characters are stored: one byte each, UTF-16 units (a text UTF-8 would not bring
// back exactly), or UTF-8 bytes (most texts beyond Latin-1 are mostly ASCII).
enum Kind : quint32 { Latin1 = 0, Utf16 = 1, Utf8 = 2 };

// Reads the arena header at p: the length in units of its kind and the kind; p moves to the first
// unit.
void readHeader(const char *base, size_t &p, quint32 &length, Kind &kind)
{
    quint32 value = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 b = static_cast<quint8>(base[p++]);
        value |= quint32(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    length = value >> 2;
    kind = static_cast<Kind>(value & 3);
    if (kind == Utf16 && (p & 1))
        ++p;
}

// Texts the arena can no longer hold with 32-bit offsets.
constexpr size_t kMaxArena = std::numeric_limits<quint32>::max();
// Gone texts' bytes are given back once they are more than this and than the live ones.
constexpr size_t kCompactAbove = 64 * 1024;

// Room for more elements, grown by an eighth rather than doubled: the pools live as long as the
// crawl's records, and a doubled arena would keep up to half its size unused.
template <typename T>
void growByAnEighth(std::vector<T> &v, size_t more)
{
    const size_t need = v.size() + more;
    if (need > v.capacity())
        v.reserve(std::max(need, v.capacity() + v.capacity() / 8 + 4096 / sizeof(T)));
}

} // namespace

OccurrenceTextPool::~OccurrenceTextPool() = default;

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

OccurrenceTextPool &OccurrenceTextPool::canonicalUrls()
{
    static OccurrenceTextPool *pool = new OccurrenceTextPool;
    return *pool;
}

quint32 OccurrenceTextPool::hashOf(QStringView text)
{
    return hashOfView(text);
}

quint32 OccurrenceTextPool::hashOfView(QAnyStringView text)
{
    quint32 h = 2166136261u;
    text.visit([&h](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            for (const QChar c : view)
                h = (h ^ c.unicode()) * 16777619u;
        } else if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            // Stored as UTF-8: hashed as the UTF-16 it was met as.
            for (const QChar c : view.toString())
                h = (h ^ c.unicode()) * 16777619u;
        } else {
            for (const char c : view)
                h = (h ^ quint8(c)) * 16777619u;
        }
    });
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

QAnyStringView OccurrenceTextPool::viewLocked(quint32 id) const
{
    size_t p = byId[id].offset;
    quint32 length;
    Kind kind;
    readHeader(arena.data(), p, length, kind);
    if (kind == Utf16)
        return QStringView(reinterpret_cast<const char16_t *>(arena.data() + p), qsizetype(length));
    if (kind == Utf8)
        return QUtf8StringView(arena.data() + p, qsizetype(length));
    return QLatin1StringView(arena.data() + p, qsizetype(length));
}

size_t OccurrenceTextPool::entryBytes(quint32 id) const
{
    const size_t start = byId[id].offset;
    size_t p = start;
    quint32 length;
    Kind kind;
    readHeader(arena.data(), p, length, kind);
    return p - start + size_t(length) * (kind == Utf16 ? 2 : 1);
}

quint32 OccurrenceTextPool::intern(const QString &text)
{
    std::lock_guard lock(mutex);
    return internLocked(text, std::nullopt);
}

quint32 OccurrenceTextPool::intern(const QString &text, quint32 hash)
{
    std::lock_guard lock(mutex);
    return internLocked(text, hash);
}

void OccurrenceTextPool::internMany(size_t n, const QString *const *texts, const quint32 *hashes, quint32 *ids)
{
    // A page repeats a few link texts many times: a small table of this call's texts finds those
    // without probing the index.
    struct Seen {
        const QString *text = nullptr;
        quint32 hash = 0;
        quint32 id = 0;
    };
    std::array<Seen, 64> seen{};
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < n; ++i) {
        Seen &slot = seen[hashes[i] % seen.size()];
        if (slot.text && slot.hash == hashes[i] && *slot.text == *texts[i]) {
            ++byId[slot.id].users;
            ids[i] = slot.id;
            continue;
        }
        ids[i] = internLocked(*texts[i], hashes[i]);
        slot = {texts[i], hashes[i], ids[i]};
    }
}

quint32 OccurrenceTextPool::internLocked(const QString &text, std::optional<quint32> knownHash)
{
    Recent &slot = recent[recentSlot(text, kRecentSlots)];
    // Shared data is never changed in place, so the same buffer is the same text.
    if (slot.text.isSharedWith(text) && slot.text.constData() == text.constData() && slot.text.size() == text.size()) {
        ++byId[slot.id].users;
        return slot.id;
    }
    const quint32 hash = knownHash ? *knownHash : hashOf(text);
    quint32 id;
    size_t freeAt = 0;
    if (const std::optional<quint32> found = findLocked(text, hash, &freeAt)) {
        id = *found;
    } else {
        Kind kind = isLatin1(text) ? Latin1 : Utf8;
        QByteArray utf8;
        if (kind == Utf8) {
            utf8 = text.toUtf8();
            // A lone surrogate would not come back from UTF-8.
            if (QString::fromUtf8(utf8) != text)
                kind = Utf16;
        }
        const qsizetype n = kind == Utf8 ? utf8.size() : text.size();
        const size_t bytes = size_t(n) * (kind == Utf16 ? 2 : 1);
        if (n > qsizetype(std::numeric_limits<quint32>::max() >> 2))
            throw std::bad_alloc();
        if (arena.size() + bytes + 8 > kMaxArena && deadBytes > 0)
            compactArena();
        if (arena.size() + bytes + 8 > kMaxArena)
            throw std::bad_alloc();
        growByAnEighth(arena, bytes + 8);
        const quint32 offset = static_cast<quint32>(arena.size());
        quint32 header = (static_cast<quint32>(n) << 2) | kind;
        while (header >= 0x80) {
            arena.push_back(static_cast<char>(header | 0x80));
            header >>= 7;
        }
        arena.push_back(static_cast<char>(header));
        if (kind == Utf16) {
            if (arena.size() & 1)
                arena.push_back(0);
            const char *units = reinterpret_cast<const char *>(text.constData());
            arena.insert(arena.end(), units, units + bytes);
        } else if (kind == Utf8) {
            arena.insert(arena.end(), utf8.constData(), utf8.constData() + bytes);
        } else {
            const size_t at = arena.size();
            arena.resize(at + bytes);
            char *out = arena.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                out[i] = static_cast<char>(text.at(i).unicode());
        }
        if (!freeIds.empty()) {
            id = freeIds.back();
            freeIds.pop_back();
        } else {
            id = static_cast<quint32>(byId.size());
            growByAnEighth(byId, 1);
            byId.emplace_back();
        }
        byId[id].offset = offset;
        insertIndex(id, hash, freeAt);
        ++live;
    }
    ++byId[id].users;
    // A caller that hashed the text itself brings a new buffer each time (a link's text): keeping it
    // would cost a reference swap per call and answer nothing later.
    if (!knownHash) {
        slot.text = text;
        slot.id = id;
    }
    return id;
}

std::optional<quint32> OccurrenceTextPool::findLocked(QStringView text, quint32 hash, size_t *freeAt) const
{
    if (index.empty()) {
        if (freeAt)
            *freeAt = 0;
        return std::nullopt;
    }
    // In an untagged index every entry is a candidate: the tag test is made to pass.
    const quint32 tagMask = tagged ? ~kIdBits : 0;
    const quint32 tag = (hash << kTagShift) & tagMask;
    bool tombstoneMet = false;
    for (size_t i = homeOf(hash);; i = nextOf(i)) {
        const quint32 entry = index[i];
        if (entry == 0) {
            if (freeAt && !tombstoneMet)
                *freeAt = i;
            return std::nullopt;
        }
        if (entry == kTombstone) {
            if (freeAt && !tombstoneMet)
                *freeAt = i;
            tombstoneMet = true;
            continue;
        }
        if ((entry & tagMask) != tag)
            continue;
        const quint32 id = idOf(entry);
        const QAnyStringView stored = viewLocked(id);
        // A UTF-8 text takes one to three bytes for each UTF-16 unit.
        const bool utf8 = stored.visit([](auto view) { return std::is_same_v<decltype(view), QUtf8StringView>; });
        const bool fits = utf8 ? text.size() <= stored.size() && stored.size() <= 3 * text.size()
                                          : stored.size() == text.size();
        if (fits && QAnyStringView::equal(text, stored))
            return id;
    }
}

void OccurrenceTextPool::insertIndex(quint32 id, quint32 hash, size_t freeAt)
{
    // An id past what a tagged entry holds: the index goes on untagged.
    if (tagged && id + 1 >= tagLimit) {
        tagged = false;
        rebuildIndex(index.size());
        freeAt = index.size();
    }
    const bool reusesTombstone = freeAt < index.size() && index[freeAt] == kTombstone;
    if (reusesTombstone) {
        index[freeAt] = entryOf(id, hash);
        --tombstones;
        return;
    }
    // Kept at most four fifths full, tombstones counted.
    if (index.empty() || size_t(live + 1) * 5 > index.size() * 4) {
        // Half as large again: the index need not be a power of two, and doubling would leave a
        // large crawl's link texts a quarter of a megabyte of empty slots.
        rebuildIndex(std::max<size_t>(64, index.size() + index.size() / 2));
        freeAt = index.size();
    } else if ((size_t(live) + tombstones + 1) * 5 > index.size() * 4) {
        // Mostly tombstones: cleared at the same size, unless the live entries alone would soon
        // fill it again.
        const size_t size = size_t(live + 1) * 10 > index.size() * 7 ? index.size() + index.size() / 2 : index.size();
        rebuildIndex(size);
        freeAt = index.size();
    }
    if (freeAt >= index.size() || index[freeAt] != 0) {
        freeAt = homeOf(hash);
        while (index[freeAt] != 0)
            freeAt = nextOf(freeAt);
    }
    index[freeAt] = entryOf(id, hash);
}

void OccurrenceTextPool::rebuildIndex(size_t size)
{
    // The ids with users are the ones the index holds (an id being entered has none yet).
    index.assign(size, 0);
    tombstones = 0;
    for (quint32 id = 0; id < byId.size(); ++id) {
        if (byId[id].users == 0)
            continue;
        const quint32 hash = hashOfView(viewLocked(id));
        size_t i = homeOf(hash);
        while (index[i] != 0)
            i = nextOf(i);
        index[i] = entryOf(id, hash);
    }
}

void OccurrenceTextPool::eraseIndex(quint32 id)
{
    const quint32 hash = hashOfView(viewLocked(id));
    const quint32 mask = tagged ? kIdBits : ~0u;
    size_t i = homeOf(hash);
    while (index[i] == kTombstone || (index[i] & mask) != id + 1)
        i = nextOf(i);
    // The entry's run goes on past it unless the next slot is empty: then a tombstone is not
    // needed, and neither are the ones just before it.
    if (index[nextOf(i)] == 0) {
        index[i] = 0;
        for (size_t j = i == 0 ? index.size() - 1 : i - 1; index[j] == kTombstone; j = j == 0 ? index.size() - 1 : j - 1) {
            index[j] = 0;
            --tombstones;
        }
        return;
    }
    index[i] = kTombstone;
    ++tombstones;
}

// Copies the live texts into a new arena; ids stay as they are.
void OccurrenceTextPool::compactArena()
{
    std::vector<char> kept;
    kept.reserve(arena.size() - deadBytes);
    for (quint32 id = 0; id < byId.size(); ++id) {
        if (byId[id].users == 0)
            continue;
        const size_t start = byId[id].offset;
        const size_t bytes = entryBytes(id);
        // A UTF-16 text keeps its characters at an even offset: the pad byte comes or goes with it.
        size_t header = start;
        quint32 length;
        Kind kind;
        readHeader(arena.data(), header, length, kind);
        // Pad bytes may come where none were: the room reserved may fall a byte or two short.
        growByAnEighth(kept, bytes + 1);
        const size_t offset = kept.size();
        if (kind == Utf16) {
            size_t varintEnd = start;
            while (static_cast<quint8>(arena[varintEnd]) & 0x80)
                ++varintEnd;
            ++varintEnd;
            kept.insert(kept.end(), arena.data() + start, arena.data() + varintEnd);
            if (kept.size() & 1)
                kept.push_back(0);
            kept.insert(kept.end(), arena.data() + header, arena.data() + start + bytes);
        } else {
            kept.insert(kept.end(), arena.data() + start, arena.data() + start + bytes);
        }
        byId[id].offset = static_cast<quint32>(offset);
    }
    arena.swap(kept);
    deadBytes = 0;
}

// The last text went: the arena is given back; the id table and the index keep their room for
// the next crawl, which will need about as much.
void OccurrenceTextPool::dropAll()
{
    std::vector<char>().swap(arena);
    byId.clear();
    freeIds.clear();
    std::fill(index.begin(), index.end(), 0u);
    tombstones = 0;
    tagged = true;
    for (Recent &slot : recent)
        slot = Recent();
    deadBytes = 0;
    live = 0;
}

void OccurrenceTextPool::releaseLocked(quint32 id, quint32 count)
{
    if (id >= byId.size() || byId[id].users == 0)
        return;
    // Users beyond the last are ignored, as they are one by one.
    byId[id].users -= std::min(count, byId[id].users);
    if (byId[id].users > 0)
        return;
    if (live == 1) {
        dropAll();
        return;
    }
    forgetLocked(id);
    if (deadBytes > kCompactAbove && deadBytes * 2 > arena.size())
        compactArena();
}

void OccurrenceTextPool::forgetLocked(quint32 id)
{
    eraseIndex(id);
    for (Recent &slot : recent)
        if (slot.id == id && !slot.text.isNull())
            slot = Recent();
    deadBytes += entryBytes(id);
    freeIds.push_back(id);
    --live;
}

void OccurrenceTextPool::releaseCounts(const std::vector<quint32> &counts, const std::vector<quint32> &later)
{
    std::lock_guard lock(mutex);
    for (const quint32 id : later)
        releaseLocked(id, 1);
    std::vector<quint32> gone;
    const size_t n = std::min(counts.size(), byId.size());
    for (size_t id = 0; id < n; ++id) {
        if (counts[id] == 0 || byId[id].users == 0)
            continue;
        byId[id].users -= std::min(counts[id], byId[id].users);
        if (byId[id].users == 0)
            gone.push_back(quint32(id));
    }
    if (gone.empty())
        return;
    if (qsizetype(gone.size()) == live) {
        dropAll();
        return;
    }
    for (const quint32 id : gone)
        forgetLocked(id);
    // Once for the whole batch, not each time the dead bytes pass half the arena.
    if (deadBytes > kCompactAbove && deadBytes * 2 > arena.size())
        compactArena();
}

namespace {
thread_local OccurrenceTextPool::ReleaseBatch *currentBatch = nullptr;
} // namespace

OccurrenceTextPool::ReleaseBatch::ReleaseBatch()
    : outermost(currentBatch == nullptr)
{
    if (outermost)
        currentBatch = this;
}

OccurrenceTextPool::ReleaseBatch::~ReleaseBatch()
{
    if (!outermost)
        return;
    currentBatch = nullptr;
    for (const Pending &p : pending)
        p.pool->releaseCounts(p.counts, p.later);
}

OccurrenceTextPool::ReleaseBatch::Pending &OccurrenceTextPool::ReleaseBatch::pendingFor(OccurrenceTextPool *pool)
{
    for (Pending &p : pending)
        if (p.pool == pool)
            return p;
    size_t ids = 0;
    {
        std::lock_guard lock(pool->mutex);
        ids = pool->byId.size();
    }
    pending.push_back(Pending{pool, std::vector<quint32>(ids, 0u), {}});
    return pending.back();
}

void OccurrenceTextPool::retain(quint32 id)
{
    std::lock_guard lock(mutex);
    if (id < byId.size() && byId[id].users > 0)
        ++byId[id].users;
}

void OccurrenceTextPool::retain(quint32 id, quint32 count)
{
    std::lock_guard lock(mutex);
    if (id < byId.size() && byId[id].users > 0)
        byId[id].users += count;
}

bool OccurrenceTextPool::retainIfHolds(quint32 id, const QString &text)
{
    std::lock_guard lock(mutex);
    if (id >= byId.size() || byId[id].users == 0)
        return false;
    if (!QAnyStringView::equal(QStringView(text), viewLocked(id)))
        return false;
    ++byId[id].users;
    return true;
}

void OccurrenceTextPool::release(quint32 id)
{
    if (ReleaseBatch *batch = currentBatch) {
        ReleaseBatch::add(batch->pendingFor(this), id);
        return;
    }
    std::lock_guard lock(mutex);
    releaseLocked(id, 1);
}

void OccurrenceTextPool::release(const PackedIdList &ids)
{
    if (ids.isEmpty())
        return;
    if (ReleaseBatch *batch = currentBatch) {
        ReleaseBatch::Pending &pending = batch->pendingFor(this);
        ids.forEach([&pending](quint32 id) { ReleaseBatch::add(pending, id); });
        return;
    }
    std::lock_guard lock(mutex);
    // A run of one id (a link met many times on one page) goes at once.
    quint32 pending = 0;
    quint32 count = 0;
    ids.forEach([&](quint32 id) {
        if (count > 0 && id == pending) {
            ++count;
            return;
        }
        if (count > 0)
            releaseLocked(pending, count);
        pending = id;
        count = 1;
    });
    releaseLocked(pending, count);
}

void OccurrenceTextPool::exchangeMany(const Exchange *exchanges, size_t n)
{
    if (n == 0)
        return;
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < n; ++i) {
        const Exchange &e = exchanges[i];
        if (e.retained < byId.size() && byId[e.retained].users > 0)
            ++byId[e.retained].users;
        if (e.released != kNoId)
            releaseLocked(e.released, 1);
    }
}

void OccurrenceTextPool::releaseMany(const quint32 *ids, size_t n)
{
    if (n == 0)
        return;
    if (ReleaseBatch *batch = currentBatch) {
        ReleaseBatch::Pending &pending = batch->pendingFor(this);
        for (size_t i = 0; i < n; ++i)
            ReleaseBatch::add(pending, ids[i]);
        return;
    }
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < n; ++i)
        releaseLocked(ids[i], 1);
}

QString OccurrenceTextPool::textLocked(quint32 id) const
{
    if (id >= byId.size() || byId[id].users == 0)
        return QString();
    return viewLocked(id).toString();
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

qsizetype OccurrenceTextPool::heapBytes() const
{
    std::lock_guard lock(mutex);
    return qsizetype(arena.capacity() + byId.capacity() * sizeof(Slot) + freeIds.capacity() * sizeof(quint32) +
                     index.capacity() * sizeof(quint32));
}
