#include "HtmlScanner.h"

#include <array>
#include <emmintrin.h>
#include <memory>
#include <mutex>
#include <vector>

using namespace htmlscan;

namespace {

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
        if (k.open)
            done |= stepOutsideScripts(c, k);
        // A recogniser that fails on '<' would ignore it afterwards: leave that to the full path.
        if (done || c == '<')
            return Stop;
        const int alive = cs | ss | st | se | an | im | no | nc | ho | hc | fo | fc | lt | ca | fr | fm | hO | hC;
        return alive ? Alive : Idle;
    }

    // The recognisers that run only outside scripts, styles and comments; true when one completes.
    bool stepOutsideScripts(unsigned char c, const Settings &k)
    {
        bool done = false;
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
        return done;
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


// Where the "nofollow" recogniser, started by the 'n' at i, fails: the byte it then ignores, or -1 when
// it may complete.
qint64 nofollowFailsAt(const unsigned char *data, qint64 i, qint64 l)
{
    static constexpr char rest[] = "ofollow";
    qint64 j = i + 1;
    for (int m = 0; m < 7; ++m, ++j) {
        if (j == l)
            return -1;
        if (!matches(data[j], rest[m]))
            return j;
    }
    return -1;
}

// The same for "alt" and the '=' after it, started by the 'a' at i.
qint64 altFailsAt(const unsigned char *data, qint64 i, qint64 l)
{
    qint64 j = i + 1;
    for (const char k : {'l', 't'}) {
        if (j == l)
            return -1;
        if (!matches(data[j], k))
            return j;
        ++j;
    }
    while (j < l && isScannerSpace(data[j]))
        ++j;
    if (j == l || data[j] == '=')
        return -1;
    return j;
}

}  // namespace

#define HS_FAST [[gnu::always_inline]] inline

struct HtmlScanner::Fast {
    const unsigned char *matters = nullptr;  // the byte classes while the fast path runs, else null
    ValueBuffer *valueTarget = nullptr;      // the one value being read, when the fast path may copy it
    qint64 spaceRunEnd = -1;                 // a whitespace run in a tag known to change nothing
    // The element recognisers' settings for the page (open: as outside scripts, styles and comments),
    // and the automaton for the open ones.
    ElementRecognisers::Settings elementSettings;
    ElementRecognisers::Settings openElementSettings;
    const TagOpenAutomaton *tagOpen;
};

HtmlScanner::HtmlScanner(HlvnParser &page, Buffers &buffers) : HtmlByteScanner(page, buffers) {}

void HtmlScanner::scan()
{
    // On a copy of its own: an object whose address never leaves this function keeps the page's
    // pointer, length and settings in registers across the calls that add records.
    HtmlScanner local(*this);
    local.run();
}

HS_FAST void HtmlScanner::run()
{
    HeadState h = startHead();
    while (!h.headEnded && !h.bodyStarted) {
        skipQuietHeadBytes(h);
        if (h.counter == m_l)
            break;
        headStep(h);
    }
    finishHead(h);

    QByteArray textBuffer;
    BodyState s = startBody(h, textBuffer);
    // Set up by value: the fast path's state must not have its address taken, so that it stays in
    // registers.
    const ElementRecognisers::Settings settings{false,           m_checkImages, m_body.ignoreNav, m_body.ignoreHeader,
                                               s.headEndedNormally, m_seoOn};
    ElementRecognisers::Settings open = settings;
    open.open = true;
    Fast f{nullptr, nullptr, -1, settings, open, &TagOpenAutomaton::forSettings(open)};
    runBody(s, f);
    finishBody(s, textBuffer);
}

// While every recogniser is idle and no value is being read, only the first characters of the
// keywords (and the tag and comment edges) can change anything.
HS_FAST void HtmlScanner::skipQuietHeadBytes(HeadState &h) const
{
    if ((h.inMeta | h.inHrefValue | h.inSourceValue) || (h.titleRec != 0 && h.titleRec != 6) ||
        (h.commentStartRec | (h.inComment ? h.commentEndRec : 0) | h.metaRec | h.canonicalRec | h.hrefRec |
         h.baseRec | h.linkRec | h.headEndRec | h.bodyRec | h.scriptSrcRec | h.scriptStartRec | h.scriptEndRec))
        return;
    const qint64 from = h.counter;
    while (h.counter != m_l && !kHeadFirstBytes[m_data[h.counter]])
        ++h.counter;
    if (h.counter != from)
        h.b = m_data[h.counter - 1];
}

