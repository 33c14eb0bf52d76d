#pragma once

#include "SitemapTemplate.h"
#include "SitemapUrlTable.h"
#include "VaraZadorirUrl.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <vector>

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
// One object is one run. Main thread, like the page store it reads; while it files images, workers
// of the global thread pool read the image records too, and the run waits for them. Nothing fails
// (a Last-Modified text that is not a date just gives no lastmod).
class SitemapWriter {
public:
    using Record = VaraZadorirUrl::Ptr;
    using RecordList = QList<Record>;

    static constexpr int maxUrlsPerFile = 50000;
    static constexpr qsizetype maxFileLength = 10000000;

    // The rules come from the configuration manager (none: no rules).
    SitemapWriter(const SitemapSettings &settings, HlvnConfigManager *rules);
    // The page table refers to the writer's own list of page URLs.
    SitemapWriter(const SitemapWriter &) = delete;
    SitemapWriter &operator=(const SitemapWriter &) = delete;

    // The file texts; empty without pages. Images are filed under every page they occur on.
    QStringList getXMLSitemap(const RecordList &pages, const std::optional<RecordList> &images);

    // Appends the text with "&", "<", ">", '"' and "'" escaped.
    static void appendEscaped(QString &out, QStringView text);
    // The same with every blank written "%20" (URLs).
    static void appendEscapedUrl(QString &out, QStringView url);
    // An image's title: its link text without the parser's "[alt]:" and "[linked file]" markers.
    static QString imageTitle(const QString &linkText);
    // "yyyy-MM-dd", the form of every date in sitemaps and their index.
    static QString dateText(const QDate &date);

private:
    // One image record of the run: the index of the first image record with its URL (the same for
    // every record of that URL), how many pages it is filed under, and its entry text once made,
    // for an image written repeatedly.
    struct Image {
        const VaraZadorirUrl *record;
        qsizetype urlNumber;
        int filings = 0;
        QString entry;
    };
    // One image (index into images, the same as in the image list) met on the page at a position of the page list.
    struct Filing {
        quint32 page;
        quint32 image;
    };

    void fileImages(const RecordList &images);
    std::vector<Filing> filingsOf(const RecordList &images, qsizetype first, qsizetype last) const;
    // The first position of the page with the URL, or -1; last is the position found before.
    qsizetype findPage(const QString &url, qsizetype last) const;
    void groupByPage(const std::vector<Filing> &filings);
    void appendEntry(const VaraZadorirUrl &page, const QString &url, qsizetype position);
    void appendLastmod(const VaraZadorirUrl &page);
    // The calendar date of the moment in the settings' zone.
    QDate localDate(qint64 secondsSinceEpoch);
    // The value between its tags (the tab before the start tag and the line feed after the end tag included).
    void appendElement(QStringView open, QStringView value, QStringView close);
    void appendImages(qsizetype position);
    void appendImage(Image &image);
    void appendImageTitle(const QString &linkText);
    static void appendDate(QString &out, const QDate &date);
    void closeFile();

    SitemapSettings settings;
    HlvnConfigManager *rules;
    SitemapTemplate documentTemplate;

    // The current file's text from its head on, and its number of entries (0: no file open).
    QString current;
    int count = 0;
    QStringList closed;
    // By position in the page list: the page's URL (null for a missing page).
    std::vector<QString> pageUrls;
    // Pages sharing a URL share the images filed under the first of them.
    std::optional<SitemapUrlTable> samePages;
    std::vector<Image> images;
    // The images filed under the page at position p are filed[filedFrom[p]] up to filed[filedFrom[p + 1]],
    // in first-seen order, each image URL once.
    std::vector<qsizetype> filedFrom;
    std::vector<quint32> filed;
    // By URL number: written in this run already.
    std::vector<bool> written;
    // UTC day (since 1970) to the zone's offset all that day; none for a day on which it changes.
    // Asking the zone for every page would cost more than the rest of its entry.
    QHash<qint64, std::optional<int>> dayOffsets;
};
