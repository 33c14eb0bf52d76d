/*
 * Turns page bytes into links, titles of links and text, and hands the links out one at a time.
 * initWithData checks the bytes, settles the encoding and runs bigKahunaPass, whose scanner files
 * link records; plain lists and XML are instead read lazily, byte by byte, as getNextHref asks for
 * more, and a refresh page gives just its target. The lazy readers share m_counter and m_aBuffer,
 * the record walk has m_cursor and m_subCursor. getLinkText and lastLinkWasNofollow describe the
 * record under m_cursor, so they must be asked before getNextHref is called again.
 */
#include "HlvnParser.h"

#include "HlvnXmlTag.h"
#include "HtmlEntities.h"
#include "HtmlScanner.h"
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

using htmlscan::kValueBufferSize;
using htmlscan::kValueLimit;

namespace {

bool isAsciiOnly(const char *p, qint64 n)
{
    // Eight bytes at a time, the high bits gathered over a block before they are tested.
    qint64 i = 0;
    // Each word is read with memcpy because p + i + k need not be aligned. OR-ing the eight words
    // keeps a high bit set by any of the 64 bytes, so one test answers for the block; the
    // remaining 0 to 63 bytes go through the loop below. For n == 0 neither loop runs and the
    // answer is true.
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
    // Shift_JIS and HZ must stay out of this list: the second byte of a Shift_JIS character may
    // lie in the ASCII range, and HZ text is made of ASCII bytes throughout, so copying the bytes
    // as they stand would give wrong characters. An encoding added here must map every byte below
    // 0x80 to itself.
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
    // Walks back over continuation bytes to the lead byte, then compares the bytes present with
    // the bytes the lead asks for. Bytes ending in E2 82: back 1 is a continuation byte, back 2 is
    // E2, which needs 3, so 2 is returned. With E2 82 AC the lead is met at back 3 and the answer
    // is 0. Four continuation bytes in a row also give 0, as no valid sequence has that many.
    for (qint64 back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(p[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // continuation byte
        const qint64 need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return back < need ? back : 0;
    }
    return 0;
}

// With cutAtLimit a failed decode is tried again on fewer bytes; without it the first result
// stands, since a failure then cannot come from the cut.
std::optional<QString> decodeValue(const char *p, qint64 n, HsStringEncoding e, bool cutAtLimit)
{
    std::optional<QString> s = TextEncoding::decode(p, n, e);
    // Latin-1 is left out of the retry because each of its characters is one byte, so a cut cannot
    // split one.
    if (s || !cutAtLimit || e == HsEncoding::ISOLatin1)
        return s;
    // For UTF-8 the length of the split character can be worked out, so one retry is enough. A
    // tail of 0 means the bad bytes lie elsewhere, and dropping bytes from the end would not help.
    if (e == HsEncoding::UTF8) {
        const qint64 tail = incompleteUtf8Tail(p, n);
        return tail ? TextEncoding::decode(p, n - tail, e) : std::nullopt;
    }
    // For other encodings the length of the split character is not known here, so one, two, then
    // three bytes are dropped until the rest decodes. drop < n keeps at least one byte.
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
    // The common case: for these encodings an all-ASCII value reads the same as Latin-1, which
    // needs no converter and cannot fail.
    if (asciiCompatible(useEncoding) && isAsciiOnly(p, n))
        return QString::fromLatin1(p, n);
    if (useEncoding != 0) {
        if (auto s = decodeValue(p, n, useEncoding, cutAtLimit))
            return s;
        if (logFailure)
            hsLog(1, QStringLiteral("unable to make string using encoding %1, trying other encodings")
                         .arg(qulonglong(useEncoding)));
    }
    // UTF-8 must come before Latin-1: malformed UTF-8 is rejected, while Latin-1 has a character
    // for every byte and would turn multi-byte text into runs of accented letters without
    // reporting a failure.
    for (HsStringEncoding e : {HsEncoding::UTF8, HsEncoding::ISOLatin1, HsEncoding::Unicode, HsEncoding::ASCII})
        if (auto s = decodeValue(p, n, e, cutAtLimit))
            return s;
    return std::nullopt;
}

// NSString-style path extension of a URL text: after the last "." of the last path component.
QString pathExtension(const QString &text)
{
    // Trailing slashes go first, so "x/clip.mov/" still gives "mov".
    QString last = text;
    while (last.endsWith(u'/'))
        last.chop(1);
    last = last.mid(last.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // A last component without a dot, with its only dot in front (".zip") or with a dot at the end
    // ("name.") has no extension. With several dots the last one counts: "a.tar.gz" gives "gz".
    if (dot <= 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1);
}

}  // namespace

QVariantMap HlvnParser::LinkRecord::toDictionary() const
{
    // A missing key means the part was absent, while an empty linkText is still inserted; nofollow
    // is written in either state, so readers need not test for that key.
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

// Shared by all parsers; bigKahunaPass reads it to choose between HtmlScanner and HtmlByteScanner.
bool HlvnParser::s_fastPath = true;

// The pass runs while a parser is being made, so a change affects parsers made afterwards and not
// the records of existing ones.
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

    // Outside plain-text mode the bytes must hold an anchor with href, a frameset or a refresh,
    // otherwise there is no parser. The empty branches mean "accepted". The refresh test comes
    // last, so a page that has links and also refreshes is read for its links. Empty data fails
    // here without a log line; the message further down is for an empty plain list.
    if (!plainTextMode) {
        const QByteArrayView d(data);
        const bool anchor = d.contains("<a") || d.contains("<A");
        if (anchor && d.contains("href")) {
        } else if (anchor && d.contains("HREF")) {
        } else if (d.contains("frameset") || d.contains("FRAMESET")) {
        } else if (pageIsMetaRefresh(data)) {
            p->m_metaRefreshURL = pullOutMetaRefreshUrl(data);
            // A refresh page whose target cannot be extracted has nothing to offer, so it gives no
            // parser either.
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

    // A charset declared in the page wins over the caller's encoding, but only when
    // encodingForCharset knows it. For a name outside that table, such as "utf-8", the answer is 0
    // and the caller's encoding stays.
    if (const auto charset = extractCharsetFromHTML(data)) {
        if (const HsStringEncoding e = encodingForCharset(*charset))
            p->m_useEncoding = e;
    }

    if (data.isEmpty()) {
        hsLog(1, QStringLiteral("parser initiated with nil or no data"));
        return nullptr;
    }
    // The bytes, m_l and the encoding must be set before the pass below, which reads them; m_l
    // also sizes the record list.
    p->m_data = data;
    p->m_seoOn = withSEO;
    p->m_xmlMode = false;
    p->m_l = data.size();
    p->m_counter = 0;
    p->m_wordCount = 0;

    // A refresh page skips the pass, as its one link is already known. In plain-text mode the call
    // returns at once and the list is read later by getNextHttp.
    if (!p->m_metaRefreshURL)
        p->bigKahunaPass();
    return p;
}

// Gives the URL to request, or nullopt when the address must not or cannot be fetched. The
// extension is tested on the text as given, before any URL is built, and without regard to case.
std::optional<QUrl> HlvnParser::webUrlToFetch(const QString &urlString)
{
    static const QStringList refused = {QStringLiteral("DOC"), QStringLiteral("MOV"), QStringLiteral("WAV"),
                                        QStringLiteral("MP3"), QStringLiteral("ZIP"), QStringLiteral("MPG"),
                                        QStringLiteral("MP4"), QStringLiteral("PDF")};
    if (refused.contains(pathExtension(urlString).toUpper()))
        return std::nullopt;

    // The address is tried as written first, so one that is already percent-encoded is not encoded
    // a second time. Only if strict parsing refuses it, or it has no scheme, is the encoded form
    // tried.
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
    // An unset preference leaves userAgent empty, and fetchPage then adds no User-Agent header of
    // its own.
    if (agent.isValid() && !agent.isNull())
        userAgent = agent.toString();

    const std::optional<QUrl> start = webUrlToFetch(urlString);
    if (!start)
        return nullptr;

    const HttpResult r = fetchPage(*start, userAgent);
    // All three tests come before the header is read: isHtmlResponse answers false when there is
    // no response, so r.response can be dereferenced below.
    if (!r.ok() || r.body.isEmpty() || !isHtmlResponse(r, urlString))
        return nullptr;
    const QByteArray ct = r.response->header("Content-Type");

    // The encoding the server reports, UTF-8 when it names none.
    HsStringEncoding encoding = encodingOfContentType(ct);
    if (encoding == 0)
        encoding = HsEncoding::UTF8;
    // The encoding passed here is a default that a charset declared in the page can still replace.
    // The Content-Type test above applies in plain-text mode as well, so a list fetched by URL
    // must also be served as html.
    return initWithData(r.body, true, false, false, encoding, defaults.boolForKey(QStringLiteral("plainTextMode")));
}

HttpResult HlvnParser::fetchPage(const QUrl &start, const std::optional<QString> &userAgent)
{
    // The request runs on a worker thread while this thread waits. Redirects are followed (as a
    // synchronous load does), to http and https targets only, a bounded number of times.
    QUrl url = start;
    HttpResult r;
    // Hops 0 to 10 make at most 11 requests, that is, the first one and ten redirects. If the
    // eleventh answer is a redirect too, that answer is what the caller gets.
    for (int hop = 0; hop <= 10; ++hop) {
        HttpRequest request;
        request.url = url;
        // Both limits are set anew on each request, so a chain of redirects may take longer than
        // 60 seconds in total.
        request.timeoutSeconds = 60.0;
        request.totalTimeoutSeconds = 60.0;
        if (userAgent)
            request.setHeader("User-Agent", userAgent->toUtf8());
        r = HttpTransport::fetchSynchronously(request);
        if (!r.ok() || !r.response->isRedirect())
            break;
        const QUrl next = r.response->redirectTarget();
        const QString nextScheme = next.scheme().toLower();
        // The scheme is tested again for each target, because webUrlToFetch saw only the first
        // address. When a target is refused, r is still the redirect response, and its own body
        // and headers are returned.
        if (!next.isValid() || (nextScheme != QLatin1String("http") && nextScheme != QLatin1String("https")))
            break;
        url = next;
    }
    return r;
}

bool HlvnParser::isHtmlResponse(const HttpResult &r, const QString &urlString)
{
    if (!r.response)
        return false;
    if (!r.response->hasHeader("Content-Type")) {
        hsLog(1, QStringLiteral("can't establish content type for %1").arg(urlString));
        return false;
    }
    // A substring test, so "text/html; charset=utf-8" and "application/xhtml+xml" both pass.
    return r.response->header("Content-Type").contains("html");
}

HsStringEncoding HlvnParser::encodingOfContentType(const QByteArray &contentType)
{
    // The search runs on a lower-case copy but the name is cut from the original; lowering bytes
    // does not change their number, so the position fits both. For text/html; charset="utf-8"; a=b
    // the cut at +8, the length of "charset=", leaves "utf-8"; a=b in which the semicolon ends the
    // name and the quotes are then removed.
    const qsizetype cs = contentType.toLower().indexOf("charset=");
    if (cs < 0)
        return 0;
    QByteArray name = contentType.mid(cs + 8);
    const qsizetype semi = name.indexOf(';');
    if (semi >= 0)
        name.truncate(semi);
    name = name.trimmed();
    // The size test matters for a lone quote, which both starts and ends the name and would
    // otherwise give a length of -1.
    if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return TextEncoding::fromIanaName(QString::fromLatin1(name));
}

// Looks for a charset ahead of the first "body" in the bytes, so that the word in running text is
// not taken for a declaration. The result is the raw text up to the next '>', trimmed; it may
// carry more than the name, which is why encodingForCharset tests with contains.
std::optional<QString> HlvnParser::extractCharsetFromHTML(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const QByteArrayView d(data);
    qsizetype end = d.indexOf("body");
    if (end < 0)
        end = d.indexOf("BODY");
    // Without a body the search covers all but the last byte. The empty check above keeps this
    // length from going below 0.
    if (end < 0)
        end = d.size() - 1;
    const QByteArrayView head = d.first(end);
    qsizetype at = head.indexOf("charset");
    if (at < 0)
        at = head.indexOf("CHARSET");
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + 7;
    // The value ends at the '>' of its tag. For <meta charset="Big5"> the bytes from +7 are
    // ="Big5" and trimming '=' and the quotes leaves Big5. A tag that does not close before the
    // body gives no charset.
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

// The tests are substring tests in a fixed order, and the specific names must come first:
// "HZ-GB-2312" and "2312-80" both contain "2312", which is tested last and catches "gb2312". 0
// means the name is not known here and tells initWithData to keep the encoding it has.
HsStringEncoding HlvnParser::encodingForCharset(const QString &name)
{
    // "8859-10" contains "8859-1", hence the extra condition.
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

// Tells a page that only forwards from a page with links: the word "refresh" anywhere counts, but
// not when there is an anchor with href, and not in fewer than 50 bytes.
bool HlvnParser::pageIsMetaRefresh(const QByteArray &data)
{
    const QByteArrayView d(data);
    if ((d.contains("<a") || d.contains("<A")) && d.contains("href"))
        return false;
    if (d.size() < 50)
        return false;
    return d.contains("refresh") || d.contains("Refresh") || d.contains("REFRESH");
}

// Follows the order refresh, content, quoted value, '='. From http-equiv="refresh"
// content="0;url='/new'" the quoted value is 0;url='/new' and the text after its first '=' is
// '/new' in single quotes, which are then stripped. The whole page must decode as UTF-8, whatever
// charset it declares.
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
    // Double quotes are preferred; the single quote is tried only when no double quote follows
    // "content" anywhere in the rest of the page.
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
    // With no closing quote the value runs to the end of the text.
    const QString value = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    // Only the first '=' splits, so a target such as /go?id=7 keeps its own. A value with just a
    // delay, like "5", has no '=' and gives nullopt.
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

// Rewinds the byte readers to the start of the page. The record cursors are left alone, so a walk
// over link records is not disturbed; the text checks call this through the callback set up in
// getTextChecks.
void HlvnParser::reset()
{
    m_counter = 0;
    m_wordCount = 0;
}

void HlvnParser::dropPageBytes()
{
    // getNextByte tests the size of m_data itself, so afterwards it answers false and the lazy
    // readers end. m_l still holds the page's length.
    m_data = QByteArray();
}

// At the end of the data m_aBuffer keeps the last byte read. A caller that loops on m_aBuffer must
// therefore stop on false or overwrite the byte itself, as getNextHttp does.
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
    // Made at the first question and then kept, so state held by the checks lasts from call to
    // call. The callbacks hold a plain pointer to this parser, which is valid only while the
    // parser stays at the same address. The const_cast is needed because they call reset and
    // getTextContent from a const method.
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
    // n must be at least 1, because the first and last byte are read at once;
    // unescapedStringFromBuffer has already returned for shorter values.
    auto spaceAt = [p](qint64 i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    };
    if (spaceAt(0) || spaceAt(n - 1))
        return false;
    // Eight bytes at a time: no high bit, and no byte equal to '&', CR or LF (a zero byte of the word
    // XOR the repeated byte; the test is exact for "some byte is zero").
    constexpr quint64 kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // Subtracting 1 from a zero byte borrows and sets its high bit, and ~w keeps only bytes whose
    // high bit was clear. For a '&' (0x26) the XOR gives 0x00, the subtraction 0xFF, and 0x80
    // remains, so the word is refused.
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
    // Reached only for values under 8 bytes. High bits are gathered in seen and tested once after
    // the loop.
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
    // With characters 1 and 2 as spaces and no kept space before, the index is 6: character 1 is
    // kept, character 2 is dropped, and the entry is 0xFB with bit 8 clear. For index 0x101 the
    // leading space follows a kept one and is dropped, giving 0xFE.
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
    // Output starts at the very beginning of the string while input starts after the leading
    // whitespace, so trimming at the front costs no extra move.
    char16_t *o = begin;
    bool lastWasKeptSpace = false;
    auto step = [&](char16_t c) __attribute__((always_inline)) {
        // Space, CR or LF, without a branch.
        constexpr quint64 kSpaces = (1ull << 0x20) | (1ull << 0x0D) | (1ull << 0x0A);
        // c & 63 keeps the shift within 64 bits but also maps other characters onto the set, for
        // instance 'J' (0x4A) onto 0x0A; the test c <= 0x20 rules those out.
        const bool space = ((kSpaces >> (c & 63)) & 1u) & (c <= 0x20);
        const bool keep = !(space & lastWasKeptSpace);
        *o = space ? u' ' : c;
        // The character is stored in any case, and the pointer moves only when it is kept; a
        // dropped space is overwritten by the next character or cut off by the truncate at the
        // end.
        o += keep;
        // After a dropped space the flag is false again, which is what makes the third space of a
        // run count as a new first one.
        lastWasKeptSpace = space & keep;
    };
    // Eight characters at a time: with CR and LF made spaces, a block whose spaces stand alone (and does
    // not start with a space right after a kept one) comes out as it is.
    const __m128i spaces = _mm_set1_epi16(' '), crs = _mm_set1_epi16('\r'), lfs = _mm_set1_epi16('\n');
    qsizetype i = from;
    for (; to - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi16(v, crs), _mm_cmpeq_epi16(v, lfs));
        // Takes the space where the mask marks a CR or LF and the original character elsewhere.
        const __m128i folded = _mm_or_si128(_mm_andnot_si128(breaks, v), _mm_and_si128(breaks, spaces));
        const __m128i isSpace = _mm_cmpeq_epi16(folded, spaces);
        // One bit per character.
        const unsigned spaceBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(isSpace, _mm_setzero_si128())));
        // The flag of the previous block goes in as bit 8, so a pair of spaces that straddles two
        // blocks is folded as well.
        const quint16 fold = kSpaceFolds[(unsigned(lastWasKeptSpace) << 8) | spaceBits];
        // The kept characters are moved down one by one, without a branch: whether a block drops a
        // space is too irregular in running text to be guessed well.
        alignas(16) char16_t block[8];
        // The eight characters are copied out before the first write. o can already point into
        // this block's place in the string, so reading from there while writing would not do.
        _mm_store_si128(reinterpret_cast<__m128i *>(block), folded);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            *o = block[k];
            o += (fold >> k) & 1u;
        }
        lastWasKeptSpace = fold >> 8;
    }
    // The last 0 to 7 characters go one at a time and carry on with the same flag.
    for (; i < to; ++i)
        step(in[i]);
    out.truncate(o - begin);
    return out;
}

}  // namespace

QString HlvnParser::unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators,
                                              HsStringEncoding encoding, bool cutAtLimit)
{
    // Gives an empty string and not a null one, as does the failed decode below.
    if (length <= 0 || !buffer)
        return QString(QLatin1String(""));
    // The shortcut is closed when returns are separators, since isPlainAsciiValue does not look
    // for pairs of inner spaces, which still have to be folded.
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
    // References are decoded before trimming, so whitespace that was written as a reference is
    // trimmed too. Line breaks inside are removed, not replaced: an address broken over two lines,
    // "/a" and "b", becomes "/ab".
    QString s = unescapeEntities(*decoded).trimmed();
    if (s.contains(u'\r'))
        s.remove(u'\r');
    if (s.contains(u'\n'))
        s.remove(u'\n');
    return s;
}

