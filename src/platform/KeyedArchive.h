#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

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
// QByteArray. A root of nil reads as an invalid QVariant. Errors come back as text; nothing throws.
class KeyedArchive {
public:
    static constexpr int kMaxDepth = 256;

    static std::optional<QByteArray> archive(const QVariant &root, QString *error = nullptr);
    static std::optional<QVariant> unarchive(const QByteArray &bytes, QString *error = nullptr);

    // Whole or nothing: an existing file is replaced only when the new one is complete.
    static bool writeFile(const QString &path, const QVariant &root, QString *error = nullptr);
    static std::optional<QVariant> readFile(const QString &path, QString *error = nullptr);

    // The same files for callers that build or walk the archive themselves (KeyedArchiveWriter,
    // KeyedArchiveReader).
    static bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    static std::optional<QByteArray> readBytes(const QString &path, QString *error = nullptr);

    // Project and crawl data files hold one dictionary at the root; callers check it with this.
    static std::optional<QVariantMap> rootDictionary(const QVariant &root, QString *error = nullptr);
};
