#include "HlvnParser.h"

#include "HlvnXmlTag.h"
#include "HtmlEntities.h"
#include "HttpTransport.h"
#include "Log.h"
#include "PageTextChecks.h"
#include "URLEncoding.h"
#include "UserDefaults.h"

#include <QByteArrayView>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <emmintrin.h>
#include <mutex>
#include <vector>

namespace {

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

// Byte classes of the body pass's fast path while every recogniser is idle, for each combination of
// the conditions that decide what an idle recogniser waits for. kMarked: the byte must take the full
// path (or one of the look-aheads for '/' and whitespace clears it); kNofollow, kAlt: the first letter
// of "nofollow" or "alt", whose look-aheads decide.
// kSlash: a '/' in a tag, which needs a look only before the bytes that slashIsQuiet does not pass
// at once.
enum : unsigned char { kMarked = 1, kNofollow = 2, kAlt = 4, kSlash = 8 };

std::array<std::array<unsigned char, 256>, 64> buildByteClasses()
{
    std::array<std::array<unsigned char, 256>, 64> t{};
    for (int key = 0; key < 64; ++key) {
        auto &m = t[size_t(key)];
        m['<'] = m['>'] = kMarked;
        if (key & 1)  // in a tag: the style-end and self-close recognisers
            m['/'] = kSlash;
        if (key & 2)  // in a form: action
            m['a'] = m['A'] = kMarked;
        if (key & 4)  // src and srcset
            m['s'] = m['S'] = kMarked;
        if (key & 16)  // comment end
            m['-'] = kMarked;
        if (key & 32)  // href after whitespace
            m[' '] = m['\t'] = m['\n'] = m['\r'] = kMarked;
        if (key & 8) {  // outside scripts, styles and comments: nofollow anywhere, alt in tags
            m['n'] |= kNofollow;
            m['N'] |= kNofollow;
            if (key & 1) {
                m['a'] |= kAlt;
                m['A'] |= kAlt;
            }
        }
    }
    return t;
}

const std::array<std::array<unsigned char, 256>, 64> kByteClasses = buildByteClasses();

[[gnu::always_inline]] inline const unsigned char *byteClasses(bool inTag, bool formWatch, bool srcWatch,
                                                               bool outsideScript, bool inComment, bool hrefWatch)
{
    const int key = (inTag ? 1 : 0) | (formWatch ? 2 : 0) | (srcWatch ? 4 : 0) | (outsideScript ? 8 : 0) |
                    (inComment ? 16 : 0) | (hrefWatch ? 32 : 0);
    return kByteClasses[size_t(key)].data();
}

// What a byte must be followed by for a first letter to need a look: 'l' (or another 'a', which the
// failing "alt" recogniser would ignore) after 'a', 'o' (or another 'n') after 'n'. Any other byte makes
// the recogniser fail at once on a byte that could not start it anyway, so nothing changes. A '/' in a
// tag needs one before 's', '/', '>' or the page's end. Marked bytes always need a look.
const std::array<unsigned char, 256> kFollowers = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const unsigned char lower = static_cast<unsigned char>(c | 0x20);
        t[size_t(c)] = kMarked | ((lower == 'l' || lower == 'a') ? kAlt : 0) |
                       ((lower == 's' || c == '/' || c == '>' || c == 0) ? kSlash : 0) |
                       ((lower == 'o' || lower == 'n') ? kNofollow : 0);
    }
    return t;
}();

// The bytes that can move an idle recogniser of the head pass: '<' and '>', the '-' of a comment's end,
// and the first letters of "canonical", "href" and "src" in either case.
const std::array<bool, 256> kHeadFirstBytes = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'<', '>', '-', 'c', 'C', 'h', 'H', 's', 'S'})
        t[c] = true;
    return t;
}();

// A '/' in a tag starts the self-close and the "/style" recognisers. When the bytes after it make both
// fail at a byte that is not '/' (which they would ignore) and not a '>' closing the tag, both are idle
// again after that byte, as the full path leaves them; the self-close failure also resets the
// "<script" recogniser, which the caller does at once.
[[gnu::noinline]] bool slashIsQuiet(const unsigned char *data, qint64 i, qint64 l)
{
    static constexpr char style[] = "style";
    qint64 j = i + 1;
    int k = 0;
    while (k < 5 && j < l && matches(data[j], style[k]))
        ++j, ++k;
    if (j == l || k == 5)
        return false;
    const unsigned char f = data[j];
    return f != '/' && !(k == 0 && f == '>');
}

// Scanner whitespace starts the href recogniser of an anchor, area or link tag. When the run is
// followed by a byte other than 'h' or '<' (at which the tag's flags drop before the recogniser runs),
// that byte puts it back to idle, so the run changes nothing but the text. Answers the end of the run,
// or -1 when the full path must see it.
[[gnu::noinline]] qint64 quietSpaceRunEnd(const unsigned char *data, qint64 i, qint64 l)
{
    qint64 j = i + 1;
    while (j < l && isScannerSpace(data[j]))
        ++j;
    if (j == l || data[j] == '<' || matches(data[j], 'h'))
        return -1;
    return j;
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

// Copies of the body pass's element recognisers (the ones that start with '<' or "</"), run ahead
// over the bytes after a '<' to learn whether they all fall back to idle without doing anything.
struct ElementRecognisers {
    struct Settings {
        bool open;  // outside scripts, styles and comments
        bool checkImages, ignoreNav, ignoreHeader, headEndedNormally, seoOn;
        int key() const
        {
            return int(open) | int(checkImages) << 1 | int(ignoreNav) << 2 | int(ignoreHeader) << 3 |
                   int(headEndedNormally) << 4 | int(seoOn) << 5;
        }
    };
    int cs, ss, st, se, an, im, no, nc, ho, hc, fo, fc, lt, ca, fr, fm, hO, hC;

    enum Step { Alive, Idle, Stop };

    // One byte, as the full path runs each recogniser (no completion is expected). Stop: one of them
    // would complete, or a '<' that one of them would then ignore.
    Step step(unsigned char c, const Settings &k)
    {
        bool done = false;
        if (cs)
            done |= recognise(cs, c, "<!--");
        if (ss) {
            if (matches(c, "<script"[ss]))
                done |= ++ss == 7;
            else
                ss = 0;
        }
        if (st)
            done |= recognise(st, c, "<style");
        if (se)
            done |= recognise(se, c, "</script", 1u << 1);
        if (k.open) {
            if (an) {
                if (an == 1) {
                    if (matches(c, 'a'))
                        an = 2;
                    else if (!isScannerSpace(c))
                        an = 0;
                } else {
                    done |= isScannerSpace(c) || matches(c, 'r');
                    an = 0;
                }
            }
            if (im && k.checkImages)
                done |= recognise(im, c, "<img", 1u << 1);
            if (k.ignoreNav) {
                if (no)
                    done |= sectionRec(no, c, "nav", 3);
                if (nc)
                    done |= sectionRec(nc, c, "/nav", 4);
            }
            if (k.ignoreHeader) {
                if (ho)
                    done |= sectionRec(ho, c, "header", 6);
                if (hc)
                    done |= sectionRec(hc, c, "/header", 7);
                if (fo)
                    done |= sectionRec(fo, c, "footer", 6);
                if (fc)
                    done |= sectionRec(fc, c, "/footer", 7);
            }
            if (lt && k.headEndedNormally)
                done |= recognise(lt, c, "<link", 1u << 1);
            if (ca)
                done |= recognise(ca, c, "</a", (1u << 1) | (1u << 2));
            if (fr)
                done |= recognise(fr, c, "<frame", 1u << 1);
            if (fm)
                done |= recognise(fm, c, "<form", 1u << 1);
            if (k.seoOn) {
                if (hO)
                    done |= recognise(hO, c, "<h", 1u << 1);
                if (hC)
                    done |= recognise(hC, c, "</h", (1u << 1) | (1u << 2));
            }
        }
        // A recogniser that fails on '<' would ignore it afterwards: leave that to the full path.
        if (done || c == '<')
            return Stop;
        const int alive = cs | ss | st | se | an | im | no | nc | ho | hc | fo | fc | lt | ca | fr | fm | hO | hC;
        return alive ? Alive : Idle;
    }

    // True when the recognisers all fall back to idle over the bytes ahead, completing nothing.
    bool dieQuietly(const unsigned char *ahead, qint64 n, const Settings &k)
    {
        if (ss == 7 || fr == 6 || fm == 5 || hO == 2)
            return false;
        for (qint64 j = 0; j < n; ++j) {
            const Step r = step(ahead[j], k);
            if (r != Alive)
                return r == Idle;
        }
        return false;
    }

    // The states right after a '<' read while all of them were idle.
    static ElementRecognisers afterTagOpen(const Settings &k)
    {
        const int o = k.open ? 1 : 0;
        return {1, 1, 1, 1, o, o & int(k.checkImages), o & int(k.ignoreNav), o & int(k.ignoreNav),
                o & int(k.ignoreHeader), o & int(k.ignoreHeader), o & int(k.ignoreHeader), o & int(k.ignoreHeader),
                o & int(k.headEndedNormally), o, o, o, o & int(k.seoOn), o & int(k.seoOn)};
    }
    bool operator==(const ElementRecognisers &) const = default;
};

// The element recognisers right after a '<' met while all were idle, as an automaton over the bytes
// that follow: its states are the recognisers' combined states, built on first use from step() for
// each combination of settings. A tag's name then costs one table look-up per byte.
class TagOpenAutomaton {
public:
    static constexpr quint16 kIdle = 0xFFFF, kStop = 0xFFFE;

    static const TagOpenAutomaton &forSettings(const ElementRecognisers::Settings &k)
    {
        static std::array<std::once_flag, 64> once;
        static std::array<std::unique_ptr<TagOpenAutomaton>, 64> built;
        const int key = k.key();
        std::call_once(once[key], [&] { built[key].reset(new TagOpenAutomaton(k)); });
        return *built[key];
    }

    // True when the recognisers all fall back to idle over the bytes ahead, completing nothing.
    bool dieQuietly(const unsigned char *ahead, qint64 n) const
    {
        // The idle and stop states keep themselves, so the first three bytes are taken without a test
        // between them: most tag names are decided within three bytes, and the one test after them is
        // then well predicted where a test per byte is not.
        const quint16 *next = m_next.data();
        size_t state = 0;
        qint64 j = 0;
        if (n >= 3) {
            state = next[ahead[0]];
            state = next[state * 256 + ahead[1]];
            state = next[state * 256 + ahead[2]];
            j = 3;
        }
        for (; state < m_idle && j < n; ++j)
            state = next[state * 256 + ahead[j]];
        return state == m_idle;
    }

private:
    explicit TagOpenAutomaton(const ElementRecognisers::Settings &k)
    {
        std::vector<ElementRecognisers> states{ElementRecognisers::afterTagOpen(k)};
        for (size_t i = 0; i < states.size(); ++i) {
            m_next.resize((i + 1) * 256);
            for (int c = 0; c < 256; ++c) {
                ElementRecognisers r = states[i];
                const ElementRecognisers::Step outcome = r.step(static_cast<unsigned char>(c), k);
                quint16 target = outcome == ElementRecognisers::Idle ? kIdle : kStop;
                if (outcome == ElementRecognisers::Alive) {
                    size_t found = 0;
                    while (found < states.size() && !(states[found] == r))
                        ++found;
                    if (found == states.size())
                        states.push_back(r);
                    // Whitespace can keep a state forever, but the combined states stay few; should
                    // they not, the rest is left to the full path.
                    target = found < kStop - 1 ? quint16(found) : kStop;
                }
                m_next[i * 256 + size_t(c)] = target;
            }
            if (states.size() >= kStop)
                states.resize(kStop - 1);
        }
        // The two outcomes become rows of their own, after the live states, each leading to itself.
        m_idle = quint16(states.size());
        const quint16 stop = quint16(m_idle + 1);
        for (quint16 &target : m_next)
            target = target == kIdle ? m_idle : target == kStop ? stop : target;
        m_next.resize(m_next.size() + 512);
        std::fill(m_next.end() - 512, m_next.end() - 256, m_idle);
        std::fill(m_next.end() - 256, m_next.end(), stop);
    }
    std::vector<quint16> m_next;
    quint16 m_idle = 0;  // the idle row; the stop row follows it, and live states come before both
};

// From a scanner-whitespace byte: more of it, "href" in either case, bytes of the whitespace set, '=',
// scanner whitespace and a double or single quote. Answers the position of the quote, or -1.
qint64 quotedHrefAhead(const unsigned char *data, qint64 i, qint64 l)
{
    qint64 j = i + 1;
    while (j < l && isScannerSpace(data[j]))
        ++j;
    if (l - j < 6 || !matches(data[j], 'h') || !matches(data[j + 1], 'r') || !matches(data[j + 2], 'e') ||
        !matches(data[j + 3], 'f'))
        return -1;
    j += 4;
    while (j < l && isWhitespaceSet(data[j]))
        ++j;
    if (j == l || data[j] != '=')
        return -1;
    ++j;
    while (j < l && isScannerSpace(data[j]))
        ++j;
    if (j == l || (data[j] != '"' && data[j] != '\''))
        return -1;
    return j;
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

struct ValueBuffer {
    char bytes[kValueBufferSize + 16];  // room for copyBytes' last block
    int count = 0;
    bool cut = false;  // a byte did not fit

    inline bool add(unsigned char b)
    {
        if (count < kValueLimit) {
            bytes[count++] = char(b);
            return true;
        }
        cut = true;
        return false;
    }
    // add() for each byte, in one copy.
    inline void addRange(const unsigned char *p, qint64 n, const unsigned char *pageEnd)
    {
        const qint64 take = qMin<qint64>(n, kValueLimit - count);
        if (take > 0) {
            copyBytes(bytes + count, p, take, pageEnd);
            count += int(take);
        }
        if (n > take)
            cut = true;
    }
    void clear()
    {
        count = 0;
        cut = false;
    }
};

// The fast path's scans: from i up to (not including) end, which is at most the page's last index so
// that the follower of every scanned byte can be read, the bytes that neither the byte classes nor the
// followers flag. Each answers where it stopped.
[[gnu::always_inline]] inline qint64 quietEnd(const unsigned char *data, qint64 i, qint64 end,
                                              const unsigned char *matters)
{
    while (i < end && !(matters[data[i]] & kFollowers[data[i + 1]]))
        ++i;
    return i;
}

// The same, stopping at the quote that ends a value too.
[[gnu::always_inline]] inline qint64 quietValueEnd(const unsigned char *data, qint64 i, qint64 end,
                                                   const unsigned char *matters, unsigned char quote)
{
    while (i < end) {
        const unsigned char c = data[i];
        if (c == quote || (matters[c] & kFollowers[data[i + 1]]))
            break;
        ++i;
    }
    return i;
}

// quietEnd for the commonest table, in a tag outside scripts, styles and comments where no value is
// watched: '<' and '>', a '/' before 's', '/', '>' or NUL, an 'n' before 'o' or 'n', an 'a' before 'l'
// or 'a' (letters in either case). Sixteen bytes at a time: where a tag ends is too irregular for a
// test per byte to be guessed well.
// With watchSpaces also at scanner whitespace (an href may follow it), with a non-zero quote also at it
// (the end of a value).
template <bool watchSpaces>
[[gnu::always_inline]] inline qint64 quietTagEnd(const unsigned char *data, qint64 i, qint64 end,
                                                 const unsigned char *matters, unsigned char quote = 0)
{
    const __m128i quotes = _mm_set1_epi8(char(quote ? quote : '<'));
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r');
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), slash = _mm_set1_epi8('/');
    const __m128i lowerBit = _mm_set1_epi8(0x20), zero = _mm_setzero_si128();
    const __m128i n = _mm_set1_epi8('n'), o = _mm_set1_epi8('o'), a = _mm_set1_epi8('a');
    const __m128i el = _mm_set1_epi8('l'), es = _mm_set1_epi8('s');
    while (end - i >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        const __m128i cl = _mm_or_si128(c, lowerBit), fl = _mm_or_si128(f, lowerBit);
        const __m128i slashFollower = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(fl, es), _mm_cmpeq_epi8(f, slash)),
                                                   _mm_or_si128(_mm_cmpeq_epi8(f, gt), _mm_cmpeq_epi8(f, zero)));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, lt), _mm_cmpeq_epi8(c, gt)),
                                   _mm_cmpeq_epi8(c, quotes));
        if constexpr (watchSpaces)
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, space), _mm_cmpeq_epi8(c, tab)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr))));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(c, slash), slashFollower));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(cl, n),
                                              _mm_or_si128(_mm_cmpeq_epi8(fl, o), _mm_cmpeq_epi8(fl, n))));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(cl, a),
                                              _mm_or_si128(_mm_cmpeq_epi8(fl, el), _mm_cmpeq_epi8(fl, a))));
        if (const unsigned m = unsigned(_mm_movemask_epi8(hit)))
            return i + __builtin_ctz(m);
        i += 16;
    }
    return quote ? quietValueEnd(data, i, end, matters, quote) : quietEnd(data, i, end, matters);
}

