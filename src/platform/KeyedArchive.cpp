/*
 * Converts between QVariant trees, keyed archive bytes and files. Writing passes the tree through
 * KeyedArchiveWriter and then AtomicFile; reading goes from the file's bytes through
 * KeyedArchiveReader back to a tree. Each step hands the first failure on as its own result, so
 * nothing is written when archiving fails.
 */
#include "KeyedArchive.h"

#include "AtomicFile.h"
#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"

#include <QFile>

Result<QByteArray> KeyedArchive::archive(const QVariant &root)
{
    KeyedArchiveWriter writer;
    // The root counts as depth 1, as it does in the reader's check.
    const Result<KeyedArchiveWriter::Ref> rootRef = writer.value(root, 1);
    if (!rootRef)
        return Failure{rootRef.error()};
    return writer.finish(*rootRef);
}

Result<QVariant> KeyedArchive::unarchive(const QByteArray &bytes)
{
    KeyedArchiveReader reader;
    if (const Result<void> opened = reader.open(bytes); !opened)
        return Failure{opened.error()};
    // value() relies on the checks made by open() and must not be called after open() failed.
    return reader.value(reader.root());
}

Result<void> KeyedArchive::writeFile(const QString &path, const QVariant &root)
{
    const Result<QByteArray> bytes = archive(root);
    if (!bytes)
        return Failure{bytes.error()};
    return writeBytes(path, *bytes);
}

Result<void> KeyedArchive::writeBytes(const QString &path, const QByteArray &bytes)
{
    return AtomicFile::write(path, bytes);
}

Result<QVariant> KeyedArchive::readFile(const QString &path)
{
    const Result<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return Failure{bytes.error()};
    return unarchive(*bytes);
}

Result<QByteArray> KeyedArchive::readBytes(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return Failure{QStringLiteral("The file \"%1\" does not exist.").arg(path)};
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString())};
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so a partial read shows only in error().
    if (file.error() != QFileDevice::NoError)
        return Failure{QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString())};
    return bytes;
}

Result<QVariantMap> KeyedArchive::rootDictionary(const QVariant &root)
{
    // The type must match exactly; an archived nil, which reads as an invalid QVariant, fails here
    // as well.
    if (root.typeId() != QMetaType::QVariantMap)
        return Failure{QStringLiteral("The archive's root object is not a dictionary.")};
    return root.toMap();
}
