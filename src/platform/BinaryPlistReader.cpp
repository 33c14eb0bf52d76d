/*
 * Reads binary property list objects in place, keeping a pointer to the caller's bytes and the
 * layout found in the trailer. open() must succeed first; object() then turns an index into an
 * offset through the offset table, checks the bounds and answers an Object giving kind, position
 * and size. The value readers take such an Object and go straight to the bytes without checking
 * again, so they need one from a successful object() call on the same data and of the matching
 * kind.
 */
#include "BinaryPlistReader.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr quint64 kHeaderSize = 8;
constexpr quint64 kTrailerSize = 32;

} // namespace

Result<void> BinaryPlistReader::open(const QByteArray &bytes)
{
    data_ = reinterpret_cast<const unsigned char *>(bytes.constData());
    size_ = quint64(bytes.size());
    // Must come first: with fewer than 40 bytes the header comparison or the trailer position
    // could fall outside the data.
    if (size_ < kHeaderSize + kTrailerSize)
        return Failure{QStringLiteral("the data is too short to be a binary property list")};
    if (std::memcmp(data_, "bplist00", kHeaderSize) != 0)
        return Failure{QStringLiteral("the data is not a binary property list")};
    const unsigned char *trailer = data_ + size_ - kTrailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objectCount_ = readBigEndian(trailer + 8, 8);
    top_ = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    // The limit for objects is the trailer, not the offset table.
    objectsEnd_ = size_ - kTrailerSize;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return Failure{QStringLiteral("the binary property list has a damaged trailer")};
    // Bounding the count by the data size also keeps the product in the next test from
    // overflowing, as an offset has at most 8 bytes.
    if (objectCount_ == 0 || objectCount_ > size_ || top_ >= objectCount_)
        return Failure{QStringLiteral("the binary property list has a damaged object count")};
    // The table's start is compared with objectsEnd_ before the subtraction, which would otherwise
    // wrap round.
    if (tableOffset_ < kHeaderSize || tableOffset_ > objectsEnd_
        || objectCount_ * quint64(offsetSize_) > objectsEnd_ - tableOffset_)
        return Failure{QStringLiteral("the binary property list has a damaged offset table")};
    return {};
}

Result<BinaryPlistReader::Object> BinaryPlistReader::object(quint64 index) const
{
    if (index >= objectCount_)
        return Failure{QStringLiteral("a reference points past the last object of the binary property list")};
    const quint64 offset = readBigEndian(data_ + tableOffset_ + index * quint64(offsetSize_), offsetSize_);
    if (offset < kHeaderSize || offset >= objectsEnd_)
        return Failure{QStringLiteral("object %1 of the binary property list lies outside the data").arg(index)};
    const unsigned char marker = data_[offset];
    // The high half of the marker gives the type, the low half a size or count. Marker 0x53 is an
    // ASCII string of 3 characters starting at the next byte.
    const unsigned high = marker >> 4;
    const unsigned low = marker & 0x0F;
    quint64 pos = offset + 1;
    auto cutShort = [index] {
        return Failure{QStringLiteral("object %1 of the binary property list is cut short").arg(index)};
    };

    Object out;
    // For values whose width follows from the marker alone: only the position and width are
    // recorded, and the bytes are decoded later by integer(), real() or uid().
    auto fixed = [&](Kind kind, int width) -> Result<Object> {
        if (pos + quint64(width) > objectsEnd_)
            return cutShort();
        out.kind = kind;
        out.start = pos;
        out.width = width;
        return out;
    };
    switch (high) {
    case 0x0:
        if (marker == 0x08 || marker == 0x09) {
            out.kind = Kind::Bool;
            out.count = marker == 0x09 ? 1 : 0;
        } else {
            out.kind = Kind::Other;
        }
        return out;
    case 0x1:
        // The low half is a power of two: 0x10 is one byte, 0x13 eight and 0x14 sixteen, the
        // widest accepted.
        if (low > 4)
            return Failure{QStringLiteral("object %1 of the binary property list is a malformed integer").arg(index)};
        return fixed(Kind::Integer, 1 << low);
    case 0x2:
        if (low != 2 && low != 3)
            return Failure{
                QStringLiteral("object %1 of the binary property list is a malformed real number").arg(index)};
        return fixed(Kind::Real, 1 << low);
    case 0x3:
        return fixed(Kind::Date, 8);
    case 0x8:
        // A UID stores its width less one, so 0x80 has one byte and 0x87 eight.
        if (low > 7)
            return Failure{QStringLiteral("object %1 of the binary property list is a malformed reference").arg(index)};
        return fixed(Kind::Uid, int(low) + 1);
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xC:
    case 0xD:
        break;
    default:
        out.kind = Kind::Other;
        return out;
    }

    quint64 count = low;
    // A low half of 0x0F means the count follows as an integer of its own: 0x5F 0x10 0x14 is an
    // ASCII string of 20 characters, starting three bytes after the offset.
    if (low == 0x0F) {
        if (pos >= objectsEnd_)
            return cutShort();
        const unsigned char intMarker = data_[pos];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
            return Failure{QStringLiteral("object %1 of the binary property list has a malformed length").arg(index)};
        const int width = 1 << (intMarker & 0x0F);
        ++pos;
        if (pos + quint64(width) > objectsEnd_)
            return cutShort();
        count = readBigEndian(data_ + pos, width);
        pos += quint64(width);
    }
    // Bytes taken by one counted item. A dictionary entry needs two references, so 3 entries with
    // 2-byte references take 12 bytes: all keys first, then all values.
    quint64 unit = 1;
    switch (high) {
    case 0x4: out.kind = Kind::Data; break;
    case 0x5: out.kind = Kind::AsciiString; break;
    case 0x6: out.kind = Kind::Utf16String; unit = 2; break;
    case 0xA: out.kind = Kind::Array; unit = quint64(refSize_); break;
    case 0xC: out.kind = Kind::Set; unit = quint64(refSize_); break;
    default: out.kind = Kind::Dictionary; unit = 2 * quint64(refSize_); break;
    }
    // count is bounded first so that the product cannot overflow.
    if (count > objectsEnd_ || pos + count * unit > objectsEnd_)
        return Failure{
            QStringLiteral("object %1 of the binary property list claims more than the data holds").arg(index)};
    out.start = pos;
    out.count = count;
    return out;
}

