#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Project files and saved crawl data: a binary property list holding a keyed archiver's object table
// ("$archiver" NSKeyedArchiver, "$top" {"root": UID}, "$objects" ["$null", ...]).
//
// Writing takes a QVariant tree: QVariantMap / QVariantHash (text keys), QVariantList / QStringList,
// QString, integers (kept as integers; unsigned ones must fit in 64-bit signed), double / float, bool
// and QByteArray. Dictionaries and arrays become mutable-collection objects, everything else is stored
// inline as the archiver does; equal texts and equal numbers are stored once.
//
// Reading is strict: only collection, string, number and data classes; every reference checked; depth,
// reference cycles and the size of the decoded tree bounded. It answers a tree of the same kinds:
// QVariantMap, QVariantList, QString, int (when the value fits 32 bits) or qlonglong, double, bool and
// QByteArray. A root of nil reads as an invalid QVariant. Failures come back as Results; nothing throws.
class KeyedArchive {
public:
    static constexpr int kMaxDepth = 256;

    static Result<QByteArray> archive(const QVariant &root);
    static Result<QVariant> unarchive(const QByteArray &bytes);

    // Whole or nothing: an existing file is replaced only when the new one is complete.
    static Result<void> writeFile(const QString &path, const QVariant &root);
    static Result<QVariant> readFile(const QString &path);

    // The same files for callers that build or walk the archive themselves (KeyedArchiveWriter,
    // KeyedArchiveReader).
    static Result<void> writeBytes(const QString &path, const QByteArray &bytes);
    static Result<QByteArray> readBytes(const QString &path);

    // Project and crawl data files hold one dictionary at the root; callers check it with this.
    static Result<QVariantMap> rootDictionary(const QVariant &root);
};
