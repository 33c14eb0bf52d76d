/*
 * Reads a binary property list holding a keyed archive and turns its object table into QVariant
 * values. open() must succeed first: it finds the root reference and the table, lets decodeAll()
 * read the entries independently, then walks from the root with check(), which reads again
 * whatever the first pass left undecided and rejects cycles, excessive depth and excessive size.
 * Both passes record what they find in info_ and members_, and value() builds the result from
 * these without repeating the checks. The first pass keeps its caches and member lists per chunk,
 * so its threads do not write to common ones.
 */
#include "KeyedArchiveReader.h"

#include "KeyedArchive.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <limits>
#include <map>

namespace {

using PlistKind = BinaryPlistReader::Kind;

const char kArchiverName[] = "NSKeyedArchiver";
// The order has to match the Field values: fieldIn() casts the position in this array to a field,
// and uidList() uses a field as the index.
const char *const kFieldNames[] = {"$class", "NS.keys", "NS.objects", "NS.string", "NS.bytes", "NS.data"};

// The value kind of a property-list object that stands for itself (no members to read).
bool plainKind(PlistKind kind, KeyedArchiveReader::Kind &out)
{
    using Kind = KeyedArchiveReader::Kind;
    switch (kind) {
    case PlistKind::AsciiString:
    case PlistKind::Utf16String: out = Kind::String; return true;
    case PlistKind::Integer: out = Kind::Integer; return true;
    case PlistKind::Real: out = Kind::Real; return true;
    case PlistKind::Bool: out = Kind::Bool; return true;
    case PlistKind::Data: out = Kind::Data; return true;
    // Dictionaries, arrays and references land here. Callers go on to examine a dictionary as an
    // archived object and turn the others down.
    default: return false;
    }
}

} // namespace

Result<void> KeyedArchiveReader::open(const QByteArray &bytes)
{
    // plist_ is opened on the member and not on the parameter, because leaves are read from these
    // bytes long after open() has returned.
    bytes_ = bytes;
    auto damaged = [](const QString &problem) {
        return Failure{QStringLiteral("The data is not a readable keyed archive: %1.").arg(problem)};
    };
    if (const Result<void> opened = plist_.open(bytes_); !opened)
        return damaged(opened.error());
    // The object at `at`, when there is one; an object of no kind (Invalid) when there is none.
    auto read = [this](std::optional<quint64> at) -> Result<BinaryPlistReader::Object> {
        // A missing object is not a failure at this point; it yields an object whose kind fails
        // the test that follows, which then reports what exactly is missing.
        return at ? plist_.object(*at) : BinaryPlistReader::Object();
    };
    const Result<BinaryPlistReader::Object> top = read(plist_.topObject());
    if (!top)
        return damaged(top.error());
    const std::optional<quint64> archiverAt =
        top->kind == PlistKind::Dictionary ? plist_.lookup(*top, "$archiver") : std::nullopt;
    if (!archiverAt || !plist_.isAscii(*archiverAt, kArchiverName))
        return Failure{QStringLiteral("The data is a property list but not a keyed archive.")};
    const Result<BinaryPlistReader::Object> topDict = read(plist_.lookup(*top, "$top"));
    if (!topDict)
        return damaged(topDict.error());
    const Result<BinaryPlistReader::Object> rootRef =
        read(topDict->kind == PlistKind::Dictionary ? plist_.lookup(*topDict, "root") : std::nullopt);
    if (!rootRef)
        return damaged(rootRef.error());
    if (rootRef->kind != PlistKind::Uid)
        return Failure{QStringLiteral("The keyed archive has no root object.")};
    const Result<BinaryPlistReader::Object> objectList = read(plist_.lookup(*top, "$objects"));
    if (!objectList)
        return damaged(objectList.error());
    if (objectList->kind != PlistKind::Array)
        return Failure{QStringLiteral("The keyed archive has no object table.")};
    objects_.clear();
    objects_.reserve(size_t(objectList->count));
    // Two numberings meet here: a Ref counts positions in this table, and the stored value is the
    // property list's own object number. If the table lists objects 7, 3 and 9, Ref 1 stands for
    // property-list object 3.
    for (quint64 i = 0; i < objectList->count; ++i)
        objects_.push_back(plist_.arrayMember(*objectList, i));

    // At least one entry, because a nil root returns early from open() and value() still looks up
    // info_[0].
    info_.assign(std::max<size_t>(objects_.size(), 1), Info());
    members_.clear();
    keyTexts_.clear();
    keyNumbers_.clear();
    keyStamps_.clear();
    sharedValues_.clear();
    fieldCache_.fill(FieldSlot());
    error_.clear();
    // Not yet compared with the size of the table; check() does that for the root as for any other
    // reference.
    root_ = plist_.uid(*rootRef);
    if (root_ == 0)
        return {};   // an archived nil

    // Without shared collections a tree has at most one value per byte of input; the margin leaves room
    // for the little sharing a real archiver does, but not for a small file that fans out exponentially.
    maxNodes_ = 1000000 + 4 * qint64(bytes_.size());
    // Runs before the walk, which takes over the entries marked Decoded and reads the others
    // itself.
    decodeAll();
    if (!check(root_, 1))
        return Failure{error_};
    return {};
}