// The same over text, counting the words begun on the way.
[[gnu::always_inline]] inline qint64 quietTextEnd(const unsigned char *data, qint64 i, qint64 end,
                                                  const unsigned char *matters, qint64 &words, bool &word)
{
    qint64 w = 0;
    bool inside = word;
    while (i < end) {
        const unsigned char c = data[i];
        if (matters[c] & kFollowers[data[i + 1]])
            break;
        const bool isWordByte = unsigned(c) - 1u >= 0x26u;
        w += isWordByte & !inside;
        inside = isWordByte;
        ++i;
    }
    words += w;
    word = inside;
    return i;
}

// quietTextEnd for the commonest table, in text outside scripts, styles and comments: '<' and '>', and an
// 'n' before 'o' or 'n' (in either case). Sixteen bytes at a time, the words begun counted from a mask
// of the word bytes.
[[gnu::always_inline]] inline qint64 quietPlainTextEnd(const unsigned char *data, qint64 i, qint64 end,
                                                       const unsigned char *matters, qint64 &words, bool &word)
{
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), lowerBit = _mm_set1_epi8(0x20);
    const __m128i n = _mm_set1_epi8('n'), o = _mm_set1_epi8('o'), ones = _mm_set1_epi8(1),
                  lastSeparator = _mm_set1_epi8(0x25);
    auto count16 = [](unsigned v) {
        v = v - ((v >> 1) & 0x5555u);
        v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
        v = (v + (v >> 4)) & 0x0F0Fu;
        return (v + (v >> 8)) & 0x1Fu;
    };
    qint64 w = 0;
    unsigned inside = word;
    while (end - i >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        const __m128i cl = _mm_or_si128(c, lowerBit), fl = _mm_or_si128(f, lowerBit);
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, lt), _mm_cmpeq_epi8(c, gt));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(cl, n),
                                              _mm_or_si128(_mm_cmpeq_epi8(fl, o), _mm_cmpeq_epi8(fl, n))));
        // Separators are the bytes 0x01 to 0x26: one less, they are at most 0x25 (NUL wraps above).
        const __m128i less = _mm_sub_epi8(c, ones);
        const unsigned separators =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(less, lastSeparator), less)));
        const unsigned wordBytes = ~separators & 0xFFFFu;
        const unsigned starts = wordBytes & ~((wordBytes << 1) | inside);
        if (const unsigned m = unsigned(_mm_movemask_epi8(hit))) {
            const int at = __builtin_ctz(m);
            const unsigned before = (1u << at) - 1u;
            w += count16(starts & before);
            inside = (((wordBytes << 1) | inside) >> at) & 1u;  // the byte before the stop, no branch
            words += w;
            word = inside;
            return i + at;
        }
        w += count16(starts);
        inside = wordBytes >> 15;
        i += 16;
    }
    words += w;
    word = inside;
    return quietTextEnd(data, i, end, matters, words, word);
}

bool isAsciiOnly(const char *p, qint64 n)
{
    // Eight bytes at a time, the high bits gathered over a block before they are tested.
    qint64 i = 0;
    while (n - i >= 64) {
        quint64 high = 0;
        for (int k = 0; k < 64; k += 8) {
            quint64 w;
            std::memcpy(&w, p + i + k, 8);
            high |= w;
        }
        if (high & 0x8080808080808080ull)
            return false;
        i += 64;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80)
            return false;
    return true;
}

// Encodings in which ASCII bytes stand for themselves, so an all-ASCII value needs no converter.
bool asciiCompatible(HsStringEncoding e)
{
    switch (e) {
    case HsEncoding::None:
    case HsEncoding::ASCII:
    case HsEncoding::UTF8:
    case HsEncoding::ISOLatin1:
    case HsEncoding::ISOLatin2:
    case HsEncoding::WindowsCP1250:
    case HsEncoding::WindowsCP1251:
    case HsEncoding::WindowsCP1252:
    case HsEncoding::WindowsCP1253:
    case HsEncoding::WindowsCP1254:
        return true;
    default:
        return false;
    }
}

