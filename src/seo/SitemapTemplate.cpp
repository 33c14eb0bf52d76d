#include "SitemapTemplate.h"

#include <QStringView>

namespace {

const QString kEndTag = QStringLiteral("</urlset>");
// A slip users make in their own templates, found when the proper end tag is not there.
const QString kSpacedEndTag = QStringLiteral("</ urlset>");

qsizetype endTagIn(const QString &text)
{
    const qsizetype at = text.indexOf(kEndTag);
    return at >= 0 ? at : text.indexOf(kSpacedEndTag);
}

// Only the urlset start tag is looked at: the declaration may be there already, and nothing else in
// the document (a comment, a crawled URL) says whether it is.
QString withImageNamespace(QString text)
{
    const qsizetype start = text.indexOf(QStringLiteral("<urlset"));
    if (start < 0)
        return text;
    const qsizetype close = text.indexOf(u'>', start + 7);
    if (close < 0 || QStringView(text).mid(start, close - start).contains(QStringLiteral("xmlns:image")))
        return text;
    text.insert(close, QStringLiteral("\n\txmlns:image=\"") + SitemapTemplate::imageNamespace() + QStringLiteral("\"\n"));
    return text;
}

} // namespace

QString SitemapTemplate::builtIn()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"") + sitemapNamespace() +
           QStringLiteral("\">\n<!-- created with Corvexa from https://www.hopscribe.example -->\n\n\n</urlset>");
}

SitemapTemplate SitemapTemplate::make(const std::optional<QString> &stored, bool images)
{
    QString text = stored && endTagIn(*stored) >= 0 ? *stored : builtIn();
    if (images)
        text = withImageNamespace(std::move(text));
    // The entries go before the line feed that leads to the end tag, so that the built-in layout
    // keeps one empty line on each side; without such a line feed, right before the end tag, never
    // inside the tag before it.
    const qsizetype end = endTagIn(text);
    const qsizetype at = end > 0 && text.at(end - 1) == u'\n' ? end - 1 : end;
    SitemapTemplate made;
    made.m_head = text.left(at);
    made.m_tail = text.mid(at);
    return made;
}

QString SitemapTemplate::wrap(const QString &entries) const
{
    QString out;
    out.reserve(m_head.size() + entries.size() + m_tail.size());
    out += m_head;
    out += entries;
    out += m_tail;
    return out;
}
