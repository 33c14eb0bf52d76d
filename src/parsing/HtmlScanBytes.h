#pragma once

// Byte-level pieces shared by the page scanners (HtmlByteScanner, HtmlScanner) and the form reader:
// the whitespace sets, keyword characters and the small recognisers that advance one byte at a time.
// All inline: they run for nearly every byte of a page.

#include <QtGlobal>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace htmlscan {

// A value buffer holds 1000 bytes, of which at most 998 are kept.
constexpr int kValueBufferSize = 1000;
constexpr int kValueLimit = 998;

// Scanner whitespace: exactly space, TAB, LF and CR.
inline bool isScannerSpace(unsigned char b)
{
    // One shift and mask: the chain of tests guesses badly in markup, where spaces come irregularly.
    constexpr quint64 kSpaces = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
    return (b <= ' ') & ((kSpaces >> (b & 63)) & 1u);
}

// The platform's whitespace-and-newline set asked for one byte: TAB to CR and space; bytes 0x80 to
// 0xFF are never members.
inline bool isWhitespaceSet(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// A keyword character: ASCII letters match in either case, everything else exactly.
[[gnu::always_inline]] inline bool matches(unsigned char b, char k)
{
    if (k >= 'a' && k <= 'z')
        return (b | 0x20) == static_cast<unsigned char>(k);
    return b == static_cast<unsigned char>(k);
}

// A plain recogniser: advances on the next keyword character, falls back to 0 on any other byte (the
// failing byte is not offered again as a first character). wsMask bit k set: scanner whitespace keeps
// state k. Answers true when the keyword completes; the state is then 0 again.
template <size_t N>
[[gnu::always_inline]] inline bool recognise(int &state, unsigned char b, const char (&keyword)[N],
                                             unsigned wsMask = 0)
{
    // Idle: one comparison with the (constant) first character.
    if (state == 0) {
        if (!matches(b, keyword[0]))
            return false;
        if (N - 1 == 1)
            return true;
        state = 1;
        return false;
    }
    if (matches(b, keyword[state])) {
        if (++state == int(N - 1)) {
            state = 0;
            return true;
        }
    } else if (state && ((wsMask >> state) & 1u) && isScannerSpace(b)) {
        // keeps its state
    } else {
        state = 0;
    }
    return false;
}

// Comment end: two or more '-' followed directly by '>'.
inline bool commentEnds(int &state, unsigned char b)
{
    if (b == '-') {
        if (state < 2)
            ++state;
        return false;
    }
    const bool done = b == '>' && state >= 2;
    state = 0;
    return done;
}

// Recognisers of an element start that allow whitespace after '<' and end in a terminating byte.
[[gnu::always_inline]] inline bool sectionRec(int &state, unsigned char c, const char *name, int nameLength)
{
    // state 0 wait '<'; 1 after '<' (whitespace kept); 2.. name characters; 2+len terminator.
    if (state == 0) {
        if (c == '<')
            state = 1;
        return false;
    }
    if (state == 1 && isWhitespaceSet(c))
        return false;
    const int k = state - 1;
    if (k < nameLength) {
        state = matches(c, name[k]) ? state + 1 : 0;
        return false;
    }
    state = 0;
    return c == '>' || isWhitespaceSet(c);
}

// Copies the n bytes from src, as 16-byte blocks while the last block stays inside the page (which ends
// at srcEnd): short runs then cost no call. The destination must have room for 15 more bytes.
[[gnu::always_inline]] inline void copyBytes(char *dst, const unsigned char *src, qint64 n,
                                             const unsigned char *srcEnd)
{
    if (n <= srcEnd - src - 15) {
        for (qint64 k = 0; k < n; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k)));
    } else {
        std::memcpy(dst, src, size_t(n));
    }
}

}  // namespace htmlscan