HS_FAST void HtmlScanner::runBody(BodyState &s, Fast &f)
{
    f.matters = fastPathTable(s, f);
    while (s.counter != m_l) {
        if (f.matters) {
            scanQuiet(s, f);
            if (s.counter == m_l) {
                s.b = m_data[s.counter - 1];
                break;
            }
            if (shortcut(s, f))
                continue;
        }
        const bool tagWatch = bodyStep(s);
        if (tagWatch && s.b == '<' && !s.inComment)
            s.tagSeq = !elementRecognisersDieQuietly(s, f);
        else if (tagWatch)
            s.tagSeq = elementRecogniserBusy(s);
        f.matters = fastPathTable(s, f);
    }
}

// The byte classes for the state, or null when the next byte must take every step.
HS_FAST const unsigned char *HtmlScanner::fastPathTable(BodyState &s, Fast &f)
{
    f.valueTarget = nullptr;
    if (s.tagSeq)
        return nullptr;
    // In a tag every byte brings isSOC up to date; while it is behind, take the full path.
    if (s.inTag && s.isSOC != (s.inScript || s.inStyle || s.inComment))
        return nullptr;
    if (s.inHrefValue || s.inSrcValue || s.inActionValue) {
        // A value begun outside a tag also feeds the text: full path.
        if (!s.inTag)
            return nullptr;
        f.valueTarget = singleValueReader(s);
        if (!f.valueTarget)
            return nullptr;
    }
    // These tests are many and rarely decide anything: bitwise operators, no branch for each.
    // (A quiet '/' resets a completed "<script" recogniser: that tag's slashes all take a look.)
    const bool open = !s.isSOC;
    const bool srcWatch = (open | s.inScriptTag) & (s.inImage | s.inFrame | s.inScriptTag) & (!s.inSrcValue);
    const bool hrefWatch = open & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    const bool formWatch = open & s.inForm & (!s.inActionValue);
    const bool tagBusy = ((s.selfCloseRec | s.styleEndRec) != 0) | (s.scriptStartRec == 7);
    const bool openBusy = ((s.altRec | s.nofollowRec) != 0) | (formWatch & (s.actionRec != 0)) |
                          (hrefWatch & (s.hrefRec != 0));
    if ((srcWatch & (s.srcRec != 0)) | (s.inComment & (s.commentEndRec != 0)) | (s.inTag & tagBusy) |
        (open & openBusy))
        return nullptr;
    return byteClasses(s.inTag, formWatch, srcWatch, !s.isSOC, s.inComment, hrefWatch);
}

// The buffer of the one value step that reads the byte, or null when none or several do (inside a tag).
HS_FAST ValueBuffer *HtmlScanner::singleValueReader(const BodyState &s)
{
    const bool open = !s.isSOC;
    int readers = 0;
    ValueBuffer *target = nullptr;
    if (open && s.inAnchor && s.inHrefValue)
        ++readers, target = &m_url;
    if (open && s.inArea && s.inHrefValue)
        ++readers, target = &m_url;
    if (open && s.inFrame && s.inSrcValue)
        ++readers, target = &m_url;
    if (open && s.inForm && s.inActionValue)
        ++readers, target = &m_url;
    if (m_checkImages && open && s.inImage && s.inSrcValue)
        ++readers, target = &m_url;
    if (open && s.inLinkTag && s.inHrefValue && !s.canonicalSeen)
        ++readers, target = &m_buf.linkedFile;
    if (s.inScript && s.inSrcValue)
        ++readers, target = &m_url;
    return readers == 1 ? target : nullptr;
}