bool KeyedArchiveReader::plistObject(quint64 index, BinaryPlistReader::Object &out)
{
    const Result<BinaryPlistReader::Object> o = plist_.object(index);
    if (!o)
        return fail(QStringLiteral("The keyed archive is damaged: %1.").arg(o.error()));
    out = *o;
    return true;
}

signed char KeyedArchiveReader::fieldOf(quint64 plistKey) { return fieldIn(plistKey, fieldCache_); }

// Finds out which known field a dictionary key names, comparing texts only when the cache does not
// know the key. The cache is passed in so that the walk can use the reader's own and each chunk
// its own.
signed char KeyedArchiveReader::fieldIn(quint64 plistKey, std::array<FieldSlot, 64> &cache) const
{
    // Each key has one possible slot: keys 5 and 69 both map to slot 5, and the later one
    // displaces the earlier. That costs a new comparison but never gives a wrong answer.
    FieldSlot &slot = cache[plistKey % cache.size()];
    // Stored one higher than the key, so that key 0 is not mistaken for a slot holding 0.
    if (slot.key == plistKey + 1)
        return slot.field;
    signed char field = NotAField;
    for (int f = 0; f < FieldCount; ++f) {
        if (plist_.isAscii(plistKey, kFieldNames[f])) {
            field = static_cast<signed char>(f);
            break;
        }
    }
    // Keys that are no field are remembered too, which saves comparing them with all the names
    // again.
    slot = {plistKey + 1, field};
    return field;
}

std::optional<quint64> KeyedArchiveReader::field(const BinaryPlistReader::Object &object, Field wanted)
{
    // The first matching key wins; a later one of the same name is not looked at.
    for (quint64 i = 0; i < object.count; ++i)
        if (fieldOf(plist_.dictionaryKey(object, i)) == wanted)
            return plist_.dictionaryValue(object, i);
    return std::nullopt;
}

// Does the same as field() but is const and uses the given cache, as the parallel pass needs.
std::optional<quint64> KeyedArchiveReader::fieldAt(const BinaryPlistReader::Object &object, Field wanted,
                                                   std::array<FieldSlot, 64> &cache) const
{
    for (quint64 i = 0; i < object.count; ++i)
        if (fieldIn(plist_.dictionaryKey(object, i), cache) == wanted)
            return plist_.dictionaryValue(object, i);
    return std::nullopt;
}

bool KeyedArchiveReader::uidList(Ref uid, const BinaryPlistReader::Object &object, Field key,
                                 BinaryPlistReader::Object &list)
{
    const std::optional<quint64> at = field(object, key);
    if (!at || !plistObject(*at, list) || list.kind != PlistKind::Array)
        return fail(QStringLiteral("Object %1 of the keyed archive has no \"%2\" list.").arg(uid).arg(QLatin1String(kFieldNames[key])));
    return true;
}

