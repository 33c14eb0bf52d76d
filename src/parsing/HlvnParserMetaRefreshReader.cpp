/*
 * Answers meta refresh questions by handing the bytes to HlvnParser, either through its static
 * check or through a parser built for the one call.
 */
#include "HlvnParserMetaRefreshReader.h"

#include "HlvnParser.h"

bool HlvnParserMetaRefreshReader::pageIsMetaRefresh(const QByteArray &data)
{
    return HlvnParser::pageIsMetaRefresh(data);
}

HlvnMetaRefreshReader::Reading HlvnParserMetaRefreshReader::readFirstHref(const QByteArray &data,
                                                                           HsStringEncoding encoding)
{
    Reading reading;
    const std::unique_ptr<HlvnParser> parser = HlvnParser::initWithData(data, false, false, false, encoding, false);
    if (!parser)
        return reading;
    // Set before the href is read, so false means only that no parser could be made.
    reading.parsed = true;
    reading.href = parser->getNextHref();
    return reading;
}