// After a '<' every element recogniser that may run has its first character. Most tags are none of
// theirs, and they all fall back to idle within a few bytes without doing anything. This runs copies of
// them over the bytes ahead; when all of them fail that way (none completes, none fails on a '<' that it
// would then ignore), they are idle at once and the tag's name takes the fast path.
HS_FAST bool HtmlScanner::elementRecognisersDieQuietly(BodyState &s, const Fast &f) const
{
    ElementRecognisers r{s.commentStartRec, s.scriptStartRec, s.styleRec,       s.scriptEndRec,
                         s.anchorRec,       s.imgRec,         s.navOpenRec,     s.navCloseRec,
                         s.headerOpenRec,   s.headerCloseRec, s.footerOpenRec,  s.footerCloseRec,
                         s.linkTagRec,      s.closeAnchorRec, s.frameRec,       s.formRec,
                         s.headingOpenRec,  s.headingCloseRec};
    ElementRecognisers::Settings settings = f.elementSettings;
    settings.open = !s.isSOC;
    if (!r.dieQuietly(m_data + s.counter, m_l - s.counter, settings))
        return false;
    s.commentStartRec = s.scriptStartRec = s.styleRec = s.scriptEndRec = s.anchorRec = s.imgRec = 0;
    s.navOpenRec = s.navCloseRec = s.headerOpenRec = s.headerCloseRec = s.footerOpenRec = s.footerCloseRec = 0;
    s.linkTagRec = s.closeAnchorRec = s.frameRec = s.formRec = s.headingOpenRec = s.headingCloseRec = 0;
    return true;
}

// Each scan takes the quiet bytes with local state only, then the byte it stopped at (a flagged byte,
// or the page's last byte, whose follower is not readable) by the rules of flaggedByteStays.
HS_FAST void HtmlScanner::scanQuiet(BodyState &s, Fast &f)
{
    if (f.valueTarget)
        scanValue(s, f);
    else if (s.inTag)
        scanTag(s, f);
    else
        scanText(s, f);
}

HS_FAST bool HtmlScanner::flaggedByteStays(BodyState &s, Fast &f, unsigned char c, bool hrefWatched)
{
    const unsigned char cls = f.matters[c] & kFollowers[s.counter + 1 < m_l ? m_data[s.counter + 1] : 0];
    return !cls || passes(s, f, c, f.matters[c], hrefWatched);
}

// A value's bytes are copied until its quote.
HS_FAST void HtmlScanner::scanValue(BodyState &s, Fast &f)
{
    const bool hrefWatched = (!s.isSOC) & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    const qint64 lastByte = m_l - 1;
    // (A quote of zero would stop nothing: that value takes the byte-by-byte scan.)
    const bool plainValue = s.quote && f.matters == byteClasses(true, false, false, true, false, false);
    while (s.counter != m_l) {
        const qint64 from = s.counter;
        s.counter = plainValue ? quietTagEnd<false>(m_data, s.counter, lastByte, f.matters, s.quote)
                               : quietValueEnd(m_data, s.counter, lastByte, f.matters, s.quote);
        f.valueTarget->addRange(m_data + from, s.counter - from, m_data + m_l);
        const unsigned char c = m_data[s.counter];
        if (c == s.quote || !flaggedByteStays(s, f, c, hrefWatched))
            break;
        f.valueTarget->add(c);
        ++s.counter;
    }
}

HS_FAST void HtmlScanner::scanTag(BodyState &s, Fast &f)
{
    const bool hrefWatched = (!s.isSOC) & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    const qint64 lastByte = m_l - 1;
    const bool plainTag = f.matters == byteClasses(true, false, false, true, false, false);
    const bool hrefTag = f.matters == byteClasses(true, false, false, true, false, true);
    while (s.counter != m_l) {
        s.counter = plainTag  ? quietTagEnd<false>(m_data, s.counter, lastByte, f.matters)
                    : hrefTag ? quietTagEnd<true>(m_data, s.counter, lastByte, f.matters)
                              : quietEnd(m_data, s.counter, lastByte, f.matters);
        if (!flaggedByteStays(s, f, m_data[s.counter], hrefWatched))
            break;
        ++s.counter;
    }
}

// Text: words are counted on every byte (control bytes, space and '!' to '&' separate); outside
// scripts, styles and comments the byte also goes to the text, the open heading and the open link's text.
HS_FAST void HtmlScanner::scanText(BodyState &s, Fast &f)
{
    const bool toText = !s.isSOC;
    const bool plain =
        !toText || (!m_body.consolidate && !(m_body.ignoring && (s.inNav || s.inHeader || s.inFooter)));
    qint64 words = 0;
    bool word = s.inWord;
    if (plain)
        scanPlainText(s, f, words, word);
    else
        scanFilteredText(s, f, words, word);
    s.inWord = word;
    m_page.m_wordCount += words;
}