bool KeyedArchiveReader::uidAt(Ref uid, const BinaryPlistReader::Object &list, quint64 i, Ref &out)
{
    // The short way for a sound reference. When it yields nothing, the full read below tells a
    // damaged object from one of the wrong kind.
    if (const std::optional<quint64> ref = plist_.uidObject(plist_.arrayMember(list, i))) {
        out = *ref;
        return true;
    }
    BinaryPlistReader::Object member;
    if (!plistObject(plist_.arrayMember(list, i), member))
        return false;
    if (member.kind != PlistKind::Uid)
        return fail(QStringLiteral("Object %1 of the keyed archive lists something that is not a reference.").arg(uid));
    out = plist_.uid(member);
    return true;
}

// Finds the class an object refers to and keeps its kind in the class's own info_ entry, so
// objects of the same class need its name read once. The name is filled in only when it was read
// here.
bool KeyedArchiveReader::classOf(Ref uid, const BinaryPlistReader::Object &object, signed char &kind, QString &name)
{
    BinaryPlistReader::Object ref;
    const std::optional<quint64> at = field(object, ClassField);
    if (!at || !plistObject(*at, ref) || ref.kind != PlistKind::Uid)
        return fail(QStringLiteral("Object %1 of the keyed archive has no class.").arg(uid));
    const quint64 classUid = plist_.uid(ref);
    // Entry 0 is nil and cannot serve as a class.
    if (classUid == 0 || classUid >= objects_.size())
        return fail(QStringLiteral("Object %1 of the keyed archive refers to a class that is not there.").arg(uid));
    Info &cls = info_[classUid];
    // OtherClass is not taken from the entry, because the caller's message about a class that is
    // not allowed needs the name.
    if (cls.classKind != UnknownClass && cls.classKind != OtherClass) {
        kind = cls.classKind;
        return true;
    }
    BinaryPlistReader::Object clsObject, nameObject;
    if (!plistObject(objects_[classUid], clsObject))
        return false;
    const std::optional<quint64> nameAt =
        clsObject.kind == PlistKind::Dictionary ? plist_.lookup(clsObject, "$classname") : std::nullopt;
    if (!nameAt || !plistObject(*nameAt, nameObject)
        || (nameObject.kind != PlistKind::AsciiString && nameObject.kind != PlistKind::Utf16String))
        return fail(QStringLiteral("Object %1 of the keyed archive refers to a class without a name.").arg(uid));
    name = plist_.string(nameObject);
    const signed char k = kindOfClassName(name);
    cls.classKind = k;
    kind = k;
    return true;
}

// The decoding pass: every object of the table read on its own, on several threads for a large
// archive. What is sound gets its kind and members here; anything doubtful is left to the walk from
// the root, which reads it again the careful way and says what is wrong with it, in the same order
// as it would without this pass. Objects the root never reaches cost their reading only.
void KeyedArchiveReader::decodeAll()
{
    constexpr size_t kChunk = 8192;
    const size_t total = objects_.size();
    struct Chunk {
        size_t begin = 0, end = 0;
        DecodeScratch scratch;
        size_t base = 0;
    };
    // Rounded up: 20,000 objects give three chunks, covering 1 to 8191, 8192 to 16383 and 16384 to
    // 19999. An empty table gives none.
    std::vector<Chunk> chunks((total + kChunk - 1) / kChunk);
    for (size_t c = 0; c < chunks.size(); ++c) {
        chunks[c].begin = std::max<size_t>(c * kChunk, 1);   // object 0 is nil
        chunks[c].end = std::min(total, (c + 1) * kChunk);
    }
    auto decodeChunk = [this](Chunk &chunk) {
        for (size_t uid = chunk.begin; uid < chunk.end; ++uid) {
            // Chunks do not overlap, so each thread writes only the entries of its own range and
            // needs no lock.
            Info &info = info_[uid];
            // Clears whatever a failed decode had filled in, so that the walk starts on this entry
            // from scratch. Members it had already collected stay in the chunk's list, but nothing
            // refers to them.
            if (!decode(uid, info, chunk.scratch))
                info = Info();
        }
    };
    auto placeChunk = [this](Chunk &chunk) {
        std::copy(chunk.scratch.members.begin(), chunk.scratch.members.end(), members_.begin() + qsizetype(chunk.base));
        for (size_t uid = chunk.begin; uid < chunk.end; ++uid) {
            Info &info = info_[uid];
            // Only collections count from the start of the chunk's member list and need shifting.
            // For the other kinds, first is a property-list object number that must stay as it is.
            if (info.state == Decoded && (info.kind == Kind::Dictionary || info.kind == Kind::Array))
                info.first += chunk.base;
        }
        // Assigning a new vector gives the memory back, which clear() would not.
        chunk.scratch.members = std::vector<Ref>();
    };
    const bool parallel = chunks.size() > 1;
    if (parallel)
        QtConcurrent::blockingMap(chunks, decodeChunk);
    else
        std::for_each(chunks.begin(), chunks.end(), decodeChunk);
    size_t size = 0;
    for (Chunk &chunk : chunks) {
        // Each chunk's members start where those of the chunks before it end: lists of 10, 0 and 5
        // members get the bases 0, 10 and 10, and 15 places in all.
        chunk.base = size;
        size += chunk.scratch.members.size();
    }
    // Sized before the copying starts, so the threads write to separate stretches of a vector that
    // no longer moves.
    members_.resize(size);
    if (parallel)
        QtConcurrent::blockingMap(chunks, placeChunk);
    else
        std::for_each(chunks.begin(), chunks.end(), placeChunk);
}

