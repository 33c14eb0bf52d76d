#pragma once

#include <QString>
#include <string>
#include <vector>

// Punycode (RFC 3492) of one label, in both directions, keeping case: basic code points are copied
// as they are, and the mixed-case annotation (an upper-case final digit) can be written and read.
// No name preparation or case folding is done here. Every failure is reported, never undefined.
class Punycode {
public:
    enum class Status {
        Success,
        BadInput,   // a character that cannot appear, or an invalid code point
        BigOutput,  // longer than kMaxLength
        Overflow,   // the integer arithmetic would wrap
    };

    // Longest input or output handled, in code points (or characters of the encoded form). Far above
    // any host label; it keeps the quadratic steps of the algorithm bounded on hostile input.
    static constexpr std::size_t kMaxLength = 4096;

    struct Encoded {
        Status status = Status::BadInput;
        QString text;  // empty unless Success
    };
    struct Decoded {
        Status status = Status::BadInput;
        std::u32string codePoints;     // empty unless Success
        std::vector<bool> caseFlags;   // one per code point: true when annotated upper-case
    };

    // caseFlags, when not empty, must have one entry per code point: a flagged basic letter is written
    // upper-case, an unflagged one lower-case, and a flagged non-basic code point gets an upper-case
    // final digit. Without flags basic code points keep their case and digits are lower-case.
    static Encoded encode(const std::u32string &codePoints, const std::vector<bool> &caseFlags = {});
    static Decoded decode(const QString &encoded);

    // Conveniences on UTF-16 text; an empty QString (isNull) on failure.
    static QString encodeLabel(const QString &label);
    static QString decodeLabel(const QString &encoded);
};
