#pragma once

#include "HlvnParser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The links of a PDF document, read through the same iterator as the links of an HTML page.
// Links are the document's link annotations that carry a URL, in page order and, within a page, in the
// order the page lists them; the link text is the page text under the annotation's rectangle grown by
// 2 points on every side. Everything is read when the parser is made; the opened document is not kept.
//
// No page pass runs, so every page fact inherited from HlvnParser answers empty (no title, no headings,
// word count 0, never noindex or nofollow), except the length, which is the size of the PDF in bytes.
class HlvnPDFParser : public HlvnParser {
public:
    // nullptr only when no data is given ("HlvnPDFParser: data is invalid" at verbosity 1). Bytes that
    // are no readable PDF (damaged, truncated, locked by a password) give a parser without links.
    static std::unique_ptr<HlvnPDFParser> initWithData(const std::optional<QByteArray> &data);

    // The next link's URL, and advances to it; nullopt after the last link (the position then stays).
    std::optional<QString> getNextHref() override;
    // The text of the link getNextHref answered last; "" before the first. Still the last link's text
    // after getNextHref has answered nullopt.
    QString getLinkText() const override;
    // PDF links are never nofollow.
    bool lastLinkWasNofollow() const override { return false; }
    // The links are read through the iterator only.
    std::optional<LinkRecordList> takeLinkRecords() override { return std::nullopt; }

    // Every link found, in document order, parallel lists.
    const QStringList &getLinkCollection() const { return m_linkCollection; }
    const QStringList &getLinkTextCollection() const { return m_linkTextCollection; }

private:
    HlvnPDFParser() = default;
    void readLinks();

    QStringList m_linkCollection;
    QStringList m_linkTextCollection;
    qint32 m_posInLinkArray = 0;
};