// Reads one table entry without following its members. False means only that the walk has to look
// at it again, so no message is recorded here; being const, it leaves the reader's common caches
// alone.
bool KeyedArchiveReader::decode(Ref uid, Info &info, DecodeScratch &scratch) const
{
    const Result<BinaryPlistReader::Object> read = plist_.object(objects_[uid]);
    if (!read)
        return false;
    const BinaryPlistReader::Object &o = *read;
    info.first = objects_[uid];
    // For a text, count later holds its key number; kNoKey says that none has been given.
    // Collections overwrite it with their number of entries.
    info.count = kNoKey;
    if (o.kind == PlistKind::Integer && !plist_.integerFits(o))
        return false;
    if (!plainKind(o.kind, info.kind)) {
        if (o.kind != PlistKind::Dictionary || !decodeObject(o, info, scratch))
            return false;
    }
    info.state = Decoded;
    return true;
}

// Mutable and immutable classes count as the same, since both are read into the same QVariant
// types.
signed char KeyedArchiveReader::kindOfClassName(const QString &name)
{
    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
        return DictionaryClass;
    if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
        return ArrayClass;
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
        return StringClass;
    if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData"))
        return DataClass;
    if (name == QLatin1String("NSNumber"))
        return NumberClass;
    return OtherClass;
}

signed char KeyedArchiveReader::classKindOf(quint64 classUid, DecodeScratch &scratch) const
{
    // The kind is kept per chunk and not in info_, where the class's entry may belong to a range
    // another thread is writing.
    DecodeScratch::ClassSlot &slot = scratch.classes[classUid % scratch.classes.size()];
    if (slot.uid == classUid)
        return slot.kind;
    signed char k = UnknownClass;
    std::optional<quint64> nameAt;
    if (const Result<BinaryPlistReader::Object> cls = plist_.object(objects_[classUid]);
        cls && cls->kind == PlistKind::Dictionary)
        nameAt = plist_.lookup(*cls, "$classname");
    if (nameAt) {
        const Result<BinaryPlistReader::Object> name = plist_.object(*nameAt);
        if (name && (name->kind == PlistKind::AsciiString || name->kind == PlistKind::Utf16String))
            k = kindOfClassName(plist_.string(*name));
    }
    // A class that could not be read is kept as UnknownClass, so its objects are passed to the
    // walk without trying it again.
    slot = {classUid, k};
    return k;
}

bool KeyedArchiveReader::uidMembers(const BinaryPlistReader::Object &object, Field key, BinaryPlistReader::Object &list,
                                    std::array<FieldSlot, 64> &cache) const
{
    const std::optional<quint64> at = fieldAt(object, key, cache);
    if (!at)
        return false;
    const Result<BinaryPlistReader::Object> o = plist_.object(*at);
    if (!o || o->kind != PlistKind::Array)
        return false;
    list = *o;
    return true;
}

