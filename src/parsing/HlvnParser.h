#pragma once

#include "HttpResult.h"
#include "LinkRecordList.h"
#include "TextEncoding.h"
#include "TextRange.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class HlvnXmlTag;
class PageTextChecks;

// The page parser. It reads the raw bytes of one page in a single forward pass (no decoding first, no
// document tree): small per-keyword recogniser states find tags and attributes, fixed 1000-byte value
// buffers keep at most 998 bytes of each value, and a value becomes text only when it is complete.
// All the work happens when the parser is made (the HTML pass is HtmlScanner's); afterwards the caller
// reads page facts through the getters and walks the links with getNextHref / getLinkText /
// lastLinkWasNofollow.
//
// The same object reads site list files: built with plainTextMode on it runs no HTML pass and
// getNextHref answers the tokens of a plain URL list, or after setXMLMode the <loc> values of a sitemap.
//
// A text that may be absent is a std::optional (std::nullopt = none); every other text getter answers ""
// rather than nothing.
class HlvnParser {
public:
    // One link-bearing element of the page. Key texts kept for callers that want a dictionary.
    struct LinkRecord {
        QStringList urlArray;             // empty: the record holds no URL (the key is absent)
        std::optional<QString> linkText;  // the anchor text, "[linked file]" or "form action"
        std::optional<QString> altText;   // the last alt value met while the record was open
        bool nofollow = false;

        QVariantMap toDictionary() const;  // keys "urlArray", "linkText", "altText", "nofollow"
    };

    virtual ~HlvnParser();

    // Parses the whole page at once. Answers nullptr for missing or empty data and, unless
    // plainTextMode, for a page that has neither a link ("<a"/"<A" and "href"/"HREF"), a frameset nor a
    // usable meta refresh. checkNoIndex is not used. useEncoding 0 means none chosen; a charset the page
    // declares (and that encodingForCharset knows) takes its place.
    static std::unique_ptr<HlvnParser> initWithData(const QByteArray &data, bool withSEO, bool checkNoIndex,
                                                    bool images, HsStringEncoding useEncoding,
                                                    bool plainTextMode);
    // Fetches the page (blocking the calling thread for up to 60 seconds; the request itself runs on a
    // worker thread) and parses it with SEO on and images off. nullptr for a refused path extension
    // (DOC, MOV, WAV, MP3, ZIP, MPG, MP4, PDF), a URL that is not http(s) or cannot be made, no bytes,
    // or a Content-Type that is missing or does not contain "html".
    static std::unique_ptr<HlvnParser> initWithUrl(const QString &url);
    // The synchronous page fetch behind initWithUrl: a GET that follows redirects to http(s) targets
    // (10 at most), 60-second time-out, on a worker thread while the caller waits. The result's
    // response is the last one, its url the final address.
    static HttpResult fetchPage(const QUrl &url, const std::optional<QString> &userAgent);
    // A fetched page the parsers read: a response whose Content-Type holds "html" (case-sensitive).
    // A missing Content-Type is logged with the address asked for.
    static bool isHtmlResponse(const HttpResult &result, const QString &urlString);
    // The encoding a Content-Type header names with its charset parameter, 0 when it names none known.
    static HsStringEncoding encodingOfContentType(const QByteArray &contentType);
    // The URL a page read by address is fetched from: none for the refused file kinds, a text that is no
    // URL even when escaped (logged "url is badly formed"), or a scheme other than http and https.
    static std::optional<QUrl> webUrlToFetch(const QString &urlString);

    // The charset name the page declares before its body, std::nullopt when none.
    static std::optional<QString> extractCharsetFromHTML(const QByteArray &data);
    // The encoding for a declared charset name (substring tests), 0 when not recognised.
    static HsStringEncoding encodingForCharset(const QString &charset);
    // A page with no link, at least 50 bytes long, mentioning "refresh"/"Refresh"/"REFRESH".
    static bool pageIsMetaRefresh(const QByteArray &data);
    // The target of the page's meta refresh, std::nullopt when none can be read.
    static std::optional<QString> pullOutMetaRefreshUrl(const QByteArray &data);

