#include "SitemapWriter.h"

#include "HlvnConfigManager.h"
#include "HttpDate.h"
#include "SitemapRules.h"
#include "UserDefaults.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>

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

// By position in the list: the image's URL, null for a missing record (a null URL is a text like
// any other here).
std::vector<QString> imageUrlsOf(const SitemapWriter::RecordList &imageList)
{
    std::vector<QString> urls;
    urls.reserve(size_t(imageList.size()));
    for (const SitemapWriter::Record &record : imageList) {
        const QString url = record ? record->getLinkUrl() : QString();
        urls.push_back(record && url.isNull() ? QStringLiteral("") : url);
    }
    return urls;
}

// The parser's markers in link texts, which image titles leave out.
const QString kAltMarker = QStringLiteral("[alt]:");
const QString kLinkedFileMarker = QStringLiteral("[linked file]");

// The image title of the parser's usual link texts, as a part of the text: one without a marker,
// "[alt]:" and the alt text, or "[linked file]" alone. None for any other text.
std::optional<QStringView> usualTitle(const QString &linkText)
{
    const qsizetype marker = linkText.indexOf(u'[');
    if (marker < 0)
        return QStringView(linkText);
    if (marker == 0 && linkText.startsWith(kAltMarker) && linkText.indexOf(u'[', 1) < 0)
        return QStringView(linkText).sliced(kAltMarker.size());
    if (linkText == kLinkedFileMarker)
        return QStringView();
    return std::nullopt;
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
    if (const std::optional<QStringView> usual = usualTitle(linkText))
        return usual->size() == linkText.size() ? linkText : usual->toString();
    QString title = linkText;
    title.remove(kAltMarker);
    title.remove(kLinkedFileMarker);
    return title;
}

QString SitemapWriter::dateText(const QDate &date)
{
    QString text;
    appendDate(text, date);
    return text;
}

void SitemapWriter::appendDate(QString &out, const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    const char16_t text[] = {char16_t(u'0' + year / 1000 % 10), char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),   char16_t(u'0' + year % 10),
                             u'-',                              char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),       u'-',
                             char16_t(u'0' + day / 10),         char16_t(u'0' + day % 10)};
    out.append(reinterpret_cast<const QChar *>(text), 10);
}

QStringList SitemapWriter::getXMLSitemap(const RecordList &pages, const std::optional<RecordList> &imageList)
{
    pageUrls.reserve(size_t(pages.size()));
    for (const Record &page : pages)
        pageUrls.push_back(page ? page->getActualLinkUrl() : QString());
    if (settings.includeImages && imageList)
        fileImages(*imageList);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i])
            appendEntry(*pages[i], pageUrls[size_t(i)], i);
    }
    if (count > 0)
        closeFile();
    return closed;
}

// Each page's images in first-seen order, each image URL once per page. Image URLs and pages are
// numbered by where they first occur, so that pages and the written set compare numbers, not texts.
void SitemapWriter::fileImages(const RecordList &imageList)
{
    // The image and page tables are independent and take about as long, so the images' is built on
    // a worker meanwhile.
    std::vector<QString> imageUrls;
    std::optional<SitemapUrlTable> sameImages;
    QFuture<void> imagesNumbered = QtConcurrent::run([&] {
        imageUrls = imageUrlsOf(imageList);
        sameImages.emplace(imageUrls);
    });
    samePages.emplace(pageUrls);
    imagesNumbered.waitForFinished();
    images.reserve(size_t(imageList.size()));
    for (qsizetype i = 0; i < imageList.size(); ++i)
        images.push_back({imageList[i].get(), sameImages->firstOf(i), 0, QString()});
    // Reading the records' page lists takes most of the time; the second half is read on a worker.
    const qsizetype half = imageList.size() / 2;
    QFuture<std::vector<Filing>> later = QtConcurrent::run([&] { return filingsOf(imageList, half, imageList.size()); });
    std::vector<Filing> filings = filingsOf(imageList, 0, half);
    const std::vector<Filing> rest = later.result();
    filings.insert(filings.end(), rest.begin(), rest.end());
    groupByPage(filings);
    written.assign(imageUrls.size(), false);
}

