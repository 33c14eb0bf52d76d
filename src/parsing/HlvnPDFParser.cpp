#include "HlvnPDFParser.h"

#include "Log.h"

#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <poppler-annotation.h>
#include <poppler-link.h>
#include <poppler-qt6.h>

namespace {

// The PDF library reports every oddity of a damaged file on standard error; those lines belong in the
// detailed trace, not in the console at every verbosity.
void pdfLibraryMessage(const QString &message, const QVariant &)
{
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral("PDF: %1").arg(message));
}

void routePdfLibraryMessages()
{
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(pdfLibraryMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
}

}  // namespace

std::unique_ptr<HlvnPDFParser> HlvnPDFParser::initWithData(const std::optional<QByteArray> &data)
{
    if (!data) {
        hsLog(1, QStringLiteral("HlvnPDFParser: data is invalid"));
        return nullptr;
    }
    std::unique_ptr<HlvnPDFParser> parser(new HlvnPDFParser);
    parser->m_data = *data;
    parser->m_l = data->size();
    parser->m_linkCollection.reserve(10);
    parser->m_linkTextCollection.reserve(10);
    parser->readLinks();
    return parser;
}

void HlvnPDFParser::readLinks()
{
    if (m_data.isEmpty())
        return;
    routePdfLibraryMessages();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(m_data);
    // A document that needs a password to open shows nothing of its pages.
    if (!document || document->isLocked())
        return;

    const int pages = document->numPages();
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        const std::vector<std::unique_ptr<Poppler::Annotation>> annotations =
            page->annotations({Poppler::Annotation::ALink});
        for (const std::unique_ptr<Poppler::Annotation> &annotation : annotations) {
            if (!annotation || annotation->subType() != Poppler::Annotation::ALink)
                continue;
            const auto *link = static_cast<const Poppler::LinkAnnotation *>(annotation.get());
            const Poppler::Link *destination = link->linkDestination();
            // A link to a place inside the document carries no URL.
            if (!destination || destination->linkType() != Poppler::Link::Browse)
                continue;
            const QString url = static_cast<const Poppler::LinkBrowse *>(destination)->url();
            if (url.isEmpty())
                continue;

            // The library gives the rectangle as fractions of the page; the text is asked for in points.
            const QRectF bounds = annotation->boundary().normalized();
            const QRectF points(bounds.x() * size.width() - 2.0, bounds.y() * size.height() - 2.0,
                                bounds.width() * size.width() + 4.0, bounds.height() * size.height() + 4.0);
            const QString text = page->text(points);
            m_linkTextCollection.append(text.isNull() ? QString(QLatin1String("")) : text);
            m_linkCollection.append(url);
        }
    }
}

std::optional<QString> HlvnPDFParser::getNextHref()
{
    if (m_posInLinkArray < m_linkCollection.size())
        return m_linkCollection.at(m_posInLinkArray++);
    return std::nullopt;
}

QString HlvnPDFParser::getLinkText() const
{
    if (m_posInLinkArray <= 0 || m_posInLinkArray > m_linkTextCollection.size())
        return QString(QLatin1String(""));
    return m_linkTextCollection.at(m_posInLinkArray - 1);
}
