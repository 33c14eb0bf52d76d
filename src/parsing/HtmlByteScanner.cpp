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

    QByteArray textBuffer;
    BodyState s = startBody(h, textBuffer);
    while (s.counter != m_l) {
        if (bodyStep(s))
            s.tagSeq = elementRecogniserBusy(s);
    }
    finishBody(s, textBuffer);
}

void HtmlByteScanner::readBodySettings()
{
    UserDefaults &defaults = UserDefaults::standard();
    m_body.consolidate = defaults.boolForKey(QStringLiteral("parserContentConsolidateWhitespace"));
    m_body.includeAlt = defaults.boolForKey(QStringLiteral("parserContentIncludeAltText"));
    m_body.ignoreNav = defaults.boolForKey(QStringLiteral("parserContentIgnoreNav"));
    m_body.ignoreHeader = defaults.boolForKey(QStringLiteral("parserContentIgnoreHeader"));
    m_body.ignoring = m_body.ignoreNav || m_body.ignoreHeader;
    m_body.headingLevelMax = defaults.integerForKey(QStringLiteral("headingLevelMax"));
    m_body.logAltOverflow = hsLogEnabled(1);
}
