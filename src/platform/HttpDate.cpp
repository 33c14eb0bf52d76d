#include "HttpDate.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// What the words and numbers of a text said; -1 or 0 where nothing said it yet.
struct DateParts {
    int year = -1;
    bool twoDigitYear = false;
    int month = 0;
    int day = -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool timeSet = false;
    std::optional<int> offsetSeconds;
};

// The word in lower-case ASCII; empty when it holds anything but ASCII letters or is longer than any
// name below (a fixed buffer: every date has several words, and folding case through Qt is slow).
std::string_view loweredWord(QStringView word, std::array<char, 9> &buffer)
{
    if (word.size() > qsizetype(buffer.size()))
        return {};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= u'A' && c <= u'Z')
            buffer[size_t(i)] = char(c - u'A' + 'a');
        else if (c >= u'a' && c <= u'z')
            buffer[size_t(i)] = char(c);
        else
            return {};
    }
    return {buffer.data(), size_t(word.size())};
}

// A name or its three-letter abbreviation; the first three letters are compared as one number.
bool isNameOrAbbreviation(std::string_view word, std::string_view name)
{
    const auto firstThree = [](std::string_view w) { return (unsigned(w[0]) << 16) | (unsigned(w[1]) << 8) | unsigned(w[2]); };
    if (word.size() < 3 || firstThree(word) != firstThree(name))
        return false;
    return word.size() == 3 || word == name;
}

// Month 1-12 of an English name or its three-letter abbreviation ("sept" too); 0 for any other word.
int monthOf(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> names = {"january", "february", "march",     "april",
                                                               "may",     "june",     "july",      "august",
                                                               "september", "october", "november", "december"};
    for (size_t i = 0; i < names.size(); ++i) {
        if (isNameOrAbbreviation(word, names[i]))
            return int(i) + 1;
    }
    return word == "sept" ? 9 : 0;
}

bool isWeekday(std::string_view word)
{
    static constexpr std::array<std::string_view, 7> names = {"monday", "tuesday", "wednesday", "thursday",
                                                              "friday", "saturday", "sunday"};
    return std::any_of(names.begin(), names.end(), [word](std::string_view name) { return isNameOrAbbreviation(word, name); });
}

// Offset in hours of the zone names HTTP and mail dates use.
std::optional<int> namedZoneHours(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, int>, 12> zones = {{
        {"gmt", 0}, {"utc", 0}, {"ut", 0}, {"z", 0}, {"est", -5}, {"edt", -4},
        {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7},
    }};
    for (const auto &[name, hours] : zones) {
        if (word == name)
            return hours;
    }
    return std::nullopt;
}

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The value of a text of one to four ASCII digits; -1 for any other text.
int digitsValue(QStringView text)
{
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "+hhmm", "+hh:mm" or "+hh".
bool readOffset(QStringView token, DateParts &parts)
{
    if (parts.offsetSeconds)
        return false;
    const int sign = token.front() == u'-' ? -1 : 1;
    QStringView digits = token.mid(1);
    const bool colon = digits.size() == 5 && digits[2] == u':';
    const int hours = digits.size() >= 2 ? digitsValue(digits.left(2)) : -1;
    const int minutes = digits.size() == 2 ? 0 : digitsValue(digits.mid(colon ? 3 : 2));
    if ((digits.size() != 2 && digits.size() != 4 && !colon) || hours < 0 || minutes < 0 || hours > 14 || minutes > 59)
        return false;
    parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
    return true;
}

// "h:mm", "hh:mm:ss", fractions of a second dropped.
bool readTime(QStringView token, DateParts &parts)
{
    if (parts.timeSet)
        return false;
    const qsizetype first = token.indexOf(u':');
    const qsizetype second = token.indexOf(u':', first + 1);
    if (second >= 0 && token.indexOf(u':', second + 1) >= 0)
        return false;
    const QStringView hour = token.left(first);
    const QStringView minute = second < 0 ? token.mid(first + 1) : token.mid(first + 1, second - first - 1);
    QStringView seconds = second < 0 ? QStringView(u"0") : token.mid(second + 1);
    if (const qsizetype dot = seconds.indexOf(u'.'); dot > 0 && allDigits(seconds.mid(dot + 1)))
        seconds = seconds.left(dot);
    parts.hour = hour.size() <= 2 ? digitsValue(hour) : -1;
    parts.minute = minute.size() == 2 ? digitsValue(minute) : -1;
    const int second60 = seconds.size() <= 2 ? digitsValue(seconds) : -1;
    // A leap second is the last second of its minute.
    parts.second = qMin(second60, 59);
    parts.timeSet = true;
    return parts.hour >= 0 && parts.hour < 24 && parts.minute >= 0 && parts.minute < 60 && second60 >= 0 &&
           second60 <= 60;
}

bool readNumber(QStringView token, DateParts &parts)
{
    if (token.size() == 4 && parts.year < 0) {
        parts.year = digitsValue(token);
        return true;
    }
    if (token.size() > 2)
        return false;
    if (parts.day < 0) {
        parts.day = digitsValue(token);
        return true;
    }
    if (parts.year >= 0)
        return false;
    parts.year = digitsValue(token);
    parts.twoDigitYear = true;
    return true;
}

bool readWord(QStringView text, DateParts &parts)
{
    std::array<char, 9> buffer;
    const std::string_view word = loweredWord(text, buffer);
    if (word.empty())
        return false;
    if (const int month = monthOf(word)) {
        if (parts.month != 0)
            return false;
        parts.month = month;
        return true;
    }
    if (isWeekday(word))
        return true;
    if (const std::optional<int> hours = namedZoneHours(word); hours && !parts.offsetSeconds) {
        parts.offsetSeconds = *hours * 3600;
        return true;
    }
    return false;
}

// One piece of a date written with "-" or "/" ("06-Nov-94"): a number or a word.
bool readDatePiece(QStringView piece, DateParts &parts)
{
    return allDigits(piece) ? readNumber(piece, parts) : readWord(piece, parts);
}

bool readToken(QStringView token, DateParts &parts)
{
    if ((token.front() == u'+' || token.front() == u'-') && token.size() > 1)
        return parts.timeSet && readOffset(token, parts);
    if (token.contains(u':'))
        return readTime(token, parts);
    if (allDigits(token))
        return readNumber(token, parts);
    if (token.contains(u'-') || token.contains(u'/')) {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= token.size(); ++i) {
            if (i < token.size() && token[i] != u'-' && token[i] != u'/')
                continue;
            if (i == start || !readDatePiece(token.mid(start, i - start), parts))
                return false;
            start = i + 1;
        }
        return true;
    }
    return readWord(token, parts);
}

