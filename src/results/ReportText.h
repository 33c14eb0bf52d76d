#pragma once

#include <QString>

class VaraZadorirHub;

// The pieces of text the summary and the full report share. Every value taken from the crawl is
// HTML-escaped; an address becomes a link only when it is an http or https one. Main thread.
class ReportText {
public:
    // "<p>Scan of <a href = ...>...</a> started at ...</p>" (word "Scan" or "Crawl") for the crawl
    // list's first record. With an empty list the address typed for the crawl stands alone, without a
    // time.
    static QString introduction(const VaraZadorirHub &hub, const QString &word);
    // "%i links checked on %i page(s), %i bad", the two words localised.
    static QString linksLine(const VaraZadorirHub &hub);
    // The current local time as 12 digits, year to minute.
    static QString timeStamp();
};
