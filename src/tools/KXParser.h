#pragma once

#include "KXStyledText.h"
#include "RobotByteScanner.h"
#include "StrictUrl.h"
#include "TextRange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class HlvnDbItem;
class PageTextChecks;

// The robot view's parser of one page: it holds the page's bytes and reads them with the byte scanner
// it is built on, to show the page as a search robot reads it. Its parts:
// - iteration: the page's links, frames and images one per call (or the entries of a plain URL list
//   or an XML sitemap), the text of each, element texts and nested XML items (KXParserIteration.cpp),
//   and a copy of the page with one link's anchors styled (KXParserHighlight.cpp);
// - loading and head facts: a synchronous fetch, bytes handed in or a local file; title, base,
//   description, keywords, canonical, robots flags, meta tags, h1 headings (KXParser.cpp, KXParserHead.cpp);
// - the text a robot reads (KXParserText.cpp) and its rendering as styled text with heading levels and
//   inline notes (KXParserRendering.cpp);
// - spelling and grammar counts of that text (KXParserSpelling.cpp).
//
// Every scan moves the one cursor; callers reset() to start from the beginning. A text that may be
// absent is a std::optional (none at the end of the data). Threads: one thread at a time, the caller's;
// initWithUrl blocks that thread for the fetch (the request itself runs on a worker thread).
// Failures are answered with none or the empty text and a log line; there are no error reports.
class KXParser : public RobotByteScanner {
public:
    // A parser without a page.
    KXParser();
    ~KXParser() override;

    // ---- Loading
    // Fetches the page (GET, 60-second time-out, the given User-Agent). None for the refused file kinds
    // (DOC, MOV, WAV, MP3, ZIP, MPG, MP4, PDF), an address that is not an http(s) URL, a failed fetch,
    // or a Content-Type that is missing or does not contain "html".
    static std::unique_ptr<KXParser> initWithUrl(const QString &url, const QString &userAgentString);
    // A parser over the bytes; none when there are none. withSEO reads description, keywords,
    // canonical and headings; checkNoIndex and checkNofollow read the robots words of the head.
    static std::unique_ptr<KXParser> initWithData(const std::optional<QByteArray> &data,
                                                  const QString &userAgentString, bool withSEO, bool cachePage,
                                                  bool checkNoIndex, bool checkNofollow,
                                                  HsStringEncoding useEncoding);
    // Loads a local file as a plain URL list ("~" expanded); an unreadable file leaves no bytes.
    void initWithFilePath(const QString &path);

    void setPlainTextMode() { m_plaintextmode = true; }
    void setXMLMode();
    void cachePage() {}
    void curlUpAndDie() {}

    // ---- Iteration
    // The next link, area or frame value (and with images, image sources) from the cursor; none at the
    // end. With trim, quotes and blanks are cut from both ends of a value.
    std::optional<QString> getNextHref(bool images, bool trim);
    // The text of the value returned last: anchor text or alt text; called at most once per value.
    std::optional<QString> getLinkText();
    // The text from the cursor to the next tag.
    std::optional<QString> getData();
    std::optional<QString> getNextXml();
    std::optional<QString> getNextHttp();
    std::optional<QString> getNextImg();
    std::optional<QString> getNextScriptSrc();
    // The next item of a nested XML file.
    std::shared_ptr<HlvnDbItem> getItem(const void *sender = nullptr);
    // The page's bytes with every anchor that points at the link carrying the style text, and a base
    // tag written into the head when the page has none. None when no head tag is found.
    std::optional<QByteArray> highlightBadink(const QString &link, const QString &style, const QString &baseHref,
                                              bool ignoringQS, bool trim);
    // The cursor at the first byte of an 'href' (or 'zref') value of the current tag.
    bool moveToStartOfUrl();

    const std::optional<StrictUrl> &getBaseHref(const void * = nullptr) const { return m_codebase; }
    bool lastLinkWasNofollow() const { return m_nofollow; }
    bool getlastWasImg() const { return m_lastWasImg; }
    const QStringList &getHeadingList() const { return m_headingList; }
    bool getShouldBeIndexed() const { return m_shouldBeIndexed; }
    qint32 getInitialStatus() const { return m_initialStatus; }

