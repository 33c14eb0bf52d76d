#include "Localization.h"

#include <QCoreApplication>

QString hsLocalized(const char *table, const QString &text)
{
    const QByteArray key = text.toUtf8();
    const QString translated = QCoreApplication::translate(table, key.constData());
    return translated.isEmpty() ? text : translated;
}