    bool isMetaRefresh() const { return m_metaRefreshURL.has_value(); }
    const std::optional<QString> &getMetaRefreshURL() const { return m_metaRefreshURL; }
    // From now on getNextHref answers the <loc> values of an XML sitemap.
    void setXMLMode() { m_xmlMode = true; }
    // Rewinds the byte cursor and zeroes the word count.
    void reset();
    // Once every link was read: the page's bytes go (the URL-list readers read nothing more);
    // getLength still answers their count.
    void dropPageBytes();

    // Page facts of the HTML pass.
    std::optional<QString> getTitle() const { return m_metatitle; }  // nullopt when the pass did not run
    QString getDescription() const { return m_metadescription; }
    QString getKeywords() const { return m_keywords; }
    QString getCanonical() const { return m_canonical; }
    std::optional<QString> getBaseHref() const { return m_codebase; }
    bool getHeadContainsNoindex() const { return m_headContainsNoIndex; }
    bool getHeadContainsNofollow() const { return m_headContainsNoFollow; }
    // Headings h1..h4 in page order, each as (level - 1) TABs and its text; nullopt while none was kept.
    std::optional<QStringList> getHeadings() const { return m_headingCollection; }
    qint64 getWordCount() const { return m_wordCount; }
    QString getTextContent() const { return m_textContent; }
    std::optional<QByteArray> getTextContentAsData() const { return m_textContentAsData; }
    qint64 getLength() const { return m_l; }
    qint32 getFileSize() const { return qint32(m_l); }
    HsStringEncoding getUseEncoding() const { return m_useEncoding; }

    // Link iterator. getNextHref answers the next URL (nullopt after the last); getLinkText and
    // lastLinkWasNofollow describe the record of the URL last answered.
    virtual std::optional<QString> getNextHref();
    virtual QString getLinkText() const;
    virtual bool lastLinkWasNofollow() const;
    // The closed link records, in the order the pass closed them (made on each call from the packed
    // records below).
    QList<LinkRecord> getCollection() const;
    qsizetype linkRecordCount() const { return qsizetype(m_records.recordCount()); }
    // The packed records, taken over whole when the link iterator would answer exactly their URLs
    // (trimmed as it would), with the texts it would answer: an HTML page that is no meta refresh,
    // not read as a URL list. The iterator then answers nothing more. nullopt otherwise, with the
    // iterator untouched.
    virtual std::optional<LinkRecordList> takeLinkRecords();

    // Text checks of the page text (getTextContent): spelling and grammar share one cursor.
    qint64 getSpellingCount(const void *sender = nullptr);
    QSet<QString> getAllSpelling();
    TextRange getFirstSpelling();
    TextRange getNextSpelling();
    qint64 getGrammarCount(const void *sender = nullptr);
    TextRange getFirstGrammar();
    TextRange getNextGrammar();
    std::optional<QVariantList> getGrammarDetails() const;
    void spellingCursorBackTo(const TextRange &range);
    static bool isWebAddress(const QString &word);
    bool isKeywordStuffed() const;
    // The same test, then reset().
    bool isKeywordStuffed(const void *sender);
    // The checks object behind the operations above (tests hand it their own checkers).
    PageTextChecks &getTextChecks() const;

    // URL-list reader (plain-text and sitemap modes); each call goes on from the byte cursor.
    std::optional<QString> getNextHttp();
    std::optional<QString> getNextXml();
    std::optional<QString> getLoc();
    std::shared_ptr<HlvnXmlTag> getTag(bool alreadyInTag);
    bool moveIntoNextTag();