// Decodes with one encoding. A value cut at its limit may end inside a multi-byte character: then up
// to three trailing bytes are dropped so that the value keeps its encoding instead of falling back.
// Length of an incomplete UTF-8 sequence at the end of the bytes, 0 when the last character is whole.
qint64 incompleteUtf8Tail(const char *p, qint64 n)
{
    for (qint64 back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(p[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // continuation byte
        const qint64 need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return back < need ? back : 0;
    }
    return 0;
}

std::optional<QString> decodeValue(const char *p, qint64 n, HsStringEncoding e, bool cutAtLimit)
{
    std::optional<QString> s = TextEncoding::decode(p, n, e);
    if (s || !cutAtLimit || e == HsEncoding::ISOLatin1)
        return s;
    if (e == HsEncoding::UTF8) {
        const qint64 tail = incompleteUtf8Tail(p, n);
        return tail ? TextEncoding::decode(p, n - tail, e) : std::nullopt;
    }
    for (qint64 drop = 1; drop <= 3 && drop < n; ++drop) {
        s = TextEncoding::decode(p, n - drop, e);
        if (s)
            return s;
    }
    return std::nullopt;
}

std::optional<QString> decodeBytes(const char *p, qint64 n, HsStringEncoding useEncoding, bool cutAtLimit,
                                   bool logFailure)
{
    if (asciiCompatible(useEncoding) && isAsciiOnly(p, n))
        return QString::fromLatin1(p, n);
    if (useEncoding != 0) {
        if (auto s = decodeValue(p, n, useEncoding, cutAtLimit))
            return s;
        if (logFailure)
            hsLog(1, QStringLiteral("unable to make string using encoding %1, trying other encodings")
                         .arg(qulonglong(useEncoding)));
    }
    for (HsStringEncoding e : {HsEncoding::UTF8, HsEncoding::ISOLatin1, HsEncoding::Unicode, HsEncoding::ASCII})
        if (auto s = decodeValue(p, n, e, cutAtLimit))
            return s;
    return std::nullopt;
}

// NSString-style path extension of a URL text: after the last "." of the last path component.
QString pathExtension(const QString &text)
{
    QString last = text;
    while (last.endsWith(u'/'))
        last.chop(1);
    last = last.mid(last.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1);
}

}  // namespace

// State shared by the head and the body pass.
struct HlvnParser::PassState {
    ValueBuffer title, description, keywords, canonical, base, linkedFile, source;
    ValueBuffer linkText, heading, alt;

    bool inTag = false;
    bool inComment = false;
    int commentStartRec = 0;
    int commentEndRec = 0;
    bool inHrefValue = false;
    bool canonicalSeen = false;
    int nofollowRec = 0;
    bool headEnded = false;
    bool bodyStarted = false;
};

QVariantMap HlvnParser::LinkRecord::toDictionary() const
{
    QVariantMap m;
    if (!urlArray.isEmpty())
        m.insert(QStringLiteral("urlArray"), urlArray);
    if (linkText)
        m.insert(QStringLiteral("linkText"), *linkText);
    if (altText)
        m.insert(QStringLiteral("altText"), *altText);
    m.insert(QStringLiteral("nofollow"), nofollow);
    return m;
}

bool HlvnParser::s_fastPath = true;

void HlvnParser::setFastPathForTesting(bool enabled)
{
    s_fastPath = enabled;
}

// The record lists are reserved by the HTML pass, sized from the page, so that they seldom grow.
HlvnParser::HlvnParser() = default;

HlvnParser::~HlvnParser() = default;

// ---------------------------------------------------------------------------------------------------
// Construction

std::unique_ptr<HlvnParser> HlvnParser::initWithData(const QByteArray &data, bool withSEO, bool checkNoIndex,
                                                     bool images, HsStringEncoding useEncoding, bool plainTextMode)
{
    Q_UNUSED(checkNoIndex);
    std::unique_ptr<HlvnParser> p(new HlvnParser);
    p->m_checkImages = images;

    if (!plainTextMode) {
        const QByteArrayView d(data);
        const bool anchor = d.contains("<a") || d.contains("<A");
        if (anchor && d.contains("href")) {
        } else if (anchor && d.contains("HREF")) {
        } else if (d.contains("frameset") || d.contains("FRAMESET")) {
        } else if (pageIsMetaRefresh(data)) {
            p->m_metaRefreshURL = pullOutMetaRefreshUrl(data);
            if (!p->m_metaRefreshURL)
                return nullptr;
        } else {
            return nullptr;
        }
    }

    p->m_plaintextMode = plainTextMode;
    p->m_useEncoding = useEncoding;
    if (useEncoding == 0)
        hsLog(1, QStringLiteral("parser initiated with nil text encoding"));

    if (const auto charset = extractCharsetFromHTML(data)) {
        if (const HsStringEncoding e = encodingForCharset(*charset))
            p->m_useEncoding = e;
    }

    if (data.isEmpty()) {
        hsLog(1, QStringLiteral("parser initiated with nil or no data"));
        return nullptr;
    }
    p->m_data = data;
    p->m_seoOn = withSEO;
    p->m_xmlMode = false;
    p->m_l = data.size();
    p->m_counter = 0;
    p->m_wordCount = 0;

    if (!p->m_metaRefreshURL)
        p->bigKahunaPass();
    return p;
}

std::optional<QUrl> HlvnParser::webUrlToFetch(const QString &urlString)
{
    static const QStringList refused = {QStringLiteral("DOC"), QStringLiteral("MOV"), QStringLiteral("WAV"),
                                        QStringLiteral("MP3"), QStringLiteral("ZIP"), QStringLiteral("MPG"),
                                        QStringLiteral("MP4"), QStringLiteral("PDF")};
    if (refused.contains(pathExtension(urlString).toUpper()))
        return std::nullopt;

    QUrl url(urlString, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        url = QUrl(URLEncoding::encodedURLString(urlString), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        hsLog(1, QStringLiteral("url is badly formed"));
        return std::nullopt;
    }
    // Only the web is fetched; a file: or other scheme is never read from here.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

std::unique_ptr<HlvnParser> HlvnParser::initWithUrl(const QString &urlString)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QVariant agent = defaults.objectForKey(QStringLiteral("userAgentString"));
    std::optional<QString> userAgent;
    if (agent.isValid() && !agent.isNull())
        userAgent = agent.toString();

    const std::optional<QUrl> start = webUrlToFetch(urlString);
    if (!start)
        return nullptr;
    QUrl url = *start;

    // The request runs on a worker thread while this thread waits. Redirects are followed (as a
    // synchronous load does), to http and https targets only, a bounded number of times.
    HttpResult r;
    for (int hop = 0; hop <= 10; ++hop) {
        HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 60.0;
        request.totalTimeoutSeconds = 60.0;
        if (userAgent)
            request.setHeader("User-Agent", userAgent->toUtf8());
        r = HttpTransport::fetchSynchronously(request);
        if (!r.ok() || !r.response->isRedirect())
            break;
        const QUrl next = r.response->redirectTarget();
        const QString nextScheme = next.scheme().toLower();
        if (!next.isValid() || (nextScheme != QLatin1String("http") && nextScheme != QLatin1String("https")))
            break;
        url = next;
    }
    if (!r.ok() || r.body.isEmpty())
        return nullptr;
    if (!r.response->hasHeader("Content-Type")) {
        hsLog(1, QStringLiteral("can't establish content type for %1").arg(urlString));
        return nullptr;
    }
    const QByteArray ct = r.response->header("Content-Type");
    if (!ct.contains("html"))
        return nullptr;

    // The encoding the server reports, UTF-8 when it names none.
    HsStringEncoding encoding = HsEncoding::UTF8;
    const qsizetype cs = ct.toLower().indexOf("charset=");
    if (cs >= 0) {
        QByteArray name = ct.mid(cs + 8);
        const qsizetype semi = name.indexOf(';');
        if (semi >= 0)
            name.truncate(semi);
        name = name.trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        if (const HsStringEncoding e = TextEncoding::fromIanaName(QString::fromLatin1(name)))
            encoding = e;
    }
    return initWithData(r.body, true, false, false, encoding, defaults.boolForKey(QStringLiteral("plainTextMode")));
}

std::optional<QString> HlvnParser::extractCharsetFromHTML(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const QByteArrayView d(data);
    qsizetype end = d.indexOf("body");
    if (end < 0)
        end = d.indexOf("BODY");
    if (end < 0)
        end = d.size() - 1;
    const QByteArrayView head = d.first(end);
    qsizetype at = head.indexOf("charset");
    if (at < 0)
        at = head.indexOf("CHARSET");
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + 7;
    const qsizetype close = head.indexOf('>', from);
    if (close < 0)
        return std::nullopt;
    const QByteArrayView raw = head.sliced(from, close - from);
    if (!isAsciiOnly(raw.data(), raw.size()))
        return std::nullopt;
    qsizetype a = 0, b = raw.size();
    auto trimmable = [](char c) { return c == ' ' || c == '=' || c == '"' || c == '\''; };
    while (a < b && trimmable(raw[a]))
        ++a;
    while (b > a && trimmable(raw[b - 1]))
        --b;
    return QString::fromLatin1(raw.data() + a, b - a);
}

HsStringEncoding HlvnParser::encodingForCharset(const QString &name)
{
    if (name.contains(QLatin1String("8859-1")) && !name.contains(QLatin1String("8859-10")))
        return HsEncoding::ISOLatin1;
    if (name.contains(QLatin1String("8859-2")))
        return HsEncoding::ISOLatin2;
    if (name.contains(QLatin1String("1252")))
        return HsEncoding::WindowsCP1252;
    if (name.contains(QLatin1String("620")))
        return HsEncoding::ISOLatinThai;
    if (name.contains(QLatin1String("874")))
        return HsEncoding::DOSThai;
    if (name.contains(QLatin1String("Shift_JIS")))
        return HsEncoding::ShiftJIS;
    if (name.contains(QLatin1String("HZ-GB-2312")))
        return HsEncoding::HZ_GB_2312;
    if (name.contains(QLatin1String("2312-80")))
        return HsEncoding::GB_2312_80;
    if (name.contains(QLatin1String("Big5")))
        return HsEncoding::Big5;
    if (name.contains(QLatin1String("2312")))
        return HsEncoding::DOSChineseSimplif;
    return 0;
}

bool HlvnParser::pageIsMetaRefresh(const QByteArray &data)
{
    const QByteArrayView d(data);
    if ((d.contains("<a") || d.contains("<A")) && d.contains("href"))
        return false;
    if (d.size() < 50)
        return false;
    return d.contains("refresh") || d.contains("Refresh") || d.contains("REFRESH");
}

std::optional<QString> HlvnParser::pullOutMetaRefreshUrl(const QByteArray &data)
{
    const std::optional<QString> decoded = TextEncoding::decode(data, HsEncoding::UTF8);
    if (!decoded)
        return std::nullopt;
    const QString &text = *decoded;
    const qsizetype refresh = text.indexOf(QLatin1String("refresh"), 0, Qt::CaseInsensitive);
    if (refresh < 0) {
        hsLog(1, QStringLiteral("unable to find refresh"));
        return std::nullopt;
    }
    const qsizetype content = text.indexOf(QLatin1String("content"), refresh + 7, Qt::CaseInsensitive);
    if (content < 0) {
        hsLog(1, QStringLiteral("unable to find content"));
        return std::nullopt;
    }
    const qsizetype afterContent = content + 7;
    QChar separator = u'"';
    qsizetype open = text.indexOf(separator, afterContent);
    if (open < 0) {
        separator = u'\'';
        open = text.indexOf(separator, afterContent);
    }
    if (open < 0) {
        hsLog(1, QStringLiteral("unable to find separator"));
        return std::nullopt;
    }
    const qsizetype close = text.indexOf(separator, open + 1);
    const QString value = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    const qsizetype eq = value.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    QString target = value.mid(eq + 1);
    while (target.endsWith(u'\''))
        target.chop(1);
    while (target.startsWith(u'\''))
        target.remove(0, 1);
    return target;
}

void HlvnParser::reset()
{
    m_counter = 0;
    m_wordCount = 0;
}

void HlvnParser::dropPageBytes()
{
    m_data = QByteArray();
}

bool HlvnParser::getNextByte()
{
    if (m_counter >= m_data.size())
        return false;
    m_aBuffer = static_cast<unsigned char>(m_data.constData()[m_counter]);
    ++m_counter;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Text checks

PageTextChecks &HlvnParser::getTextChecks() const
{
    if (!m_textChecks) {
        auto *self = const_cast<HlvnParser *>(this);
        m_textChecks = std::make_unique<PageTextChecks>([self] { return self->getTextContent(); },
                                                        [self] { self->reset(); });
    }
    return *m_textChecks;
}

qint64 HlvnParser::getSpellingCount(const void *sender)
{
    return getTextChecks().getSpellingCount(sender);
}

QSet<QString> HlvnParser::getAllSpelling()
{
    return getTextChecks().getAllSpelling();
}

TextRange HlvnParser::getFirstSpelling()
{
    return getTextChecks().getFirstSpelling();
}

TextRange HlvnParser::getNextSpelling()
{
    return getTextChecks().getNextSpelling();
}

qint64 HlvnParser::getGrammarCount(const void *sender)
{
    return getTextChecks().getGrammarCount(sender);
}

TextRange HlvnParser::getFirstGrammar()
{
    return getTextChecks().getFirstGrammar();
}

TextRange HlvnParser::getNextGrammar()
{
    return getTextChecks().getNextGrammar();
}

std::optional<QVariantList> HlvnParser::getGrammarDetails() const
{
    return getTextChecks().getGrammarDetails();
}

void HlvnParser::spellingCursorBackTo(const TextRange &range)
{
    getTextChecks().spellingCursorBackTo(range);
}

bool HlvnParser::isWebAddress(const QString &word)
{
    return PageTextChecks::isWebAddress(word);
}

bool HlvnParser::isKeywordStuffed() const
{
    return getTextChecks().isKeywordStuffed();
}

bool HlvnParser::isKeywordStuffed(const void *sender)
{
    return getTextChecks().isKeywordStuffed(sender);
}

// ---------------------------------------------------------------------------------------------------
// Text helpers

namespace {

// ASCII bytes that every step after decoding would leave as they are: no character reference, no line
// break, no whitespace at either end. Most URLs and link texts are such values.
bool isPlainAsciiValue(const char *p, qint64 n)
{
    auto spaceAt = [p](qint64 i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    };
    if (spaceAt(0) || spaceAt(n - 1))
        return false;
    // Eight bytes at a time: no high bit, and no byte equal to '&', CR or LF (a zero byte of the word
    // XOR the repeated byte; the test is exact for "some byte is zero").
    constexpr quint64 kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto hasZeroByte = [](quint64 w) { return (w - kOnes) & ~w & kHighs; };
    auto plainWord = [&](qint64 at) {
        quint64 w;
        std::memcpy(&w, p + at, 8);
        return !((w & kHighs) | hasZeroByte(w ^ (kOnes * '&')) | hasZeroByte(w ^ (kOnes * '\r')) |
                 hasZeroByte(w ^ (kOnes * '\n')));
    };
    qint64 i = 0;
    for (; n - i >= 8; i += 8)
        if (!plainWord(i))
            return false;
    // The last bytes as the word that ends the value (it overlaps bytes already seen): no loop to leave.
    if (n >= 8)
        return plainWord(n - 8);
    unsigned char seen = 0;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        seen |= c;
        if (c == '&' || c == '\r' || c == '\n')
            return false;
    }
    return !(seen & 0x80);
}

// For eight characters, which of them are spaces (low bits) and whether the one before was a kept space
// (bit 8): which characters are kept (low bits) and whether the last one is a kept space (bit 8).
const std::array<quint16, 512> kSpaceFolds = [] {
    std::array<quint16, 512> t{};
    for (unsigned index = 0; index < 512; ++index) {
        bool last = index >> 8;
        unsigned keepBits = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const bool space = (index >> k) & 1u;
            const bool keep = !(space && last);
            keepBits |= unsigned(keep) << k;
            last = space && keep;
        }
        t[index] = quint16(keepBits | unsigned(last) << 8);
    }
    return t;
}();

// Trimmed of whitespace at both ends (as QString::trimmed), then CR and LF become spaces and one
// left-to-right pass makes each pair of spaces one space: in a run of them the first, third, ... give
// a space and the others are dropped. One pass into one new string.
QString separatedText(QString out)
{
    // In place: the output never gets ahead of the input. (A shared text is copied first.)
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    const char16_t *in = begin;
    qsizetype from = 0, to = out.size();
    while (from < to && QChar(in[from]).isSpace())
        ++from;
    while (to > from && QChar(in[to - 1]).isSpace())
        --to;
    char16_t *o = begin;
    bool lastWasKeptSpace = false;
    auto step = [&](char16_t c) __attribute__((always_inline)) {
        // Space, CR or LF, without a branch.
        constexpr quint64 kSpaces = (1ull << 0x20) | (1ull << 0x0D) | (1ull << 0x0A);
        const bool space = ((kSpaces >> (c & 63)) & 1u) & (c <= 0x20);
        const bool keep = !(space & lastWasKeptSpace);
        *o = space ? u' ' : c;
        o += keep;
        lastWasKeptSpace = space & keep;
    };
    // Eight characters at a time: with CR and LF made spaces, a block whose spaces stand alone (and does
    // not start with a space right after a kept one) comes out as it is.
    const __m128i spaces = _mm_set1_epi16(' '), crs = _mm_set1_epi16('\r'), lfs = _mm_set1_epi16('\n');
    qsizetype i = from;
    for (; to - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi16(v, crs), _mm_cmpeq_epi16(v, lfs));
        const __m128i folded = _mm_or_si128(_mm_andnot_si128(breaks, v), _mm_and_si128(breaks, spaces));
        const __m128i isSpace = _mm_cmpeq_epi16(folded, spaces);
        // One bit per character.
        const unsigned spaceBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(isSpace, _mm_setzero_si128())));
        const quint16 fold = kSpaceFolds[(unsigned(lastWasKeptSpace) << 8) | spaceBits];
        // The kept characters are moved down one by one, without a branch: whether a block drops a
        // space is too irregular in running text to be guessed well.
        alignas(16) char16_t block[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(block), folded);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            *o = block[k];
            o += (fold >> k) & 1u;
        }
        lastWasKeptSpace = fold >> 8;
    }
    for (; i < to; ++i)
        step(in[i]);
    out.truncate(o - begin);
    return out;
}

}  // namespace

