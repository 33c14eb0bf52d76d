#pragma once

#include <QString>

#include <optional>

// The document a sitemap file's url entries go into: the stored template ("XMLSitemapTemplate") when
// it has an urlset end tag, else the built-in one. It is cut once where the entries go, so that each
// file is its head, its entries and its tail. Pure; any thread.
class SitemapTemplate {
public:
    static QString sitemapNamespace() { return QStringLiteral("http://www.sitemaps.org/schemas/sitemap/0.9"); }
    static QString imageNamespace() { return QStringLiteral("http://www.google.com/schemas/sitemap-image/1.1"); }
    // Six lines: the XML declaration, the urlset start tag, a comment, two empty lines, the end tag.
    static QString builtIn();

    // The stored text (none or "" for the built-in template). With images the urlset start tag
    // declares the image namespace unless it already does.
    static SitemapTemplate make(const std::optional<QString> &stored, bool images);

    QString wrap(const QString &entries) const;
    const QString &head() const { return m_head; }
    const QString &tail() const { return m_tail; }

private:
    QString m_head;
    QString m_tail;
};
