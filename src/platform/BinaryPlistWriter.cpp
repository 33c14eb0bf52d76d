#include "BinaryPlistWriter.h"

#include <cstring>

namespace {

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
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

quint32 BinaryPlistWriter::addScalar(qsizetype start)
{
    entries_.push_back({false, false, start, scalars_.size() - start});
    return quint32(entries_.size() - 1);
}

quint32 BinaryPlistWriter::addString(const QString &text)
{
    const qsizetype start = scalars_.size();
    // A text holding NUL goes out as UTF-16: libplist's reader cuts one-byte texts at the first NUL.
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7F || c.unicode() == 0) {
            ascii = false;
            break;
        }
    if (ascii) {
        appendMarker(scalars_, 0x5, quint64(text.size()));
        scalars_.append(text.toLatin1());
    } else {
        appendMarker(scalars_, 0x6, quint64(text.size()));   // count of UTF-16 code units
        for (QChar c : text)
            appendBigEndian(scalars_, c.unicode(), 2);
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
    scalars_.append(char(0x10 | log2Width(width)));
    appendBigEndian(scalars_, quint64(value), width);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addReal(double value)
{
    const qsizetype start = scalars_.size();
    quint64 bits = 0;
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
    scalars_.append(char(0x80 | (width - 1)));
    appendBigEndian(scalars_, value, width);
    return addScalar(start);
}

quint32 BinaryPlistWriter::addArray(const std::vector<quint32> &members)
{
    const qsizetype start = qsizetype(refs_.size());
    refs_.insert(refs_.end(), members.begin(), members.end());
    entries_.push_back({true, false, start, qsizetype(members.size())});
    return quint32(entries_.size() - 1);
}

quint32 BinaryPlistWriter::addDictionary(const std::vector<quint32> &keys, const std::vector<quint32> &values)
{
    const qsizetype start = qsizetype(refs_.size());
    refs_.insert(refs_.end(), keys.begin(), keys.end());
    refs_.insert(refs_.end(), values.begin(), values.end());
    entries_.push_back({true, true, start, qsizetype(keys.size())});
    return quint32(entries_.size() - 1);
}

QByteArray BinaryPlistWriter::finish(quint32 top) const
{
    const int refWidth = widthFor(entries_.empty() ? 0 : entries_.size() - 1);
    QByteArray out;
    out.reserve(8 + scalars_.size() + qsizetype(refs_.size()) * refWidth + qsizetype(entries_.size()) * 6 + 32);
    out.append("bplist00", 8);
    std::vector<quint64> offsets;
    offsets.reserve(entries_.size());
    for (const Entry &e : entries_) {
        offsets.push_back(quint64(out.size()));
        if (!e.container) {
            out.append(scalars_.constData() + e.start, e.length);
            continue;
        }
        appendMarker(out, e.dictionary ? 0xD : 0xA, quint64(e.length));
        const qsizetype refCount = e.dictionary ? e.length * 2 : e.length;
        for (qsizetype i = 0; i < refCount; ++i)
            appendBigEndian(out, refs_[size_t(e.start + i)], refWidth);
    }
    const quint64 tableOffset = quint64(out.size());
    const int offsetWidth = widthFor(tableOffset);
    for (quint64 o : offsets)
        appendBigEndian(out, o, offsetWidth);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetWidth));
    out.append(char(refWidth));
    appendBigEndian(out, entries_.size(), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}
