#pragma once

#include "BinaryPlistReader.h"
#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

// Reads a keyed archive in two steps: open() checks everything under the root object (references,
// allowed classes, nesting depth, reference cycles, duplicate keys, and how far shared objects would
// expand), then the caller walks the checked objects, taking only what it needs, or asks for the
// QVariant tree of any of them (KeyedArchive::unarchive is value(root())).
//
// Equal key texts share one number and one QString; a collection referred to more than once is made
// into one value.
class KeyedArchiveReader {
public:
    using Ref = quint64;   // an archive object ("$objects" index); 0 is nil
    enum class Kind : unsigned char { Nil, String, Integer, Real, Bool, Data, Dictionary, Array };

    // Keeps (a shared copy of) the bytes. Fails, saying why, unless the archive is sound.
    Result<void> open(const QByteArray &bytes);

    Ref root() const { return root_; }
    Kind kind(Ref object) const { return info_[object].kind; }

    // A dictionary's entries or an array's elements. Only for objects reached from the root.
    qsizetype count(Ref collection) const { return qsizetype(info_[collection].count); }
    Ref element(Ref array, qsizetype i) const { return members_[info_[array].first + quint64(i)]; }
    Ref key(Ref dictionary, qsizetype i) const { return members_[info_[dictionary].first + quint64(i)]; }
    Ref member(Ref dictionary, qsizetype i) const
    {
        const Info &d = info_[dictionary];
        return members_[d.first + d.count + quint64(i)];
    }

    // Every key text gets a number, 0 .. keyCount() - 1; equal texts get the same one.
    int keyNumber(Ref key) const { return int(info_[key].count); }
    int keyCount() const { return int(keyTexts_.size()); }
    const QString &keyText(int number) const { return keyTexts_[size_t(number)]; }

    // The tree under a checked object: QVariantMap, QVariantList, QString, int (when the value fits
    // 32 bits) or qlonglong, double, bool, QByteArray; an invalid QVariant for nil. Safe to call from
    // several threads at once.
    QVariant value(Ref object) const;

private:
    // Decoded: the object alone was read and found sound ahead of the walk from the root.
    enum : unsigned char { Unseen, Decoded, Open, Done };
    enum : signed char { UnknownClass = -1, DictionaryClass, ArrayClass, StringClass, DataClass, NumberClass, OtherClass };
    static constexpr quint64 kNoKey = ~quint64(0);
    // The keys of the archiver's own object dictionaries.
    enum Field : signed char { NotAField = -1, ClassField, KeysField, ObjectsField, StringField, BytesField, DataField, FieldCount };
    struct FieldSlot {
        quint64 key = 0;   // property list object + 1; 0 for an empty slot
        signed char field = NotAField;
    };

    struct Info {
        qint64 nodes = 0;     // values the object's tree holds, shared ones counted each time
        quint64 first = 0;    // collections: first entry in members_; others: the property list object to read
        quint64 count = 0;    // collections: entries; texts used as keys: their key number
        int height = 0;
        unsigned char state = Unseen;
        bool shared = false;  // reached more than once
        Kind kind = Kind::Nil;
        signed char classKind = UnknownClass;   // for class-description objects
    };

    // What one thread of the decoding pass keeps to itself.
    struct DecodeScratch {
        std::array<FieldSlot, 64> fields{};
        struct ClassSlot {
            quint64 uid = 0;   // 0 for an empty slot
            signed char kind = UnknownClass;
        };
        std::array<ClassSlot, 16> classes{};
        std::vector<Ref> members;
    };
    void decodeAll();
    bool decode(Ref uid, Info &info, DecodeScratch &scratch) const;
    bool decodeObject(const BinaryPlistReader::Object &object, Info &info, DecodeScratch &scratch) const;
    signed char classKindOf(quint64 classUid, DecodeScratch &scratch) const;
    static signed char kindOfClassName(const QString &name);
    signed char fieldIn(quint64 plistKey, std::array<FieldSlot, 64> &cache) const;
    std::optional<quint64> fieldAt(const BinaryPlistReader::Object &object, Field wanted,
                                   std::array<FieldSlot, 64> &cache) const;
    bool uidMembers(const BinaryPlistReader::Object &object, Field key, BinaryPlistReader::Object &list,
                    std::array<FieldSlot, 64> &cache) const;
    bool checkDecoded(Ref uid, int depth);
    bool numberKeys(Ref uid, quint64 first, quint64 n);
    bool check(Ref uid, int depth);
    bool checkObject(Ref uid, const BinaryPlistReader::Object &object, int depth);
    bool classOf(Ref uid, const BinaryPlistReader::Object &object, signed char &kind, QString &name);
    signed char fieldOf(quint64 plistKey);
    std::optional<quint64> field(const BinaryPlistReader::Object &object, Field wanted);
    bool uidList(Ref uid, const BinaryPlistReader::Object &object, Field key, BinaryPlistReader::Object &list);
    bool uidAt(Ref uid, const BinaryPlistReader::Object &list, quint64 i, Ref &out);
    bool child(Ref parent, Ref uid, int depth);
    bool addChild(Info &parent, Ref child);
    bool plistObject(quint64 index, BinaryPlistReader::Object &out);
    bool fail(const QString &text)
    {
        if (error_.isEmpty())
            error_ = text;
        return false;
    }
    QVariant leaf(const Info &info) const;

    QByteArray bytes_;
    BinaryPlistReader plist_;
    std::vector<quint64> objects_;   // the property list object behind each archive object
    std::vector<Info> info_;
    std::vector<Ref> members_;
    std::vector<QString> keyTexts_;
    QHash<QString, int> keyNumbers_;
    std::vector<quint64> keyStamps_;   // per key number: the last dictionary that used it
    quint64 dictionaries_ = 0;
    qint64 maxNodes_ = 0;
    Ref root_ = 0;
    QString error_;
    mutable QMutex sharedLock_;
    mutable QHash<Ref, QVariant> sharedValues_;   // shared collections, made once
    // What each recently seen dictionary key is: archivers write the few field names once and refer
    // to them from every object.
    std::array<FieldSlot, 64> fieldCache_{};
};
