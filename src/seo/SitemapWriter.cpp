#include "SitemapWriter.h"

#include "HlvnConfigManager.h"
#include "HttpDate.h"
#include "SitemapRules.h"
#include "UserDefaults.h"

#include <array>

namespace {

// The markup, measured when compiling: a character literal would be measured at every use.
constexpr QStringView kUrlOpen = u"\t<url>\n\t\t<loc>";
constexpr QStringView kLocClose = u"</loc>\n";
constexpr QStringView kUrlClose = u"\t</url>\n";
constexpr QStringView kLastmodOpen = u"\t\t<lastmod>";
constexpr QStringView kLastmodClose = u"</lastmod>\n";
constexpr QStringView kChangefreqOpen = u"\t\t<changefreq>";
constexpr QStringView kChangefreqClose = u"</changefreq>\n";
constexpr QStringView kPriorityOpen = u"\t\t<priority>";
constexpr QStringView kPriorityClose = u"</priority>\n";
constexpr QStringView kImageOpen = u"\t\t<image:image>\n\t\t<image:loc>";
constexpr QStringView kImageLocClose = u"</image:loc>\n";
constexpr QStringView kImageTitleOpen = u"\t\t<image:title>";
constexpr QStringView kImageTitleClose = u"</image:title>\n";
constexpr QStringView kImageClose = u"\t\t</image:image>\n";

// The escape of one character of a value, or none when it stands as it is.
QStringView escapeOf(char16_t c)
{
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'"': return u"&quot;";
    case u'\'': return u"&apos;";
    default: return u"%20";
    }
}

// Which ASCII characters are escaped: the five XML ones, and the blank in URLs. Values are long and
// mostly plain, so they are scanned with a table and copied in runs.
constexpr std::array<bool, 128> escapedCharacters(bool url)
{
    std::array<bool, 128> table{};
    for (const char c : {'&', '<', '>', '"', '\''})
        table[size_t(c)] = true;
    table[size_t(' ')] = url;
    return table;
}

void appendWithEscapes(QString &out, QStringView text, bool url)
{
    static constexpr std::array<bool, 128> inValues = escapedCharacters(false);
    static constexpr std::array<bool, 128> inUrls = escapedCharacters(true);
    const std::array<bool, 128> &escaped = url ? inUrls : inValues;
    const char16_t *data = text.utf16();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = data[i];
        if (c >= 128 || !escaped[c])
            continue;
        out.append(text.mid(plainFrom, i - plainFrom));
        out.append(escapeOf(c));
        plainFrom = i + 1;
    }
    out.append(text.mid(plainFrom));
}

} // namespace

SitemapSettings SitemapSettings::fromDefaults(const UserDefaults &defaults, const SitemapChoices &choices)
{
    SitemapSettings settings;
    settings.includeLastmod = defaults.boolForKey(QStringLiteral("includeLastmod"));
    settings.includeImages = defaults.boolForKey(QStringLiteral("includeimagesinsitemap"));
    settings.uniqueImages = defaults.boolForKey(QStringLiteral("uniqueimagesinsitemap"));
    const QString stored = defaults.stringForKey(QStringLiteral("XMLSitemapTemplate"));
    if (!stored.isEmpty())
        settings.templateText = stored;
    settings.choices = choices;
    return settings;
}

SitemapWriter::SitemapWriter(const SitemapSettings &settings, HlvnConfigManager *rules)
    : settings(settings), rules(rules),
      documentTemplate(SitemapTemplate::make(settings.templateText, settings.includeImages))
{
}

void SitemapWriter::appendEscaped(QString &out, QStringView text)
{
    appendWithEscapes(out, text, false);
}

void SitemapWriter::appendEscapedUrl(QString &out, QStringView url)
{
    appendWithEscapes(out, url, true);
}

QString SitemapWriter::imageTitle(const QString &linkText)
{
    const qsizetype marker = linkText.indexOf(u'[');
    if (marker < 0)
        return linkText;
    // The parser's usual form, "[alt]: " and the alt text, without a copy to cut from.
    static const QString alt = QStringLiteral("[alt]:");
    if (marker == 0 && linkText.startsWith(alt) && linkText.indexOf(u'[', 1) < 0)
        return linkText.sliced(alt.size());
    QString title = linkText;
    title.remove(alt);
    title.remove(QStringLiteral("[linked file]"));
    return title;
}

QString SitemapWriter::dateText(const QDate &date)
{
    const int year = date.year(), month = date.month(), day = date.day();
    const char16_t text[] = {char16_t(u'0' + year / 1000 % 10), char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),   char16_t(u'0' + year % 10),
                             u'-',                              char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),       u'-',
                             char16_t(u'0' + day / 10),         char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QStringList SitemapWriter::getXMLSitemap(const RecordList &pages, const std::optional<RecordList> &imageList)
{
    if (settings.includeImages && imageList)
        fileImages(*imageList, pages.size());
    for (const Record &page : pages) {
        if (page)
            appendEntry(*page);
    }
    if (count > 0)
        closeFile();
    return closed;
}

