#include "HlvnFormFieldParser.h"

#include "HlvnParser.h"
#include "HttpTransport.h"
#include "Log.h"
#include "UserDefaults.h"
#include "ValueBuffer.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <cstring>

namespace {

// The platform's synchronous fetch follows redirects on its own; this is its usual limit.
constexpr int kMaxRedirects = 16;

bool isScannerWhitespace(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

// The whitespace-and-newline set asked for a byte widened as a signed value: bytes 0x80 to 0xFF are
// never members.
bool isInWhitespaceSet(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// ASCII letters match in either case; every other character only itself.
bool matches(unsigned char b, char expected)
{
    if (expected >= 'a' && expected <= 'z')
        return b == static_cast<unsigned char>(expected) || b == static_cast<unsigned char>(expected - 'a' + 'A');
    return b == static_cast<unsigned char>(expected);
}

// A plain keyword. A byte that does not match resets the state and is not tried again as a first
// character.
class Keyword {
public:
    explicit Keyword(const char *word) : m_word(word), m_length(int(std::strlen(word))) {}

    bool offer(unsigned char b)
    {
        if (!matches(b, m_word[m_state])) {
            m_state = 0;
            return false;
        }
        if (++m_state < m_length)
            return false;
        m_state = 0;
        return true;
    }
    void reset() { m_state = 0; }

private:
    const char *m_word;
    int m_length;
    int m_state = 0;
};

// An attribute keyword followed by a wait for "=" and then for the value's first byte (scanner
// whitespace before it is skipped). offer() answers true on the byte that starts the value.
class Attribute {
public:
    // looseEquals: bytes other than "=" keep the wait; otherwise only the whitespace set does.
    Attribute(const char *word, bool looseEquals)
        : m_word(word), m_length(int(std::strlen(word))), m_looseEquals(looseEquals)
    {
    }

    bool offer(unsigned char b)
    {
        if (m_state < m_length) {
            if (matches(b, m_word[m_state]))
                ++m_state;
            else
                m_state = 0;
            return false;
        }
        if (m_state == m_length) {
            if (b == '=')
                ++m_state;
            else if (!m_looseEquals && !isInWhitespaceSet(b))
                m_state = 0;
            return false;
        }
        if (isScannerWhitespace(b))
            return false;
        m_state = 0;
        return true;
    }
    void reset() { m_state = 0; }

private:
    const char *m_word;
    int m_length;
    bool m_looseEquals;
    int m_state = 0;
};

// "<", any scanner whitespace, "form", then exactly one scanner whitespace byte.
class FormTag {
public:
    bool offer(unsigned char b)
    {
        static const char word[] = "form";
        if (m_state == 0) {
            m_state = b == '<' ? 1 : 0;
            return false;
        }
        if (m_state == 1 && isScannerWhitespace(b))
            return false;
        if (m_state >= 1 && m_state <= 4) {
            m_state = matches(b, word[m_state - 1]) ? m_state + 1 : 0;
            return false;
        }
        m_state = 0;
        return isScannerWhitespace(b);
    }

private:
    int m_state = 0;
};

// Two or more "-" followed directly by ">".
class CommentEnd {
public:
    bool offer(unsigned char b)
    {
        if (b == '-') {
            ++m_dashes;
            return false;
        }
        const bool ends = b == '>' && m_dashes >= 2;
        m_dashes = 0;
        return ends;
    }

private:
    int m_dashes = 0;
};

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

QVariantMap HlvnFormFieldParser::InputRecord::toDictionary() const
{
    QVariantMap m;
    if (name)
        m.insert(QStringLiteral("name"), *name);
    if (value)
        m.insert(QStringLiteral("value"), *value);
    if (hidden)
        m.insert(QStringLiteral("hidden"), true);
    return m;
}

// ---------------------------------------------------------------------------------------------------
// Construction

std::unique_ptr<HlvnFormFieldParser> HlvnFormFieldParser::initWithUrl(const QString &urlString, QNetworkCookieJar *cookies)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QVariant agent = defaults.objectForKey(QStringLiteral("userAgentString"));

    // A login page is only ever read from the web.
    const std::optional<QUrl> url = HlvnParser::webUrlToFetch(urlString);
    if (!url)
        return nullptr;

    HttpRequest request;
    request.url = *url;
    request.timeoutSeconds = 60.0;
    request.totalTimeoutSeconds = 60.0;
    request.handleCookies = cookies != nullptr;
    if (agent.isValid() && !agent.isNull())
        request.setHeader("User-Agent", agent.toString().toUtf8());

    HttpResult result;
    for (int hop = 0;; ++hop) {
        result = HttpTransport::fetchSynchronously(request, cookies);
        if (!result.ok())
            return nullptr;
        if (hop == kMaxRedirects || !result.response->isRedirect())
            break;
        const QUrl next = result.response->redirectTarget();
        const bool downgrade = request.url.scheme().toLower() == QLatin1String("https")
                               && next.scheme().toLower() == QLatin1String("http");
        if (!next.isValid() || !isWebUrl(next) || downgrade)
            break;
        request.url = next;
    }

    if (result.body.isEmpty())
        return nullptr;
    if (!result.response->hasHeader("Content-Type")) {
        hsLog(1, QStringLiteral("can't establish content type for %1").arg(urlString));
        return nullptr;
    }
    if (!result.response->header("Content-Type").contains("html"))
        return nullptr;
    return initWithData(result.body);
}

std::unique_ptr<HlvnFormFieldParser> HlvnFormFieldParser::initWithData(const QByteArray &data)
{
    std::unique_ptr<HlvnFormFieldParser> parser(new HlvnFormFieldParser);
    parser->m_collection.reserve(100);
    parser->m_useEncoding = HsEncoding::UTF8;
    if (const std::optional<QString> charset = HlvnParser::extractCharsetFromHTML(data)) {
        if (const HsStringEncoding encoding = HlvnParser::encodingForCharset(*charset))
            parser->m_useEncoding = encoding;
    }
    if (data.isEmpty()) {
        hsLog(1, QStringLiteral("parser initiated with nil or no data"));
        return nullptr;
    }
    parser->m_data = data;
    parser->m_l = data.size();
    parser->m_counter = 0;
    parser->bigKahunaPass();
    return parser;
}

// ---------------------------------------------------------------------------------------------------
// Byte and text helpers

bool HlvnFormFieldParser::getNextByte()
{
    if (m_counter == m_l)
        return false;
    m_aBuffer = static_cast<unsigned char>(m_data.at(m_counter));
    ++m_counter;
    return true;
}

QString HlvnFormFieldParser::unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators) const
{
    return HlvnParser::unescapedStringFromBuffer(buffer, length, returnsAreSeparators, m_useEncoding, false);
}

QString HlvnFormFieldParser::unescapedStringFromBuffer(const char *buffer, qint32 length) const
{
    return unescapedStringFromBuffer(buffer, length, false);
}

QString HlvnFormFieldParser::unescapeEntities(const QString &text)
{
    return HlvnParser::unescapeEntities(text);
}

// ---------------------------------------------------------------------------------------------------
// Input records

void HlvnFormFieldParser::addNameToCollection(const QString &name)
{
    m_currentDictionary.name = name;
}

void HlvnFormFieldParser::addValueToCollection(const QString &value)
{
    m_currentDictionary.value = value;
}

void HlvnFormFieldParser::addHiddenToCollection()
{
    m_currentDictionary.hidden = true;
}

void HlvnFormFieldParser::underlineData()
{
    m_collection.append(std::move(m_currentDictionary));
    m_currentDictionary = InputRecord();
}

// ---------------------------------------------------------------------------------------------------
// The form pass

// The pass's state. For each byte outside comments its steps run in the order of the members below.
struct HlvnFormFieldParser::FormPass {
    explicit FormPass(HlvnFormFieldParser &parser) : p(parser) {}

