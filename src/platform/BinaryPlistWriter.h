#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Builds binary property list bytes ("bplist00") object by object. Each add* answers the new object's
// index, which containers use as references; finish() lays the objects out with the smallest reference
// and offset widths. Nothing is uniqued here: callers that want an object once keep its index.
//
// libplist's writer slows down quadratically with the number of objects (minutes for a saved crawl of a
// hundred thousand pages); this one is linear.
class BinaryPlistWriter {
public:
    quint32 addString(const QString &text);
    quint32 addAscii(const char *text);   // plain ASCII literals (dictionary keys of the format)
    quint32 addInteger(qint64 value);
    quint32 addReal(double value);
    quint32 addBool(bool value);
    quint32 addData(const QByteArray &bytes);
    quint32 addUid(quint64 value);
    quint32 addArray(std::span<const quint32> members);
    quint32 addDictionary(std::span<const quint32> keys, std::span<const quint32> values);

    // Room for about `objects` objects (texts of a few dozen characters, containers of a few members).
    void reserve(qsizetype objects);

    quint64 objectCount() const { return entries_.size(); }
    QByteArray finish(quint32 top) const;

private:
    struct Entry {
        bool container;
        bool dictionary;
        qsizetype start;   // into scalars_ (bytes) or refs_ (references)
        qsizetype length;  // bytes, or number of entries (pairs for a dictionary)
    };
    quint32 addScalar(qsizetype start);
    void appendMarker(QByteArray &out, unsigned char kind, quint64 count) const;

    std::vector<Entry> entries_;
    QByteArray scalars_;
    std::vector<quint32> refs_;
};