// Follows the class reference and records where the object's content lies. It fails on anything
// unusual, without a message, and checkObject() then repeats the work and names the problem.
bool KeyedArchiveReader::decodeObject(const BinaryPlistReader::Object &object, Info &info, DecodeScratch &scratch) const
{
    const std::optional<quint64> at = fieldAt(object, ClassField, scratch.fields);
    if (!at)
        return false;
    const Result<BinaryPlistReader::Object> ref = plist_.object(*at);
    if (!ref || ref->kind != PlistKind::Uid)
        return false;
    const quint64 classUid = plist_.uid(*ref);
    if (classUid == 0 || classUid >= objects_.size())
        return false;
    // Members go behind this thread's earlier ones; they are moved to their place once every
    // thread is done.
    auto takeMembers = [&](const BinaryPlistReader::Object &list) {
        for (quint64 i = 0; i < list.count; ++i) {
            // Only the form of the reference is checked. Whether it is nil or beyond the table is
            // found out when the walk reaches the member.
            const std::optional<quint64> member = plist_.uidObject(plist_.arrayMember(list, i));
            if (!member)
                return false;
            scratch.members.push_back(*member);
        }
        return true;
    };
    switch (classKindOf(classUid, scratch)) {
    case DictionaryClass: {
        BinaryPlistReader::Object keys, values;
        if (!uidMembers(object, KeysField, keys, scratch.fields) || !uidMembers(object, ObjectsField, values, scratch.fields)
            || keys.count != values.count)
            return false;
        info.kind = Kind::Dictionary;
        // All keys come first, then all values. With three entries and first at 40, the keys take
        // places 40 to 42 and the values 43 to 45; a chunk base of 100 later moves first to 140.
        info.first = scratch.members.size();
        info.count = keys.count;
        return takeMembers(keys) && takeMembers(values);
    }
    case ArrayClass: {
        BinaryPlistReader::Object values;
        if (!uidMembers(object, ObjectsField, values, scratch.fields))
            return false;
        info.kind = Kind::Array;
        info.first = scratch.members.size();
        info.count = values.count;
        return takeMembers(values);
    }
    case StringClass: {
        const std::optional<quint64> textAt = fieldAt(object, StringField, scratch.fields);
        if (!textAt)
            return false;
        const Result<BinaryPlistReader::Object> text = plist_.object(*textAt);
        if (!text || (text->kind != PlistKind::AsciiString && text->kind != PlistKind::Utf16String))
            return false;
        info.kind = Kind::String;
        // Points straight at the inner text, so leaf() and numberKeys() treat it like a text
        // stored inline.
        info.first = *textAt;
        return true;
    }
    case DataClass: {
        std::optional<quint64> bytesAt = fieldAt(object, BytesField, scratch.fields);
        if (!bytesAt)
            bytesAt = fieldAt(object, DataField, scratch.fields);
        if (!bytesAt)
            return false;
        const Result<BinaryPlistReader::Object> bytes = plist_.object(*bytesAt);
        if (!bytes || bytes->kind != PlistKind::Data)
            return false;
        info.kind = Kind::Data;
        info.first = *bytesAt;
        return true;
    }
    default:
        // Number objects, classes that are not allowed and unreadable ones all go to the walk,
        // which has a message for each case.
        return false;
    }
}

// Finishes an entry whose kind and members are already known: it checks the members, adds up their
// size and height, and marks the entry Done. Members are visited key, value, key, value, as in
// checkObject(), so the first problem met is the same on either path.
bool KeyedArchiveReader::checkDecoded(Ref uid, int depth)
{
    Info &info = info_[uid];
    info.nodes = 1;
    info.height = 1;
    if (info.kind != Kind::Dictionary && info.kind != Kind::Array) {
        info.state = Done;
        return true;
    }
    // Marks the collection as being visited; a descendant that refers back to it meets this state
    // in check() and is reported as a cycle.
    info.state = Open;
    const quint64 first = info.first;
    const quint64 n = info.count;
    if (info.kind == Kind::Dictionary) {
        for (quint64 i = 0; i < n; ++i) {
            // Looked up by index each time, because checking a member may append to members_ and
            // move its storage.
            const Ref keyUid = members_[first + i];
            if (!child(uid, keyUid, depth + 1) || !addChild(info_[uid], keyUid))
                return false;
            if (info_[keyUid].kind != Kind::String)
                return fail(QStringLiteral("Dictionary %1 of the keyed archive has a key that is not a text.").arg(uid));
            const Ref valueUid = members_[first + n + i];
            if (!child(uid, valueUid, depth + 1) || !addChild(info_[uid], valueUid))
                return false;
        }
        if (!numberKeys(uid, first, n))
            return false;
    } else {
        for (quint64 i = 0; i < n; ++i) {
            const Ref valueUid = members_[first + i];
            if (!child(uid, valueUid, depth + 1) || !addChild(info_[uid], valueUid))
                return false;
        }
    }
    info_[uid].state = Done;
    return true;
}

