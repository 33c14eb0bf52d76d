#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Random access to the objects of binary property list bytes ("bplist00") without building a tree:
// each object is read where it lies, on demand, with every offset, count and reference checked against
// the data. Nothing here recurses, so hostile nesting or sharing costs the caller's own limits only.
// The bytes given to open() must outlive the reader.
class BinaryPlistReader {
public:
    enum class Kind { Invalid, Bool, Integer, Real, Date, Data, AsciiString, Utf16String, Uid, Array, Set, Dictionary, Other };

    struct Object {
        Kind kind = Kind::Invalid;
        quint64 start = 0;   // first byte after the marker and count
        quint64 count = 0;   // bytes, UTF-16 units, elements or key/value pairs
        int width = 0;       // byte width of an integer, real or UID
    };

    // Checks the header, trailer and offset table. A failure's text is a clause ("the data is ..."), for
    // the caller to put in a sentence of its own.
    Result<void> open(const QByteArray &bytes);

    quint64 objectCount() const { return objectCount_; }
    quint64 topObject() const { return top_; }

    // The object at `index`, or what is wrong with it (a clause, as open()'s).
    Result<Object> object(quint64 index) const;

    // Element `i` of an array, or key / value `i` of a dictionary (a reference, not checked for range).
    quint64 arrayMember(const Object &array, quint64 i) const { return ref(array.start + i * quint64(refSize_)); }
    quint64 dictionaryKey(const Object &dict, quint64 i) const { return arrayMember(dict, i); }
    quint64 dictionaryValue(const Object &dict, quint64 i) const { return arrayMember(dict, dict.count + i); }

    // The value of a well-formed UID object; nothing for anything else (object() then says what is wrong).
    // The quick way through reference lists, which are nearly all UIDs.
    std::optional<quint64> uidObject(quint64 index) const
    {
        if (index >= objectCount_)
            return std::nullopt;
        const quint64 offset = readBigEndian(data_ + tableOffset_ + index * quint64(offsetSize_), offsetSize_);
        if (offset < 8 || offset >= objectsEnd_ || (data_[offset] >> 4) != 0x8)
            return std::nullopt;
        const int width = (data_[offset] & 0x0F) + 1;
        if (width > 8 || offset + 1 + quint64(width) > objectsEnd_)
            return std::nullopt;
        return readBigEndian(data_ + offset + 1, width);
    }

    // The value under an ASCII key of a dictionary; nothing when absent.
    std::optional<quint64> lookup(const Object &dict, const char *key) const;

    bool isAscii(quint64 index, const char *text) const;
    QString string(const Object &o) const;     // AsciiString or Utf16String
    QByteArray data(const Object &o) const;
    qint64 integer(const Object &o) const;     // widths up to 8; 8 bytes are signed
    bool integerFits(const Object &o) const;   // false for a 16-byte value beyond 64-bit signed
    double real(const Object &o) const;
    quint64 uid(const Object &o) const;
    bool boolean(const Object &o) const { return o.count != 0; }

private:
    quint64 ref(quint64 at) const { return readBigEndian(data_ + at, refSize_); }
    static quint64 readBigEndian(const unsigned char *p, int width)
    {
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    const unsigned char *data_ = nullptr;
    quint64 size_ = 0;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 top_ = 0;
    quint64 tableOffset_ = 0;
    quint64 objectsEnd_ = 0;
};
