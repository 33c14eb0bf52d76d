/*
 * Converts one label between Unicode code points and Punycode, where each non-basic code point
 * becomes a number saying how far to advance a shared state. encode() and decode() run that same
 * state (n, bias and delta or i) from the same start values, and both call threshold() and
 * adapt(), so a change to either helper or to a constant alters both directions at once. Failures
 * return early with a status and no text. encodeLabel() and decodeLabel() wrap the pair for
 * QString and turn a failure status into a null string.
 */
#include "Punycode.h"

#include <QList>

#include <cstdint>
#include <limits>

namespace {

// kTMax stays below kBase, so the divisor kBase - t in both directions is at least 10 and never
// zero.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr char32_t kDelimiter = U'-';
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

bool isBasic(char32_t cp) { return cp < 0x80; }

bool isValidCodePoint(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Digit value of a basic code point, kBase when it is no digit.
std::uint32_t decodeDigit(char32_t cp)
{
    if (cp >= U'0' && cp <= U'9')
        return cp - U'0' + 26;
    if (cp >= U'A' && cp <= U'Z')
        return cp - U'A';
    if (cp >= U'a' && cp <= U'z')
        return cp - U'a';
    // kBase lies one past the largest digit, 35, so decode() can reject with a single comparison.
    return kBase;
}

// Expects d below 36: 0 to 25 give letters, 26 to 35 give '0' to '9', where upper has no effect.
char16_t encodeDigit(std::uint32_t d, bool upper)
{
    if (d < 26)
        return char16_t((upper ? u'A' : u'a') + d);
    return char16_t(u'0' + (d - 26));
}

char16_t encodeBasic(char32_t cp, bool upper)
{
    if (upper && cp >= U'a' && cp <= U'z')
        return char16_t(cp - 32);
    if (!upper && cp >= U'A' && cp <= U'Z')
        return char16_t(cp + 32);
    return char16_t(cp);
}

bool isFlagged(char32_t cp) { return cp >= U'A' && cp <= U'Z'; }

// Clamps k - bias to the range kTMin to kTMax. With the initial bias 72, k = 36 and 72 give 1, and
// k = 108 gives 26. Testing k <= bias first keeps the unsigned subtraction from wrapping.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias)
{
    if (k <= bias)
        return kTMin;
    if (k >= bias + kTMax)
        return kTMax;
    return k - bias;
}

// Picks the next bias from the size of the delta just coded, so that similar deltas take few
// digits. numPoints must not be zero; both callers pass the count including the new code point.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numPoints, bool firstTime)
{
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    std::uint32_t k = 0;
    // The limit is 35 * 26 / 2 = 455, so the multiplication by 36 below cannot overflow.
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

}  // namespace

Punycode::Encoded Punycode::encode(const std::u32string &input, const std::vector<bool> &caseFlags)
{
    Encoded result;
    // Encoded starts out as BadInput, so a bare return already reports it.
    if (!caseFlags.empty() && caseFlags.size() != input.size())
        return result;  // BadInput
    if (input.size() > kMaxLength) {
        result.status = Status::BigOutput;
        return result;
    }
    for (char32_t cp : input) {
        if (!isValidCodePoint(cp))
            return result;  // BadInput
    }
    const bool flags = !caseFlags.empty();

    QString out;
    for (std::size_t j = 0; j < input.size(); ++j) {
        if (isBasic(input[j]))
            out.append(QChar(flags ? encodeBasic(input[j], caseFlags[j]) : char16_t(input[j])));
    }
    // Counted before the delimiter is appended, because handled counts code points of the input,
    // not characters of the output.
    const auto basicCount = std::uint32_t(out.size());
    std::uint32_t handled = basicCount;
    if (basicCount > 0)
        out.append(QChar(char16_t(kDelimiter)));

    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    const auto length = std::uint32_t(input.size());

    // Each pass handles every occurrence of the smallest remaining code point m. Since handled <
    // length, at least one code point >= n is left, so the search below finds one.
    while (handled < length) {
        // The smallest code point not yet handled.
        std::uint32_t m = kMaxInt;
        for (char32_t cp : input) {
            if (cp >= n && cp < m)
                m = cp;
        }
        // Dividing instead of multiplying makes the test itself free of wrapping; once it passes,
        // the addition below fits.
        if (m - n > (kMaxInt - delta) / (handled + 1)) {
            result.status = Status::Overflow;
            return result;
        }
        // The decoder has handled + 1 insertion positions for every code point value, so skipping
        // m - n values costs that many steps each.
        delta += (m - n) * (handled + 1);
        n = m;

        for (std::size_t j = 0; j < input.size(); ++j) {
            const char32_t cp = input[j];
            // A smaller code point is already in the decoder's output, so passing it moves the
            // insertion position by one. A result of 0 after the increment means delta wrapped.
            if (cp < n) {
                if (++delta == 0) {
                    result.status = Status::Overflow;
                    return result;
                }
            }
            // Writes delta as digits, lowest first; a digit below its threshold ends the number.
            // For a lone U+00FC, delta is 252 - 128 = 124: k = 36 gives digit 19 't' and q = 3, k
            // = 72 gives 3 'd' and q = 0, k = 108 ends with 'a', hence "tda".
            if (cp == n) {
                std::uint32_t q = delta;
                for (std::uint32_t k = kBase;; k += kBase) {
                    if (std::size_t(out.size()) >= kMaxLength) {
                        result.status = Status::BigOutput;
                        return result;
                    }
                    const std::uint32_t t = threshold(k, bias);
                    if (q < t)
                        break;
                    out.append(QChar(encodeDigit(t + (q - t) % (kBase - t), false)));
                    q = (q - t) / (kBase - t);
                }
                if (std::size_t(out.size()) >= kMaxLength) {
                    result.status = Status::BigOutput;
                    return result;
                }
                // Here q < t <= 26, so the final digit is a letter and can carry the case flag.
                out.append(QChar(encodeDigit(q, flags && caseFlags[j])));
                // Must run before delta is cleared and handled is raised, since it needs both old
                // values. The last argument is true only for the first non-basic code point.
                bias = adapt(delta, handled + 1, handled == basicCount);
                delta = 0;
                ++handled;
            }
        }
        // Accounts for the last insertion position of n, after which the decoder goes on to n + 1
        // at position 0.
        ++delta;
        ++n;
    }
    result.status = Status::Success;
    result.text = out;
    return result;
}

Punycode::Decoded Punycode::decode(const QString &encoded)
{
    Decoded result;
    const qsizetype length = encoded.size();
    for (QChar c : encoded) {
        if (c.unicode() >= 0x80)
            return result;  // BadInput
    }
    // Basic code points are everything before the last delimiter.
    const qsizetype lastDelim = encoded.lastIndexOf(QChar(char16_t(kDelimiter)));
    // The basic part may itself hold hyphens: "a-b-tda" splits into "a-b" and "tda". A delimiter
    // at index 0 leaves basicCount 0, so it is later read as a digit and fails.
    const qsizetype basicCount = lastDelim < 0 ? 0 : lastDelim;
    if (std::size_t(basicCount) > kMaxLength) {
        result.status = Status::BigOutput;
        return result;
    }

    std::u32string out;
    std::vector<bool> flags;
    for (qsizetype j = 0; j < basicCount; ++j) {
        const char32_t cp = encoded.at(j).unicode();
        out.push_back(cp);
        flags.push_back(isFlagged(cp));
    }

    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    for (qsizetype in = basicCount > 0 ? basicCount + 1 : 0; in < length;) {
        const std::uint32_t oldi = i;
        // w is the weight of the next digit. It starts at 1 and grows only after an overflow test,
        // so it is never zero when divided by.
        std::uint32_t w = 1;
        char32_t lastChar = 0;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= length)
                return result;  // BadInput: the number runs off the end
            lastChar = encoded.at(in++).unicode();
            const std::uint32_t digit = decodeDigit(lastChar);
            if (digit >= kBase)
                return result;  // BadInput
            if (digit > (kMaxInt - i) / w) {
                result.status = Status::Overflow;
                return result;
            }
            i += digit * w;
            const std::uint32_t t = threshold(k, bias);
            // The digit is added to i before this test because the ending digit belongs to the
            // number too.
            if (digit < t)
                break;
            if (w > kMaxInt / (kBase - t)) {
                result.status = Status::Overflow;
                return result;
            }
            w *= kBase - t;
        }
        // The length after this insertion, which is also the number of places the new code point
        // can go.
        const auto count = std::uint32_t(out.size()) + 1;
        bias = adapt(i - oldi, count, oldi == 0);
        if (i / count > kMaxInt - n) {
            result.status = Status::Overflow;
            return result;
        }
        // i packs both answers: the quotient advances n, the remainder is the position. For "tda",
        // i = 19 + 3 * 35 = 124 and count = 1, so n becomes 252 at position 0.
        n += i / count;
        i %= count;
        if (isBasic(n) || !isValidCodePoint(n))
            return result;  // BadInput
        if (out.size() >= kMaxLength) {
            result.status = Status::BigOutput;
            return result;
        }
        // Both inserts use the same index, so flags stays parallel to out. The flag comes from the
        // case of the number's final digit.
        out.insert(out.begin() + i, char32_t(n));
        flags.insert(flags.begin() + i, isFlagged(lastChar));
        // The next number counts from the place just after this insertion.
        ++i;
    }
    result.status = Status::Success;
    result.codePoints = std::move(out);
    result.caseFlags = std::move(flags);
    return result;
}

QString Punycode::encodeLabel(const QString &label)
{
    const QList<uint> ucs4 = label.toUcs4();
    const std::u32string cps(ucs4.begin(), ucs4.end());
    Encoded e = encode(cps);
    if (e.status != Status::Success)
        return QString();
    // An all-basic label encodes to itself plus a delimiter; never answer a null text for success.
    return e.text.isNull() ? QStringLiteral("") : e.text;
}

// Drops caseFlags, so the case annotation is lost here; callers who need it use decode(). An empty
// label yields an empty text that is not null, since null means failure.
QString Punycode::decodeLabel(const QString &encoded)
{
    Decoded d = decode(encoded);
    if (d.status != Status::Success)
        return QString();
    QString text = QString::fromUcs4(d.codePoints.data(), qsizetype(d.codePoints.size()));
    return text.isNull() ? QStringLiteral("") : text;
}