// Gives each distinct key text one number and rejects a dictionary that uses a text twice. Texts
// are compared once per text object; after that the number is enough.
bool KeyedArchiveReader::numberKeys(Ref uid, quint64 first, quint64 n)
{
    // Keys get their numbers once every value is checked: nested dictionaries stamp keys too.
    const quint64 stamp = ++dictionaries_;
    for (quint64 i = 0; i < n; ++i) {
        Info &key = info_[members_[first + i]];
        // The number is kept in the text object's entry, so a key object used by a thousand
        // dictionaries is read and looked up once.
        if (key.count == kNoKey) {
            const QString s = plist_.string(*plist_.object(key.first));   // checked already
            auto it = keyNumbers_.constFind(s);
            if (it == keyNumbers_.constEnd()) {
                it = keyNumbers_.insert(s, int(keyTexts_.size()));
                keyTexts_.push_back(s);
                keyStamps_.push_back(0);
            }
            key.count = quint64(*it);
        }
        // The stamp is new for each dictionary, so nothing has to be cleared between them. If
        // objects 5 and 9 both hold "name", they share a number, and the second finds the stamp
        // the first left.
        if (keyStamps_[key.count] == stamp)
            return fail(QStringLiteral("Dictionary %1 of the keyed archive has the key \"%2\" twice.")
                            .arg(uid)
                            .arg(keyTexts_[key.count]));
        keyStamps_[key.count] = stamp;
    }
    return true;
}

// Nil is allowed as the root but not inside a collection, so it is stopped here and not in
// check().
bool KeyedArchiveReader::child(Ref parent, Ref uid, int depth)
{
    if (uid == 0)
        return fail(QStringLiteral("Object %1 of the keyed archive contains a nil element.").arg(parent));
    return check(uid, depth);
}

// Adds a checked member's totals to its collection. A shared member counts each time it is used:
// an inner array of three numbers has 4 nodes, and an array listing it twice has 1 + 4 + 4 = 9.
bool KeyedArchiveReader::addChild(Info &parent, Ref child)
{
    const Info &c = info_[child];
    parent.nodes += c.nodes;
    parent.height = std::max(parent.height, c.height + 1);
    // Tested after each member, so the sum stays close to the limit and cannot overflow. An
    // archive of 1,000 bytes may expand to 1,004,000 values.
    if (parent.nodes > maxNodes_)
        return fail(QStringLiteral("The keyed archive expands to more values than its size allows."));
    return true;
}

