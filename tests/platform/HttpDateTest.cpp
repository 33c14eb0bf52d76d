/*
 * Checks that date texts from HTTP headers are read as the right moment, or as none. One table
 * drives a parameterised test in which each row is compared in UTC and, where the row gives it, by
 * the calendar date in its own zone. The seconds count is checked against the same moment, so the
 * two ways of reading a date cannot drift apart. A separate test covers the century chosen for
 * two-digit years.
 */
#include "CaseName.h"
#include "HttpDate.h"

#include <QDate>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char *name;
    const char *text;
    // The moment in UTC as "yyyy-MM-ddThh:mm:ss", "" when the text is not a date.
    const char *utc;
    // The calendar date as the text writes it (its own zone); only checked for dates.
    const char *written = "";
};

class HttpDateRead : public ::testing::TestWithParam<DateCase> {};

TEST_P(HttpDateRead, GivesTheMomentOrNone)
{
    const DateCase &c = GetParam();
    const std::optional<QDateTime> moment = HttpDate::parse(QString::fromUtf8(c.text));
    if (*c.utc == '\0') {
        // The message is built only if the check fails, which is when moment holds a value, so it
        // may be dereferenced here.
        EXPECT_FALSE(moment) << moment->toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(HttpDate::secondsSinceEpoch(QString::fromUtf8(c.text)));
        return;
    }
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")), QString::fromUtf8(c.utc));
    EXPECT_EQ(HttpDate::secondsSinceEpoch(QString::fromUtf8(c.text)), moment->toSecsSinceEpoch());
    // The moment has to keep the zone of the text. For 23:30 at -0500 the UTC date is already 7
    // November, while date() must still give the 6th.
    if (*c.written != '\0') {
        EXPECT_EQ(moment->date().toString(Qt::ISODate), QString::fromUtf8(c.written));
    }
}

// Offsets are subtracted to reach UTC: 01:00 at +02:00 becomes 23:00 the day before, and 20:00
// PST, eight hours behind, becomes 04:00 the day after. Second 60 is read as 59 and does not roll
// over into the new year. A wrong weekday is ignored, but a day the month does not have, an
// unknown zone or leftover text rejects the whole date.
const DateCase kDates[] = {
    // The three forms HTTP defines.
    {"fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37"},
    {"rfc 850", "Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37"},
    {"asctime", "Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37"},
    // What lenient readers meet in the wild.
    {"lower case and no weekday", "06 nov 1994 08:49:37 gmt", "1994-11-06T08:49:37"},
    {"wrong weekday still reads", "Mon, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37"},
    {"full month name and extra blanks", "  Sunday,  6  November 1994   08:49:37  UTC ", "1994-11-06T08:49:37"},
    {"four digit year in rfc 850 form", "Sunday, 06-Nov-1994 08:49:37 GMT", "1994-11-06T08:49:37"},
    {"numeric offset moves the moment", "Sun, 06 Nov 1994 23:30:00 -0500", "1994-11-07T04:30:00", "1994-11-06"},
    {"offset with a colon", "Sun, 06 Nov 1994 01:00:00 +02:00", "1994-11-05T23:00:00", "1994-11-06"},
    {"named american zone", "Sun, 06 Nov 1994 20:00:00 PST", "1994-11-07T04:00:00", "1994-11-06"},
    {"no time is midnight", "6 Nov 1994", "1994-11-06T00:00:00"},
    {"leap second", "Sat, 31 Dec 2016 23:59:60 GMT", "2016-12-31T23:59:59"},
    {"two digit year in the past century", "Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37"},
    {"two digit year in this century", "Wednesday, 21-Oct-15 07:28:00 GMT", "2015-10-21T07:28:00"},
    {"iso with zulu", "2015-10-21T07:28:00Z", "2015-10-21T07:28:00"},
    {"iso with offset and fraction", "2015-10-21 07:28:00.250+01:00", "2015-10-21T06:28:00", "2015-10-21"},
    {"iso date alone", "2015-10-21", "2015-10-21T00:00:00"},
    {"leap day", "Mon, 29 Feb 2016 12:00:00 GMT", "2016-02-29T12:00:00"},
    {"before 1970", "Thu, 01 Jan 1959 00:00:01 GMT", "1959-01-01T00:00:01"},
    // Not dates.
    {"empty", "", ""},
    {"blanks", "   ", ""},
    {"words", "yesterday-ish", ""},
    {"no month", "Sun, 06 1994 08:49:37 GMT", ""},
    {"no year", "Sun, 06 Nov 08:49:37 GMT", ""},
    {"impossible day", "Wed, 31 Feb 2015 07:28:00 GMT", ""},
    {"not a leap year", "Tue, 29 Feb 2015 12:00:00 GMT", ""},
    {"hour 24", "Sun, 06 Nov 1994 24:00:00 GMT", ""},
    {"minute 60", "Sun, 06 Nov 1994 08:60:00 GMT", ""},
    {"unknown zone", "Sun, 06 Nov 1994 08:49:37 XYZ", ""},
    {"two months", "Sun, 06 Nov Dec 1994 08:49:37 GMT", ""},
    {"two times", "Sun, 06 Nov 1994 08:49:37 09:00:00 GMT", ""},
    {"numbers only, day and month unclear", "06/11/1994", ""},
    {"iso month 13", "2015-13-01", ""},
    {"trailing garbage", "Sun, 06 Nov 1994 08:49:37 GMT; foo", ""},
};

// Every row runs as a test of its own, so one failing form does not hide the others.
INSTANTIATE_TEST_SUITE_P(Forms, HttpDateRead, ::testing::ValuesIn(kDates), ByCaseName());

TEST(HttpDate, TwoDigitYearsAreNeverMoreThanFiftyYearsAhead)
{
    struct Case {
        int twoDigits;
        int currentYear;
        int expected;
    };
    // The limit is 50 years ahead, inclusive. In 2026, 76 gives 2076, exactly 50 ahead, while 77
    // would be 51 ahead and falls back to 1977. The rows for 2099 show the same edge across a
    // century: 49 gives 2149, but 50 gives 2050.
    const Case cases[] = {
        {15, 2026, 2015}, {76, 2026, 2076}, {77, 2026, 1977}, {94, 2026, 1994}, {0, 2026, 2000}, {49, 2099, 2149},
        {50, 2099, 2050}, {51, 2099, 2051},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HttpDate::fullYear(c.twoDigits, c.currentYear), c.expected) << c.twoDigits << " in " << c.currentYear;
}

} // namespace
