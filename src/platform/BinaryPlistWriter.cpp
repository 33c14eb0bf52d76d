/*
 * Objects are gathered in the order they are added and turned into bytes only at the end. Scalars
 * are encoded at once, marker included, into one shared buffer; containers keep just their
 * members' indices, because the width of a reference depends on the final object count. One entry
 * per object says where its bytes or references lie, and its place in that list is the index the
 * caller gets. finish() sizes all entries, fixes their offsets and then fills a single output.
 */
#include "BinaryPlistWriter.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>

namespace {

// Writes the low `width` bytes, highest first, and answers the position after them so that calls
// can be chained. Higher bits are dropped, so the width must fit the value: 0x1234 in two bytes
// gives 12 34.
char *putBigEndian(char *p, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        *p++ = char((value >> shift) & 0xFF);
    return p;
}

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    char buffer[8];
    out.append(buffer, putBigEndian(buffer, value, width) - buffer);
}

// The widths binary property lists use for integers, references and offsets.
int widthFor(quint64 value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFULL)
        return 4;
    return 8;
}

int log2Width(int width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

} // namespace

// Counts up to 14 fit the marker's low four bits; 15 there means that an integer object with the
// count follows. An ASCII text of 5 characters starts with 55, one of 20 with 5F 10 14.
void BinaryPlistWriter::appendMarker(QByteArray &out, unsigned char kind, quint64 count) const
{
    if (count < 15) {
        out.append(char((kind << 4) | count));
        return;
    }
    out.append(char((kind << 4) | 0x0F));
    const int width = widthFor(count);
    out.append(char(0x10 | log2Width(width)));
    appendBigEndian(out, count, width);
}

void BinaryPlistWriter::reserve(qsizetype objects)
{
    entries_.reserve(size_t(objects) * 2);   // each value comes with the UID that refers to it
    refs_.reserve(size_t(objects) * 2);
    scalars_.reserve(objects * 24);
}

// Registers everything from `start` to the end of scalars_ as one object, so it must run right
// after those bytes are appended.
quint32 BinaryPlistWriter::addScalar(qsizetype start)
{
    entries_.push_back({false, false, start, scalars_.size() - start});
    return quint32(entries_.size() - 1);
}

quint32 BinaryPlistWriter::addString(const QString &text)
{
    const qsizetype start = scalars_.size();
    const char16_t *const units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype length = text.size();
    // A text holding NUL goes out as UTF-16: libplist's reader cuts one-byte texts at the first NUL.
    bool ascii = true;
    for (qsizetype i = 0; i < length; ++i)
        if (units[i] > 0x7F || units[i] == 0) {
            ascii = false;
            break;
        }
    appendMarker(scalars_, ascii ? 0x5 : 0x6, quint64(length));   // a count of characters / UTF-16 units
    const qsizetype at = scalars_.size();
    scalars_.resize(at + (ascii ? length : 2 * length));
    // Taken after the resize, which may move the buffer.
    char *p = scalars_.data() + at;
    if (ascii) {
        for (qsizetype i = 0; i < length; ++i)
            p[i] = char(units[i]);
    } else {
        // A surrogate pair goes out as two units, and the marker's count includes both.
        for (qsizetype i = 0; i < length; ++i)
            p = putBigEndian(p, units[i], 2);
    }
    return addScalar(start);
}

quint32 BinaryPlistWriter::addAscii(const char *text)
{
    const qsizetype start = scalars_.size();
    const size_t length = std::strlen(text);
    appendMarker(scalars_, 0x5, length);
    scalars_.append(text, qsizetype(length));
    return addScalar(start);
}

