#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QNetworkCookieJar;

// Reads what a form login needs from a login page: the action of the page's form and one record per
// input tag (name, value, hidden or not), in page order. The page is scanned once as raw bytes, in the
// same style as the page parser: per-keyword recognisers, value buffers that keep at most 998 bytes, and
// text made only when a value is complete.
//
// The parser only extracts. The action comes back as written (character references decoded, nothing
// else): the caller percent-decodes it, resolves it against the page's URL and must check that the
// result lies on the crawled site's own host before sending anything there.
class HlvnFormFieldParser {
public:
    // One input tag. Each part is present only when the tag had it.
    struct InputRecord {
        std::optional<QString> name;
        std::optional<QString> value;  // may be empty
        bool hidden = false;           // "hidden" occurs somewhere in the tag, in any case

        // Keys "name", "value" and "hidden" (YES), each only when present.
        QVariantMap toDictionary() const;
        bool operator==(const InputRecord &) const = default;
    };

    // Fetches the login page (blocking the calling thread for up to 60 seconds; the request runs on a
    // worker thread) and reads its form. With a cookie jar, the jar's cookies for the URL are sent and the
    // cookies the site sets are stored back into it. Redirects are followed (never from https to http).
    // nullptr for a refused path extension (DOC, MOV, WAV, MP3, ZIP, MPG, MP4, PDF; no request is made),
    // a URL that cannot be made or is not http(s), no bytes, or a Content-Type that is missing or does
    // not contain "html".
    static std::unique_ptr<HlvnFormFieldParser> initWithUrl(const QString &url, QNetworkCookieJar *cookies = nullptr);
    // Reads the form of page bytes already fetched; nullptr for empty data. The text encoding is UTF-8
    // unless the page declares a charset the page parser knows.
    static std::unique_ptr<HlvnFormFieldParser> initWithData(const QByteArray &data);

    // The input records, in page order.
    const QList<InputRecord> &getCollection() const { return m_collection; }
    // The action of the last form tag whose action was not empty; nullopt when there was none.
    const std::optional<QString> &getFormAction() const { return m_formAction; }
    HsStringEncoding getUseEncoding() const { return m_useEncoding; }

    // Bytes to text with the parser's encoding first (see HlvnParser::unescapedStringFromBuffer).
    QString unescapedStringFromBuffer(const char *buffer, qint32 length, bool returnsAreSeparators) const;
    QString unescapedStringFromBuffer(const char *buffer, qint32 length) const;
    static QString unescapeEntities(const QString &text);

private:
    HlvnFormFieldParser() = default;

    struct FormPass;
    bool getNextByte();
    void bigKahunaPass();
    void addNameToCollection(const QString &name);
    void addValueToCollection(const QString &value);
    void addHiddenToCollection();
    void underlineData();

    QByteArray m_data;
    qint64 m_l = 0;
    std::optional<QString> m_formAction;
    qint64 m_counter = 0;
    unsigned char m_aBuffer = 0;
    HsStringEncoding m_useEncoding = HsEncoding::UTF8;
    QList<InputRecord> m_collection;
    InputRecord m_currentDictionary;
};
