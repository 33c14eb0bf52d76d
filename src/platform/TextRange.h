#pragma once

#include <QtGlobal>
#include <limits>

// A span of a text in UTF-16 code units. A location of NotFound means nothing was found.
struct TextRange {
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    qint64 location = NotFound;
    qint64 length = 0;

    static constexpr TextRange notFound() { return TextRange{}; }
    constexpr bool found() const { return location != NotFound; }
    constexpr qint64 end() const { return location + length; }
    friend constexpr bool operator==(const TextRange &, const TextRange &) = default;
};