QString HlvnParser::unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators,
                                              HsStringEncoding encoding, bool cutAtLimit)
{
    if (length <= 0 || !buffer)
        return QString(QLatin1String(""));
    if (!returnsAreSeparators && asciiCompatible(encoding) && isPlainAsciiValue(buffer, length))
        return QString::fromLatin1(buffer, length);
    std::optional<QString> decoded = decodeBytes(buffer, length, encoding, cutAtLimit, true);
    if (!decoded)
        return QString(QLatin1String(""));
    if (returnsAreSeparators) {
        // Without a '&' the text needs no unescaping, and goes on unshared so that it is folded in place.
        if (decoded->contains(u'&'))
            return separatedText(unescapeEntities(*decoded));
        return separatedText(std::move(*decoded));
    }
    QString s = unescapeEntities(*decoded).trimmed();
    if (s.contains(u'\r'))
        s.remove(u'\r');
    if (s.contains(u'\n'))
        s.remove(u'\n');
    return s;
}

QString HlvnParser::unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators) const
{
    return unescapedStringFromBuffer(buffer, length, returnsAreSeparators, m_useEncoding, false);
}

QString HlvnParser::unescapedStringFromBuffer(const char *buffer, qint32 length) const
{
    return unescapedStringFromBuffer(buffer, length, false);
}

QString HlvnParser::unescapedStringFromBufferForTextContent(const char *buffer, qint32 length) const
{
    return unescapedStringFromBuffer(buffer, length, true);
}

QString HlvnParser::unescapeEntities(const QString &text)
{
    return HtmlEntities::unescape(text);
}

void HlvnParser::trimThisCharacter(char character, char *fromUrl)
{
    if (!fromUrl || character == 0)
        return;
    size_t len = std::strlen(fromUrl);
    while (len > 0 && fromUrl[len - 1] == character)
        --len;
    size_t start = 0;
    while (start < len && fromUrl[start] == character)
        ++start;
    std::memmove(fromUrl, fromUrl + start, len - start);
    fromUrl[len - start] = '\0';
}

bool HlvnParser::array(const QStringList &array, const QString &containsString)
{
    return array.contains(containsString);
}

