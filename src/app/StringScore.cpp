/*
 * Scores how well an abbreviation's characters can be found, in order, in a longer text. The
 * scoreAgainst overloads fill in defaults and prepare both texts, then pass them to scorePrepared,
 * whose longer form does the arithmetic. Callers of scorePrepared must have prepared both texts
 * themselves, since it compares them as given. Nothing is kept between calls.
 */
#include "StringScore.h"

#include <QChar>

bool StringScore::isInvalidCharacter(char32_t codePoint)
{
    if (codePoint == U' ')
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return false;
    default:
        return true;
    }
}

QString StringScore::decomposedStringWithInvalidCharacterSet(const QString &text)
{
    // Decomposing first is what saves accented letters: U+00E9 becomes "e" plus a combining
    // accent, the accent is dropped as a mark and the "e" stays.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decomposed.at(i);
        // A surrogate pair is judged as one code point and kept or dropped whole. A lone surrogate
        // falls through to the test below, where its category is not a letter and it is dropped.
        if (c.isHighSurrogate() && i + 1 < n && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (!isInvalidCharacter(cp)) {
                kept.append(c);
                kept.append(decomposed.at(i + 1));
            }
            ++i;
            continue;
        }
        if (!isInvalidCharacter(c.unicode()))
            kept.append(c);
    }
    return kept;
}

double StringScore::scoreAgainst(const QString &receiver, const QString &abbreviation)
{
    return scoreAgainst(receiver, abbreviation, std::nullopt);
}

double StringScore::scoreAgainst(const QString &receiver, const QString &abbreviation,
                                 std::optional<float> fuzziness)
{
    return scoreAgainst(receiver, abbreviation, fuzziness, OptionPlain);
}

double StringScore::scoreAgainst(const QString &receiver, const QString &abbreviation,
                                 std::optional<float> fuzziness, std::uint64_t options)
{
    return scoreAgainst(abbreviation, fuzziness, options,
                        decomposedStringWithInvalidCharacterSet(receiver));
}

double StringScore::scoreAgainst(const QString &abbreviation, std::optional<float> fuzziness,
                                 std::uint64_t options, const QString &decomposedString)
{
    return scorePrepared(decomposedString, decomposedStringWithInvalidCharacterSet(abbreviation),
                         fuzziness, options);
}

double StringScore::scorePrepared(const QString &string, const QString &abbreviation,
                                  std::optional<float> fuzziness, std::uint64_t options)
{
    // Equality is tested before emptiness, so two empty texts score 1.0 and an empty abbreviation
    // against other text scores 0.0.
    if (string == abbreviation)
        return 1.0;
    if (abbreviation.isEmpty())
        return 0.0;
    // Case forms of the whole abbreviation, indexed by position; a case mapping that changes the
    // length shifts later positions, which is accepted (such letters are rare in page texts).
    return scorePrepared(string, abbreviation, abbreviation.toLower(), abbreviation.toUpper(), fuzziness,
                         options);
}

double StringScore::scorePrepared(const QString &string, const QString &abbreviation, const QString &lower,
                                  const QString &upper, std::optional<float> fuzziness, std::uint64_t options)
{
    if (string == abbreviation)
        return 1.0;
    if (abbreviation.isEmpty())
        return 0.0;

    double totalCharacterScore = 0.0;
    double fuzzies = 1.0;
    bool startOfStringBonus = false;
    const qsizetype stringLength = string.size();
    const qsizetype abbreviationLength = abbreviation.size();

    // "What remains" of the searched text is string[rest, end); indices below are relative to rest.
    qsizetype rest = 0;
    // One greedy pass: each character is sought from just after the previous match, and earlier
    // choices are not revisited. In "hello world", "hw" finds h at 0 for 0.1 + 0.1 + 0.6 = 0.8,
    // then w after a space for 0.1 + 0.1 + 0.8 = 1.0, a total of 1.8.
    for (qsizetype i = 0; i < abbreviationLength; ++i) {
        double characterScore = 0.1;
        // The bounds checks matter because a case mapping can make either form shorter or longer
        // than the abbreviation.
        const qsizetype lowerFound = i < lower.size() ? string.indexOf(lower.at(i), rest) : -1;
        const qsizetype upperFound = i < upper.size() ? string.indexOf(upper.at(i), rest) : -1;
        qsizetype index = -1;
        if (lowerFound < 0 && upperFound < 0) {
            if (!fuzziness)
                return 0.0;
            // A character not found keeps its base 0.1 and leaves rest where it was, but raises
            // the final divisor: with fuzziness 0.5, one such character makes it 1.5.
            fuzzies += 1.0 - static_cast<double>(*fuzziness);
        } else if (lowerFound >= 0 && upperFound >= 0) {
            index = qMin(lowerFound, upperFound) - rest;
        } else {
            // One of the two is -1 here, so the larger is the one that was found.
            index = qMax(lowerFound, upperFound) - rest;
        }

        if (index >= 0 && string.at(rest + index) == abbreviation.at(i))
            characterScore += 0.1;
        // Index 0 means the match directly follows the previous one, or opens the text. It is
        // tested before the space rule, so such a match gets 0.6 even when a space precedes it.
        if (index == 0) {
            characterScore += 0.6;
            if (i == 0)
                startOfStringBonus = true;
        } else if (index > 0 && string.at(rest + index - 1) == QLatin1Char(' ')) {
            characterScore += 0.8;
        }
        if (index >= 0)
            rest += index + 1;
        totalCharacterScore += characterScore;
    }

    if (options & OptionDivideBySearchedLength)
        return totalCharacterScore / static_cast<double>(stringLength);

    const double abbreviationScore = totalCharacterScore / static_cast<double>(abbreviationLength);
    // The whole-number form divides before converting: 3 against 7 gives 0, and 9 against 4 gives
    // 2.
    const double lengthRatio = (options & OptionWholeLengthRatio)
        ? (stringLength > 0 ? static_cast<double>(abbreviationLength / stringLength) : 0.0)
        : static_cast<double>(abbreviationLength) / static_cast<double>(stringLength);
    // For "hw" in "hello world": 1.8 / 2 = 0.9, length ratio 2 / 11, so (0.9 * 0.18 + 0.9) / 2 is
    // about 0.53, and the opening bonus lifts it to about 0.68.
    double finalScore = (abbreviationScore * lengthRatio + abbreviationScore) / 2.0;
    finalScore = finalScore / fuzzies;
    // The bonus is withheld, not capped, when it would reach 1.0: a score of 0.9 stays 0.9.
    if (startOfStringBonus && finalScore + 0.15 < 1.0)
        finalScore += 0.15;
    return finalScore;
}
