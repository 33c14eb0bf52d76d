/*
 * Checks a binary property list's container structure before anything is built from it. run()
 * validates the header and trailer, then walks depth first from the top object, while container()
 * reads each object's marker and the extent of its references. The walk refuses bad references,
 * cycles, deep nesting and lists that grow too large when shared objects are written out in full.
 * A returned text is the reason for refusal; nullopt means the structure passed.
 */
#include "BinaryPlistShape.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderSize = 8;
constexpr int kTrailerSize = 32;

quint64 readBigEndian(const unsigned char *p, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct Container {
    bool isContainer = false;
    quint64 refsStart = 0;
    quint64 refCount = 0;   // a dictionary has two references (key, value) per entry
};

// Keeps a pointer into the caller's bytes, which must live as long as the walker. run() fills in
// the trailer fields, and container() and ref() depend on them.
class Walker {
public:
    Walker(const QByteArray &bytes, const BinaryPlistShape::Limits &limits)
        : data_(reinterpret_cast<const unsigned char *>(bytes.constData())),
          size_(quint64(bytes.size())), limits_(limits)
    {
    }

    std::optional<QString> run();

private:
    std::optional<QString> container(quint64 object, Container &out) const;
    quint64 ref(quint64 at) const { return readBigEndian(data_ + at, refSize_); }

    const unsigned char *data_;
    quint64 size_;
    BinaryPlistShape::Limits limits_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 tableOffset_ = 0;
    quint64 objectsEnd_ = 0;
};

std::optional<QString> Walker::container(quint64 object, Container &out) const
{
    const quint64 offset = readBigEndian(data_ + tableOffset_ + object * quint64(offsetSize_), offsetSize_);
    if (offset < kHeaderSize || offset >= objectsEnd_)
        return QStringLiteral("object %1 lies outside the data").arg(object);
    const unsigned char marker = data_[offset];
    const unsigned kind = marker >> 4;
    // Only arrays, sets and dictionaries hold references. Any other object is taken as a leaf by
    // its marker alone; its contents are not examined.
    if (kind != 0xA && kind != 0xC && kind != 0xD) {
        out.isContainer = false;
        return std::nullopt;
    }
    quint64 pos = offset + 1;
    quint64 count = marker & 0x0F;
    if (count == 0x0F) {
        if (pos >= objectsEnd_)
            return QStringLiteral("object %1 is cut short").arg(object);
        const unsigned char intMarker = data_[pos];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
            return QStringLiteral("object %1 has a malformed element count").arg(object);
        const int width = 1 << (intMarker & 0x0F);
        ++pos;
        if (pos + quint64(width) > objectsEnd_)
            return QStringLiteral("object %1 is cut short").arg(object);
        count = readBigEndian(data_ + pos, width);
        pos += quint64(width);
    }
    // A dictionary marked 0xD3 has 3 entries and so 6 references, which the walk treats alike,
    // keys and values.
    const quint64 refs = kind == 0xD ? count * 2 : count;
    // count is bounded before the multiplications so nothing can overflow.
    if (count > size_ || pos + refs * quint64(refSize_) > objectsEnd_)
        return QStringLiteral("object %1 claims more elements than the data holds").arg(object);
    out.isContainer = true;
    out.refsStart = pos;
    out.refCount = refs;
    return std::nullopt;
}

std::optional<QString> Walker::run()
{
    if (size_ < quint64(kHeaderSize + kTrailerSize))
        return QStringLiteral("the data is too short to be a binary property list");
    if (std::memcmp(data_, "bplist00", kHeaderSize) != 0)
        return QStringLiteral("the data is not a binary property list");
    const unsigned char *trailer = data_ + size_ - kTrailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objectCount_ = readBigEndian(trailer + 8, 8);
    const quint64 top = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    objectsEnd_ = size_ - kTrailerSize;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return QStringLiteral("the binary property list has a damaged trailer");
    if (objectCount_ == 0 || objectCount_ > size_ || top >= objectCount_)
        return QStringLiteral("the binary property list has a damaged object count");
    if (tableOffset_ < kHeaderSize || tableOffset_ > objectsEnd_
        || objectCount_ * quint64(offsetSize_) > objectsEnd_ - tableOffset_)
        return QStringLiteral("the binary property list has a damaged offset table");

    // Without a positive limit the cap follows the data size: 1000 bytes allow 1064 values.
    // Sharing is what makes a cap necessary, as 30 nested arrays that each refer twice to the next
    // expand to over a billion values.
    const qint64 cap = limits_.maxExpandedNodes > 0 ? limits_.maxExpandedNodes : qint64(size_) + 64;

    // Open marks a container still on the stack, Done an object whose expanded size is known.
    enum : unsigned char { Unseen, Open, Done };
    // objectCount_ was checked against the data size, so a forged count cannot make these tables
    // outgrow the input by more than a fixed factor.
    std::vector<unsigned char> state(objectCount_, Unseen);
    std::vector<qint64> expanded(objectCount_, 0);
    // next is the position of the reference to follow next, and sum the expanded size of the
    // children finished so far.
    struct Frame {
        quint64 object;
        Container info;
        quint64 next;
        qint64 sum;
    };
    // An explicit stack in place of recursion, so nesting in the data cannot exhaust the call
    // stack.
    std::vector<Frame> stack;

    Container info;
    if (auto err = container(top, info))
        return err;
    // A single plain value has nothing to walk.
    if (!info.isContainer)
        return std::nullopt;
    state[top] = Open;
    stack.push_back({top, info, 0, 0});
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next < frame.info.refCount) {
            const quint64 child = ref(frame.info.refsStart + frame.next * quint64(refSize_));
            // Advanced before the child is handled, so that the walk resumes at the following
            // reference once a nested container is finished.
            ++frame.next;
            if (child >= objectCount_)
                return QStringLiteral("a reference points past the last object");
            // Meeting a container that is still open means the path has led back into it. A
            // finished one met again is merely shared, which is allowed.
            if (state[child] == Open)
                return QStringLiteral("object %1 contains itself").arg(child);
            if (state[child] == Done) {
                // A shared object adds its full size at each use but is walked only once, so the
                // time stays in line with the number of references.
                frame.sum += expanded[child];
            } else {
                Container childInfo;
                if (auto err = container(child, childInfo))
                    return err;
                if (!childInfo.isContainer) {
                    state[child] = Done;
                    expanded[child] = 1;
                    frame.sum += 1;
                } else {
                    // The stack holds the containers open above this child, the top one included,
                    // so a maxDepth of 1 allows no container inside the top one.
                    if (int(stack.size()) >= limits_.maxDepth)
                        return QStringLiteral("the binary property list is nested too deeply");
                    state[child] = Open;
                    stack.push_back({child, childInfo, 0, 0});
                    // The push may have moved the stack's storage, so frame must not be used after
                    // it. The child's size is added when it is popped.
                    continue;
                }
            }
            if (frame.sum > cap)
                return QStringLiteral("the binary property list expands to too many values");
            continue;
        }
        const quint64 object = frame.object;
        // The container counts as one value itself. An array of three plain values totals 4, and
        // an array holding that one twice totals 4 + 4 + 1 = 9.
        const qint64 total = frame.sum + 1;
        stack.pop_back();
        state[object] = Done;
        expanded[object] = total;
        if (!stack.empty()) {
            stack.back().sum += total;
            // Tested again here because a nested container's size reaches its parent only at this
            // point.
            if (stack.back().sum > cap)
                return QStringLiteral("the binary property list expands to too many values");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> BinaryPlistShape::check(const QByteArray &bytes, const Limits &limits)
{
    return Walker(bytes, limits).run();
}
