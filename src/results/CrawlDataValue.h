#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Values read back from saved crawl data are taken by what they hold: a number of any kind gives its
// integer, double or flag value, and a value of the wrong kind reads as if it were absent, so that a
// damaged entry never stops the rest of the file from loading. Pure functions; any thread.
class CrawlDataValue {
public:
    static bool isNumber(const QVariant &v);
    // A finite stored number; anything else (or nothing) reads as 0.
    static double number(const QVariant &v);
    // Clamped to the 32-bit range.
    static qint32 int32(const QVariant &v);
    static bool flag(const QVariant &v) { return number(v) != 0.0; }
    // None for anything but a text.
    static std::optional<QString> text(const QVariant &v);
    // None for anything but an array; members that are not texts read as the empty text, so that
    // lists kept side by side stay in step.
    static std::optional<QStringList> texts(const QVariant &v);
    // None for anything but an array; members are read as flags.
    static std::optional<QList<bool>> flags(const QVariant &v);
};