// The pages of the images from first to last, in order.
std::vector<SitemapWriter::Filing> SitemapWriter::filingsOf(const RecordList &imageList, qsizetype first, qsizetype last) const
{
    std::vector<Filing> filings;
    filings.reserve(size_t(last - first));
    qsizetype lastPage = -1;
    for (qsizetype i = first; i < last; ++i) {
        if (!imageList[i])
            continue;
        for (const QString &page : imageList[i]->getOnPageUrlArray()) {
            if (const qsizetype position = findPage(page, lastPage); position >= 0) {
                filings.push_back({quint32(position), quint32(i)});
                lastPage = position;
            }
        }
    }
    return filings;
}

// The images of a crawl mostly name their pages in the page list's order, so the page after the
// last one found, and that one again, are tried before the table.
qsizetype SitemapWriter::findPage(const QString &url, qsizetype last) const
{
    for (const qsizetype guess : {last + 1, last}) {
        if (guess >= 0 && size_t(guess) < pageUrls.size() && !pageUrls[size_t(guess)].isNull() &&
            pageUrls[size_t(guess)] == url)
            return samePages->firstOf(guess);
    }
    return samePages->find(url);
}

// A counting sort by page that keeps the order within each page, then each page's repeated image
// URLs dropped.
void SitemapWriter::groupByPage(const std::vector<Filing> &filings)
{
    filedFrom.assign(pageUrls.size() + 1, 0);
    for (const Filing &filing : filings)
        ++filedFrom[filing.page + 1];
    for (size_t i = 1; i < filedFrom.size(); ++i)
        filedFrom[i] += filedFrom[i - 1];
    filed.resize(filings.size());
    std::vector<qsizetype> next(filedFrom.begin(), filedFrom.end() - 1);
    for (const Filing &filing : filings)
        filed[size_t(next[filing.page]++)] = filing.image;
    qsizetype kept = 0;
    for (size_t page = 0; page + 1 < filedFrom.size(); ++page) {
        const qsizetype from = filedFrom[page], to = filedFrom[page + 1];
        filedFrom[page] = kept;
        for (qsizetype i = from; i < to; ++i) {
            Image &image = images[filed[size_t(i)]];
            const auto same = [&](quint32 other) { return images[other].urlNumber == image.urlNumber; };
            if (std::none_of(filed.begin() + filedFrom[page], filed.begin() + kept, same)) {
                filed[size_t(kept++)] = filed[size_t(i)];
                ++image.filings;
            }
        }
    }
    filedFrom.back() = kept;
}

void SitemapWriter::appendEntry(const VaraZadorirUrl &page, const QString &url, qsizetype position)
{
    if (count == 0) {
        // The next file holds about as much as the last one did.
        current.reserve(closed.isEmpty() ? 0 : closed.last().size());
        current += documentTemplate.head();
    }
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
    if (settings.includeImages && samePages)
        appendImages(position);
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
    if (const std::optional<qint64> moment = HttpDate::secondsSinceEpoch(*header)) {
        // A date has nothing to escape.
        current += kLastmodOpen;
        appendDate(current, localDate(*moment));
        current += kLastmodClose;
    }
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

void SitemapWriter::appendImages(qsizetype position)
{
    const size_t page = size_t(samePages->firstOf(position));
    for (qsizetype i = filedFrom[page]; i < filedFrom[page + 1]; ++i) {
        Image &image = images[filed[size_t(i)]];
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
    appendImageTitle(image.record->getLinkText());
    current += kImageClose;
    // An image on many pages, listed on each, is made once.
    if (!settings.uniqueImages && image.filings > 1)
        image.entry = current.sliced(start);
}

// The title element, unless the title is empty; the usual titles are written without a copy.
void SitemapWriter::appendImageTitle(const QString &linkText)
{
    const std::optional<QStringView> usual = usualTitle(linkText);
    const QString other = usual ? QString() : imageTitle(linkText);
    const QStringView title = usual ? *usual : QStringView(other);
    if (!title.isEmpty())
        appendElement(kImageTitleOpen, title, kImageTitleClose);
}

void SitemapWriter::closeFile()
{
    current += documentTemplate.tail();
    closed.append(std::move(current));
    current = QString();
    count = 0;
}
