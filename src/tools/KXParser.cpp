#include "KXParser.h"

#include "HlvnParser.h"
#include "Log.h"
#include "PageTextChecks.h"

#include <QDir>
#include <QFile>

namespace {

// The encoding of a fetched page: the charset its Content-Type names, else a charset the page declares,
// else UTF-8 when the bytes are valid UTF-8, else ISO Latin 1 (which every byte sequence is).
HsStringEncoding probeEncoding(const QByteArray &contentType, const QByteArray &body)
{
    if (const HsStringEncoding e = HlvnParser::encodingOfContentType(contentType))
        return e;
    if (const std::optional<QString> declared = HlvnParser::extractCharsetFromHTML(body)) {
        if (const HsStringEncoding e = TextEncoding::fromIanaName(*declared))
            return e;
        if (const HsStringEncoding e = HlvnParser::encodingForCharset(*declared))
            return e;
    }
    if (TextEncoding::decode(body, HsEncoding::UTF8))
        return HsEncoding::UTF8;
    return HsEncoding::ISOLatin1;
}

// The base a fetched page's links resolve against when it names none: the final address, or without
// one the address asked for, with a "/" when its last component looks like a folder.
QString fallbackBase(const QUrl &responseUrl, const QString &urlText)
{
    if (!responseUrl.isEmpty())
        return responseUrl.toString(QUrl::FullyEncoded);
    QString base = urlText;
    const QString last = base.mid(base.lastIndexOf(u'/') + 1);
    if (base.size() > 1 && !base.endsWith(u'/') && !last.contains(u'.'))
        base += u'/';
    return base;
}

}  // namespace

KXParser::KXParser() = default;

KXParser::~KXParser() = default;

void KXParser::setXMLMode()
{
    m_xmlmode = true;
    hsLog(2, QStringLiteral("setting xml mode"));
}

std::unique_ptr<KXParser> KXParser::initWithUrl(const QString &url, const QString &userAgentString)
{
    // The refused kinds, the badly formed address and any scheme but http(s) are answered without a
    // request: a page never makes the robot view read a local file.
    const std::optional<QUrl> address = HlvnParser::webUrlToFetch(url);
    if (!address)
        return nullptr;
    const HttpResult r = HlvnParser::fetchPage(*address, userAgentString);
    if (!r.ok() || !HlvnParser::isHtmlResponse(r, url))
        return nullptr;
    const QByteArray contentType = r.response->header("Content-Type");

    auto p = std::make_unique<KXParser>();
    p->m_useEncoding = probeEncoding(contentType, r.body);
    p->setPageBytes(r.body);
    p->m_initialStatus = r.response->statusCode;
    p->m_metatitle = p->findTitle();
    p->reset();
    std::optional<QString> base = p->findBaseHref();
    if (!base || base->isEmpty())
        base = fallbackBase(r.response->url, url);
    p->m_codebase = StrictUrl::parse(*base);
    p->reset();
    return p;
}

void KXParser::startScanner()
{
    m_wordCount = 0;
    m_insideWord = false;
    m_insideBrackets = true;
    m_isScriptOrComment = false;
    m_plaintextmode = false;
    m_xmlmode = false;
    m_endHead = 0;
}

std::unique_ptr<KXParser> KXParser::initWithData(const std::optional<QByteArray> &data, const QString &,
                                                 bool withSEO, bool, bool checkNoIndex, bool checkNofollow,
                                                 HsStringEncoding useEncoding)
{
    auto p = std::make_unique<KXParser>();
    p->m_useEncoding = useEncoding;
    if (useEncoding == 0)
        hsLog(1, QStringLiteral("parser initiated with nil text encoding"));
    p->startScanner();
    p->m_followNofollow = checkNofollow;
    if (!data) {
        hsLogAlways(QStringLiteral("data is invalid"));
        return nullptr;
    }
    p->setPageBytes(*data);
    p->m_metatitle = p->findTitle();
    p->reset();
    const std::optional<QString> base = p->findBaseHref();
    if (base && !base->isEmpty())
        p->m_codebase = StrictUrl::parse(*base);
    p->reset();
    if (withSEO) {
        p->m_metadescription = p->m_keywords = p->m_canonical = QString();
        p->findKeywordsAndDescription();
        p->m_headings = p->findHeadings();
        p->reset();
    } else {
        p->m_metadescription = p->m_keywords = p->m_headings = QString();
    }
    p->m_shouldBeIndexed = checkNoIndex ? !p->headContainsNoIndex() : true;
    if (checkNoIndex)
        p->reset();
    p->m_headContainsNofollow = checkNofollow && p->headContainsNoFollow();
    if (checkNofollow)
        p->reset();
    return p;
}

void KXParser::initWithFilePath(const QString &path)
{
    m_plaintextmode = true;
    QString file = path;
    if (file.startsWith(u'~'))
        file = QDir::homePath() + file.mid(1);
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        setPageBytes(f.readAll());
    else
        dropPageBytes();
    m_indent = 0;
}

PageTextChecks &KXParser::getTextChecks()
{
    if (!m_textChecks) {
        m_textChecks = std::make_unique<PageTextChecks>([this] { return getTextContent(); });
        // Every misspelt word counts here, web addresses too, and the count writes no trace.
        m_textChecks->setSkipsWebAddresses(false);
        m_textChecks->setTracesGrammarCount(false);
    }
    return *m_textChecks;
}