QString HlvnParser::unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators) const
{
    // The value is taken as whole, so a failed decode goes on to the next encoding without
    // dropping bytes from its end.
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

// Unlike the unescaping helpers it answers nullopt when no encoding fits, logs nothing, and leaves
// references and whitespace as they are.
std::optional<QString> HlvnParser::decodeWithChain(const char *buffer, qint64 length, HsStringEncoding encoding)
{
    return decodeBytes(buffer, length, encoding, false, false);
}

QString HlvnParser::unescapeEntities(const QString &text)
{
    return HtmlEntities::unescape(text);
}

// Works in place on a zero-terminated string and removes every repeat at both ends. The end is
// trimmed first, so a string made only of the character reaches length 0 and the second loop stops
// at once.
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
    // memmove, because source and target overlap as soon as fewer characters are removed at the
    // front than are kept.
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
            // Trimmed first, because the space that usually follows a comma would otherwise make
            // the first token empty.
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
    // The add methods only fill m_currentDictionary; a record reaches m_records when underlineData
    // files it.
    m_currentDictionary.urlArray.append(url);
}

void HlvnParser::addURLsToCollection(const QStringList &urls)
{
    m_currentDictionary.urlArray.append(urls);
}

void HlvnParser::addLinkTextToCollection(const QString &text)
{
    // A second text for the same record replaces the first, whereas URLs add up.
    m_currentDictionary.linkText = text;
}