quint32 BinaryPlistWriter::addInteger(qint64 value)
{
    const qsizetype start = scalars_.size();
    // Negative numbers always take 8 bytes (two's complement); others the smallest width.
    const int width = value < 0 ? 8 : widthFor(quint64(value));
    // 300 needs two bytes and becomes 11 01 2C.
    scalars_.append(char(0x10 | log2Width(width)));
    appendBigEndian(scalars_, quint64(value), width);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addReal(double value)
{
    const qsizetype start = scalars_.size();
    quint64 bits = 0;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &value, sizeof bits);
    scalars_.append(char(0x23));
    appendBigEndian(scalars_, bits, 8);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addBool(bool value)
{
    const qsizetype start = scalars_.size();
    scalars_.append(char(value ? 0x09 : 0x08));
    return addScalar(start);
}

quint32 BinaryPlistWriter::addData(const QByteArray &bytes)
{
    const qsizetype start = scalars_.size();
    appendMarker(scalars_, 0x4, quint64(bytes.size()));
    scalars_.append(bytes);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addUid(quint64 value)
{
    const qsizetype start = scalars_.size();
    const int width = widthFor(value);
    // Unlike an integer's marker, this one holds the byte count less one: 300 becomes 81 01 2C.
    scalars_.append(char(0x80 | (width - 1)));
    appendBigEndian(scalars_, value, width);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addArray(std::span<const quint32> members)
{
    const qsizetype start = qsizetype(refs_.size());
    refs_.insert(refs_.end(), members.begin(), members.end());
    entries_.push_back({true, false, start, qsizetype(members.size())});
    return quint32(entries_.size() - 1);
}

// The format wants all key references first, then the values in the same order. The length counts
// pairs and comes from the keys alone, while finish() reads twice that many references, so both
// spans must have the same size.
quint32 BinaryPlistWriter::addDictionary(std::span<const quint32> keys, std::span<const quint32> values)
{
    const qsizetype start = qsizetype(refs_.size());
    refs_.insert(refs_.end(), keys.begin(), keys.end());
    refs_.insert(refs_.end(), values.begin(), values.end());
    entries_.push_back({true, true, start, qsizetype(keys.size())});
    return quint32(entries_.size() - 1);
}

QByteArray BinaryPlistWriter::finish(quint32 top) const
{
    // The largest reference is the object count less one: 256 objects still fit one byte, 257 need
    // two.
    const int refWidth = widthFor(entries_.empty() ? 0 : entries_.size() - 1);
    auto countBytes = [](quint64 count) { return count < 15 ? 1 : 2 + widthFor(count); };
    auto sizeOf = [&](const Entry &e) {
        if (!e.container)
            return quint64(e.length);
        // A dictionary of 20 pairs with two-byte references takes 3 + 40 * 2 = 83 bytes.
        return quint64(countBytes(quint64(e.length))) + quint64(e.dictionary ? e.length * 2 : e.length) * quint64(refWidth);
    };

    // A large list is laid out in runs of objects on several threads: each run's size first, so that
    // every run knows where it starts and the offsets' width is known, then the bytes, each run into
    // its own part of the one output.
    constexpr size_t kRun = 65536;
    struct Run {
        size_t begin = 0, end = 0;
        quint64 size = 0, start = 0;
    };
    std::vector<Run> runs((entries_.size() + kRun - 1) / kRun);
    for (size_t r = 0; r < runs.size(); ++r) {
        runs[r].begin = r * kRun;
        runs[r].end = std::min(entries_.size(), (r + 1) * kRun);
    }
    // blockingMap returns only when all runs are done, so the code after each pass can rely on its
    // results.
    auto each = [&runs](auto &&work) {
        if (runs.size() > 1)
            QtConcurrent::blockingMap(runs, work);
        else
            std::for_each(runs.begin(), runs.end(), work);
    };
    each([&](Run &run) {
        for (size_t i = run.begin; i < run.end; ++i)
            run.size += sizeOf(entries_[i]);
    });
    quint64 bodyEnd = 8;
    for (Run &run : runs) {
        run.start = bodyEnd;
        bodyEnd += run.size;
    }
    // The body's end lies beyond all object offsets, so a width that fits it fits them too.
    const int offsetWidth = widthFor(bodyEnd);
    const quint64 tableOffset = bodyEnd;
    QByteArray out(qsizetype(bodyEnd + entries_.size() * quint64(offsetWidth) + 32), Qt::Uninitialized);
    char *const base = out.data();
    std::memcpy(base, "bplist00", 8);
    each([&](Run &run) {
        char *p = base + run.start;
        // An entry's slot in the offset table follows from its index, so runs write to separate
        // parts of the table and need no lock.
        char *offset = base + tableOffset + run.begin * size_t(offsetWidth);
        for (size_t i = run.begin; i < run.end; ++i) {
            const Entry &e = entries_[i];
            offset = putBigEndian(offset, quint64(p - base), offsetWidth);
            if (!e.container) {
                std::memcpy(p, scalars_.constData() + e.start, size_t(e.length));
                p += e.length;
                continue;
            }
            const quint64 count = quint64(e.length);
            const unsigned char kind = e.dictionary ? 0xD : 0xA;
            // The same coding as appendMarker, written in place. It must use exactly the bytes
            // sizeOf counted, or this run would spill into the next.
            if (count < 15) {
                *p++ = char((kind << 4) | count);
            } else {
                *p++ = char((kind << 4) | 0x0F);
                const int width = widthFor(count);
                *p++ = char(0x10 | log2Width(width));
                p = putBigEndian(p, count, width);
            }
            const quint32 *ref = refs_.data() + e.start;
            const quint32 *const end = ref + (e.dictionary ? e.length * 2 : e.length);
            for (; ref != end; ++ref)
                p = putBigEndian(p, *ref, refWidth);
        }
        Q_ASSERT(p == base + run.start + run.size);
    });
    // The 32-byte trailer: six zero bytes, the two widths, then the object count, top index and
    // table offset in eight bytes each.
    char *p = base + tableOffset + entries_.size() * size_t(offsetWidth);
    std::memset(p, 0, 6);
    p += 6;
    *p++ = char(offsetWidth);
    *p++ = char(refWidth);
    p = putBigEndian(p, entries_.size(), 8);
    p = putBigEndian(p, top, 8);
    p = putBigEndian(p, tableOffset, 8);
    Q_ASSERT(p == base + out.size());
    return out;
}