QStringList HlvnParser::splitSrcsFromSrcset(const QString &srcset)
{
    QStringList result;
    result.reserve(3);
    auto firstToken = [](const QString &piece) {
        // Split at the whitespace-and-newline set and keep the first token (empty when the piece starts
        // with whitespace, as a split does).
        qsizetype i = 0;
        while (i < piece.size() && !piece[i].isSpace())
            ++i;
        return piece.left(i);
    };
    if (srcset.contains(u',')) {
        const QStringList pieces = srcset.split(u',');
        for (const QString &piece : pieces) {
            const QString candidate = firstToken(piece.trimmed());
            if (!array(result, candidate))
                result.append(candidate);
        }
    } else {
        result.append(firstToken(srcset));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Link records

void HlvnParser::addURLToCollection(const QString &url)
{
    m_currentDictionary.urlArray.append(url);
}

void HlvnParser::addURLsToCollection(const QStringList &urls)
{
    m_currentDictionary.urlArray.append(urls);
}

void HlvnParser::addLinkTextToCollection(const QString &text)
{
    m_currentDictionary.linkText = text;
}

void HlvnParser::addAltTextToCollection(const QString &text)
{
    m_currentDictionary.altText = text;
}

void HlvnParser::addLinkedFileToCollection(const QString &url)
{
    if (!m_linkedFiles)
        return;
    addURLToCollection(url);
    addLinkTextToCollection(QStringLiteral("[linked file]"));
}

void HlvnParser::addFormActionToCollection(const QString &url)
{
    if (!m_formActions)
        return;
    addURLToCollection(url);
    addLinkTextToCollection(QStringLiteral("form action"));
}

void HlvnParser::addHeadingToCollection(const QString &heading, qint32 level)
{
    if (!m_headingCollection) {
        m_headingCollection.emplace();
        m_headingCollection->reserve(10);
    }
    const QString text = heading.trimmed();
    if (text.isEmpty())
        return;
    m_headingCollection->append(QString(qMax(0, level - 1), u'\t') + text);
}

void HlvnParser::underlineData()
{
    m_records.add(m_currentDictionary.urlArray, m_currentDictionary.linkText, m_currentDictionary.altText, m_nofollow);
    m_nofollow = false;
    m_currentDictionary = LinkRecord();
}

QList<HlvnParser::LinkRecord> HlvnParser::getCollection() const
{
    QList<LinkRecord> out;
    out.reserve(qsizetype(m_records.recordCount()));
    for (size_t n = 0; n < m_records.recordCount(); ++n) {
        LinkRecord record;
        const size_t first = m_records.firstUrlOf(n);
        for (size_t url = first; url < first + m_records.urlCountOf(n); ++url)
            record.urlArray.append(m_records.storedUrl(url).toString());
        record.linkText = m_records.linkText(n);
        record.altText = m_records.altText(n);
        record.nofollow = m_records.nofollow(n);
        out.append(std::move(record));
    }
    return out;
}

bool HlvnParser::trimsLinkUrls()
{
    if (!m_trimLinks) {
        // Read once per walk: absent or YES trims quotes and spaces, NO keeps the URL as stored.
        UserDefaults &defaults = UserDefaults::standard();
        const QString key = QStringLiteral("trimWhitespace");
        m_trimLinks = !defaults.objectExists(key) || defaults.boolForKey(key);
        m_records.setTrimsUrls(*m_trimLinks);
    }
    return *m_trimLinks;
}

std::optional<LinkRecordList> HlvnParser::takeLinkRecords()
{
    if (m_xmlMode || m_plaintextMode || m_metaRefreshURL)
        return std::nullopt;
    trimsLinkUrls();
    std::optional<LinkRecordList> out(std::move(m_records));
    m_records = LinkRecordList();
    m_cursor = 0;
    m_subCursor = 0;
    return out;
}

std::optional<QString> HlvnParser::getNextHref()
{
    if (m_xmlMode)
        return getNextXml();
    if (m_plaintextMode)
        return getNextHttp();
    if (m_metaRefreshURL) {
        if (m_cursor == 0) {
            m_cursor = 1;
            return *m_metaRefreshURL;
        }
        return std::nullopt;
    }
    while (m_cursor < linkRecordCount()) {
        if (quint32(m_subCursor) < m_records.urlCountOf(size_t(m_cursor))) {
            trimsLinkUrls();
            return m_records.url(m_records.firstUrlOf(size_t(m_cursor)) + size_t(m_subCursor++)).toString();
        }
        ++m_cursor;
        m_subCursor = 0;
    }
    return std::nullopt;
}

QString HlvnParser::getLinkText() const
{
    if (m_plaintextMode || m_xmlMode || m_cursor < 0 || m_cursor >= linkRecordCount())
        return QString(QLatin1String(""));
    return m_records.iteratorText(size_t(m_cursor));
}

bool HlvnParser::lastLinkWasNofollow() const
{
    if (m_plaintextMode || m_xmlMode || m_cursor < 0 || m_cursor >= linkRecordCount())
        return false;
    return m_records.nofollow(size_t(m_cursor));
}

// ---------------------------------------------------------------------------------------------------
// The HTML pass

void HlvnParser::bigKahunaPass()
{
    if (m_plaintextMode || m_xmlMode)
        return;
    UserDefaults &defaults = UserDefaults::standard();
    m_linkedFiles = defaults.boolForKey(QStringLiteral("linkedFiles"));
    m_formActions = defaults.boolForKey(QStringLiteral("formActions"));
    // Room for about one link record per 256 bytes (documentation pages hold one per 300), so that the
    // lists seldom grow while the pass fills them.
    m_records.reserve(size_t(qMax<qint64>(100, m_l / 256)));
    // The pass state (ten value buffers, about 10 KB) is kept per thread for the next page: allocating
    // and freeing it for every page made the allocator merge and split free blocks each time. One is kept
    // per thread at most; it is taken out while in use. Made again by default-initialisation, so the
    // buffers' bytes are not zeroed (only the first `count` bytes of a buffer are ever read).
    thread_local std::unique_ptr<PassState> kept;
    std::unique_ptr<PassState> state = std::move(kept);
    if (state) {
        std::destroy_at(state.get());
        ::new (static_cast<void *>(state.get())) PassState;
    } else {
        state.reset(new PassState);
    }
    headPass(*state);
    bodyPass(*state);
    kept = std::move(state);
}

void HlvnParser::headPass(PassState &s)
{
    m_isScriptOrComment = false;
    m_headContainsNoFollow = false;
    m_headContainsNoIndex = false;
    m_nofollow = false;

    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_data.constData());
    const qint64 l = m_l;
    qint64 counter = m_counter;
    unsigned char b = m_aBuffer;
    const bool seoOn = m_seoOn;

    unsigned char quote = ' ';
    bool &inTag = s.inTag;
    bool &inComment = s.inComment;
    bool &inHrefValue = s.inHrefValue;
    bool &canonicalSeen = s.canonicalSeen;
    bool inMeta = false, ogSeen = false, twitterSeen = false, takeDescription = false, takeKeywords = false;
    bool inContentValue = false, baseSeen = false, inLinkTag = false, inScript = false, inSourceValue = false;

    int titleRec = 0;  // 1..5 matching "<title", 6 skipping attributes, 7 collecting
    int metaRec = 0, ogRec = 0, twitterRec = 0, descriptionRec = 0, keywordsRec = 0, noindexRec = 0;
    int contentRec = 0;  // 1..6 matching "content", 7 waiting for '=', 8 waiting for a quote
    int canonicalRec = 0;
    int hrefRec = 0;  // 1..3 matching "href", 4 waiting for '=', 5 waiting for the value, 6 unquoted value
    int baseRec = 0, linkRec = 0, bodyRec = 0;
    int headEndRec = 0;  // 1..5 matching "</head", 6 waiting for the byte after it
    int scriptSrcRec = 0;  // 1..2 matching "src", 3 waiting for '=', 4 waiting for the value
    int scriptStartRec = 0, scriptEndRec = 0;

    const bool fastPath = s_fastPath;
    while (!s.headEnded && !s.bodyStarted) {
        // While every recogniser is idle and no value is being read, only the first characters of the
        // keywords (and the tag and comment edges) can change anything: the other bytes are skipped.
        if (fastPath && !(inMeta | inHrefValue | inSourceValue) && (titleRec == 0 || titleRec == 6) &&
            !(s.commentStartRec | (inComment ? s.commentEndRec : 0) | metaRec | canonicalRec | hrefRec | baseRec |
              linkRec | headEndRec | bodyRec | scriptSrcRec | scriptStartRec | scriptEndRec)) {
            const qint64 from = counter;
            while (counter != l && !kHeadFirstBytes[data[counter]])
                ++counter;
            if (counter != from)
                b = data[counter - 1];
        }
        if (counter == l)
            break;
        b = data[counter++];

        // 1. Tag edges.
        if (b == '>') {
            quote = 0;
            scriptSrcRec = 0;
            linkRec = 0;
            canonicalRec = 0;
        } else if (b == '<') {
            inLinkTag = false;
            canonicalSeen = false;
        }

        // 2. Linked file of a link tag.
        if (inLinkTag && inHrefValue && !canonicalSeen) {
            if (b == quote || b == '>') {
                inHrefValue = false;
                addLinkedFileToCollection(unescapedStringFromBuffer(s.linkedFile.bytes, s.linkedFile.count, false,
                                                                    m_useEncoding, s.linkedFile.cut));
                underlineData();
                s.linkedFile.clear();
                quote = 0;
                if (b == '>')
                    inLinkTag = false;
            } else {
                s.linkedFile.add(b);
            }
        }

        // 3. Script source.
        if (inScript && inSourceValue) {
            if (b == quote || b == '>') {
                inSourceValue = false;
                addLinkedFileToCollection(unescapedStringFromBuffer(s.source.bytes, s.source.count, false,
                                                                    m_useEncoding, s.source.cut));
                underlineData();
                s.source.clear();
                quote = 0;
                if (b == '>')
                    inScript = false;
            } else {
                s.source.add(b);
            }
        }

        // 4, 5. Comments.
        if (inComment && commentEnds(s.commentEndRec, b))
            inComment = false;
        if (recognise(s.commentStartRec, b, "<!--"))
            inComment = true;

        // 6. Outside comments.
        if (!inComment) {
            if (b == '<') {
                if (!inScript)
                    inTag = true;
            } else if (b == '>') {
                inTag = false;
                metaRec = descriptionRec = keywordsRec = ogRec = twitterRec = contentRec = canonicalRec = 0;
                hrefRec = baseRec = 0;
                inMeta = takeDescription = takeKeywords = ogSeen = twitterSeen = inContentValue = false;
                canonicalSeen = inHrefValue = baseSeen = false;
            }

            // 6b. Title.
            if (titleRec == 7) {
                if (b == '<')
                    titleRec = 1;
                else
                    s.title.add(b);
            } else if (titleRec == 6) {
                if (b == '>')
                    titleRec = 7;
            } else if (matches(b, "<title"[titleRec])) {
                ++titleRec;
            } else {
                titleRec = 0;
            }

            // 6c. Meta facts.
            if (seoOn) {
                if (recognise(metaRec, b, "<meta", 1u << 1))
                    inMeta = true;
                if (inMeta) {
                    if (takeDescription && inContentValue) {
                        if (b == quote)
                            takeDescription = inContentValue = false;
                        else
                            s.description.add(b);
                    }
                    if (takeKeywords && inContentValue) {
                        if (b == quote)
                            takeKeywords = inContentValue = false;
                        else
                            s.keywords.add(b);
                    }
                    if (recognise(ogRec, b, "og:"))
                        ogSeen = true;
                    if (recognise(twitterRec, b, "twitter:"))
                        twitterSeen = true;
                    if (recognise(descriptionRec, b, "description") && !ogSeen && !twitterSeen)
                        takeDescription = true;
                    if (recognise(keywordsRec, b, "keywords") && !ogSeen && !twitterSeen)
                        takeKeywords = true;
                    if (contentRec < 7) {
                        if (recognise(contentRec, b, "content"))
                            contentRec = 7;
                    } else if (contentRec == 7) {
                        if (b == '=')
                            contentRec = 8;
                    } else if (b == '"' || b == '\'') {
                        inContentValue = true;
                        quote = b;
                        contentRec = 0;
                    }
                    if (recognise(noindexRec, b, "noindex"))
                        m_headContainsNoIndex = true;
                    if (recognise(s.nofollowRec, b, "nofollow"))
                        m_headContainsNoFollow = true;
                }
            }

            // 6d. Canonical value.
            if (canonicalSeen && inHrefValue && inTag && !inScript) {
                if (b == quote)
                    canonicalSeen = inHrefValue = false;
                else
                    s.canonical.add(b);
            }
            // 6e. Canonical recogniser; not inside an href value, whose URL may well contain the word.
            if (inTag && !inScript && !inHrefValue && hrefRec != 6 &&
                recognise(canonicalRec, b, "canonical")) {
                canonicalSeen = true;
                s.canonical.clear();
            }
            // 6f. Base value.
            if (baseSeen && inHrefValue) {
                if (b == quote)
                    baseSeen = inHrefValue = false;
                else
                    s.base.add(b);
            }
            // 6g. Href recogniser.
            switch (hrefRec) {
            case 4:
                if (matches(b, 'l'))
                    hrefRec = 0;
                else if (b == '=')
                    hrefRec = 5;
                break;
            case 5:
                if (b == '"' || b == '\'') {
                    inHrefValue = true;
                    quote = b;
                    hrefRec = 0;
                } else if (!isScannerSpace(b)) {
                    hrefRec = 6;
                    if (canonicalSeen)
                        s.canonical.add(b);
                    if (baseSeen)
                        s.base.add(b);
                }
                break;
            case 6:
                if (!isScannerSpace(b)) {
                    if (canonicalSeen)
                        s.canonical.add(b);
                    if (baseSeen)
                        s.base.add(b);
                }
                break;
            default:
                if (recognise(hrefRec, b, "href"))
                    hrefRec = 4;
                break;
            }
            // 6h, 6i. Base and link tags.
            if (recognise(baseRec, b, "<base", 1u << 1))
                baseSeen = true;
            if (recognise(linkRec, b, "<link", 1u << 1))
                inLinkTag = true;
            // 6j. End of the head.
            if (!inScript) {
                if (headEndRec == 6) {
                    headEndRec = 0;
                    if (!matches(b, 'e'))
                        s.headEnded = true;
                } else if (recognise(headEndRec, b, "</head", (1u << 1) | (1u << 2))) {
                    headEndRec = 6;
                }
                if (recognise(bodyRec, b, "<body", 1u << 1))
                    s.bodyStarted = true;
            }
        }

        // 7. Script source attribute.
        if (inScript && inTag) {
            switch (scriptSrcRec) {
            case 3:
                if (b == '=')
                    scriptSrcRec = 4;
                else if (!isScannerSpace(b))
                    scriptSrcRec = 0;
                break;
            case 4:
                if (b == '"' || b == '\'') {
                    inSourceValue = true;
                    quote = b;
                    scriptSrcRec = 0;
                } else if (!isScannerSpace(b)) {
                    s.source.add(b);
                    inSourceValue = true;
                    quote = ' ';
                    scriptSrcRec = 0;
                }
                break;
            default:
                if (recognise(scriptSrcRec, b, "src"))
                    scriptSrcRec = 3;
                break;
            }
        }

        // 8, 9. Script start and end.
        if (recognise(scriptStartRec, b, "<script"))
            inScript = true;
        if (recognise(scriptEndRec, b, "</script", 1u << 1))
            inScript = false;
    }
    m_counter = counter;
    m_aBuffer = b;

    if (!s.headEnded && !s.bodyStarted)
        m_counter = 0;

    m_metatitle = unescapedStringFromBuffer(s.title.bytes, s.title.count, false, m_useEncoding, s.title.cut);
    m_metadescription = unescapedStringFromBuffer(s.description.bytes, s.description.count, false, m_useEncoding,
                                                  s.description.cut);
    m_keywords = unescapedStringFromBuffer(s.keywords.bytes, s.keywords.count, false, m_useEncoding, s.keywords.cut);
    m_canonical =
        unescapedStringFromBuffer(s.canonical.bytes, s.canonical.count, false, m_useEncoding, s.canonical.cut);
    if (s.base.count == 0)
        m_codebase.reset();
    else
        m_codebase = unescapedStringFromBuffer(s.base.bytes, s.base.count, false, m_useEncoding, s.base.cut);
}

void HlvnParser::bodyPass(PassState &s)
{
    UserDefaults &defaults = UserDefaults::standard();
    const bool consolidate = defaults.boolForKey(QStringLiteral("parserContentConsolidateWhitespace"));
    const bool includeAlt = defaults.boolForKey(QStringLiteral("parserContentIncludeAltText"));
    const bool ignoreNav = defaults.boolForKey(QStringLiteral("parserContentIgnoreNav"));
    const bool ignoreHeader = defaults.boolForKey(QStringLiteral("parserContentIgnoreHeader"));
    const int headingLevelMax = defaults.integerForKey(QStringLiteral("headingLevelMax"));
    const bool logAltOverflow = hsLogEnabled(1);
    const bool headEndedNormally = s.headEnded || s.bodyStarted;
    const bool checkImages = m_checkImages;
    const bool seoOn = m_seoOn;

    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_data.constData());
    const qint64 l = m_l;
    qint64 counter = m_counter;
    unsigned char b = m_aBuffer;

    // The visible text: at most one byte per byte read, and never more than l - 2 bytes.
    QByteArray textBuffer(qMax<qint64>(l, 1) + 16, Qt::Uninitialized);  // + copyBytes' last block
    char *text = textBuffer.data();
    qint64 textCount = 0;
    bool textCut = false;

    ValueBuffer &url = s.source;
    url.clear();
    ValueBuffer &linkedFile = s.linkedFile;
    ValueBuffer &linkText = s.linkText;
    ValueBuffer &heading = s.heading;
    ValueBuffer &alt = s.alt;

    bool &inTag = s.inTag;
    bool &inComment = s.inComment;
    bool &inHrefValue = s.inHrefValue;
    const bool canonicalSeen = s.canonicalSeen;
    bool isSOC = false;
    bool inScript = false, inStyle = false;
    bool inAnchor = false, inArea = false, inForm = false, inFrame = false, inImage = false, inLinkTag = false;
    bool inScriptTag = false, inSrcValue = false, inActionValue = false, srcset = false, pendingSrcset = false;
    bool linkOpen = false, inNav = false, inHeader = false, inFooter = false, inWord = false;
    int headingLevel = 0;
    unsigned char quote = ' ';

    int altRec = 0;        // 1..2 "alt", 3 waiting for '=', 4 waiting for the value, 5 in the value
    int anchorRec = 0;     // 1 after '<', 2 after 'a'
    int hrefRec = 0;       // 1 after whitespace, 2..4 "ref", 5 waiting for '=', 6 waiting for the value
    int actionRec = 0;     // 1..5 "action", 6 waiting for '=', 7 waiting for the value
    int srcRec = 0;        // 1..2 "src", 3 after "src", 4..5 "se", 6 waiting for '=', 7 waiting for the value
    int imgRec = 0, linkTagRec = 0, closeAnchorRec = 0, frameRec = 0, formRec = 0;
    int navOpenRec = 0, navCloseRec = 0, headerOpenRec = 0, headerCloseRec = 0, footerOpenRec = 0,
        footerCloseRec = 0;
    int headingOpenRec = 0, headingCloseRec = 0;
    int scriptStartRec = 0;  // 7 = complete, until the next '<'
    int selfCloseRec = 0, styleRec = 0, styleEndRec = 0, scriptEndRec = 0;

    const bool ignoring = ignoreNav || ignoreHeader;
    auto addText = [&](unsigned char c) __attribute__((always_inline)) {
        if (textCount >= l - 2) {
            textCut = true;
            return;
        }
        if (ignoring && (inNav || inHeader || inFooter))
            return;
        if (consolidate && textCount >= 2 && isWhitespaceSet(c)) {
            if (!isWhitespaceSet(static_cast<unsigned char>(text[textCount - 1])))
                text[textCount++] = ' ';
            return;
        }
        text[textCount++] = char(c);
    };
    auto addSeparator = [&]() __attribute__((always_inline)) {
        if (textCount >= l - 2)
            return;
        if (ignoring && (inNav || inHeader || inFooter))
            return;
        if (consolidate && textCount >= 2 && isWhitespaceSet(static_cast<unsigned char>(text[textCount - 1])))
            return;
        text[textCount++] = ' ';
    };
    auto valueText = [&](const ValueBuffer &v) {
        return unescapedStringFromBuffer(v.bytes, v.count, false, m_useEncoding, v.cut);
    };
    // Fast path. Most bytes change nothing but the text and the word count: every recogniser that
    // could see them is idle and no value is being read. Those bytes are consumed in tight loops; any
    // byte that could start a recogniser (see byteClasses) goes through all the steps below.
    bool tagSeq = true;  // an element recogniser may be under way
    ValueBuffer *valueTarget = nullptr;  // the one value being read, when the fast path may copy it
    auto fastPathTable = [&]() __attribute__((always_inline)) -> const unsigned char * {
        valueTarget = nullptr;
        if (tagSeq)
            return nullptr;
        // In a tag every byte brings isScriptOrComment up to date; while it is behind, take the full path.
        if (inTag && isSOC != (inScript || inStyle || inComment))
            return nullptr;
        if (inHrefValue || inSrcValue || inActionValue) {
            // Exactly one of the value steps may be reading, inside a tag; its bytes are copied until
            // the quote. (A value begun outside a tag also feeds the text: full path.)
            if (!inTag)
                return nullptr;
            int readers = 0;
            if (!isSOC && inAnchor && inHrefValue)
                ++readers, valueTarget = &url;
            if (!isSOC && inArea && inHrefValue)
                ++readers, valueTarget = &url;
            if (!isSOC && inFrame && inSrcValue)
                ++readers, valueTarget = &url;
            if (!isSOC && inForm && inActionValue)
                ++readers, valueTarget = &url;
            if (checkImages && !isSOC && inImage && inSrcValue)
                ++readers, valueTarget = &url;
            if (!isSOC && inLinkTag && inHrefValue && !canonicalSeen)
                ++readers, valueTarget = &linkedFile;
            if (inScript && inSrcValue)
                ++readers, valueTarget = &url;
            if (readers != 1) {
                valueTarget = nullptr;
                return nullptr;
            }
        }
        // These tests are many and rarely decide anything: bitwise operators, no branch for each.
        // (A quiet '/' resets a completed "<script" recogniser: that tag's slashes all take a look.)
        const bool open = !isSOC;
        const bool srcWatch = (open | inScriptTag) & (inImage | inFrame | inScriptTag) & (!inSrcValue);
        const bool hrefWatch = open & (inAnchor | inArea | inLinkTag) & (!inHrefValue);
        const bool formWatch = open & inForm & (!inActionValue);
        const bool tagBusy = ((selfCloseRec | styleEndRec) != 0) | (scriptStartRec == 7);
        const bool openBusy = ((altRec | s.nofollowRec) != 0) | (formWatch & (actionRec != 0)) |
                              (hrefWatch & (hrefRec != 0));
        if ((srcWatch & (srcRec != 0)) | (inComment & (s.commentEndRec != 0)) | (inTag & tagBusy) | (open & openBusy))
            return nullptr;
        return byteClasses(inTag, formWatch, srcWatch, !isSOC, inComment, hrefWatch);
    };
    const unsigned char *matters = s_fastPath ? fastPathTable() : nullptr;

    // After a '<' every element recogniser that may run has its first character. Most tags are none of
    // theirs, and they all fall back to idle within a few bytes without doing anything. This runs
    // copies of them over the bytes ahead; when all of them fail that way (none completes, none fails
    // on a '<' that it would then ignore), they are idle at once and the tag's name takes the fast
    // path. Otherwise the bytes go through the full path as usual.
    const ElementRecognisers::Settings elementSettings{false, checkImages, ignoreNav, ignoreHeader,
                                                       headEndedNormally, seoOn};
    ElementRecognisers::Settings openElementSettings = elementSettings;
    openElementSettings.open = true;
    const TagOpenAutomaton &tagOpen = TagOpenAutomaton::forSettings(openElementSettings);
    auto elementRecognisersDieQuietly = [&]() -> bool {
        ElementRecognisers r{s.commentStartRec, scriptStartRec, styleRec, scriptEndRec, anchorRec, imgRec,
                             navOpenRec, navCloseRec, headerOpenRec, headerCloseRec, footerOpenRec,
                             footerCloseRec, linkTagRec, closeAnchorRec, frameRec, formRec, headingOpenRec,
                             headingCloseRec};
        ElementRecognisers::Settings settings = elementSettings;
        settings.open = !isSOC;
        if (!r.dieQuietly(data + counter, l - counter, settings))
            return false;
        s.commentStartRec = scriptStartRec = styleRec = scriptEndRec = anchorRec = imgRec = 0;
        navOpenRec = navCloseRec = headerOpenRec = headerCloseRec = footerOpenRec = footerCloseRec = 0;
        linkTagRec = closeAnchorRec = frameRec = formRec = headingOpenRec = headingCloseRec = 0;
        return true;
    };

    // Look-ahead for the two recognisers whose first letter is common in text and tags. An idle
    // recogniser that meets its first letter either completes on the bytes that follow, or falls back
    // to idle at the first byte that does not fit, which it then ignores; nothing else happens. So
    // when the look-ahead finds no match, the fast path goes on and only remembers that failing byte.
    qint64 nofollowBlockedAt = -1, altBlockedAt = -1;
    auto nofollowFails = [&](qint64 i) -> bool {
        static constexpr char rest[] = "ofollow";
        qint64 j = i + 1;
        for (int m = 0; m < 7; ++m, ++j) {
            if (j == l)
                return false;
            if (!matches(data[j], rest[m])) {
                nofollowBlockedAt = j;
                return true;
            }
        }
        return false;
    };
    auto altFails = [&](qint64 i) -> bool {
        qint64 j = i + 1;
        if (j < l && matches(data[j], 'l'))
            ++j;
        else
            return j < l ? (altBlockedAt = j, true) : false;
        if (j < l && matches(data[j], 't'))
            ++j;
        else
            return j < l ? (altBlockedAt = j, true) : false;
        while (j < l && isScannerSpace(data[j]))
            ++j;
        if (j == l || data[j] == '=')
            return false;
        altBlockedAt = j;
        return true;
    };

    qint64 spaceRunEnd = -1;
    // A byte the table marks may still go by the fast path when one of the lookaheads above clears it.
    auto markedButQuiet = [&](unsigned char c, bool hrefWatched) __attribute__((always_inline)) -> bool {
        if (c == '/') {
            if (!inTag || !slashIsQuiet(data, counter, l))
                return false;
            if (scriptStartRec == 7)
                scriptStartRec = 0;
            return true;
        }
        if (!hrefWatched || !isScannerSpace(c))
            return false;
        if (counter < spaceRunEnd)
            return true;
        spaceRunEnd = quietSpaceRunEnd(data, counter, l);
        return spaceRunEnd > counter;
    };

    while (counter != l) {
        if (matters) {
            const bool hrefWatched = (!isSOC) & (inAnchor | inArea | inLinkTag) & (!inHrefValue);  // no branches
            // A marked byte or a first letter: answers true when the fast path goes on with it.
            auto passes = [&](unsigned char c, unsigned char cls) __attribute__((always_inline)) -> bool {
                if ((cls & (kMarked | kSlash)) && !markedButQuiet(c, hrefWatched))
                    return false;
                // Most first letters fail at once: the next byte is then the one the recogniser ignores.
                if ((cls & kNofollow) && counter != nofollowBlockedAt) {
                    if (counter + 1 < l && !matches(data[counter + 1], 'o'))
                        nofollowBlockedAt = counter + 1;
                    else if (!nofollowFails(counter))
                        return false;
                }
                if ((cls & kAlt) && counter != altBlockedAt) {
                    if (counter + 1 < l && !matches(data[counter + 1], 'l'))
                        altBlockedAt = counter + 1;
                    else if (!altFails(counter))
                        return false;
                }
                return true;
            };
            // Each loop scans the quiet bytes with local state only, then takes the byte it stopped at
            // (a flagged byte, or the page's last byte, whose follower is not readable) by the rules above.
            const qint64 lastByte = l - 1;
            if (valueTarget) {
                // (A quote of zero would stop nothing: that value takes the byte-by-byte scan.)
                const bool plainValue = quote && matters == byteClasses(true, false, false, true, false, false);
                while (counter != l) {
                    const qint64 from = counter;
                    counter = plainValue ? quietTagEnd<false>(data, counter, lastByte, matters, quote)
                                         : quietValueEnd(data, counter, lastByte, matters, quote);
                    valueTarget->addRange(data + from, counter - from, data + l);
                    const unsigned char c = data[counter];
                    if (c == quote)
                        break;
                    if (const unsigned char cls = matters[c] & kFollowers[counter + 1 < l ? data[counter + 1] : 0];
                        cls && !passes(c, matters[c]))
                        break;
                    valueTarget->add(c);
                    ++counter;
                }
            } else if (inTag) {
                const bool plainTag = matters == byteClasses(true, false, false, true, false, false);
                const bool hrefTag = matters == byteClasses(true, false, false, true, false, true);
                while (counter != l) {
                    counter = plainTag  ? quietTagEnd<false>(data, counter, lastByte, matters)
                              : hrefTag ? quietTagEnd<true>(data, counter, lastByte, matters)
                                        : quietEnd(data, counter, lastByte, matters);
                    const unsigned char c = data[counter];
                    if (const unsigned char cls = matters[c] & kFollowers[counter + 1 < l ? data[counter + 1] : 0];
                        cls && !passes(c, matters[c]))
                        break;
                    ++counter;
                }
            } else {
                // Text: words are counted on every byte (control bytes, space and '!' to '&' separate);
                // outside scripts, styles and comments the byte also goes to the text, the open heading
                // and the open link's text.
                const bool toText = !isSOC;
                const bool plain = !toText || (!consolidate && !(ignoring && (inNav || inHeader || inFooter)));
                qint64 words = 0;
                bool word = inWord;
                if (plain) {
                    // The common case: the bytes are copied as they are (the text up to its limit).
                    const bool plainText = matters == byteClasses(false, false, false, true, false, false);
                    while (counter != l) {
                        const qint64 from = counter;
                        counter = plainText ? quietPlainTextEnd(data, counter, lastByte, matters, words, word)
                                            : quietTextEnd(data, counter, lastByte, matters, words, word);
                        if (toText && counter > from) {
                            const qint64 n = counter - from;
                            const qint64 room = qMax<qint64>(0, l - 2 - textCount);
                            const qint64 take = qMin(n, room);
                            copyBytes(text + textCount, data + from, take, data + l);
                            textCount += take;
                            if (n > take)
                                textCut = true;
                            if (headingLevel)
                                heading.addRange(data + from, n, data + l);
                            if (linkOpen)
                                linkText.addRange(data + from, n, data + l);
                        }
                        const unsigned char c = data[counter];
                        if (const unsigned char cls = matters[c] & kFollowers[counter + 1 < l ? data[counter + 1] : 0];
                            cls && !passes(c, matters[c]))
                            break;
                        const bool isWordByte = unsigned(c) - 1u >= 0x26u;
                        words += isWordByte & !word;
                        word = isWordByte;
                        ++counter;
                        if (toText) {
                            if (textCount < l - 2)
                                text[textCount++] = char(c);
                            else
                                textCut = true;
                            if (headingLevel)
                                heading.add(c);
                            if (linkOpen)
                                linkText.add(c);
                        }
                    }
                } else {
                    while (counter != l) {
                        const unsigned char c = data[counter];
                        if (const unsigned char cls = matters[c] & kFollowers[counter + 1 < l ? data[counter + 1] : 0];
                        cls && !passes(c, matters[c]))
                            break;
                        const bool isWordByte = unsigned(c) - 1u >= 0x26u;
                        words += isWordByte & !word;
                        word = isWordByte;
                        ++counter;
                        addText(c);
                        if (headingLevel)
                            heading.add(c);
                        if (linkOpen)
                            linkText.add(c);
                    }
                }
                inWord = word;
                m_wordCount += words;
            }
            if (counter == l) {
                b = data[counter - 1];
                break;
            }
            // The closing quote of an anchor's href value, when nothing else reads or watches it: the
            // URL is complete and the link's text begins.
            if (valueTarget == &url && inAnchor && inHrefValue && data[counter] == quote &&
                (quote == '"' || quote == '\'') && !isSOC && inTag && !hrefRec && !inForm && !inImage &&
                !inFrame && !inScriptTag) {
                b = data[counter++];
                inHrefValue = false;
                addURLToCollection(valueText(url));
                url.clear();
                quote = 0;
                linkOpen = true;
                matters = fastPathTable();
                continue;
            }
            // The edges of a tag met in this state have fixed effects, the same as the full path's.
            if (!isSOC && !valueTarget) {
                const unsigned char edge = data[counter];
                if (edge == '>' && inTag) {
                    b = data[counter++];
                    inTag = inWord = inScriptTag = false;
                    quote = 0;
                    altRec = srcRec = linkTagRec = 0;
                    alt.clear();
                    if (inArea) {
                        inArea = false;
                        underlineData();
                    }
                    if (checkImages && inImage) {
                        inImage = false;
                        m_nofollow = false;
                        underlineData();
                    }
                    addSeparator();
                    // What fastPathTable answers here: nothing it checks can have become non-idle.
                    valueTarget = nullptr;
                    matters = byteClasses(false, inForm, inFrame || inImage, true, false,
                                          inAnchor || inArea || inLinkTag);
                    continue;
                }
                // Whitespace, "href", '=' and a quote in an anchor, area or link tag: the href
                // recogniser opens the quoted value and nothing else watches these bytes.
                if (inTag && hrefWatched && isScannerSpace(edge) && !inForm && !inImage && !inFrame &&
                    !inScriptTag) {
                    const qint64 at = quotedHrefAhead(data, counter, l);
                    if (at > 0) {
                        counter = at + 1;
                        b = data[at];
                        quote = b;
                        inHrefValue = true;
                        matters = fastPathTable();
                        continue;
                    }
                }
                // Outside a tag isSOC can lag behind its flags (a comment the head pass left open is
                // only seen at the next tag edge); the fixed effects below hold when all are clear.
                if (edge == '<' && !inTag && !inComment && !inScript && !inStyle) {
                    b = data[counter++];
                    inTag = true;
                    inWord = inAnchor = inArea = inForm = inFrame = inLinkTag = false;
                    scriptStartRec = selfCloseRec = hrefRec = 0;
                    // An anchor: "a" and scanner whitespace. The 'a' starts "alt", the whitespace fails
                    // it and completes the anchor, every other element recogniser fails at once, and the
                    // href recogniser sees the whitespace.
                    // Both tests below are made without a branch per byte: most tags are neither.
                    const unsigned char n0 = counter < l ? data[counter] : 0, n1 = counter + 1 < l ? data[counter + 1] : 0,
                                        n2 = counter + 2 < l ? data[counter + 2] : 0;
                    if ((counter + 1 < l) & ((n0 | 0x20) == 'a') & isScannerSpace(n1) & !inImage) {
                        b = data[counter + 1];
                        counter += 2;
                        inAnchor = true;
                        hrefRec = 1;
                        const qint64 at = quotedHrefAhead(data, counter - 1, l);
                        if (at > 0) {
                            counter = at + 1;
                            b = data[at];
                            quote = b;
                            inHrefValue = true;
                            hrefRec = 0;
                        } else if (counter < l && !isScannerSpace(data[counter]) && !matches(data[counter], 'h') &&
                                   data[counter] != '<') {
                            // Another attribute comes first ("<a class=..."): its first byte fails the
                            // href recogniser, which is then idle as if that byte had been read.
                            hrefRec = 0;
                        }
                        matters = fastPathTable();
                        continue;
                    }
                    // The end of an anchor: "/a" and '>'. The '/' and the 'a' fail every recogniser but
                    // "</a", which completes and closes the record; the 'a' starts "alt", which the '>'
                    // puts back to idle before anything looks at it.
                    if ((counter + 2 < l) & (n0 == '/') & ((n1 | 0x20) == 'a') & (n2 == '>') & !inImage) {
                        b = data[counter + 1];
                        counter += 2;
                        linkOpen = false;
                        addLinkTextToCollection(valueText(linkText));
                        linkText.clear();
                        underlineData();
                        matters = fastPathTable();
                        continue;
                    }
                    if (!tagOpen.dieQuietly(data + counter, l - counter)) {
                        const ElementRecognisers r = ElementRecognisers::afterTagOpen(openElementSettings);
                        s.commentStartRec = r.cs, scriptStartRec = r.ss, styleRec = r.st, scriptEndRec = r.se;
                        anchorRec = r.an, imgRec = r.im, navOpenRec = r.no, navCloseRec = r.nc;
                        headerOpenRec = r.ho, headerCloseRec = r.hc, footerOpenRec = r.fo, footerCloseRec = r.fc;
                        linkTagRec = r.lt, closeAnchorRec = r.ca, frameRec = r.fr, formRec = r.fm;
                        headingOpenRec = r.hO, headingCloseRec = r.hC;
                        tagSeq = true;
                        matters = nullptr;
                    } else {
                        valueTarget = nullptr;
                        matters = inImage ? fastPathTable() : byteClasses(true, false, false, true, false, false);
                    }
                    continue;
                }
            }
        }
        b = data[counter++];
        // Every element recogniser starts with '<': while none is under way, only a '<' concerns them.
        const bool tagWatch = tagSeq || b == '<';

        // 1. Tag edges and words.
        if (b == '>') {
            if (!inScript)
                inTag = false;
            inWord = false;
            inScriptTag = false;
            quote = 0;
            altRec = 0;
            srcRec = 0;
            linkTagRec = 0;
            alt.clear();
        } else if (b == '<') {
            if (!inScript)
                inTag = true;
            inWord = false;
            inAnchor = inArea = inForm = inFrame = inLinkTag = false;
            scriptStartRec = 0;
            selfCloseRec = 0;
            // An "h", "hr" or "href" met in the text of an anchor ends with it: left half-way, it would
            // swallow the href of the next anchor.
            hrefRec = 0;
        } else if (!inTag) {
            if (b >= 0x01 && b <= 0x26) {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++m_wordCount;
            }
            // 2. Text.
            if (!isSOC) {
                addText(b);
                if (headingLevel)
                    heading.add(b);
            }
        }

        // 3 to 10. Values being read, and the ends of area and image tags.
        if (inHrefValue || inSrcValue || inActionValue || b == '>') {
            if (!isSOC) {
                // 3. Anchor href value.
                if (inAnchor && inHrefValue) {
                    if (b == quote || b == '>') {
                        inHrefValue = false;
                        addURLToCollection(valueText(url));
                        url.clear();
                        quote = 0;
                        linkOpen = true;
                        if (b == '>')
                            inAnchor = false;
                    } else {
                        url.add(b);
                    }
                }
                // 4. Area href value.
                if (inArea && inHrefValue) {
                    if (b == quote || b == '>') {
                        addURLToCollection(valueText(url));
                        url.clear();
                        inHrefValue = false;
                    } else {
                        url.add(b);
                    }
                }
            }
            // 5. Area end.
            if (inArea && b == '>') {
                inArea = false;
                underlineData();
            }
            if (!isSOC) {
                // 6. Frame src value.
                if (inFrame && inSrcValue) {
                    if (b == quote || b == '>') {
                        inSrcValue = false;
                        addURLToCollection(valueText(url));
                        underlineData();
                        url.clear();
                        quote = 0;
                        if (b == '>')
                            inFrame = false;
                    } else {
                        url.add(b);
                    }
                }
                // 7. Form action value.
                if (inForm && inActionValue) {
                    if (b == quote || b == '>') {
                        inActionValue = false;
                        inForm = false;
                        addFormActionToCollection(valueText(url));
                        underlineData();
                        url.clear();
                        quote = 0;
                    } else {
                        url.add(b);
                    }
                }
            }
            // 8. Images.
            if (checkImages) {
                if (!isSOC && inImage && inSrcValue) {
                    if (b == quote || b == '>') {
                        if (srcset)
                            addURLsToCollection(splitSrcsFromSrcset(valueText(url)));
                        else
                            addURLToCollection(valueText(url));
                        url.clear();
                        inSrcValue = false;
                    } else {
                        url.add(b);
                    }
                }
                if (inImage && b == '>') {
                    inImage = false;
                    m_nofollow = false;
                    underlineData();
                }
            }
            // 9. Link tag href value.
            if (!isSOC && inLinkTag && inHrefValue && !canonicalSeen) {
                if (b == quote || b == '>') {
                    inHrefValue = false;
                    addLinkedFileToCollection(valueText(linkedFile));
                    underlineData();
                    linkedFile.clear();
                    quote = 0;
                    if (b == '>')
                        inLinkTag = false;
                } else {
                    linkedFile.add(b);
                }
            }
            // 10. Script src value.
            if (inScript && inSrcValue) {
                if (b == quote || b == '>') {
                    // The value is over: without clearing the flag the rest of the script would run into
                    // the buffer and every later '>' would add another linked file.
                    inSrcValue = false;
                    if (headEndedNormally) {
                        addLinkedFileToCollection(valueText(url));
                        underlineData();
                    }
                    url.clear();
                    quote = 0;
                } else {
                    url.add(b);
                }
            }
        }
        // 11. Link text.
        if (!isSOC && linkOpen && !inTag && b != '<' && b != '>')
            linkText.add(b);
        // 12. Comment end.
        if (inComment && commentEnds(s.commentEndRec, b))
            inComment = false;

        // 13. In a tag.
        if (inTag || b == '<' || b == '>') {
            if (b == '>')
                addSeparator();
            if (tagWatch && recognise(s.commentStartRec, b, "<!--"))
                inComment = true;
            if (tagWatch && scriptStartRec < 7) {
                if (matches(b, "<script"[scriptStartRec])) {
                    if (++scriptStartRec == 7) {
                        inScript = true;
                        inScriptTag = true;
                    }
                } else {
                    scriptStartRec = 0;
                }
            }
            if (selfCloseRec == 1) {
                if (b == '>') {
                    if (scriptStartRec == 7)
                        inScript = false;
                    selfCloseRec = 0;
                } else {
                    selfCloseRec = 0;
                    scriptStartRec = 0;
                }
            } else if (b == '/') {
                selfCloseRec = 1;
            }
            if (tagWatch && recognise(styleRec, b, "<style"))
                inStyle = true;
            if (styleEndRec == 0) {
                if (b == '/')
                    styleEndRec = 1;
            } else if (recognise(styleEndRec, b, "/style")) {
                inStyle = false;
            }
            isSOC = inScript || inStyle || inComment;
        }

        // 14. Script end.
        if (tagWatch && recognise(scriptEndRec, b, "</script", 1u << 1))
            inScript = false;

        // 15. Attributes and elements, outside scripts, styles and comments.
        if (!isSOC) {
            // 15a. Alt text.
            if (altRec >= 3 && !inTag)
                altRec = 0;
            switch (altRec) {
            case 0:
                if (inTag && matches(b, 'a') && counter - 1 != altBlockedAt)
                    altRec = 1;
                break;
            case 1:
                altRec = matches(b, 'l') ? 2 : 0;
                break;
            case 2:
                altRec = matches(b, 't') ? 3 : 0;
                break;
            case 3:
                if (b == '=')
                    altRec = 4;
                else if (!isScannerSpace(b))
                    altRec = 0;
                break;
            case 4:
                if (isScannerSpace(b) || b == '>')
                    break;
                altRec = 5;
                if (b == '"' || b == '\'')
                    break;
                [[fallthrough]];
            case 5:
                if (b == '"' || b == '\'' || b == '>') {
                    if (b != '>')
                        addAltTextToCollection(valueText(alt));
                    alt.clear();
                    altRec = 0;
                } else {
                    if (!alt.add(b) && logAltOverflow)
                        hsLog(1, QStringLiteral("alt text overflow - more than 1000 characters"));
                    if (includeAlt)
                        addText(b);
                }
                break;
            }

            // 15b. Anchor and area.
            if (tagWatch) switch (anchorRec) {
            case 0:
                if (b == '<')
                    anchorRec = 1;
                break;
            case 1:
                if (matches(b, 'a'))
                    anchorRec = 2;
                else if (!isScannerSpace(b))
                    anchorRec = 0;
                break;
            default:
                if (isScannerSpace(b))
                    inAnchor = true;
                else if (matches(b, 'r'))
                    inArea = true;
                anchorRec = 0;
                break;
            }

            // 15c. Href.
            if ((inAnchor || inArea || inLinkTag) && !inHrefValue) {
                switch (hrefRec) {
                case 0:
                    if (isScannerSpace(b))
                        hrefRec = 1;
                    break;
                case 1:
                    if (matches(b, 'h'))
                        hrefRec = 2;
                    else if (!isScannerSpace(b))
                        hrefRec = 0;
                    break;
                case 2:
                case 3:
                case 4:
                    hrefRec = matches(b, "href"[hrefRec - 1]) ? hrefRec + 1 : 0;
                    break;
                case 5:
                    if (matches(b, 'l'))
                        hrefRec = 0;
                    else if (b == '=')
                        hrefRec = 6;
                    else if (!isWhitespaceSet(b))
                        hrefRec = 0;
                    break;
                case 6:
                    if (b == '"' || b == '\'') {
                        inHrefValue = true;
                        quote = b;
                        hrefRec = 0;
                    } else if (!isScannerSpace(b)) {
                        (inLinkTag ? linkedFile : url).add(b);
                        inHrefValue = true;
                        quote = ' ';
                        hrefRec = 0;
                    }
                    break;
                }
            }

            // 15d. Nofollow, in tags and text alike.
            if (counter - 1 != nofollowBlockedAt && recognise(s.nofollowRec, b, "nofollow"))
                m_nofollow = true;

            // 15e. Form action (not while its value is being read: "action=" inside the URL is data).
            if (inForm && !inActionValue) {
                if (actionRec < 6) {
                    if (recognise(actionRec, b, "action"))
                        actionRec = 6;
                } else if (actionRec == 6) {
                    if (b == '=')
                        actionRec = 7;
                } else if (b == '"' || b == '\'') {
                    inActionValue = true;
                    quote = b;
                    actionRec = 0;
                } else if (!isScannerSpace(b)) {
                    url.add(b);
                    inActionValue = true;
                    quote = ' ';
                    actionRec = 0;
                }
            }
        }

        // 15f. Src and srcset (also in a script's opening tag; not while a src value is being read).
        if ((!isSOC || inScriptTag) && (inImage || inFrame || inScriptTag) && !inSrcValue) {
            switch (srcRec) {
            case 3:
                if (matches(b, 's')) {
                    srcRec = 4;
                } else if (b == '=') {
                    pendingSrcset = false;
                    srcRec = 7;
                } else if (isScannerSpace(b)) {
                    pendingSrcset = false;
                    srcRec = 6;
                } else {
                    srcRec = 0;
                }
                break;
            case 4:
                srcRec = matches(b, 'e') ? 5 : 0;
                break;
            case 5:
                if (matches(b, 't')) {
                    pendingSrcset = true;
                    srcRec = 6;
                } else {
                    srcRec = 0;
                }
                break;
            case 6:
                if (b == '=')
                    srcRec = 7;
                else if (!isScannerSpace(b))
                    srcRec = 0;
                break;
            case 7:
                if (b == '"' || b == '\'') {
                    inSrcValue = true;
                    srcset = pendingSrcset;
                    quote = b;
                    srcRec = 0;
                } else if (!isScannerSpace(b)) {
                    url.add(b);
                    inSrcValue = true;
                    srcset = pendingSrcset;
                    quote = ' ';
                    srcRec = 0;
                }
                break;
            default:
                if (recognise(srcRec, b, "src"))
                    srcRec = 3;
                break;
            }
        }

        if (!isSOC && tagWatch) {
            // 15g. Images.
            if (checkImages && recognise(imgRec, b, "<img", 1u << 1))
                inImage = true;
            // 15h, 15i. Ignored sections.
            if (ignoreNav) {
                if (sectionRec(navOpenRec, b, "nav", 3))
                    inNav = true;
                if (sectionRec(navCloseRec, b, "/nav", 4))
                    inNav = false;
            }
            if (ignoreHeader) {
                if (sectionRec(headerOpenRec, b, "header", 6))
                    inHeader = true;
                if (sectionRec(headerCloseRec, b, "/header", 7))
                    inHeader = false;
                if (sectionRec(footerOpenRec, b, "footer", 6))
                    inFooter = true;
                if (sectionRec(footerCloseRec, b, "/footer", 7))
                    inFooter = false;
            }
            // 15j. Link tags of the body.
            if (headEndedNormally && recognise(linkTagRec, b, "<link", 1u << 1))
                inLinkTag = true;
            // 15k. End of an anchor.
            if (recognise(closeAnchorRec, b, "</a", (1u << 1) | (1u << 2))) {
                linkOpen = false;
                addLinkTextToCollection(valueText(linkText));
                linkText.clear();
                underlineData();
            }
            // 15l. Frames.
            if (frameRec == 6) {
                frameRec = 0;
                if (isScannerSpace(b))
                    inFrame = true;
            } else if (recognise(frameRec, b, "<frame", 1u << 1)) {
                frameRec = 6;
            }
            // 15m. Forms.
            if (formRec == 5) {
                formRec = 0;
                if (isScannerSpace(b))
                    inForm = true;
            } else if (recognise(formRec, b, "<form", 1u << 1)) {
                formRec = 5;
            }
            // 15n. Headings.
            if (seoOn) {
                if (headingOpenRec == 2) {
                    headingOpenRec = 0;
                    if (b >= '1' && b <= '4')
                        headingLevel = b - '0';
                } else if (recognise(headingOpenRec, b, "<h", 1u << 1)) {
                    headingOpenRec = 2;
                }
                if (recognise(headingCloseRec, b, "</h", (1u << 1) | (1u << 2))) {
                    if (heading.count > 0 && headingLevel <= headingLevelMax)
                        addHeadingToCollection(valueText(heading), headingLevel);
                    heading.clear();
                    headingLevel = 0;
                }
            }
        }
        if (tagWatch && s_fastPath && b == '<' && !inComment)
            tagSeq = !elementRecognisersDieQuietly();
        else if (tagWatch)
            tagSeq = (s.commentStartRec | scriptEndRec | anchorRec | imgRec | linkTagRec | closeAnchorRec | frameRec |
                  formRec | headingOpenRec | headingCloseRec | navOpenRec | navCloseRec | headerOpenRec |
                  headerCloseRec | footerOpenRec | footerCloseRec | styleRec |
                  (scriptStartRec != 7 ? scriptStartRec : 0)) != 0;
        matters = s_fastPath ? fastPathTable() : nullptr;
    }
    m_counter = counter;
    m_aBuffer = b;
    m_isScriptOrComment = isSOC;

    m_textContent = unescapedStringFromBuffer(text, qint32(qMin<qint64>(textCount, INT32_MAX)), true, m_useEncoding,
                                              textCut);
    // The buffer itself becomes the raw text: no second copy. It was sized for the whole page; the
    // room the text did not take goes back (shrunk in place).
    textBuffer.truncate(textCount);
    textBuffer.squeeze();
    m_textContentAsData = std::move(textBuffer);
}