    HlvnFormFieldParser &p;
    // Heap buffers, allocated once for the pass.
    const std::unique_ptr<ValueBuffer> action{new ValueBuffer};
    const std::unique_ptr<ValueBuffer> name{new ValueBuffer};
    const std::unique_ptr<ValueBuffer> value{new ValueBuffer};

    // The remembered quote byte; -1 when cleared, so that no byte (NUL included) matches it.
    int quote = -1;
    bool inComment = false, inInputTag = false, hidden = false, readingName = false, readingValue = false;
    bool inFormTag = false, readingAction = false;

    Keyword commentStart{"<!--"};
    CommentEnd commentEnd;
    Keyword inputTag{"<input"};
    FormTag formTag;
    Attribute actionAttribute{"action", true};
    Keyword hiddenWord{"hidden"};
    Attribute nameAttribute{"name", false};
    Attribute valueAttribute{"value", false};

    QString text(const ValueBuffer &buffer) const
    {
        return HlvnParser::unescapedStringFromBuffer(buffer.bytes, buffer.count, false, p.m_useEncoding, buffer.cut);
    }

    // True for the bytes of a comment, which take no other step.
    bool skipsComment(unsigned char b)
    {
        if (inComment && commentEnd.offer(b))
            inComment = false;
        if (commentStart.offer(b))
            inComment = true;
        return inComment;
    }