void HlvnParser::addAltTextToCollection(const QString &text)
{
    m_currentDictionary.altText = text;
}

void HlvnParser::addLinkedFileToCollection(const QString &url)
{
    // The setting is read at the start of bigKahunaPass. When it is off, neither the URL nor the
    // label is added.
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
    // The list is made before the text is tested, so a page whose headings are all blank has an
    // empty list and a page without headings has none.
    if (!m_headingCollection) {
        m_headingCollection.emplace();
        m_headingCollection->reserve(10);
    }
    const QString text = heading.trimmed();
    if (text.isEmpty())
        return;
    // The depth is shown by tabs, level - 1 of them: level 3 gives two. qMax keeps a level below 1
    // from asking for a negative count.
    m_headingCollection->append(QString(qMax(0, level - 1), u'\t') + text);
}

// Files the gathered record and starts a new one. m_nofollow and the record must both be cleared
// here, or they would carry over into the next link.
void HlvnParser::underlineData()
{
    m_records.add(m_currentDictionary.urlArray, m_currentDictionary.linkText, m_currentDictionary.altText, m_nofollow);
    m_nofollow = false;
    m_currentDictionary = LinkRecord();
}

// Builds separate records from the compact list on each call, without moving the cursors. After
// takeLinkRecords the result is empty.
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
        // An absent key counts as YES, which is why its existence is tested before its value.
        m_trimLinks = !defaults.objectExists(key) || defaults.boolForKey(key);
        // The record list must be told before url() is asked, so getNextHref and takeLinkRecords
        // call this method first.
        m_records.setTrimsUrls(*m_trimLinks);
    }
    return *m_trimLinks;
}