// Visits an object and everything below it, each object once. The states Open and Done keep the
// work in proportion to the table, however often an object is referred to.
bool KeyedArchiveReader::check(Ref uid, int depth)
{
    if (uid >= objects_.size())
        return fail(QStringLiteral("The keyed archive refers to object %1, but it holds only %2 objects.")
                        .arg(uid)
                        .arg(objects_.size()));
    Info &info = info_[uid];   // info_ is never resized while checking
    if (info.state == Open)
        return fail(QStringLiteral("Object %1 of the keyed archive contains itself.").arg(uid));
    if (info.state == Done) {
        // A finished object is not walked again; its recorded height tells how deep it reaches
        // from here. With height 3 at depth 255 it would end at level 257, one more than allowed.
        if (depth + info.height - 1 > KeyedArchive::kMaxDepth)
            return fail(QStringLiteral("The keyed archive is nested more than %1 levels deep.").arg(KeyedArchive::kMaxDepth));
        // Set on the second reference. value() uses it to decide which collections are worth
        // keeping.
        info.shared = true;
        return true;
    }
    // Tested before going further down, which also bounds the recursion of this walk and later of
    // value().
    if (depth > KeyedArchive::kMaxDepth)
        return fail(QStringLiteral("The keyed archive is nested more than %1 levels deep.").arg(KeyedArchive::kMaxDepth));
    if (info.state == Decoded)
        return checkDecoded(uid, depth);

    BinaryPlistReader::Object o;
    if (!plistObject(objects_[uid], o))
        return false;
    info.nodes = 1;
    info.height = 1;
    info.first = objects_[uid];
    info.count = kNoKey;
    if (o.kind == PlistKind::Integer && !plist_.integerFits(o))
        return fail(QStringLiteral("Object %1 of the keyed archive is an integer too large to be read.").arg(uid));
    if (!plainKind(o.kind, info.kind)) {
        if (o.kind != PlistKind::Dictionary)
            return fail(QStringLiteral("Object %1 of the keyed archive is of a kind the archive cannot hold.").arg(uid));
        // Has to be set before the members are checked, or an object containing itself would
        // recurse until the depth limit instead of being named as a cycle.
        info.state = Open;
        if (!checkObject(uid, o, depth))
            return false;
    }
    info.state = Done;
    return true;
}

// Reads an archived object the careful way, recording a message at the first thing that is wrong.
// It leaves the same kind, first and count as decodeObject(), so value() need not know which path
// an entry took.
bool KeyedArchiveReader::checkObject(Ref uid, const BinaryPlistReader::Object &object, int depth)
{
    signed char kind = OtherClass;
    QString className;
    if (!classOf(uid, object, kind, className))
        return false;
    Info &info = info_[uid];

    switch (kind) {
    case DictionaryClass: {
        BinaryPlistReader::Object keys, values;
        if (!uidList(uid, object, KeysField, keys) || !uidList(uid, object, ObjectsField, values))
            return false;
        if (keys.count != values.count)
            return fail(QStringLiteral("Dictionary %1 of the keyed archive has %2 keys but %3 values.")
                            .arg(uid)
                            .arg(keys.count)
                            .arg(values.count));
        // The references first, all in one run (nothing to clear ahead), then what they refer to:
        // checking a member adds the members of its own collections behind these.
        const quint64 n = keys.count;
        // Taken before anything is added, so the run starts behind all members stored so far,
        // including those from decodeAll().
        const quint64 first = members_.size();
        info.kind = Kind::Dictionary;
        info.first = first;
        info.count = n;
        for (const BinaryPlistReader::Object *list : {&keys, &values}) {
            for (quint64 i = 0; i < n; ++i) {
                Ref member = 0;
                if (!uidAt(uid, *list, i, member))
                    return false;
                members_.push_back(member);
            }
        }
        for (quint64 i = 0; i < n; ++i) {
            const Ref keyUid = members_[first + i];
            if (!child(uid, keyUid, depth + 1) || !addChild(info_[uid], keyUid))
                return false;
            if (info_[keyUid].kind != Kind::String)
                return fail(QStringLiteral("Dictionary %1 of the keyed archive has a key that is not a text.").arg(uid));
            const Ref valueUid = members_[first + n + i];
            if (!child(uid, valueUid, depth + 1) || !addChild(info_[uid], valueUid))
                return false;
        }
        // Comes after the loop, once all keys are known to be texts and no nested dictionary can
        // stamp keys in between.
        return numberKeys(uid, first, n);
    }
    case ArrayClass: {
        BinaryPlistReader::Object values;
        if (!uidList(uid, object, ObjectsField, values))
            return false;
        const quint64 first = members_.size();
        info.kind = Kind::Array;
        info.first = first;
        info.count = values.count;
        for (quint64 i = 0; i < values.count; ++i) {
            Ref member = 0;
            if (!uidAt(uid, values, i, member))
                return false;
            members_.push_back(member);
        }
        // Starts only after all references are stored; a nested collection appending its own in
        // the middle would break up this array's run.
        for (quint64 i = 0; i < values.count; ++i) {
            const Ref valueUid = members_[first + i];
            if (!child(uid, valueUid, depth + 1) || !addChild(info_[uid], valueUid))
                return false;
        }
        return true;
    }
    case StringClass: {
        BinaryPlistReader::Object text;
        const std::optional<quint64> at = field(object, StringField);
        if (!at || !plistObject(*at, text) || (text.kind != PlistKind::AsciiString && text.kind != PlistKind::Utf16String))
            return fail(QStringLiteral("String object %1 of the keyed archive has no text.").arg(uid));
        info.kind = Kind::String;
        info.first = *at;
        return true;
    }
    case DataClass: {
        BinaryPlistReader::Object bytes;
        // Two field names can hold the bytes; the second is tried only when the first is absent,
        // not when it is of the wrong kind.
        std::optional<quint64> at = field(object, BytesField);
        if (!at)
            at = field(object, DataField);
        if (!at || !plistObject(*at, bytes) || bytes.kind != PlistKind::Data)
            return fail(QStringLiteral("Data object %1 of the keyed archive has no bytes.").arg(uid));
        info.kind = Kind::Data;
        info.first = *at;
        return true;
    }
    case NumberClass:
        return fail(QStringLiteral("Number object %1 of the keyed archive is not stored in a readable form.").arg(uid));
    default:
        return fail(QStringLiteral("The keyed archive holds an object of class \"%1\", which is not allowed here.").arg(className));
    }
}

