#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// The closed link records of a page, packed: every URL and text in one buffer, so that a page of a
// million links costs a few large allocations rather than several small ones per link. The parser's
// HTML pass fills it; the page's link extraction may take it over whole rather than copy the links.
//
// The URLs of all records are numbered in record order; a record holds a run of them (maybe none).
// Not thread-safe to fill; once filled, any number of threads may read it.
class LinkRecordList {
public:
    // Room for this many records (and as many URLs) before the lists grow.
    void reserve(size_t records);
    void add(const QStringList &urls, const std::optional<QString> &linkText, const std::optional<QString> &altText,
             bool nofollow);
    // A record of one URL whose link text is already the one the link iterator answers.
    void addLink(const QString &url, const QString &linkText, bool nofollow);

    size_t recordCount() const { return records.size(); }
    size_t urlCount() const { return urls.size(); }
    bool isEmpty() const { return records.empty(); }

    size_t firstUrlOf(size_t record) const { return records[record].firstUrl; }
    size_t urlCountOf(size_t record) const;
    // The record holding URL n; from records at or after from, for a walk that goes forward.
    size_t recordOfUrl(size_t n, size_t from = 0) const;
    // URL n as stored.
    QStringView storedUrl(size_t n) const;
    // URL n as the link iterator answers it: trimmed of quotes and spaces at both ends when
    // setTrimsUrls says so.
    QStringView url(size_t n) const;
    std::optional<QString> linkText(size_t record) const { return textOf(records[record].linkText); }
    std::optional<QString> altText(size_t record) const { return textOf(records[record].altText); }
    // The text the link iterator answers for a record's URLs: its link text, else "[alt]: " and its
    // alt text, else "".
    QString iteratorText(size_t record) const;
    bool nofollow(size_t record) const { return records[record].nofollow; }

    // Whether url() trims quotes and spaces (the parser's "trimWhitespace" setting).
    void setTrimsUrls(bool trim) { trimUrls = trim; }

private:
    struct Span {
        quint32 at = 0;
        quint32 size = kAbsent;
        static constexpr quint32 kAbsent = 0xffffffffu;
    };
    struct Record {
        quint32 firstUrl = 0;
        Span linkText;
        Span altText;
        bool nofollow = false;
    };
    Span pack(QStringView text);
    std::optional<QString> textOf(Span span) const;

    std::vector<Record> records;
    std::vector<Span> urls;
    QString texts;
    bool trimUrls = false;
};