    // ---- Head facts (each scans from the cursor)
    QString findTitle(const void *sender = nullptr);
    std::optional<QString> findBaseHref(const void *sender = nullptr);
    std::optional<QString> findNextLinkHref(const void *sender = nullptr);
    void findKeywordsAndDescription(const void *sender = nullptr);
    QString findHeadings(const void *sender = nullptr);
    QStringList findMetaTags(const void *sender = nullptr);
    bool headContainsNoIndex(const void *sender = nullptr);
    bool headContainsNoFollow(const void *sender = nullptr);

    std::optional<QString> getTitle(const void * = nullptr) const { return m_metatitle; }
    std::optional<QString> getDescription(const void * = nullptr) const { return m_metadescription; }
    std::optional<QString> getKeywords(const void * = nullptr) const { return m_keywords; }
    std::optional<QString> getCanonical(const void * = nullptr) const { return m_canonical; }
    std::optional<QString> getHeadings(const void * = nullptr) const { return m_headings; }
    bool getHeadContainsNoFollow() const { return m_headContainsNofollow; }
    HsStringEncoding getUseEncoding() const { return m_useEncoding; }
    qint32 getEndHead() const { return m_endHead; }

    // ---- Text and rendering
    // The text a robot reads (never none; "" for a page over 10,000,000 bytes).
    QString getTextContent();
    // Rewrites the page bytes for rendering: line breaks before blocks, heading markers, inline notes.
    void preProcessForGlassify();
    // Inserts the UTF-8 bytes of the text at a byte index inside the page; the cursor moves on with it.
    void insertIntoData(const QString &text, qint32 atPoint);
    // The font size of a heading level when a heading font is set.
    float headingSizeForLevel(long level) const;
    // The text split into lines and styled; refills the heading list.
    KXStyledText getPostProcessedTextContent();

    // ---- Spelling and grammar of the text
    long getSpellingCount(const void *sender = nullptr);
    TextRange getFirstSpelling();
    TextRange getNextSpelling();
    TextRange getFirstGrammar();
    TextRange getNextGrammar();
    std::optional<QVariantList> getGrammarDetails() const;
    void spellingCursorBackTo(const TextRange &range);
    long getGrammarCount(const void *sender = nullptr);
    // The checks behind the operations above (tests hand it their own checkers).
    PageTextChecks &getTextChecks();

private:
    // Iteration pieces.
    std::optional<QString> anchorValue(bool trim);
    std::optional<QString> frameValue(bool trim);
    std::optional<QString> imageValue(bool trim);
    bool skipScript();
    bool captureAlt(QByteArray &text);
    std::optional<QString> anchorText();
    std::optional<QString> sourceValue(bool (RobotByteScanner::*recogniser)(), const char *noDataLine);
    std::optional<QString> finishText(const QByteArray &text) const;
    std::optional<QString> hrefValueOfTag(bool baseTag);
    // Loading and head pieces.
    void startScanner();
    static std::optional<QString> baseValueCompleted(QString value);
    template <typename Test>
    bool scanHead(Test test);
    QString collectHeading();
    // Rendering pieces.
    void writeNote(const QString &link);
    std::optional<QString> resolved(const QString &link) const;

    bool m_plaintextmode = false;
    bool m_xmlmode = false;
    bool m_lastWasImg = false;
    bool m_lastWasFrame = false;
    bool m_nofollow = false;
    bool m_followNofollow = false;
    bool m_headContainsNofollow = false;
    bool m_shouldBeIndexed = false;
    qint32 m_initialStatus = 0;
    qint32 m_indent = 0;
    QString m_grandParent{QLatin1String("")};
    QString m_parent{QLatin1String("")};
    QString m_lastTagName{QLatin1String("")};
    std::optional<QString> m_content;
    std::optional<StrictUrl> m_codebase;
    QStringList m_headingList;

    std::optional<QString> m_metatitle;
    std::optional<QString> m_metadescription;
    std::optional<QString> m_keywords;
    std::optional<QString> m_canonical;
    std::optional<QString> m_headings;

    std::unique_ptr<PageTextChecks> m_textChecks;
};
