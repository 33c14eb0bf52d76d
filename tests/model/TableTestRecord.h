#pragma once

#include "HlvnDataObject.h"

#include <QHash>
#include <QString>
#include <memory>

// A table record with whatever texts and numbers a test gives it.
class TableTestRecord : public HlvnDataObject {
public:
    TableTestRecord() = default;
    explicit TableTestRecord(QHash<QString, QString> texts, QHash<QString, float> numbers = {})
        : texts(std::move(texts)), numbers(std::move(numbers))
    {
    }

    QString getFieldByName(const QString &key) const override { return texts.value(key); }
    float getFieldAsNumberByName(const QString &key) const override { return numbers.value(key, 0.0f); }

    QHash<QString, QString> texts;
    QHash<QString, float> numbers;

    static std::shared_ptr<TableTestRecord> text(const QString &key, const QString &value)
    {
        return std::make_shared<TableTestRecord>(QHash<QString, QString>{{key, value}});
    }
    static std::shared_ptr<TableTestRecord> number(const QString &key, float value, const QString &name = {})
    {
        return std::make_shared<TableTestRecord>(QHash<QString, QString>{{QStringLiteral("name"), name}},
                                                 QHash<QString, float>{{key, value}});
    }
};
