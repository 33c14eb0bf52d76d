#include "KeyedArchive.h"

#include "BinaryPlistReader.h"
#include "BinaryPlistWriter.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

const char kArchiverName[] = "NSKeyedArchiver";
constexpr quint64 kArchiveVersion = 100000;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// ---------------------------------------------------------------------------------------------------
// Writing

class Encoder {
public:
    std::optional<QByteArray> run(const QVariant &root, QString *error);

private:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();

    bool encode(const QVariant &value, int depth, quint64 &uid);
    bool encodeString(const QString &text, quint64 &uid);
    void encodeInteger(qint64 value, quint64 &uid);
    void encodeReal(double value, quint64 &uid);
    quint64 encodeBool(bool value);
    template <typename Map>
    bool encodeDictionary(const Map &map, int depth, quint64 &uid);
    template <typename List>
    bool encodeArray(const List &list, int depth, quint64 &uid);

    // Archive objects ("$objects" entries) and the property list objects that hold them are numbered
    // apart: a collection's entry is reserved before its members and filled after them.
    quint64 reserve()
    {
        table_.push_back(kNone);
        return table_.size() - 1;
    }
    quint64 place(quint32 plistObject)
    {
        table_.push_back(plistObject);
        return table_.size() - 1;
    }
    quint32 uidObject(quint64 uid);
    std::vector<quint32> uidObjects(const std::vector<quint64> &uids);
    quint32 key(quint32 &slot, const char *text)
    {
        if (slot == kNone)
            slot = plist_.addAscii(text);
        return slot;
    }
    quint64 classUid(bool dictionary);
    bool fail(const QString &text)
    {
        error_ = text;
        return false;
    }

    BinaryPlistWriter plist_;
    std::vector<quint32> table_{plist_.addAscii("$null")};
    std::vector<quint32> uids_;   // property list object of each UID value, made on first use
    QHash<QString, quint64> strings_;
    QHash<QString, quint64> keyStrings_;   // the few texts used as keys, looked up on every dictionary
    QHash<qint64, quint64> integers_;
    QHash<quint64, quint64> reals_;   // by bit pattern, so 0.0 and -0.0 stay apart
    quint64 bools_[2] = {0, 0};
    quint64 dictionaryClass_ = 0;
    quint64 arrayClass_ = 0;
    quint32 keysKey_ = kNone, objectsKey_ = kNone, classKey_ = kNone;
    QString error_;
};

quint32 Encoder::uidObject(quint64 uid)
{
    if (uid >= uids_.size())
        uids_.resize(std::max<size_t>(uid + 1, uids_.size() * 2), kNone);
    if (uids_[uid] == kNone)
        uids_[uid] = plist_.addUid(uid);
    return uids_[uid];
}

std::vector<quint32> Encoder::uidObjects(const std::vector<quint64> &uids)
{
    std::vector<quint32> out;
    out.reserve(uids.size());
    for (quint64 uid : uids)
        out.push_back(uidObject(uid));
    return out;
}

quint64 Encoder::classUid(bool dictionary)
{
    quint64 &slot = dictionary ? dictionaryClass_ : arrayClass_;
    if (slot)
        return slot;
    const char *chain[3] = {dictionary ? "NSMutableDictionary" : "NSMutableArray",
                            dictionary ? "NSDictionary" : "NSArray", "NSObject"};
    std::vector<quint32> names;
    for (const char *name : chain)
        names.push_back(plist_.addAscii(name));
    const quint32 classname = plist_.addAscii("$classname");
    const quint32 classes = plist_.addAscii("$classes");
    const quint32 list = plist_.addArray(names);
    slot = place(plist_.addDictionary({classname, classes}, {names[0], list}));
    return slot;
}

bool Encoder::encodeString(const QString &text, quint64 &uid)
{
    if (auto it = strings_.constFind(text); it != strings_.constEnd()) {
        uid = *it;
        return true;
    }
    uid = place(plist_.addString(text));
    strings_.insert(text, uid);
    return true;
}

