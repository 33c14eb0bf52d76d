// KXParser: the text a search robot reads, in one pass over the bytes after the head.
#include "KXParser.h"

#include "Log.h"
#include "UserDefaults.h"

namespace {

constexpr qint64 kTextSizeLimit = 10000000;

// A sequence recogniser: each position accepts the bytes of its string, letters in either case. A byte
// that does not fit sends it back to the start without being tried as a first byte.
struct Sequence {
    const char *const *positions;
    int length;
    int state = 0;

    bool take(signed char b)
    {
        // Every position accepts one or two bytes (letters given in lower case).
        const char *accepted = positions[state];
        const char lower = (b >= 'A' && b <= 'Z') ? char(b + ('a' - 'A')) : char(b);
        if (lower != accepted[0] && (accepted[1] == 0 || lower != accepted[1])) {
            state = 0;
            return false;
        }
        if (++state < length)
            return false;
        state = 0;
        return true;
    }
};

constexpr const char *kCommentStart[] = {"<", "!", "-", "-"};
constexpr const char *kCommentEnd[] = {"-", "-", ">"};
constexpr const char *kScriptStart[] = {"<", "s", "c", "r", "i", "p", "t"};
constexpr const char *kScriptEnd[] = {"/", "s", "c", "r", "i", "p", "t"};
constexpr const char *kStyleStart[] = {"<", "s", "t", "y", "l", "e"};
constexpr const char *kStyleEnd[] = {"/", "s", "t", "y", "l", "e"};
constexpr const char *kUnorderedList[] = {"<", "u", "l"};
constexpr const char *kOrderedList[] = {"<", "o", "l"};
constexpr const char *kListItem[] = {"<", "l", "i"};
constexpr const char *kLinkStart[] = {"<", "a", " \t"};
constexpr const char *kLinkEnd[] = {"<", "/", "a", " >"};

template <size_t N>
Sequence sequence(const char *const (&positions)[N])
{
    return Sequence{positions, int(N)};
}

// The state of one extraction.
struct Extraction {
    QByteArray text;
    bool inComment = false, inScript = false, inLink = false, inBracketsText = false;
    bool numbering = false, copyLinkText = true;
    int itemNumber = 0;
    Sequence commentStart = sequence(kCommentStart), commentEnd = sequence(kCommentEnd);
    Sequence scriptStart = sequence(kScriptStart), scriptEnd = sequence(kScriptEnd);
    Sequence styleStart = sequence(kStyleStart), styleEnd = sequence(kStyleEnd);
    Sequence unordered = sequence(kUnorderedList), ordered = sequence(kOrderedList), item = sequence(kListItem);
    Sequence linkStart = sequence(kLinkStart), linkEnd = sequence(kLinkEnd);

    // Every recogniser takes the byte, in the order of the table they come from.
    void recognise(signed char b)
    {
        if (commentStart.take(b))
            inComment = true;
        if (commentEnd.take(b))
            inComment = false;
        if (scriptStart.take(b))
            inScript = true;
        if (scriptEnd.take(b))
            inScript = false;
        if (styleStart.take(b))
            inScript = true;
        // (The style end's slash counts only inside a tag, which is where every byte given here is.)
        if (styleEnd.take(b))
            inScript = false;
        listItems(b);
        if (linkStart.take(b))
            inLink = true;
        if (linkEnd.take(b))
            inLink = false;
    }

    void listItems(signed char b)
    {
        const bool unorderedDone = unordered.take(b), orderedDone = ordered.take(b), itemDone = item.take(b);
        if (inComment)
            return;
        if (unorderedDone)
            numbering = false;
        if (orderedDone) {
            numbering = true;
            itemNumber = 0;
        }
        if (itemDone) {
            if (numbering)
                text.append(QByteArray::number(++itemNumber) + ". ");
            else
                text.append("- ");
        }
    }
};

}  // namespace

QString KXParser::getTextContent()
{
    if (m_l > kTextSizeLimit) {
        hsLog(1, QStringLiteral("very large file - may not be a text file. Not going to try and parse it for word "
                                "count etc"));
        return QString(QLatin1String(""));
    }
    reset();
    m_isScriptOrComment = false;
    Extraction x;
    x.text.reserve(m_l);
    UserDefaults &defaults = UserDefaults::standard();
    const QString inlineKey = QStringLiteral("KXShowLinksInline");
    x.copyLinkText = !(defaults.objectExists(inlineKey) && defaults.boolForKey(inlineKey));
    const qint64 copyFrom = qint64(m_endHead) - 1;
    while (getNextByte()) {
        const signed char b = m_aBuffer;
        if (b == '[' || b == '(')
            x.inBracketsText = true;
        if (m_counter - 1 >= copyFrom && !m_insideBrackets && !m_isScriptOrComment && b != '<' && b != '>'
            && (!x.inLink || x.inBracketsText || x.copyLinkText))
            x.text.append(char(b));
        if (b == ']' || b == ')')
            x.inBracketsText = false;
        if (!m_insideBrackets && b != '<' && b != '>')
            continue;
        if (b == '>')
            x.text.append(' ');
        x.recognise(b);
        m_isScriptOrComment = x.inScript || x.inComment;
    }
    std::optional<QString> decoded = decodeChain(x.text.constData(), x.text.size());
    return unescapeEntities(decoded.value_or(QString(QLatin1String(""))));
}