    // Bytes to text: decoded with the parser's encoding, else UTF-8, ISO Latin-1, UTF-16, ASCII (the
    // first that accepts them), character references decoded, trimmed, and line breaks removed (NO)
    // or turned into single spaces (YES). Never fails: undecodable bytes give "".
    QString unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators) const;
    QString unescapedStringFromBuffer(const char *buffer, qint32 length) const;
    QString unescapedStringFromBufferForTextContent(const char *buffer, qint32 length) const;
    // The same rules with a given encoding (0 for none), for scanners that keep their own encoding.
    // cutAtLimit: the bytes are a value that was cut at its length limit; an incomplete character at
    // the end is then dropped rather than letting the whole value fall back to Latin-1.
    static QString unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators,
                                             HsStringEncoding encoding, bool cutAtLimit = false);
    // The decoding chain alone: the bytes in the given encoding (when not 0), else UTF-8, ISO Latin-1,
    // UTF-16, ASCII, the first that accepts them; none when none does.
    static std::optional<QString> decodeWithChain(const char *buffer, qint64 length, HsStringEncoding encoding);
    // HTML 4 character references decoded when the text holds "&"; the text itself otherwise.
    static QString unescapeEntities(const QString &text);
    // Cuts every trailing and then every leading occurrence of the character from a NUL-terminated
    // byte string, in place.
    static void trimThisCharacter(char character, char *fromUrl);
    // True when an element equals the string exactly.
    static bool array(const QStringList &array, const QString &containsString);
    // The candidate URLs of a srcset value, first occurrences only.
    static QStringList splitSrcsFromSrcset(const QString &srcset);

    // Tests: with the fast path off the page is read by the byte-by-byte reference scanner
    // (HtmlByteScanner) instead of HtmlScanner; results must not differ.
    static void setFastPathForTesting(bool enabled);

protected:
    HlvnParser();

    // Link record building.
    void addURLToCollection(const QString &url);
    void addURLsToCollection(const QStringList &urls);
    void addLinkTextToCollection(const QString &text);
    void addAltTextToCollection(const QString &text);
    void addLinkedFileToCollection(const QString &url);
    void addFormActionToCollection(const QString &url);
    void addHeadingToCollection(const QString &heading, qint32 level);
    void underlineData();

    bool getNextByte();

    QByteArray m_data;
    qint64 m_l = 0;
    qint64 m_counter = 0;
    unsigned char m_aBuffer = 0;
    qint64 m_lastTagPassed = 0;
    HsStringEncoding m_useEncoding = 0;

    std::optional<QString> m_metatitle;
    QString m_metadescription;
    QString m_canonical;
    QString m_keywords;
    std::optional<QString> m_codebase;
    QString m_textContent;
    std::optional<QByteArray> m_textContentAsData;
    bool m_headContainsNoIndex = false;
    bool m_headContainsNoFollow = false;
    bool m_checkImages = false;
    bool m_plaintextMode = false;
    bool m_xmlMode = false;
    bool m_seoOn = false;
    bool m_nofollow = false;
    bool m_isScriptOrComment = false;
    qint64 m_wordCount = 0;
    std::optional<QString> m_metaRefreshURL;

    LinkRecordList m_records;  // closed link records
    std::optional<QStringList> m_headingCollection;
    LinkRecord m_currentDictionary;
    qint32 m_cursor = 0;
    qint32 m_subCursor = 0;

private:
    // The HTML pass is theirs: they fill the page facts and link records above.
    friend class HtmlByteScanner;
    friend class HtmlScanner;
    void bigKahunaPass();

    // Reads "trimWhitespace" at the first link and tells the records.
    bool trimsLinkUrls();

    static bool s_fastPath;
    mutable std::unique_ptr<PageTextChecks> m_textChecks;
    std::optional<bool> m_trimLinks;  // "trimWhitespace", read at the first link
    bool m_linkedFiles = false;  // "linkedFiles", read once per pass
    bool m_formActions = false;  // "formActions", read once per pass
};