// A moment read from a text: its calendar date and time as written, and the text's offset from UTC.
struct ReadMoment {
    QDate date;
    int secondsOfDay = 0;
    int offsetSeconds = 0;
};

std::optional<ReadMoment> assemble(const DateParts &parts)
{
    if (parts.year < 0 || parts.month == 0 || parts.day < 0)
        return std::nullopt;
    // UTC: the local date would read the zone files for every date, and a day either way does not
    // move a 100-year window.
    const int year = parts.twoDigitYear ? HttpDate::fullYear(parts.year, QDateTime::currentDateTimeUtc().date().year()) : parts.year;
    const QDate date(year, parts.month, parts.day);
    if (!date.isValid())
        return std::nullopt;
    return ReadMoment{date, parts.hour * 3600 + parts.minute * 60 + parts.second, parts.offsetSeconds.value_or(0)};
}

// "1994-11-06", "1994-11-06T08:49:37Z", "1994-11-06 08:49:37.5+01:00".
std::optional<ReadMoment> readIso(const QString &text)
{
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ]+(\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?))?\s*(Z|UTC|GMT|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    DateParts parts;
    parts.year = m.captured(1).toInt();
    parts.month = m.captured(2).toInt();
    parts.day = m.captured(3).toInt();
    if (parts.month < 1 || parts.month > 12)
        return std::nullopt;
    if (m.capturedLength(4) > 0 && !readTime(m.capturedView(4), parts))
        return std::nullopt;
    const QStringView zone = m.capturedView(5);
    if (!zone.isEmpty() && !(zone.front().isLetter() ? readWord(zone, parts) : readOffset(zone, parts)))
        return std::nullopt;
    return assemble(parts);
}

} // namespace

int HttpDate::fullYear(int twoDigits, int currentYear)
{
    // The one year with these last digits from 49 years back to 50 ahead.
    const int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50)
        return year - 100;
    return year < currentYear - 49 ? year + 100 : year;
}

namespace {

// The form HTTP tells servers to send, "Sun, 06 Nov 1994 08:49:37 GMT", read at fixed places; none
// for any other text, which the general reader then takes.
std::optional<ReadMoment> readFixdate(QStringView text)
{
    if (text.size() != 29 || text[3] != u',' || text[4] != u' ' || text[7] != u' ' || text[11] != u' ' ||
        text[16] != u' ' || text[19] != u':' || text[22] != u':' || text[25] != u' ' || text.sliced(26) != u"GMT")
        return std::nullopt;
    std::array<char, 9> buffer;
    const std::string_view weekday = loweredWord(text.first(3), buffer);
    if (weekday.empty() || !isWeekday(weekday))
        return std::nullopt;
    DateParts parts;
    parts.month = monthOf(loweredWord(text.sliced(8, 3), buffer));
    parts.day = digitsValue(text.sliced(5, 2));
    parts.year = digitsValue(text.sliced(12, 4));
    if (parts.month == 0 || parts.day < 0 || parts.year < 0 || !readTime(text.sliced(17, 8), parts))
        return std::nullopt;
    return assemble(parts);
}

std::optional<ReadMoment> read(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<ReadMoment> fixdate = readFixdate(trimmed))
        return fixdate;
    if (trimmed.front().isDigit() && trimmed.size() >= 8 && trimmed.at(4) == u'-')
        return readIso(trimmed);
    DateParts parts;
    const QStringView view(trimmed);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && !view[i].isSpace() && view[i] != u',')
            continue;
        if (i > start && !readToken(view.mid(start, i - start), parts))
            return std::nullopt;
        start = i + 1;
    }
    return assemble(parts);
}

} // namespace

std::optional<QDateTime> HttpDate::parse(const QString &text)
{
    const std::optional<ReadMoment> moment = read(text);
    if (!moment)
        return std::nullopt;
    return QDateTime(moment->date, QTime::fromMSecsSinceStartOfDay(moment->secondsOfDay * 1000), Qt::OffsetFromUTC,
                     moment->offsetSeconds);
}

std::optional<qint64> HttpDate::secondsSinceEpoch(const QString &text)
{
    const std::optional<ReadMoment> moment = read(text);
    if (!moment)
        return std::nullopt;
    constexpr qint64 julianDayOf1970 = 2440588;
    return (moment->date.toJulianDay() - julianDayOf1970) * 86400 + moment->secondsOfDay - moment->offsetSeconds;
}
