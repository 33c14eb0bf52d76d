#pragma once

#include "HtmlByteScanner.h"

// The page parser's HTML pass as it runs: the steps of HtmlByteScanner, taken only by the bytes that
// can change something. Most bytes change nothing but the text and the word count: every recogniser
// that could see them is idle and no value is being read. Those bytes are consumed in tight loops
// (sixteen at a time where the markup allows), and look-aheads clear the commonest bytes that would
// start a recogniser only for it to fail at once. Its results must equal HtmlByteScanner's for every
// page and every setting; the parsing tests and the fuzz target compare the two.
class HtmlScanner : private HtmlByteScanner {
public:
    using HtmlByteScanner::Buffers;

    HtmlScanner(HlvnParser &page, Buffers &buffers);

    // Runs both passes over the whole page.
    void scan();

private:
    struct Fast;  // the fast path's own state, next to BodyState

    void run();

    // Head pass: skips the bytes no idle recogniser can take.
    void skipQuietHeadBytes(HeadState &h) const;

    // Body pass.
    void runBody(BodyState &s, Fast &f);
    const unsigned char *fastPathTable(BodyState &s, Fast &f);
    ValueBuffer *singleValueReader(const BodyState &s);
    bool elementRecognisersDieQuietly(BodyState &s, const Fast &f) const;
    // The quiet bytes from the cursor on, by the kind of place it is in.
    void scanQuiet(BodyState &s, Fast &f);
    void scanValue(BodyState &s, Fast &f);
    void scanTag(BodyState &s, Fast &f);
    void scanText(BodyState &s, Fast &f);
    void scanPlainText(BodyState &s, Fast &f, qint64 &words, bool &word);
    void scanFilteredText(BodyState &s, Fast &f, qint64 &words, bool &word);
    // Whether the byte at the cursor, which the table flags, may still go by the fast path.
    bool flaggedByteStays(BodyState &s, Fast &f, unsigned char c, bool hrefWatched);
    bool passes(BodyState &s, Fast &f, unsigned char c, unsigned char cls, bool hrefWatched);
    bool markedButQuiet(BodyState &s, Fast &f, unsigned char c, bool hrefWatched);
    // Fixed effects of the bytes the fast path stopped at; true when taken.
    bool shortcut(BodyState &s, Fast &f);
    bool anchorHrefEnds(BodyState &s, Fast &f);
    bool tagEnds(BodyState &s, Fast &f);
    bool quotedHrefStarts(BodyState &s, Fast &f);
    bool tagOpens(BodyState &s, Fast &f);
    bool anchorOpens(BodyState &s, Fast &f);
    bool anchorCloses(BodyState &s, Fast &f);
    void tagNameAhead(BodyState &s, Fast &f);
};
