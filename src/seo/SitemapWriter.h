#pragma once

#include "SitemapTemplate.h"
#include "VaraZadorirUrl.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

class HlvnConfigManager;
class UserDefaults;

// The sitemap window's two pop-ups as the window last showed them. Change frequency: tag 0 writes
// none, tags 1-7 are "always" to "never" (the title is what is written). Priority: "None" writes none,
// any other title writes priorities. A store without a window writes neither.
struct SitemapChoices {
    int changeFrequencyTag = 0;
    QString changeFrequencyTitle;
    QString priorityTitle = QStringLiteral("None");
};

// Everything a sitemap run reads besides the pages: the settings and the pop-ups, and the time zone
// the last-modification dates are written in.
struct SitemapSettings {
    bool includeLastmod = false;
    bool includeImages = false;
    bool uniqueImages = false;
    std::optional<QString> templateText;
    SitemapChoices choices;
    QTimeZone zone = QTimeZone::systemTimeZone();

    // "includeLastmod", "includeimagesinsitemap", "uniqueimagesinsitemap" and "XMLSitemapTemplate".
    static SitemapSettings fromDefaults(const UserDefaults &defaults, const SitemapChoices &choices);
};

// Turns a crawl's sitemap pages into the texts of XML sitemap files (Sitemaps protocol 0.9, with the
// image extension 1.1 when images are included), one text per file, in the pages' order. A file is
// closed after 50,000 entries or as soon as its entries are longer than 10,000,000 UTF-16 units; the
// entry that reaches a limit stays in the file it closes. Every value is XML-escaped; blanks in page
// and image URLs are written "%20". Writes no file and changes no page.
//
// One object is one run. Main thread, like the page store it reads; nothing fails (a Last-Modified
// text that is not a date just gives no lastmod).
class SitemapWriter {
public:
    using Record = VaraZadorirUrl::Ptr;
    using RecordList = QList<Record>;

    static constexpr int maxUrlsPerFile = 50000;
    static constexpr qsizetype maxFileLength = 10000000;

    // The rules come from the configuration manager (none: no rules).
    SitemapWriter(const SitemapSettings &settings, HlvnConfigManager *rules);

    // The file texts; empty without pages. Images are filed under every page they occur on.
    QStringList getXMLSitemap(const RecordList &pages, const std::optional<RecordList> &images);

    // Appends the text with "&", "<", ">", '"' and "'" escaped.
    static void appendEscaped(QString &out, QStringView text);
    // The same with every blank written "%20" (URLs).
    static void appendEscapedUrl(QString &out, QStringView url);
    // An image's title: its link text without the parser's "[alt]:" and "[linked file]" markers.
    static QString imageTitle(const QString &linkText);

private:
    void fileImages(const RecordList &images);
    void appendEntry(const VaraZadorirUrl &page);
    void appendLastmod(const VaraZadorirUrl &page);
    void appendElement(QStringView name, QStringView value);
    void appendImages(const QString &pageUrl);
    void closeFile();

    SitemapSettings settings;
    HlvnConfigManager *rules;
    SitemapTemplate documentTemplate;

    QString current;
    int count = 0;
    QStringList closed;
    QHash<QString, RecordList> imagesByPage;
    QSet<QString> writtenImages;
};