// The common case: the bytes are copied as they are (the text up to its limit).
HS_FAST void HtmlScanner::scanPlainText(BodyState &s, Fast &f, qint64 &words, bool &word)
{
    const bool toText = !s.isSOC;
    const bool hrefWatched = toText & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    const qint64 lastByte = m_l - 1;
    const bool plainText = f.matters == byteClasses(false, false, false, true, false, false);
    while (s.counter != m_l) {
        const qint64 from = s.counter;
        s.counter = plainText ? quietPlainTextEnd(m_data, s.counter, lastByte, f.matters, words, word)
                              : quietTextEnd(m_data, s.counter, lastByte, f.matters, words, word);
        if (toText && s.counter > from) {
            const qint64 n = s.counter - from;
            const qint64 room = qMax<qint64>(0, m_l - 2 - s.textCount);
            const qint64 take = qMin(n, room);
            copyBytes(s.text + s.textCount, m_data + from, take, m_data + m_l);
            s.textCount += take;
            if (n > take)
                s.textCut = true;
            if (s.headingLevel)
                m_buf.heading.addRange(m_data + from, n, m_data + m_l);
            if (s.linkOpen)
                m_buf.linkText.addRange(m_data + from, n, m_data + m_l);
        }
        const unsigned char c = m_data[s.counter];
        if (!flaggedByteStays(s, f, c, hrefWatched))
            break;
        const bool isWordByte = unsigned(c) - 1u >= 0x26u;
        words += isWordByte & !word;
        word = isWordByte;
        ++s.counter;
        if (toText) {
            if (s.textCount < m_l - 2)
                s.text[s.textCount++] = char(c);
            else
                s.textCut = true;
            if (s.headingLevel)
                m_buf.heading.add(c);
            if (s.linkOpen)
                m_buf.linkText.add(c);
        }
    }
}

// Text whose whitespace is consolidated or whose sections are left out: each byte by addText.
HS_FAST void HtmlScanner::scanFilteredText(BodyState &s, Fast &f, qint64 &words, bool &word)
{
    const bool hrefWatched = (!s.isSOC) & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    while (s.counter != m_l) {
        const unsigned char c = m_data[s.counter];
        if (!flaggedByteStays(s, f, c, hrefWatched))
            break;
        const bool isWordByte = unsigned(c) - 1u >= 0x26u;
        words += isWordByte & !word;
        word = isWordByte;
        ++s.counter;
        addText(s, c);
        if (s.headingLevel)
            m_buf.heading.add(c);
        if (s.linkOpen)
            m_buf.linkText.add(c);
    }
}

// A marked byte or a first letter: true when the fast path goes on with it. An idle recogniser that
// meets its first letter either completes on the bytes that follow, or falls back to idle at the first
// byte that does not fit, which it then ignores; nothing else happens. So when the look-ahead finds no
// match, the fast path goes on and only remembers that failing byte.
HS_FAST bool HtmlScanner::passes(BodyState &s, Fast &f, unsigned char c, unsigned char cls, bool hrefWatched)
{
    if ((cls & (kMarked | kSlash)) && !markedButQuiet(s, f, c, hrefWatched))
        return false;
    // Most first letters fail at once: the next byte is then the one the recogniser ignores.
    if ((cls & kNofollow) && s.counter != s.nofollowBlockedAt) {
        if (s.counter + 1 < m_l && !matches(m_data[s.counter + 1], 'o')) {
            s.nofollowBlockedAt = s.counter + 1;
        } else {
            const qint64 at = nofollowFailsAt(m_data, s.counter, m_l);
            if (at < 0)
                return false;
            s.nofollowBlockedAt = at;
        }
    }
    if ((cls & kAlt) && s.counter != s.altBlockedAt) {
        if (s.counter + 1 < m_l && !matches(m_data[s.counter + 1], 'l')) {
            s.altBlockedAt = s.counter + 1;
        } else {
            const qint64 at = altFailsAt(m_data, s.counter, m_l);
            if (at < 0)
                return false;
            s.altBlockedAt = at;
        }
    }
    return true;
}

