#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Character-by-character similarity of an abbreviation against a searched text (the receiver).
// Both texts are reduced to their cased letters and spaces first (canonical decomposition, then
// everything else dropped), so digits, punctuation, accents and caseless scripts do not count.
// With no fuzziness a missing character makes the score 0.0; equal prepared texts score 1.0.
class StringScore {
public:
    // Option bits of the full operation.
    enum Option : std::uint64_t {
        OptionPlain = 1,                  // no effect; what every caller passes
        OptionDivideBySearchedLength = 2, // score = total / searched length, nothing more
        OptionWholeLengthRatio = 4        // length ratio as a whole-number quotient
    };

    static double scoreAgainst(const QString &receiver, const QString &abbreviation);
    static double scoreAgainst(const QString &receiver, const QString &abbreviation,
                               std::optional<float> fuzziness);
    static double scoreAgainst(const QString &receiver, const QString &abbreviation,
                               std::optional<float> fuzziness, std::uint64_t options);
    // The full operation: the receiver is given already prepared, the abbreviation is prepared here.
    static double scoreAgainst(const QString &abbreviation, std::optional<float> fuzziness,
                               std::uint64_t options, const QString &decomposedString);

    // The score of two texts that are both prepared already.
    static double scorePrepared(const QString &preparedString, const QString &preparedAbbreviation,
                                std::optional<float> fuzziness, std::uint64_t options);
    // The same, with the lower-case and upper-case forms of the prepared abbreviation made already
    // (a text compared many times makes them once).
    static double scorePrepared(const QString &preparedString, const QString &preparedAbbreviation,
                                const QString &lowerAbbreviation, const QString &upperAbbreviation,
                                std::optional<float> fuzziness, std::uint64_t options);

    // True for the characters that preparation removes: everything but letters with case
    // (categories Ll, Lu, Lt) and the space U+0020.
    static bool isInvalidCharacter(char32_t codePoint);
    // The text in normalisation form D without the invalid characters.
    static QString decomposedStringWithInvalidCharacterSet(const QString &text);
};
