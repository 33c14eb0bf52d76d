/*
 * Drives two passes over one page's bytes. The head loop stops at the head's end, the body's start
 * or the last byte; finishHead then stores in the page the counter from which startBody resumes.
 */
#include "HtmlByteScanner.h"

#include "UserDefaults.h"

HtmlByteScanner::HtmlByteScanner(HlvnParser &page, Buffers &buffers)
    : m_page(page),
      m_buf(buffers),
      m_url(buffers.source),
      m_data(reinterpret_cast<const unsigned char *>(page.m_data.constData())),
      m_l(page.m_l),
      m_encoding(page.m_useEncoding),
      m_seoOn(page.m_seoOn),
      m_checkImages(page.m_checkImages)
{
}

void HtmlByteScanner::scan()
{
    HeadState h = startHead();
    while (!h.headEnded && !h.bodyStarted && h.counter != m_l)
        headStep(h);
    finishHead(h);

    // Must outlive the loop: s.text points into it until finishBody moves it into the page.
    QByteArray textBuffer;
    BodyState s = startBody(h, textBuffer);
    while (s.counter != m_l) {
        // A false answer means no recogniser was under way, so tagSeq can stay false until the
        // next '<'.
        if (bodyStep(s))
            s.tagSeq = elementRecogniserBusy(s);
    }
    finishBody(s, textBuffer);
}

HtmlByteScanner::BodySettings HtmlByteScanner::readBodySettings()
{
    UserDefaults &defaults = UserDefaults::standard();
    BodySettings b;
    b.consolidate = defaults.boolForKey(QStringLiteral("parserContentConsolidateWhitespace"));
    b.includeAlt = defaults.boolForKey(QStringLiteral("parserContentIncludeAltText"));
    b.ignoreNav = defaults.boolForKey(QStringLiteral("parserContentIgnoreNav"));
    b.ignoreHeader = defaults.boolForKey(QStringLiteral("parserContentIgnoreHeader"));
    // ignoreHeader covers footers too.
    b.ignoring = b.ignoreNav || b.ignoreHeader;
    b.headingLevelMax = defaults.integerForKey(QStringLiteral("headingLevelMax"));
    b.logAltOverflow = hsLogEnabled(1);
    return b;
}