    // A '<' leaves a form tag; a '>' ends an input tag, whose record is then complete.
    void tagEdges(unsigned char b)
    {
        if (b == '<' && inFormTag) {
            inFormTag = false;
            // An action still open when its tag is left behind is dropped, and nothing half-recognised
            // carries over into a later form tag.
            if (readingAction) {
                readingAction = false;
                action->clear();
                quote = -1;
            }
            actionAttribute.reset();
        }
        if (b != '>')
            return;
        if (inInputTag) {
            if (readingName)
                takeName();
            if (readingValue)
                takeValue();
            if (hidden)
                p.addHiddenToCollection();
            p.underlineData();
            // An attribute word left waiting at the end of the tag does not reach into the next one.
            hiddenWord.reset();
            nameAttribute.reset();
            valueAttribute.reset();
        }
        inInputTag = hidden = readingName = readingValue = false;
    }

    void takeName()
    {
        p.addNameToCollection(text(*name));
        name->clear();
        quote = -1;
    }
    void takeValue()
    {
        p.addValueToCollection(text(*value));
        value->clear();
        quote = -1;
    }

    // The values being read: a form's action, an input's value and name.
    void values(unsigned char b)
    {
        if (readingAction && inFormTag && action->ends(b, quote)) {
            if (action->count > 0) {
                p.m_formAction = text(*action);
                if (hsLogEnabled(2))
                    hsLog(2, QStringLiteral("buffer is %1 bytes long, string is %2").arg(action->count).arg(*p.m_formAction));
            }
            action->clear();
            quote = -1;
            inFormTag = readingAction = false;
            actionAttribute.reset();
        }
        if (readingValue && value->ends(b, quote)) {
            takeValue();
            readingValue = false;
        }
        if (readingName && name->ends(b, quote)) {
            takeName();
            readingName = false;
        }
    }

    // The attributes and tags that start something.
    void attributes(unsigned char b)
    {
        if (inInputTag && hiddenWord.offer(b))
            hidden = true;
        if (inInputTag && !readingName && nameAttribute.offer(b)) {
            readingName = true;
            quote = name->open(b);
        }
        if (inInputTag && !readingValue && valueAttribute.offer(b)) {
            readingValue = true;
            quote = value->open(b);
        }
        if (inputTag.offer(b))
            inInputTag = true;
        // While the action is being read, its own bytes ("?action=login") must not start it again.
        if (inFormTag && !readingAction && actionAttribute.offer(b)) {
            readingAction = true;
            quote = action->open(b);
        }
        if (formTag.offer(b))
            inFormTag = true;
    }
};

void HlvnFormFieldParser::bigKahunaPass()
{
    FormPass pass(*this);
    while (getNextByte()) {
        const unsigned char b = m_aBuffer;
        if (pass.skipsComment(b))
            continue;
        pass.tagEdges(b);
        pass.values(b);
        pass.attributes(b);
    }
}
