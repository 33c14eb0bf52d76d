/*
 * Packs links into three append-only stores: characters go to texts, one span per URL to urls, and
 * per link a record that notes the index of its first URL. A record does not store where its URLs
 * end; that follows from where the next record starts, so URLs and records must be added together
 * and in order. The readers slice texts by span, and the views they return last only until the
 * next add changes the buffer.
 */
#include "LinkRecordList.h"

#include <algorithm>

void LinkRecordList::reserve(size_t count)
{
    records.reserve(count);
    urls.reserve(count);
}

LinkRecordList::Span LinkRecordList::pack(QStringView text)
{
    // The start is taken before the append: with 5 characters stored, packing "abc" gives {5, 3}.
    // Empty text gets size 0, which stays distinct from kAbsent.
    const Span span{quint32(texts.size()), quint32(text.size())};
    texts.append(text);
    return span;
}

std::optional<QString> LinkRecordList::textOf(Span span) const
{
    if (span.size == Span::kAbsent)
        return std::nullopt;
    return QString(texts.constData() + span.at, span.size);
}

void LinkRecordList::add(const QStringList &recordUrls, const std::optional<QString> &linkText,
                         const std::optional<QString> &altText, bool nofollow)
{
    Record record;
    record.firstUrl = quint32(urls.size());
    for (const QString &url : recordUrls)
        urls.push_back(pack(url));
    // A text that is not given keeps the default span, whose size is kAbsent, so textOf answers
    // nullopt for it rather than an empty string.
    if (linkText)
        record.linkText = pack(*linkText);
    if (altText)
        record.altText = pack(*altText);
    record.nofollow = nofollow;
    records.push_back(record);
}

void LinkRecordList::addLink(const QString &url, const QString &linkText, bool nofollow)
{
    Record record;
    record.firstUrl = quint32(urls.size());
    urls.push_back(pack(url));
    record.linkText = pack(linkText);
    record.nofollow = nofollow;
    records.push_back(record);
}

size_t LinkRecordList::urlCountOf(size_t record) const
{
    // With first URLs 0, 2, 2 and five URLs in all, the counts are 2, 0 and 3; the last run ends
    // at the list's end.
    const size_t end = record + 1 < records.size() ? records[record + 1].firstUrl : urls.size();
    return end - records[record].firstUrl;
}

// The search never steps back, so from must not lie past the record sought.
size_t LinkRecordList::recordOfUrl(size_t n, size_t from) const
{
    // The last record that starts at or before URL n: records without a URL start where the next does.
    size_t at = from;
    // A forward walk mostly stays in its record or goes on to the next.
    for (int step = 0; step < 4 && at + 1 < records.size() && records[at + 1].firstUrl <= n; ++step)
        ++at;
    if (at + 1 < records.size() && records[at + 1].firstUrl <= n) {
        // Finds the first record starting after n; the one before it holds n. Record at already
        // starts at or before n, so the result cannot fall below it.
        const auto after = std::upper_bound(records.begin() + qsizetype(at), records.end(), n,
                                            [](size_t url, const Record &record) { return url < record.firstUrl; });
        at = size_t(after - records.begin()) - 1;
    }
    return at;
}

QStringView LinkRecordList::storedUrl(size_t n) const
{
    return QStringView(texts.constData() + urls[n].at, urls[n].size);
}

QStringView LinkRecordList::url(size_t n) const
{
    const QStringView stored = storedUrl(n);
    if (!trimUrls)
        return stored;
    const auto trimmable = [](QChar c) { return c == u'\'' || c == u'"' || c == u' '; };
    qsizetype a = 0, b = stored.size();
    // Text made up only of quotes and spaces brings a up to b and yields an empty view.
    while (a < b && trimmable(stored[a]))
        ++a;
    while (b > a && trimmable(stored[b - 1]))
        --b;
    return stored.sliced(a, b - a);
}

QString LinkRecordList::iteratorText(size_t record) const
{
    const Record &r = records[record];
    if (r.linkText.size != Span::kAbsent && r.linkText.size > 0)
        return QString(texts.constData() + r.linkText.at, r.linkText.size);
    if (r.altText.size != Span::kAbsent && r.altText.size > 0)
        return QStringLiteral("[alt]: ").append(QStringView(texts.constData() + r.altText.at, r.altText.size));
    return QString(QLatin1String(""));
}
