#include "SitemapWriter.h"

#include "HlvnConfigManager.h"
#include "HttpDate.h"
#include "SitemapRules.h"
#include "UserDefaults.h"

namespace {

// The escape of one character of a value, or none when it stands as it is.
QStringView escapeOf(QChar c, bool url)
{
    switch (c.unicode()) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'"': return u"&quot;";
    case u'\'': return u"&apos;";
    case u' ': return url ? QStringView(u"%20") : QStringView();
    default: return {};
    }
}

void appendWithEscapes(QString &out, QStringView text, bool url)
{
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView escape = escapeOf(text[i], url);
        if (escape.isNull())
            continue;
        out.append(text.mid(plainFrom, i - plainFrom));
        out.append(escape);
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
    QString title = linkText;
    title.remove(QStringLiteral("[alt]:"));
    title.remove(QStringLiteral("[linked file]"));
    return title;
}

QStringList SitemapWriter::getXMLSitemap(const RecordList &pages, const std::optional<RecordList> &images)
{
    if (settings.includeImages && images)
        fileImages(*images);
    for (const Record &page : pages) {
        if (page)
            appendEntry(*page);
    }
    if (!current.isEmpty())
        closeFile();
    return closed;
}

// Each page's images in first-seen order, each image URL once per page.
void SitemapWriter::fileImages(const RecordList &images)
{
    for (const Record &image : images) {
        if (!image)
            continue;
        const QString url = image->getLinkUrl();
        for (const QString &page : image->getOnPageUrlArray()) {
            RecordList &filed = imagesByPage[page];
            const bool known = std::any_of(filed.cbegin(), filed.cend(),
                                           [&url](const Record &other) { return other->getLinkUrl() == url; });
            if (!known)
                filed.append(image);
        }
    }
}

void SitemapWriter::appendEntry(const VaraZadorirUrl &page)
{
    const QString url = page.getActualLinkUrl();
    current += u"\t<url>\n\t\t<loc>";
    appendEscapedUrl(current, url);
    current += u"</loc>\n";
    if (settings.includeLastmod)
        appendLastmod(page);
    const bool changeFrequency = settings.choices.changeFrequencyTag != 0;
    const bool priority = settings.choices.priorityTitle != u"None";
    if (changeFrequency || priority) {
        const std::optional<QVariantMap> rule = rules ? rules->ruleThatApplies(url) : std::nullopt;
        if (changeFrequency)
            appendElement(u"changefreq", SitemapRules::changeFrequency(rule, page, settings.choices.changeFrequencyTitle));
        if (priority)
            appendElement(u"priority", SitemapRules::priority(rule, page));
    }
    if (settings.includeImages)
        appendImages(url);
    current += u"\t</url>\n";
    ++count;
    if (count >= maxUrlsPerFile || current.size() > maxFileLength)
        closeFile();
}

void SitemapWriter::appendLastmod(const VaraZadorirUrl &page)
{
    const std::optional<QString> header = page.getTargetLastModified();
    if (!header)
        return;
    const std::optional<QDateTime> moment = HttpDate::parse(*header);
    if (!moment)
        return;
    const QDate date = moment->toTimeZone(settings.zone).date();
    appendElement(u"lastmod", QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()));
}

void SitemapWriter::appendElement(QStringView name, QStringView value)
{
    current += u"\t\t<";
    current += name;
    current += u'>';
    appendEscaped(current, value);
    current += u"</";
    current += name;
    current += u">\n";
}

void SitemapWriter::appendImages(const QString &pageUrl)
{
    const auto filed = imagesByPage.constFind(pageUrl);
    if (filed == imagesByPage.cend())
        return;
    for (const Record &image : *filed) {
        const QString url = image->getLinkUrl();
        if (settings.uniqueImages) {
            if (writtenImages.contains(url))
                continue;
            writtenImages.insert(url);
        }
        current += u"\t\t<image:image>\n\t\t<image:loc>";
        appendEscapedUrl(current, url);
        current += u"</image:loc>\n";
        const QString title = imageTitle(image->getLinkText());
        if (!title.isEmpty())
            appendElement(u"image:title", title);
        current += u"\t\t</image:image>\n";
    }
}

void SitemapWriter::closeFile()
{
    closed.append(documentTemplate.wrap(current));
    current.clear();
    count = 0;
}