std::optional<LinkRecordList> HlvnParser::takeLinkRecords()
{
    // In these modes the links do not come from m_records; nullopt sends the caller to getNextHref
    // instead.
    if (m_xmlMode || m_plaintextMode || m_metaRefreshURL)
        return std::nullopt;
    // Settled before the move, so that the choice travels with the list.
    trimsLinkUrls();
    std::optional<LinkRecordList> out(std::move(m_records));
    // A moved-from list has no promised content. A new one and zeroed cursors make the iterator
    // answer nullopt from here on.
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
        // The cursor serves as a flag here: 0 means the target has not been given yet.
        if (m_cursor == 0) {
            m_cursor = 1;
            return *m_metaRefreshURL;
        }
        return std::nullopt;
    }
    // The cursor stays on a record after its last URL is handed out and moves on only at the next
    // call, so getLinkText can still read that record. With two URLs in record 0, none in record 1
    // and one in record 2, the calls give 0/0, 0/1 and 2/0, then nullopt.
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
    // Once getNextHref has answered nullopt the cursor equals the record count, and the text is
    // empty.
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
    // These modes read the bytes on demand, so there is nothing to collect in advance.
    if (m_plaintextMode || m_xmlMode)
        return;
    UserDefaults &defaults = UserDefaults::standard();
    m_linkedFiles = defaults.boolForKey(QStringLiteral("linkedFiles"));
    m_formActions = defaults.boolForKey(QStringLiteral("formActions"));
    // Room for about one link record per 256 bytes (documentation pages hold one per 300), so that the
    // lists seldom grow while the pass fills them.
    m_records.reserve(size_t(qMax<qint64>(100, m_l / 256)));
    // The value buffers (ten, about 10 KB) are kept per thread for the next page: allocating and freeing
    // them for every page made the allocator merge and split free blocks each time. One set is kept per
    // thread at most; it is taken out while in use. Made again by default-initialisation, so the bytes
    // are not zeroed (only the first `count` bytes of a buffer are ever read).
    using Buffers = HtmlByteScanner::Buffers;
    thread_local std::unique_ptr<Buffers> kept;
    // Taking the set out leaves kept empty, so a second pass started on this thread during the
    // first would allocate its own set and not share these buffers.
    std::unique_ptr<Buffers> buffers = std::move(kept);
    if (buffers) {
        // The old object is ended and a new one begun in the same memory, which resets its members
        // without a trip to the allocator.
        std::destroy_at(buffers.get());
        ::new (static_cast<void *>(buffers.get())) Buffers;
    } else {
        // Plain new without parentheses, as std::make_unique would value-initialise the object and
        // could zero all the buffers.
        buffers.reset(new Buffers);
    }
    if (s_fastPath)
        HtmlScanner(*this, *buffers).scan();
    else
        HtmlByteScanner(*this, *buffers).scan();
    // Given back only after the scan has returned, when the buffers are no longer in use.
    kept = std::move(buffers);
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
    // Reading a new byte first steps past the separator that ended the previous token, which is
    // still in m_aBuffer.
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
        // At the end of the data m_aBuffer would keep the last token byte and the loop would add
        // it again and again; 0 is no token byte and ends the loop.
        if (!getNextByte())
            m_aBuffer = 0;
    }
    // n can equal kValueLimit here, so kValueBufferSize must stay larger than kValueLimit to leave
    // room for the zero.
    token[n] = '\0';
    trimThisCharacter('\'', token);
    trimThisCharacter('"', token);
    QString text = unescapeEntities(QString::fromLatin1(token));
    // A space is no token byte, so one found here can only have come from a character reference.
    text.replace(u' ', QLatin1String("%20"));
    return text;
}