// ---------------------------------------------------------------------------------------------------
// URL-list reader

namespace {

// A plain list's token bytes: printable ASCII and DEL, except ','.
inline bool isTokenByte(unsigned char b)
{
    return b >= 0x21 && b <= 0x7F && b != 0x2C;
}

}  // namespace

std::optional<QString> HlvnParser::getNextHttp()
{
    if (!getNextByte())
        return std::nullopt;
    while (!isTokenByte(m_aBuffer)) {
        if (!getNextByte())
            return std::nullopt;
    }
    char token[kValueBufferSize];
    int n = 0;
    while (isTokenByte(m_aBuffer) && n < kValueLimit) {
        token[n++] = char(m_aBuffer);
        if (!getNextByte())
            m_aBuffer = 0;
    }
    token[n] = '\0';
    trimThisCharacter('\'', token);
    trimThisCharacter('"', token);
    QString text = unescapeEntities(QString::fromLatin1(token));
    text.replace(u' ', QLatin1String("%20"));
    return text;
}

std::optional<QString> HlvnParser::getNextXml()
{
    std::shared_ptr<HlvnXmlTag> tag = getTag(false);
    std::optional<QString> value;
    while (tag && !value) {
        if (!tag->isClosing() && tag->getData().compare(QLatin1String("loc"), Qt::CaseInsensitive) == 0) {
            std::optional<QString> loc = getLoc();
            if (!loc)
                return std::nullopt;
            QString v = *loc;
            v.remove(u'\r');
            v.remove(u'\n');
            value = v;
        }
        tag->curlUpAndDie();
        tag = getTag(false);
    }
    return value;
}

