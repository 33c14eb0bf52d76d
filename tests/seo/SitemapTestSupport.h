#pragma once

#include "HlvnConfigManager.h"
#include "VaraZadorirUrl.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <optional>

// A sitemap page: its effective URL, clicks from the start page, Last-Modified header and own
// change frequency.
inline VaraZadorirUrl::Ptr sitemapPage(const QString &url, int distance = 0,
                                       const std::optional<QString> &lastModified = std::nullopt,
                                       const std::optional<QString> &changeFrequency = std::nullopt)
{
    VaraZadorirUrl::Ptr page = VaraZadorirUrl::initWithOwner(nullptr);
    page->setLinkUrl(url, false);
    page->setDistanceFromHome(distance);
    page->setTargetLastModified(lastModified);
    page->setChangeFrequency(changeFrequency);
    return page;
}

// An image record found on the given pages, with the link text the parser gave it.
inline VaraZadorirUrl::Ptr sitemapImage(const QString &url, const QString &linkText, const QStringList &onPages)
{
    VaraZadorirUrl::Ptr image = VaraZadorirUrl::initWithOwner(nullptr);
    image->setLinkUrl(url, false);
    image->setIsImage(true);
    for (const QString &page : onPages)
        image->addOnPageUrl(page);
    image->setLinkText(linkText);
    return image;
}

// Sitemap rules keyed by the exact URL they are about, and the site's start address.
class RuleBook : public HlvnConfigManager {
public:
    QHash<QString, QVariantMap> rules;
    QString startingUrl;
    std::optional<QString> savedDirectory;
    std::optional<QString> savedFilename;
    int saveCalls = 0;

    std::optional<QVariantMap> ruleThatApplies(const QString &url) override
    {
        const auto it = rules.constFind(url);
        return it == rules.cend() ? std::nullopt : std::optional<QVariantMap>(*it);
    }
    QString getStartingUrlForCurrentSite(QObject * = nullptr) override { return startingUrl; }
    QString getSitemapSaveDirectory() override { return QStringLiteral("/start/folder"); }
    QString getSitemapSaveFilename() override { return QStringLiteral("start.xml"); }
    void setSitemapSaveDirectory(const std::optional<QString> &path) override
    {
        ++saveCalls;
        savedDirectory = path;
    }
    void setSitemapSaveFilename(const std::optional<QString> &name) override { savedFilename = name; }
};

inline QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

// Compares with tests/fixtures/seo/sitemaps/<name> byte for byte. HS_WRITE_GOLDEN=1 writes the file
// instead, for a change whose new output has been read and found right.
inline void expectGolden(const QString &name, const QString &text)
{
    const QString path = QStringLiteral(HS_FIXTURES "/seo/sitemaps/") + name;
    if (qEnvironmentVariableIntValue("HS_WRITE_GOLDEN") == 1) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text.toUtf8());
        return;
    }
    EXPECT_EQ(text.toStdString(), readText(path).toStdString()) << name.toStdString();
}

// Reads the whole document with namespaces on: an undeclared prefix (image:) is an error. Answers
// the number of elements of each local name in the namespace given.
inline QHash<QString, int> expectWellFormed(const QString &text, const QString &rootName)
{
    QHash<QString, int> counts;
    QXmlStreamReader reader(text);
    bool rootSeen = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            EXPECT_EQ(reader.name().toString(), rootName);
            rootSeen = true;
        }
        ++counts[reader.namespaceUri().toString() + u'|' + reader.name().toString()];
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    EXPECT_TRUE(rootSeen);
    return counts;
}
