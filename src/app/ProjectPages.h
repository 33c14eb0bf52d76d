#pragma once

#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"
#include "Result.h"

#include <QList>
#include <QVariantList>

#include <memory>

class VaraZadorirUrl;
class VaraZadorirUrlOwner;

// A site's page list in a project file: an array of page dictionaries, one per record, with the keys
// in text order. Long lists are gathered a block at a time on the thread pool (reading records, or
// a checked archive, from several threads at once is safe) and written or made in order on the
// calling thread; call from one thread at a time.
//
// The tree forms give and take the same dictionaries as QVariant values; they are the reference the
// file forms are tested against.
class ProjectPages {
public:
    using Page = std::shared_ptr<VaraZadorirUrl>;
    using PageList = QList<Page>;

    // The list written straight from the records; null entries are left out. Fails only when a value
    // cannot be stored (the text says why).
    static Result<KeyedArchiveWriter::Ref> write(KeyedArchiveWriter &writer, const PageList &pages);
    // The records of a checked array of dictionaries, owned by `owner` (may be null).
    static PageList read(const KeyedArchiveReader &archive, KeyedArchiveReader::Ref list, VaraZadorirUrlOwner *owner);

    static QVariantList toTree(const PageList &pages);
    static PageList fromTree(const QVariantList &saved, VaraZadorirUrlOwner *owner);

    // How many entries of a list of `count` go to the pool at once: a long list goes in larger
    // blocks, so that the threads meet fewer times (each meeting waits for the slowest thread); a
    // block stays small enough that its values do not take much memory.
    static qsizetype blockSize(qsizetype count);
};