std::optional<QString> HlvnParser::getLoc()
{
    constexpr int kLocLimit = 1498;
    char bytes[kLocLimit];
    int n = 0;
    while (m_aBuffer != '<' && n < kLocLimit) {
        if (!getNextByte())
            return std::nullopt;
        if (m_aBuffer != '<')
            bytes[n++] = char(m_aBuffer);
    }
    if (m_aBuffer == '<') {
        m_lastTagPassed = m_counter;
        if (!getNextByte())
            return std::nullopt;
        m_counter = m_lastTagPassed - 1;
    }
    if (n == 0)
        return QString(QLatin1String(""));
    const void *nul = std::memchr(bytes, 0, size_t(n));
    const bool cut = n == kLocLimit;
    if (nul)
        n = int(static_cast<const char *>(nul) - bytes);
    std::optional<QString> text;
    if (m_useEncoding != 0)
        text = decodeValue(bytes, n, m_useEncoding, cut);
    if (!text)
        text = decodeValue(bytes, n, HsEncoding::UTF8, cut);
    if (!text)
        text = QString::fromLatin1(bytes, n);
    return unescapeEntities(text->trimmed());
}

bool HlvnParser::moveIntoNextTag()
{
    for (;;) {
        if (m_aBuffer == '<') {
            if (!getNextByte())
                return false;
            if (m_aBuffer != '!')
                return true;
            if (!getNextByte())
                return false;
            if (m_aBuffer == '-') {
                int dashes = 1;
                for (;;) {
                    if (!getNextByte())
                        return false;
                    if (m_aBuffer == '>' && dashes > 0)
                        break;
                    dashes = m_aBuffer == '-' ? dashes + 1 : 0;
                }
            }
        }
        if (!getNextByte())
            return false;
    }
}