std::optional<QString> HlvnParser::getNextXml()
{
    std::shared_ptr<HlvnXmlTag> tag = getTag(false);
    std::optional<QString> value;
    while (tag && !value) {
        // The whole content of the tag is compared, so a loc tag with attributes does not match.
        // Closing tags are passed over, otherwise the text after </loc> would be read as an
        // address.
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
        // Runs once more after a value is found, which consumes the tag behind it, normally
        // </loc>, so the next call starts beyond it.
        tag = getTag(false);
    }
    return value;
}

// Entered with m_aBuffer on the '>' that ended the loc tag. nullopt means that the data ended
// before the text did; an element without text gives an empty string.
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
        // Puts the '<' back for getTag. With '<' at offset 20, m_counter is 21 after reading it
        // and 22 after the look ahead, then becomes 20. The look ahead also replaces the '<' in
        // m_aBuffer, and it fails when the data stops right there.
        m_counter = m_lastTagPassed - 1;
    }
    if (n == 0)
        return QString(QLatin1String(""));
    const void *nul = std::memchr(bytes, 0, size_t(n));
    // Taken before n is shortened at a zero byte. A text that filled the buffer may end inside a
    // character, and decodeValue may then drop trailing bytes.
    const bool cut = n == kLocLimit;
    if (nul)
        n = int(static_cast<const char *>(nul) - bytes);
    std::optional<QString> text;
    if (m_useEncoding != 0)
        text = decodeValue(bytes, n, m_useEncoding, cut);
    if (!text)
        text = decodeValue(bytes, n, HsEncoding::UTF8, cut);
    // Latin-1 takes any bytes, so from here on there is always a text.
    if (!text)
        text = QString::fromLatin1(bytes, n);
    return unescapeEntities(text->trimmed());
}