// Makes the QVariant for anything that is not a collection, reading it anew from the property
// list. Nil and an object that cannot be read both give an invalid QVariant.
QVariant KeyedArchiveReader::leaf(const Info &info) const
{
    if (info.kind == Kind::Nil)
        return QVariant();
    const Result<BinaryPlistReader::Object> read = plist_.object(info.first);
    if (!read)
        return QVariant();
    const BinaryPlistReader::Object &o = *read;
    switch (info.kind) {
    case Kind::String:
        return plist_.string(o);
    case Kind::Integer: {
        const qint64 v = plist_.integer(o);
        // 2147483647 still comes back as int, while 2147483648 becomes qlonglong, so callers
        // should convert the value and not compare its type.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case Kind::Real:
        return QVariant(plist_.real(o));
    case Kind::Bool:
        return QVariant(plist_.boolean(o));
    case Kind::Data:
        return plist_.data(o);
    default:
        return QVariant();
    }
}

// Builds the tree below an object by recursion. It has no checks of its own for range, cycles or
// depth, so the object must be one that open() has reached and accepted.
QVariant KeyedArchiveReader::value(Ref object) const
{
    const Info &info = info_[object];
    if (info.kind != Kind::Dictionary && info.kind != Kind::Array)
        return leaf(info);
    // A shared collection is made once; a shared text or number is made again (cheaper than finding it).
    if (info.shared) {
        // Held for the lookup only. The members are built without it, because nested shared
        // collections take the same lock.
        const QMutexLocker lock(&sharedLock_);
        if (auto it = sharedValues_.constFind(object); it != sharedValues_.constEnd())
            return *it;
    }
    QVariant out;
    if (info.kind == Kind::Dictionary) {
        // Keys come sorted from our own writer: appending at the end is then the cheap case.
        std::map<QString, QVariant> map;
        // The hint only affects speed; keys in another order still end up in the right place. None
        // is lost as a duplicate, since numberKeys() has refused those.
        for (qsizetype i = 0; i < count(object); ++i)
            map.emplace_hint(map.end(), keyText(keyNumber(key(object, i))), value(member(object, i)));
        out = QVariantMap(std::move(map));
    } else {
        QVariantList list;
        list.reserve(count(object));
        for (qsizetype i = 0; i < count(object); ++i)
            list.append(value(element(object, i)));
        out = std::move(list);
    }
    if (info.shared) {
        // Two threads may have built the same collection meanwhile. Both results are equal, so it
        // does not matter which one stays.
        const QMutexLocker lock(&sharedLock_);
        sharedValues_.insert(object, out);
    }
    return out;
}
