/*
 * Turns character references in a text into the characters they stand for, in one left-to-right
 * pass. The unescape loop hops from one '&' to the next and asks decodeAt whether a reference
 * starts there; numeric ones are computed in place, named ones go through codePointForName to a
 * hash built on first use. A code point of 0 means "no such reference" throughout, which works
 * because neither the name table nor the numeric check lets 0 through. Text that doesn't decode is
 * copied unchanged.
 */
#include "HtmlEntities.h"

#include <QHash>

namespace {

struct NamedReference {
    const char *name;
    char32_t codePoint;
};

// The Latin-1 set names U+00A0 to U+00FF in order.
constexpr const char *kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The special and symbol sets.
constexpr NamedReference kOtherNames[] = {
    // special
    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}, {"OElig", 338}, {"oelig", 339}, {"Scaron", 352},
    {"scaron", 353}, {"Yuml", 376}, {"circ", 710}, {"tilde", 732}, {"ensp", 8194}, {"emsp", 8195},
    {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211},
    {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221},
    {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"permil", 8240}, {"lsaquo", 8249},
    {"rsaquo", 8250}, {"euro", 8364},
    // Latin extended and Greek
    {"fnof", 402}, {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917},
    {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923},
    {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    // general punctuation
    {"bull", 8226}, {"hellip", 8230}, {"prime", 8242}, {"Prime", 8243}, {"oline", 8254}, {"frasl", 8260},
    // letter-like symbols
    {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    // arrows
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629},
    {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
    // mathematical operators
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},
    {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727},
    {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744},
    {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869}, {"sdot", 8901},
    // miscellaneous technical, shapes and symbols
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002},
    {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

// Bounds both the name scan in decodeAt and the lookup in codePointForName, so a longer name added
// to the tables would not be found until this is raised.
constexpr int kLongestName = 8;  // "thetasym"

const QHash<QString, char32_t> &table()
{
    // Built once, on the first call; C++ makes the initialisation of a local static thread-safe,
    // and the hash is only read afterwards.
    static const QHash<QString, char32_t> names = [] {
        QHash<QString, char32_t> h;
        h.reserve(260);
        // The position in the array gives the code point, so the order of the names matters:
        // "eacute" is at index 73, and 0xA0 + 73 = 0xE9.
        for (int i = 0; i < 96; ++i)
            h.insert(QString::fromLatin1(kLatin1Names[i]), char32_t(0xA0 + i));
        for (const auto &n : kOtherNames)
            h.insert(QString::fromLatin1(n.name), n.codePoint);
        return h;
    }();
    return names;
}

// Digits count as name characters because of names such as "frac14" and "there4".
bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Refuses 0, which callers read as failure, the surrogate range, which stands for no character
// alone, and values past the end of Unicode.
bool isValidCodePoint(char32_t cp)
{
    return cp != 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes the reference that starts at text[i] == '&'. Returns the number of code units it spans
// (0 when it is not a reference) and the code point.
qsizetype decodeAt(const QChar *text, qsizetype size, qsizetype i, char32_t &cp)
{
    qsizetype j = i + 1;
    if (j < size && text[j] == u'#') {
        ++j;
        const bool hex = j < size && (text[j] == u'x' || text[j] == u'X');
        if (hex)
            ++j;
        // Remembered to tell "&#;" and "&#x;", which have no digits, from a number.
        const qsizetype digitsStart = j;
        quint64 value = 0;
        while (j < size) {
            const char16_t c = text[j].unicode();
            // A hex letter in a decimal reference gives -1 and ends the digits, so "&#2F;" stops
            // at the 'F' and fails the ';' test.
            int d = hex ? hexValue(c) : (c >= u'0' && c <= u'9' ? c - u'0' : -1);
            if (d < 0)
                break;
            // Anything beyond the code space is rejected below; stop growing to avoid overflow.
            if (value <= 0x10FFFF)
                value = value * (hex ? 16 : 10) + d;
            ++j;
        }
        // The value is clamped to 0x110000 before it is narrowed to 32 bits, so an oversized
        // number stays invalid. For "&#233;" the value grows 2, 23, 233, j stops at index 5 and
        // the span is 6.
        if (j == digitsStart || j >= size || text[j] != u';' || !isValidCodePoint(char32_t(qMin<quint64>(value, 0x110000))))
            return 0;
        cp = char32_t(value);
        return j + 1 - i;
    }
    const qsizetype nameStart = j;
    // Takes up to nine characters, one more than the longest name, so the scan stays short after a
    // stray '&'; a nine-character name is then refused by codePointForName.
    while (j < size && j - nameStart <= kLongestName && isAsciiAlnum(text[j].unicode()))
        ++j;
    if (j == nameStart || j >= size || text[j] != u';')
        return 0;
    cp = HtmlEntities::codePointForName(QStringView(text + nameStart, j - nameStart));
    if (!cp)
        return 0;
    return j + 1 - i;
}

}  // namespace

char32_t HtmlEntities::codePointForName(QStringView name)
{
    // Tested before the lookup, which has to build a QString from the view.
    if (name.isEmpty() || name.size() > kLongestName)
        return 0;
    const auto &t = table();
    auto it = t.constFind(name.toString());
    return it == t.constEnd() ? 0 : it.value();
}

int HtmlEntities::namedCount()
{
    return int(table().size());
}

QString HtmlEntities::unescape(const QString &text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text;
    const QChar *s = text.constData();
    const qsizetype size = text.size();
    QString out;
    // Enough for the whole result: a reference is always longer than the one or two code units it
    // decodes to.
    out.reserve(size);
    out.append(s, amp);
    qsizetype i = amp;
    while (i < size) {
        // i is at an '&'.
        char32_t cp = 0;
        const qsizetype span = decodeAt(s, size, i, cp);
        qsizetype next;
        if (span > 0) {
            // QString holds UTF-16, so these need a surrogate pair: U+1F600 becomes 0xD83D 0xDE00.
            // Only numeric references get here, as the named code points all fit in one unit.
            if (cp > 0xFFFF) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            // Continues after the reference in the source, so decoded output is not decoded again:
            // "&amp;lt;" gives "&lt;", not "<".
            next = i + span;
        } else {
            // Only the '&' is copied, and the search resumes right behind it, so in "&&amp;" the
            // second '&' still starts a reference.
            out.append(s[i]);
            next = i + 1;
        }
        // Copy the run up to the next '&' at once.
        qsizetype amp2 = text.indexOf(u'&', next);
        // With no '&' left, the rest of the text is copied and the loop ends.
        if (amp2 < 0)
            amp2 = size;
        out.append(s + next, amp2 - next);
        i = amp2;
    }
    return out;
}
