#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A structural check of binary property list bytes ("bplist00") made before the bytes reach libplist.
// The library parses containers recursively and copies an object each time it is referenced, so a
// deeply nested or heavily shared small input could exhaust its stack or memory. This walks the object
// table without recursion and refuses such inputs; it does not decode any value.
class BinaryPlistShape {
public:
    struct Limits {
        int maxDepth = 32;              // containers inside containers
        qint64 maxExpandedNodes = 0;    // nodes of the tree once shared objects are copied; 0: from the size
    };

    // Answers an error text, or nothing when the bytes are well formed within the limits.
    static std::optional<QString> check(const QByteArray &bytes, const Limits &limits);
    static std::optional<QString> check(const QByteArray &bytes) { return check(bytes, Limits()); }
};
