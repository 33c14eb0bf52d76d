#pragma once

#include "RobotByteScanner.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The link highlighter's reader of the page it fetched: the next link value (anchors, image-map areas
// and frames; comments and scripts passed over), the start of a tag's href value (hreflang passed
// over), the decoding of a collected value, the page's own base element and the html start tag. Tag
// navigation and the recognisers are the robot view's (RobotByteScanner); values are kept to 998 bytes.
// Counts no words. One scan at a time, on the owner's thread; the end of the page is answered with NO
// or none.
class HlvnHighlighterScanner : public RobotByteScanner {
public:
    HlvnHighlighterScanner();

    // The page to read (the cursor goes back to its start); none for a highlighter without a page.
    void setPage(const std::optional<QByteArray> &page);
    void setUseEncoding(HsStringEncoding encoding) { m_useEncoding = encoding; }
    void setCounter(qint64 counter) { m_counter = counter; }

    // The next link value, none when the page has no more. images: image sources count too (no
    // caller asks for them); trim: quotes and blanks cut from both ends.
    std::optional<QString> getNextHref(bool images, bool trim);
    // The cursor at the first byte of the current tag's next href (or zref) value.
    bool moveToStartOfUrl();
    // Decoded by the chain, references unescaped.
    QString urlStringFromBuffer(const char *bytes) const;
    // The href of the first base element from the cursor on: "" when the cursor reaches the end, none
    // without a page, at the end of the tags, or for a value that is not ASCII.
    std::optional<QString> findBaseHref(const void *sender = nullptr);
    bool isThisAHtmlTag();

private:
    static constexpr int kValueLimit = 998;

    std::optional<QString> collectValue(bool trim);
};