std::shared_ptr<HlvnXmlTag> HlvnParser::getTag(bool alreadyInTag)
{
    auto tag = std::make_shared<HlvnXmlTag>();
    if (!alreadyInTag && !moveIntoNextTag())
        return nullptr;
    char bytes[kValueBufferSize];
    int n = 0;
    bool closing = false;
    for (;;) {
        if (m_aBuffer == '>' || n == kValueLimit)
            break;
        if (m_aBuffer == '/')
            closing = true;
        if (!(m_aBuffer == '/' && n == 0))
            bytes[n++] = char(m_aBuffer);
        if (!getNextByte())
            return nullptr;
    }
    if (n > 0 && bytes[n - 1] == '/')
        --n;

    std::optional<QString> text;
    if (m_useEncoding != 0)
        text = TextEncoding::decode(bytes, n, m_useEncoding);
    if (!text) {
        text = TextEncoding::decode(bytes, n, HsEncoding::UTF8);
        if (text && m_useEncoding != 0)
            hsLog(1, QStringLiteral("getTag tried to convert tag using encoding %1 but failed, utf gives %2")
                         .arg(qulonglong(m_useEncoding))
                         .arg(*text));
    }
    if (!text) {
        const QString title = m_metatitle.value_or(QString());
        hsLog(3, QStringLiteral("page is %1").arg(title));
        text = TextEncoding::decode(bytes, n, HsEncoding::ASCII);
        if (text)
            hsLog(1, QStringLiteral("page: %1 getTag tried to convert tag using encoding %2 but failed, utf8 also "
                                    "failed, ascii gives %3")
                         .arg(title)
                         .arg(qulonglong(m_useEncoding))
                         .arg(*text));
    }
    if (!text)
        return nullptr;
    tag->setData(*text);
    tag->setClosing(closing);
    return tag;
}