// Scans the keys in order, so the first of several equal keys wins. A key that cannot be read or
// is not ASCII counts as no match, not as a failure.
std::optional<quint64> BinaryPlistReader::lookup(const Object &dict, const char *key) const
{
    for (quint64 i = 0; i < dict.count; ++i)
        if (isAscii(dictionaryKey(dict, i), key))
            return dictionaryValue(dict, i);
    return std::nullopt;
}

bool BinaryPlistReader::isAscii(quint64 index, const char *text) const
{
    const Result<Object> o = object(index);
    if (!o || o->kind != Kind::AsciiString)
        return false;
    const size_t length = std::strlen(text);
    // The lengths are compared first, so memcmp stays within both the object and the text.
    return o->count == length && std::memcmp(data_ + o->start, text, length) == 0;
}

QString BinaryPlistReader::string(const Object &o) const
{
    if (o.kind == Kind::AsciiString)
        return QString::fromLatin1(reinterpret_cast<const char *>(data_ + o.start), qsizetype(o.count));
    // Any kind other than AsciiString is read as UTF-16 here, so callers must check the kind
    // before.
    QString s(qsizetype(o.count), Qt::Uninitialized);
    QChar *dst = s.data();
    const unsigned char *p = data_ + o.start;
    // Units are stored high byte first and are put together byte by byte, which works for any host
    // byte order and alignment: 0x00 0x41 gives "A".
    for (quint64 i = 0; i < o.count; ++i, p += 2)
        dst[i] = QChar(char16_t((p[0] << 8) | p[1]));
    return s;
}

QByteArray BinaryPlistReader::data(const Object &o) const
{
    // Copies the bytes, so the result may outlive the data given to open().
    return QByteArray(reinterpret_cast<const char *>(data_ + o.start), qsizetype(o.count));
}

qint64 BinaryPlistReader::integer(const Object &o) const
{
    // A 16-byte integer holds its value in the low 8 bytes.
    if (o.width == 16)
        return qint64(readBigEndian(data_ + o.start + 8, 8));
    // Only eight bytes can give a negative number: a one-byte 0xFF is 255, while eight bytes of
    // 0xFF are -1.
    return qint64(readBigEndian(data_ + o.start, o.width));
}

bool BinaryPlistReader::integerFits(const Object &o) const
{
    if (o.width != 16)
        return true;
    // The high half must be zero, so a negative 16-byte value does not fit either.
    return readBigEndian(data_ + o.start, 8) == 0 && readBigEndian(data_ + o.start + 8, 8) <= quint64(INT64_MAX);
}

double BinaryPlistReader::real(const Object &o) const
{
    // The bits are copied into a floating-point variable of the same width, since a numeric
    // conversion would change the value.
    const quint64 bits = readBigEndian(data_ + o.start, o.width);
    if (o.width == 4) {
        const quint32 b32 = quint32(bits);
        float f = 0;
        std::memcpy(&f, &b32, sizeof f);
        return double(f);
    }
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

quint64 BinaryPlistReader::uid(const Object &o) const { return readBigEndian(data_ + o.start, o.width); }