// Each page's images in first-seen order, each image URL once per page. Image URLs are numbered so
// that pages and the written set compare numbers, not texts.
void SitemapWriter::fileImages(const RecordList &imageList, qsizetype pages)
{
    QHash<QString, qsizetype> urlNumbers;
    urlNumbers.reserve(imageList.size());
    imagesByPage.reserve(pages);
    images.reserve(size_t(imageList.size()));
    for (const Record &record : imageList) {
        if (!record)
            continue;
        // Numbers are stored from 1, so that a new entry (0) is told apart in one lookup.
        qsizetype &number = urlNumbers[record->getLinkUrl()];
        if (number == 0)
            number = urlNumbers.size();
        const qsizetype index = qsizetype(images.size());
        images.push_back({record.get(), number - 1, 0, QString()});
        for (const QString &page : record->getOnPageUrlArray()) {
            FiledImages &filed = imagesByPage[page];
            const qsizetype url = images.back().urlNumber;
            if (std::none_of(filed.cbegin(), filed.cend(), [&](qsizetype other) { return images[size_t(other)].urlNumber == url; })) {
                filed.append(index);
                ++images.back().filings;
            }
        }
    }
    written.assign(size_t(urlNumbers.size()), false);
}

void SitemapWriter::appendEntry(const VaraZadorirUrl &page)
{
    if (count == 0) {
        // The next file holds about as much as the last one did.
        current.reserve(closed.isEmpty() ? 0 : closed.last().size());
        current += documentTemplate.head();
    }
    const QString url = page.getActualLinkUrl();
    current += kUrlOpen;
    appendEscapedUrl(current, url);
    current += kLocClose;
    if (settings.includeLastmod)
        appendLastmod(page);
    const bool changeFrequency = settings.choices.changeFrequencyTag != 0;
    const bool priority = settings.choices.priorityTitle != u"None";
    if (changeFrequency || priority) {
        const std::optional<QVariantMap> rule = rules ? rules->ruleThatApplies(url) : std::nullopt;
        if (changeFrequency)
            appendElement(kChangefreqOpen, SitemapRules::changeFrequency(rule, page, settings.choices.changeFrequencyTitle),
                          kChangefreqClose);
        if (priority)
            appendElement(kPriorityOpen, SitemapRules::priority(rule, page), kPriorityClose);
    }
    if (settings.includeImages)
        appendImages(url);
    current += kUrlClose;
    ++count;
    if (count >= maxUrlsPerFile || current.size() - documentTemplate.head().size() > maxFileLength)
        closeFile();
}

void SitemapWriter::appendLastmod(const VaraZadorirUrl &page)
{
    const std::optional<QString> header = page.getTargetLastModified();
    if (!header)
        return;
    if (const std::optional<qint64> moment = HttpDate::secondsSinceEpoch(*header))
        appendElement(kLastmodOpen, dateText(localDate(*moment)), kLastmodClose);
}

QDate SitemapWriter::localDate(qint64 secondsSinceEpoch)
{
    constexpr qint64 day = 86400;
    constexpr qint64 julianDayOf1970 = 2440588;
    const auto dayOf = [](qint64 seconds) { return seconds >= 0 ? seconds / day : (seconds - day + 1) / day; };
    const auto offsetAt = [this](qint64 seconds) {
        return settings.zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    };
    const qint64 utcDay = dayOf(secondsSinceEpoch);
    auto known = dayOffsets.constFind(utcDay);
    if (known == dayOffsets.cend()) {
        const int atStart = offsetAt(utcDay * day);
        known = dayOffsets.insert(utcDay, atStart == offsetAt(utcDay * day + day - 1) ? std::optional(atStart) : std::nullopt);
    }
    const int offset = known->has_value() ? **known : offsetAt(secondsSinceEpoch);
    return QDate::fromJulianDay(julianDayOf1970 + dayOf(secondsSinceEpoch + offset));
}

void SitemapWriter::appendElement(QStringView open, QStringView value, QStringView close)
{
    current += open;
    appendEscaped(current, value);
    current += close;
}

void SitemapWriter::appendImages(const QString &pageUrl)
{
    const auto filed = imagesByPage.constFind(pageUrl);
    if (filed == imagesByPage.cend())
        return;
    for (const qsizetype index : *filed) {
        Image &image = images[size_t(index)];
        if (settings.uniqueImages) {
            if (written[size_t(image.urlNumber)])
                continue;
            written[size_t(image.urlNumber)] = true;
        }
        appendImage(image);
    }
}

void SitemapWriter::appendImage(Image &image)
{
    if (!image.entry.isNull()) {
        current += image.entry;
        return;
    }
    const qsizetype start = current.size();
    current += kImageOpen;
    appendEscapedUrl(current, image.record->getLinkUrl());
    current += kImageLocClose;
    const QString title = imageTitle(image.record->getLinkText());
    if (!title.isEmpty())
        appendElement(kImageTitleOpen, title, kImageTitleClose);
    current += kImageClose;
    // An image on many pages, listed on each, is made once.
    if (!settings.uniqueImages && image.filings > 1)
        image.entry = current.sliced(start);
}

void SitemapWriter::closeFile()
{
    current += documentTemplate.tail();
    closed.append(std::move(current));
    current = QString();
    count = 0;
}
