#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Values read back from a project or saved crawl data file are taken by what they hold, not by the kind
// the writer meant: files from other writers store flags as numbers and numbers as reals. Anything else
// reads as the neutral value, so that a damaged entry never stops a file from opening. Any thread.
class StoredValue {
public:
    static bool isNumber(const QVariant &v);
    // A finite stored number; anything else (or nothing) reads as the fallback.
    static double number(const QVariant &v, double fallback = 0.0);
    // Clamped to the 32-bit range.
    static qint32 int32(const QVariant &v);
    static bool flag(const QVariant &v) { return number(v) != 0.0; }
    static std::optional<QString> text(const QVariant &v)
    {
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        return std::nullopt;
    }
    // None for anything but an array; members that are not texts read as the empty text, so that
    // lists kept side by side stay in step.
    static std::optional<QStringList> texts(const QVariant &v);
    // None for anything but an array; members are read as flags.
    static std::optional<QList<bool>> flags(const QVariant &v);
};