void Encoder::encodeInteger(qint64 value, quint64 &uid)
{
    if (auto it = integers_.constFind(value); it != integers_.constEnd()) {
        uid = *it;
        return;
    }
    uid = place(plist_.addInteger(value));
    integers_.insert(value, uid);
}

void Encoder::encodeReal(double value, quint64 &uid)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (auto it = reals_.constFind(bits); it != reals_.constEnd()) {
        uid = *it;
        return;
    }
    uid = place(plist_.addReal(value));
    reals_.insert(bits, uid);
}

quint64 Encoder::encodeBool(bool value)
{
    quint64 &slot = bools_[value ? 1 : 0];
    if (!slot)
        slot = place(plist_.addBool(value));
    return slot;
}

template <typename Map>
bool Encoder::encodeDictionary(const Map &map, int depth, quint64 &uid)
{
    uid = reserve();
    // The archiver writes all keys first, then all values, then the class.
    std::vector<quint64> keys;
    std::vector<quint64> values;
    keys.reserve(size_t(map.size()));
    values.reserve(size_t(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        quint64 k = 0;
        if (auto hit = keyStrings_.constFind(it.key()); hit != keyStrings_.constEnd()) {
            k = *hit;
        } else {
            if (!encodeString(it.key(), k))
                return false;
            if (keyStrings_.size() < 4096)
                keyStrings_.insert(it.key(), k);
        }
        keys.push_back(k);
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        quint64 v = 0;
        if (!encode(it.value(), depth + 1, v))
            return false;
        values.push_back(v);
    }
    const quint32 cls = uidObject(classUid(true));
    const quint32 keyList = plist_.addArray(uidObjects(keys));
    const quint32 valueList = plist_.addArray(uidObjects(values));
    table_[uid] = plist_.addDictionary({key(keysKey_, "NS.keys"), key(objectsKey_, "NS.objects"), key(classKey_, "$class")},
                                       {keyList, valueList, cls});
    return true;
}

template <typename List>
bool Encoder::encodeArray(const List &list, int depth, quint64 &uid)
{
    uid = reserve();
    std::vector<quint64> values;
    values.reserve(size_t(list.size()));
    for (const auto &element : list) {
        quint64 v = 0;
        if (!encode(QVariant(element), depth + 1, v))
            return false;
        values.push_back(v);
    }
    const quint32 cls = uidObject(classUid(false));
    const quint32 valueList = plist_.addArray(uidObjects(values));
    table_[uid] = plist_.addDictionary({key(objectsKey_, "NS.objects"), key(classKey_, "$class")}, {valueList, cls});
    return true;
}

bool Encoder::encode(const QVariant &value, int depth, quint64 &uid)
{
    if (depth > KeyedArchive::kMaxDepth)
        return fail(QStringLiteral("The data to be archived is nested more than %1 levels deep.")
                        .arg(KeyedArchive::kMaxDepth));
    switch (value.typeId()) {
    case QMetaType::Bool:
        uid = encodeBool(value.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        encodeInteger(value.toLongLong(), uid);
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return fail(QStringLiteral("The integer %1 is too large to be archived.").arg(u));
        encodeInteger(qint64(u), uid);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        encodeReal(value.toDouble(), uid);
        return true;
    case QMetaType::QString:
        return encodeString(value.toString(), uid);
    case QMetaType::QByteArray:
        uid = place(plist_.addData(value.toByteArray()));
        return true;
    case QMetaType::QVariantList:
        return encodeArray(value.toList(), depth, uid);
    case QMetaType::QStringList:
        return encodeArray(value.toStringList(), depth, uid);
    case QMetaType::QVariantMap:
        return encodeDictionary(value.toMap(), depth, uid);
    case QMetaType::QVariantHash:
        return encodeDictionary(value.toHash(), depth, uid);
    default:
        break;
    }
    if (!value.isValid())
        return fail(QStringLiteral("An empty value cannot be archived."));
    return fail(QStringLiteral("A value of type %1 cannot be archived.").arg(QString::fromLatin1(value.typeName())));
}

std::optional<QByteArray> Encoder::run(const QVariant &root, QString *error)
{
    quint64 rootUid = 0;
    if (!encode(root, 1, rootUid)) {
        setError(error, error_);
        return std::nullopt;
    }
    if (plist_.objectCount() + 16 >= kNone) {
        setError(error, QStringLiteral("The data holds too many values to be archived."));
        return std::nullopt;
    }
    const quint32 objects = plist_.addArray(table_);
    const quint32 rootKey = plist_.addAscii("root");
    const quint32 topDict = plist_.addDictionary({rootKey}, {uidObject(rootUid)});
    const quint32 version = plist_.addInteger(qint64(kArchiveVersion));
    const quint32 archiver = plist_.addAscii(kArchiverName);
    const quint32 top = plist_.addDictionary(
        {plist_.addAscii("$version"), plist_.addAscii("$archiver"), plist_.addAscii("$top"), plist_.addAscii("$objects")},
        {version, archiver, topDict, objects});
    return plist_.finish(top);
}

// ---------------------------------------------------------------------------------------------------
// Reading

using Kind = BinaryPlistReader::Kind;

class Decoder {
public:
    Decoder(const BinaryPlistReader &plist, std::vector<quint64> objects, qint64 maxNodes)
        : plist_(plist), objects_(std::move(objects)), cache_(objects_.size()), state_(objects_.size(), Unseen),
          nodes_(objects_.size(), 0), height_(objects_.size(), 0), classes_(objects_.size(), UnknownClass),
          maxNodes_(maxNodes)
    {
    }

    // Decodes archive object `uid` found at nesting level `depth` (the root is level 1).
    bool decode(quint64 uid, int depth, QVariant &out, qint64 &nodes, int &height);
    const QString &error() const { return error_; }

private:
    enum : unsigned char { Unseen, Open, Done };
    enum : signed char { UnknownClass = -1, DictionaryClass, ArrayClass, StringClass, DataClass, NumberClass, OtherClass };

    bool decodeObject(quint64 uid, const BinaryPlistReader::Object &object, int depth, QVariant &out, qint64 &nodes,
                      int &height);
    bool classOf(quint64 uid, const BinaryPlistReader::Object &object, signed char &kind, QString &name);
    bool uidList(quint64 uid, const BinaryPlistReader::Object &object, const char *key, BinaryPlistReader::Object &list);
    bool uidAt(quint64 uid, const BinaryPlistReader::Object &list, quint64 i, quint64 &out);
    bool child(quint64 parent, quint64 uid, int depth, QVariant &out, qint64 &nodes, int &height);
    bool plistObject(quint64 index, BinaryPlistReader::Object &out)
    {
        if (auto problem = plist_.object(index, out))
            return fail(QStringLiteral("The keyed archive is damaged: %1.").arg(*problem));
        return true;
    }
    bool fail(const QString &text)
    {
        if (error_.isEmpty())
            error_ = text;
        return false;
    }

    const BinaryPlistReader &plist_;
    std::vector<quint64> objects_;   // the property list object behind each archive object
    std::vector<QVariant> cache_;    // decoded once, shared by every reference
    std::vector<unsigned char> state_;
    std::vector<qint64> nodes_;
    std::vector<int> height_;
    std::vector<signed char> classes_;   // resolved class of each class-description object
    qint64 maxNodes_;
    QString error_;
};

bool Decoder::uidList(quint64 uid, const BinaryPlistReader::Object &object, const char *key, BinaryPlistReader::Object &list)
{
    const std::optional<quint64> at = plist_.lookup(object, key);
    if (!at || !plistObject(*at, list) || list.kind != Kind::Array)
        return fail(QStringLiteral("Object %1 of the keyed archive has no \"%2\" list.").arg(uid).arg(QLatin1String(key)));
    return true;
}

bool Decoder::uidAt(quint64 uid, const BinaryPlistReader::Object &list, quint64 i, quint64 &out)
{
    BinaryPlistReader::Object member;
    if (!plistObject(plist_.arrayMember(list, i), member))
        return false;
    if (member.kind != Kind::Uid)
        return fail(QStringLiteral("Object %1 of the keyed archive lists something that is not a reference.").arg(uid));
    out = plist_.uid(member);
    return true;
}

bool Decoder::classOf(quint64 uid, const BinaryPlistReader::Object &object, signed char &kind, QString &name)
{
    BinaryPlistReader::Object ref;
    const std::optional<quint64> at = plist_.lookup(object, "$class");
    if (!at || !plistObject(*at, ref) || ref.kind != Kind::Uid)
        return fail(QStringLiteral("Object %1 of the keyed archive has no class.").arg(uid));
    const quint64 classUid = plist_.uid(ref);
    if (classUid == 0 || classUid >= objects_.size())
        return fail(QStringLiteral("Object %1 of the keyed archive refers to a class that is not there.").arg(uid));
    BinaryPlistReader::Object cls, nameObject;
    if (!plistObject(objects_[classUid], cls))
        return false;
    const std::optional<quint64> nameAt = cls.kind == Kind::Dictionary ? plist_.lookup(cls, "$classname") : std::nullopt;
    if (!nameAt || !plistObject(*nameAt, nameObject)
        || (nameObject.kind != Kind::AsciiString && nameObject.kind != Kind::Utf16String))
        return fail(QStringLiteral("Object %1 of the keyed archive refers to a class without a name.").arg(uid));
    name = plist_.string(nameObject);
    if (classes_[classUid] == UnknownClass) {
        signed char k = OtherClass;
        if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
            k = DictionaryClass;
        else if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
            k = ArrayClass;
        else if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
            k = StringClass;
        else if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData"))
            k = DataClass;
        else if (name == QLatin1String("NSNumber"))
            k = NumberClass;
        classes_[classUid] = k;
    }
    kind = classes_[classUid];
    return true;
}

bool Decoder::child(quint64 parent, quint64 uid, int depth, QVariant &out, qint64 &nodes, int &height)
{
    if (uid == 0)
        return fail(QStringLiteral("Object %1 of the keyed archive contains a nil element.").arg(parent));
    return decode(uid, depth, out, nodes, height);
}

bool Decoder::decode(quint64 uid, int depth, QVariant &out, qint64 &nodes, int &height)
{
    if (uid >= objects_.size())
        return fail(QStringLiteral("The keyed archive refers to object %1, but it holds only %2 objects.")
                        .arg(uid)
                        .arg(objects_.size()));
    if (state_[uid] == Open)
        return fail(QStringLiteral("Object %1 of the keyed archive contains itself.").arg(uid));
    if (state_[uid] == Done) {
        if (depth + height_[uid] - 1 > KeyedArchive::kMaxDepth)
            return fail(QStringLiteral("The keyed archive is nested more than %1 levels deep.").arg(KeyedArchive::kMaxDepth));
        out = cache_[uid];
        nodes = nodes_[uid];
        height = height_[uid];
        return true;
    }
    if (depth > KeyedArchive::kMaxDepth)
        return fail(QStringLiteral("The keyed archive is nested more than %1 levels deep.").arg(KeyedArchive::kMaxDepth));

    BinaryPlistReader::Object o;
    if (!plistObject(objects_[uid], o))
        return false;
    nodes = 1;
    height = 1;
    switch (o.kind) {
    case Kind::AsciiString:
    case Kind::Utf16String:
        out = plist_.string(o);
        break;
    case Kind::Integer: {
        if (!plist_.integerFits(o))
            return fail(QStringLiteral("Object %1 of the keyed archive is an integer too large to be read.").arg(uid));
        const qint64 v = plist_.integer(o);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            out = QVariant(int(v));
        else
            out = QVariant(qlonglong(v));
        break;
    }
    case Kind::Real:
        out = QVariant(plist_.real(o));
        break;
    case Kind::Bool:
        out = QVariant(plist_.boolean(o));
        break;
    case Kind::Data:
        out = plist_.data(o);
        break;
    case Kind::Dictionary:
        state_[uid] = Open;
        if (!decodeObject(uid, o, depth, out, nodes, height))
            return false;
        break;
    default:
        return fail(QStringLiteral("Object %1 of the keyed archive is of a kind the archive cannot hold.").arg(uid));
    }
    state_[uid] = Done;
    cache_[uid] = out;
    nodes_[uid] = nodes;
    height_[uid] = height;
    return true;
}

bool Decoder::decodeObject(quint64 uid, const BinaryPlistReader::Object &object, int depth, QVariant &out,
                           qint64 &nodes, int &height)
{
    signed char kind = OtherClass;
    QString className;
    if (!classOf(uid, object, kind, className))
        return false;

    auto addChild = [&](qint64 childNodes, int childHeight) {
        nodes += childNodes;
        height = std::max(height, childHeight + 1);
        if (nodes > maxNodes_)
            return fail(QStringLiteral("The keyed archive expands to more values than its size allows."));
        return true;
    };

    switch (kind) {
    case DictionaryClass: {
        BinaryPlistReader::Object keys, values;
        if (!uidList(uid, object, "NS.keys", keys) || !uidList(uid, object, "NS.objects", values))
            return false;
        if (keys.count != values.count)
            return fail(QStringLiteral("Dictionary %1 of the keyed archive has %2 keys but %3 values.")
                            .arg(uid)
                            .arg(keys.count)
                            .arg(values.count));
        QVariantMap map;
        for (quint64 i = 0; i < keys.count; ++i) {
            QVariant key, value;
            quint64 keyUid = 0, valueUid = 0;
            qint64 n = 0;
            int h = 0;
            if (!uidAt(uid, keys, i, keyUid) || !uidAt(uid, values, i, valueUid))
                return false;
            if (!child(uid, keyUid, depth + 1, key, n, h) || !addChild(n, h))
                return false;
            if (key.typeId() != QMetaType::QString)
                return fail(QStringLiteral("Dictionary %1 of the keyed archive has a key that is not a text.").arg(uid));
            if (!child(uid, valueUid, depth + 1, value, n, h) || !addChild(n, h))
                return false;
            const qsizetype before = map.size();
            const QString text = key.toString();
            map.insert(text, value);
            if (map.size() == before)
                return fail(QStringLiteral("Dictionary %1 of the keyed archive has the key \"%2\" twice.").arg(uid).arg(text));
        }
        out = map;
        return true;
    }
    case ArrayClass: {
        BinaryPlistReader::Object values;
        if (!uidList(uid, object, "NS.objects", values))
            return false;
        QVariantList list;
        list.reserve(qsizetype(values.count));
        for (quint64 i = 0; i < values.count; ++i) {
            QVariant value;
            quint64 valueUid = 0;
            qint64 n = 0;
            int h = 0;
            if (!uidAt(uid, values, i, valueUid) || !child(uid, valueUid, depth + 1, value, n, h) || !addChild(n, h))
                return false;
            list.append(value);
        }
        out = list;
        return true;
    }
    case StringClass: {
        BinaryPlistReader::Object text;
        const std::optional<quint64> at = plist_.lookup(object, "NS.string");
        if (!at || !plistObject(*at, text) || (text.kind != Kind::AsciiString && text.kind != Kind::Utf16String))
            return fail(QStringLiteral("String object %1 of the keyed archive has no text.").arg(uid));
        out = plist_.string(text);
        return true;
    }
    case DataClass: {
        BinaryPlistReader::Object bytes;
        std::optional<quint64> at = plist_.lookup(object, "NS.bytes");
        if (!at)
            at = plist_.lookup(object, "NS.data");
        if (!at || !plistObject(*at, bytes) || bytes.kind != Kind::Data)
            return fail(QStringLiteral("Data object %1 of the keyed archive has no bytes.").arg(uid));
        out = plist_.data(bytes);
        return true;
    }
    case NumberClass:
        return fail(QStringLiteral("Number object %1 of the keyed archive is not stored in a readable form.").arg(uid));
    default:
        return fail(QStringLiteral("The keyed archive holds an object of class \"%1\", which is not allowed here.").arg(className));
    }
}

} // namespace

std::optional<QByteArray> KeyedArchive::archive(const QVariant &root, QString *error)
{
    Encoder encoder;
    return encoder.run(root, error);
}

std::optional<QVariant> KeyedArchive::unarchive(const QByteArray &bytes, QString *error)
{
    BinaryPlistReader plist;
    if (auto problem = plist.open(bytes)) {
        setError(error, QStringLiteral("The data is not a readable keyed archive: %1.").arg(*problem));
        return std::nullopt;
    }
    auto damaged = [error](const QString &problem) {
        setError(error, QStringLiteral("The data is not a readable keyed archive: %1.").arg(problem));
        return std::nullopt;
    };
    BinaryPlistReader::Object top;
    if (auto problem = plist.object(plist.topObject(), top))
        return damaged(*problem);
    const std::optional<quint64> archiverAt = top.kind == Kind::Dictionary ? plist.lookup(top, "$archiver") : std::nullopt;
    if (!archiverAt || !plist.isAscii(*archiverAt, kArchiverName)) {
        setError(error, QStringLiteral("The data is a property list but not a keyed archive."));
        return std::nullopt;
    }
    BinaryPlistReader::Object topDict, rootRef, objectList;
    const std::optional<quint64> topAt = plist.lookup(top, "$top");
    if (topAt) {
        if (auto problem = plist.object(*topAt, topDict))
            return damaged(*problem);
    }
    const std::optional<quint64> rootAt = topAt && topDict.kind == Kind::Dictionary ? plist.lookup(topDict, "root") : std::nullopt;
    if (rootAt) {
        if (auto problem = plist.object(*rootAt, rootRef))
            return damaged(*problem);
    }
    if (!rootAt || rootRef.kind != Kind::Uid) {
        setError(error, QStringLiteral("The keyed archive has no root object."));
        return std::nullopt;
    }
    const std::optional<quint64> objectsAt = plist.lookup(top, "$objects");
    if (objectsAt) {
        if (auto problem = plist.object(*objectsAt, objectList))
            return damaged(*problem);
    }
    if (!objectsAt || objectList.kind != Kind::Array) {
        setError(error, QStringLiteral("The keyed archive has no object table."));
        return std::nullopt;
    }
    std::vector<quint64> objects;
    objects.reserve(size_t(objectList.count));
    for (quint64 i = 0; i < objectList.count; ++i)
        objects.push_back(plist.arrayMember(objectList, i));

    const quint64 rootUid = plist.uid(rootRef);
    if (rootUid == 0)
        return QVariant();   // an archived nil

    // Without shared collections a tree has at most one value per byte of input; the margin leaves room
    // for the little sharing a real archiver does, but not for a small file that fans out exponentially.
    const qint64 maxNodes = 1000000 + 4 * qint64(bytes.size());
    Decoder decoder(plist, std::move(objects), maxNodes);
    QVariant out;
    qint64 nodes = 0;
    int height = 0;
    if (!decoder.decode(rootUid, 1, out, nodes, height)) {
        setError(error, decoder.error());
        return std::nullopt;
    }
    return out;
}

bool KeyedArchive::writeFile(const QString &path, const QVariant &root, QString *error)
{
    const std::optional<QByteArray> bytes = archive(root, error);
    if (!bytes)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(*bytes) != bytes->size() || !file.commit()) {
        setError(error, QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<QVariant> KeyedArchive::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        setError(error, QStringLiteral("The file \"%1\" does not exist.").arg(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return unarchive(bytes, error);
}

std::optional<QVariantMap> KeyedArchive::rootDictionary(const QVariant &root, QString *error)
{
    if (root.typeId() != QMetaType::QVariantMap) {
        setError(error, QStringLiteral("The archive's root object is not a dictionary."));
        return std::nullopt;
    }
    return root.toMap();
}
