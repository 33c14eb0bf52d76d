#include "KeyedArchive.h"

#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"

#include <QFile>
#include <QSaveFile>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

std::optional<QByteArray> KeyedArchive::archive(const QVariant &root, QString *error)
{
    KeyedArchiveWriter writer;
    const std::optional<KeyedArchiveWriter::Ref> rootRef = writer.value(root, 1);
    std::optional<QByteArray> bytes = rootRef ? writer.finish(*rootRef) : std::nullopt;
    if (!bytes)
        setError(error, writer.error());
    return bytes;
}

std::optional<QVariant> KeyedArchive::unarchive(const QByteArray &bytes, QString *error)
{
    KeyedArchiveReader reader;
    if (const std::optional<QString> problem = reader.open(bytes)) {
        setError(error, *problem);
        return std::nullopt;
    }
    return reader.value(reader.root());
}

bool KeyedArchive::writeFile(const QString &path, const QVariant &root, QString *error)
{
    const std::optional<QByteArray> bytes = archive(root, error);
    return bytes && writeBytes(path, *bytes, error);
}

bool KeyedArchive::writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<QVariant> KeyedArchive::readFile(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = readBytes(path, error);
    if (!bytes)
        return std::nullopt;
    return unarchive(*bytes, error);
}

std::optional<QByteArray> KeyedArchive::readBytes(const QString &path, QString *error)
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
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QVariantMap> KeyedArchive::rootDictionary(const QVariant &root, QString *error)
{
    if (root.typeId() != QMetaType::QVariantMap) {
        setError(error, QStringLiteral("The archive's root object is not a dictionary."));
        return std::nullopt;
    }
    return root.toMap();
}