// A byte the table marks may still go by the fast path when a look-ahead for '/' or whitespace
// clears it.
HS_FAST bool HtmlScanner::markedButQuiet(BodyState &s, Fast &f, unsigned char c, bool hrefWatched)
{
    if (c == '/') {
        if (!s.inTag || !slashIsQuiet(m_data, s.counter, m_l))
            return false;
        if (s.scriptStartRec == 7)
            s.scriptStartRec = 0;
        return true;
    }
    if (!hrefWatched || !isScannerSpace(c))
        return false;
    if (s.counter < f.spaceRunEnd)
        return true;
    f.spaceRunEnd = quietSpaceRunEnd(m_data, s.counter, m_l);
    return f.spaceRunEnd > s.counter;
}

// The byte the fast path stopped at, when its effects are fixed: the same as the full path's.
HS_FAST bool HtmlScanner::shortcut(BodyState &s, Fast &f)
{
    if (anchorHrefEnds(s, f))
        return true;
    if (s.isSOC || f.valueTarget)
        return false;
    return tagEnds(s, f) || quotedHrefStarts(s, f) || tagOpens(s, f);
}

// The closing quote of an anchor's href value, when nothing else reads or watches it: the URL is
// complete and the link's text begins.
HS_FAST bool HtmlScanner::anchorHrefEnds(BodyState &s, Fast &f)
{
    if (!(f.valueTarget == &m_url && s.inAnchor && s.inHrefValue && m_data[s.counter] == s.quote &&
          (s.quote == '"' || s.quote == '\'') && !s.isSOC && s.inTag && !s.hrefRec && !s.inForm && !s.inImage &&
          !s.inFrame && !s.inScriptTag))
        return false;
    s.b = m_data[s.counter++];
    s.inHrefValue = false;
    m_page.addURLToCollection(valueText(m_url));
    m_url.clear();
    s.quote = 0;
    s.linkOpen = true;
    f.matters = fastPathTable(s, f);
    return true;
}

HS_FAST bool HtmlScanner::tagEnds(BodyState &s, Fast &f)
{
    if (m_data[s.counter] != '>' || !s.inTag)
        return false;
    s.b = m_data[s.counter++];
    s.inTag = s.inWord = s.inScriptTag = false;
    s.quote = 0;
    s.altRec = s.srcRec = s.linkTagRec = 0;
    m_buf.alt.clear();
    if (s.inArea) {
        s.inArea = false;
        m_page.underlineData();
    }
    if (m_checkImages && s.inImage) {
        s.inImage = false;
        m_page.m_nofollow = false;
        m_page.underlineData();
    }
    addSeparator(s);
    // What fastPathTable answers here: nothing it checks can have become non-idle.
    f.valueTarget = nullptr;
    f.matters =
        byteClasses(false, s.inForm, s.inFrame || s.inImage, true, false, s.inAnchor || s.inArea || s.inLinkTag);
    return true;
}

// Whitespace, "href", '=' and a quote in an anchor, area or link tag: the href recogniser opens the
// quoted value and nothing else watches these bytes.
HS_FAST bool HtmlScanner::quotedHrefStarts(BodyState &s, Fast &f)
{
    const bool hrefWatched = (!s.isSOC) & (s.inAnchor | s.inArea | s.inLinkTag) & (!s.inHrefValue);
    if (!(s.inTag && hrefWatched && isScannerSpace(m_data[s.counter]) && !s.inForm && !s.inImage && !s.inFrame &&
          !s.inScriptTag))
        return false;
    const qint64 at = quotedHrefAhead(m_data, s.counter, m_l);
    if (at <= 0)
        return false;
    s.counter = at + 1;
    s.b = m_data[at];
    s.quote = s.b;
    s.inHrefValue = true;
    f.matters = fastPathTable(s, f);
    return true;
}