// Ends with m_aBuffer on the first byte after '<', which is where getTag begins to collect; false
// means the data ran out. A '<' already in m_aBuffer counts, so the current byte is tested before
// another is read.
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
            // Only a comment is skipped as a unit. After other "<!" declarations the search simply
            // goes on to the next '<'.
            if (m_aBuffer == '-') {
                int dashes = 1;
                for (;;) {
                    if (!getNextByte())
                        return false;
                    // A '>' ends the comment only right after a dash. In <!-- a>b --> the 'a' sets
                    // the count to 0, so the first '>' is passed over, and the closing dashes
                    // bring it to 2 before the last one.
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

// Collects a tag's content up to '>' and decodes it. With alreadyInTag the caller must have
// m_aBuffer on the tag's first byte. nullptr means the data ended or the content could not be
// decoded, and getNextXml stops its walk on either.
std::shared_ptr<HlvnXmlTag> HlvnParser::getTag(bool alreadyInTag)
{
    auto tag = std::make_shared<HlvnXmlTag>();
    if (!alreadyInTag && !moveIntoNextTag())
        return nullptr;
    char bytes[kValueBufferSize];
    int n = 0;
    bool closing = false;
    for (;;) {
        // A tag longer than the limit is cut, and m_aBuffer is left inside it; the next search
        // skips the rest on its way to a '<'.
        if (m_aBuffer == '>' || n == kValueLimit)
            break;
        // A slash at any place sets the flag, so <loc/> counts as closing as well and getNextXml
        // does not look for text after it.
        if (m_aBuffer == '/')
            closing = true;
        // The leading slash is not stored, so </loc> and <loc> both have the content "loc" and
        // differ in the flag alone.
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
        // Logged only when an encoding was set and failed; without one, UTF-8 is simply the first
        // choice.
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
