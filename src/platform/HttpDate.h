#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Reads the dates servers send in HTTP headers such as "Last-Modified": the three HTTP forms
// ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"),
// and what servers send beside them: any letter case, extra blanks, no weekday or a wrong one, no
// time (midnight), a numeric zone ("+0200", "-05:00") or a named one (GMT, UTC, UT, Z and the North
// American zones), four-digit years in every form, and ISO 8601 dates ("1994-11-06T08:49:37Z").
// A text without a zone is in GMT, as HTTP dates are. A two-digit year is the year with those digits
// from 49 years before now to 50 after. Anything else (unknown words, impossible days or times) gives
// none. Pure; any thread.
class HttpDate {
public:
    // The moment, carrying the text's own offset from UTC: date() is the calendar date as written,
    // toTimeZone() the date somewhere else.
    static std::optional<QDateTime> parse(const QString &text);
    // The same moment as seconds since 1970 UTC: the cheaper form for a caller of many dates.
    static std::optional<qint64> secondsSinceEpoch(const QString &text);
    // Year of a two-digit year relative to the given current year.
    static int fullYear(int twoDigits, int currentYear);
};