// A '<' outside a tag. isSOC can lag behind its flags there (a comment the head pass left open is only
// seen at the next tag edge); the fixed effects below hold when all are clear.
HS_FAST bool HtmlScanner::tagOpens(BodyState &s, Fast &f)
{
    if (m_data[s.counter] != '<' || s.inTag || s.inComment || s.inScript || s.inStyle)
        return false;
    s.b = m_data[s.counter++];
    s.inTag = true;
    s.inWord = s.inAnchor = s.inArea = s.inForm = s.inFrame = s.inLinkTag = false;
    s.scriptStartRec = s.selfCloseRec = s.hrefRec = 0;
    if (!anchorOpens(s, f) && !anchorCloses(s, f))
        tagNameAhead(s, f);
    return true;
}

// An anchor: "a" and scanner whitespace. The 'a' starts "alt", the whitespace fails it and completes the
// anchor, every other element recogniser fails at once, and the href recogniser sees the whitespace.
// The test is made without a branch per byte: most tags are no anchor.
HS_FAST bool HtmlScanner::anchorOpens(BodyState &s, Fast &f)
{
    const qint64 at = s.counter;
    const unsigned char n0 = at < m_l ? m_data[at] : 0, n1 = at + 1 < m_l ? m_data[at + 1] : 0;
    if (!((at + 1 < m_l) & ((n0 | 0x20) == 'a') & isScannerSpace(n1) & !s.inImage))
        return false;
    s.b = m_data[at + 1];
    s.counter += 2;
    s.inAnchor = true;
    s.hrefRec = 1;
    const qint64 quote = quotedHrefAhead(m_data, s.counter - 1, m_l);
    if (quote > 0) {
        s.counter = quote + 1;
        s.b = m_data[quote];
        s.quote = s.b;
        s.inHrefValue = true;
        s.hrefRec = 0;
    } else if (s.counter < m_l && !isScannerSpace(m_data[s.counter]) && !matches(m_data[s.counter], 'h') &&
               m_data[s.counter] != '<') {
        // Another attribute comes first ("<a class=..."): its first byte fails the href recogniser,
        // which is then idle as if that byte had been read.
        s.hrefRec = 0;
    }
    f.matters = fastPathTable(s, f);
    return true;
}

// The end of an anchor: "/a" and '>'. The '/' and the 'a' fail every recogniser but "</a", which
// completes and closes the record; the 'a' starts "alt", which the '>' puts back to idle before
// anything looks at it.
HS_FAST bool HtmlScanner::anchorCloses(BodyState &s, Fast &f)
{
    const qint64 at = s.counter;
    const unsigned char n0 = at < m_l ? m_data[at] : 0, n1 = at + 1 < m_l ? m_data[at + 1] : 0,
                        n2 = at + 2 < m_l ? m_data[at + 2] : 0;
    if (!((at + 2 < m_l) & (n0 == '/') & ((n1 | 0x20) == 'a') & (n2 == '>') & !s.inImage))
        return false;
    s.b = m_data[at + 1];
    s.counter += 2;
    closeAnchor(s);
    f.matters = fastPathTable(s, f);
    return true;
}

// Any other tag: when its name fails every element recogniser quietly, it takes the fast path;
// otherwise the recognisers are set as after the '<' and the bytes take every step.
HS_FAST void HtmlScanner::tagNameAhead(BodyState &s, Fast &f)
{
    if (f.tagOpen->dieQuietly(m_data + s.counter, m_l - s.counter)) {
        f.valueTarget = nullptr;
        f.matters = s.inImage ? fastPathTable(s, f) : byteClasses(true, false, false, true, false, false);
        return;
    }
    const ElementRecognisers r = ElementRecognisers::afterTagOpen(f.openElementSettings);
    s.commentStartRec = r.cs, s.scriptStartRec = r.ss, s.styleRec = r.st, s.scriptEndRec = r.se;
    s.anchorRec = r.an, s.imgRec = r.im, s.navOpenRec = r.no, s.navCloseRec = r.nc;
    s.headerOpenRec = r.ho, s.headerCloseRec = r.hc, s.footerOpenRec = r.fo, s.footerCloseRec = r.fc;
    s.linkTagRec = r.lt, s.closeAnchorRec = r.ca, s.frameRec = r.fr, s.formRec = r.fm;
    s.headingOpenRec = r.hO, s.headingCloseRec = r.hC;
    s.tagSeq = true;
    f.matters = nullptr;
}
