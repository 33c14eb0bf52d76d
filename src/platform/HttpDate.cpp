#include "HttpDate.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <array>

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

// Month 1-12 of an English name or its three-letter abbreviation ("Sept" too); 0 for any other word.
int monthOf(QStringView word)
{
    static const std::array<QStringView, 12> names = {u"january", u"february", u"march",     u"april",
                                                      u"may",     u"june",     u"july",      u"august",
                                                      u"september", u"october", u"november", u"december"};
    for (int i = 0; i < 12; ++i) {
        const QStringView name = names[size_t(i)];
        if (word.compare(name.left(3), Qt::CaseInsensitive) == 0 || word.compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return word.compare(u"sept", Qt::CaseInsensitive) == 0 ? 9 : 0;
}

bool isWeekday(QStringView word)
{
    static const std::array<QStringView, 7> names = {u"monday", u"tuesday", u"wednesday", u"thursday",
                                                     u"friday", u"saturday", u"sunday"};
    for (const QStringView name : names) {
        if (word.compare(name.left(3), Qt::CaseInsensitive) == 0 || word.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Offset in hours of the zone names HTTP and mail dates use.
std::optional<int> namedZoneHours(QStringView word)
{
    static const std::array<std::pair<QStringView, int>, 12> zones = {{
        {u"GMT", 0}, {u"UTC", 0}, {u"UT", 0}, {u"Z", 0}, {u"EST", -5}, {u"EDT", -4},
        {u"CST", -6}, {u"CDT", -5}, {u"MST", -7}, {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7},
    }};
    for (const auto &[name, hours] : zones) {
        if (word.compare(name, Qt::CaseInsensitive) == 0)
            return hours;
    }
    return std::nullopt;
}

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// "+hhmm", "+hh:mm" or "+hh".
bool readOffset(QStringView token, DateParts &parts)
{
    if (parts.offsetSeconds)
        return false;
    const int sign = token.front() == u'-' ? -1 : 1;
    QString digits = token.mid(1).toString();
    digits.remove(u':');
    if (!allDigits(digits) || (digits.size() != 2 && digits.size() != 4))
        return false;
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() == 4 ? digits.mid(2).toInt() : 0;
    if (hours > 14 || minutes > 59)
        return false;
    parts.offsetSeconds = sign * (hours * 3600 + minutes * 60);
    return true;
}

// "h:mm", "hh:mm:ss", fractions of a second dropped.
bool readTime(QStringView token, DateParts &parts)
{
    if (parts.timeSet)
        return false;
    const QList<QStringView> fields = token.split(u':');
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    QStringView seconds = fields.size() == 3 ? fields[2] : QStringView(u"0");
    if (const qsizetype dot = seconds.indexOf(u'.'); dot > 0 && allDigits(seconds.mid(dot + 1)))
        seconds = seconds.left(dot);
    if (!allDigits(fields[0]) || fields[0].size() > 2 || !allDigits(fields[1]) || fields[1].size() != 2 ||
        !allDigits(seconds) || seconds.size() > 2)
        return false;
    parts.hour = fields[0].toInt();
    parts.minute = fields[1].toInt();
    // A leap second is the last second of its minute.
    parts.second = qMin(seconds.toInt(), 59);
    parts.timeSet = true;
    return parts.hour < 24 && parts.minute < 60 && seconds.toInt() <= 60;
}

bool readNumber(QStringView token, DateParts &parts)
{
    if (token.size() == 4 && parts.year < 0) {
        parts.year = token.toInt();
        return true;
    }
    if (token.size() > 2)
        return false;
    if (parts.day < 0) {
        parts.day = token.toInt();
        return true;
    }
    if (parts.year >= 0)
        return false;
    parts.year = token.toInt();
    parts.twoDigitYear = true;
    return true;
}

bool readWord(QStringView word, DateParts &parts)
{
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

std::optional<QDateTime> assemble(const DateParts &parts)
{
    if (parts.year < 0 || parts.month == 0 || parts.day < 0)
        return std::nullopt;
    const int year = parts.twoDigitYear ? HttpDate::fullYear(parts.year, QDate::currentDate().year()) : parts.year;
    const QDate date(year, parts.month, parts.day);
    const QTime time(parts.hour, parts.minute, parts.second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone(parts.offsetSeconds.value_or(0)));
}

// "1994-11-06", "1994-11-06T08:49:37Z", "1994-11-06 08:49:37.5+01:00".
std::optional<QDateTime> parseIso(const QString &text)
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

std::optional<QDateTime> HttpDate::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.front().isDigit() && trimmed.size() >= 8 && trimmed.at(4) == u'-')
        return parseIso(trimmed);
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
