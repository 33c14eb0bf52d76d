// KXParser: the page rewritten for the robot view (line breaks, heading markers, inline notes) and its
// text styled line by line.
#include "KXParser.h"

#include "Log.h"
#include "URLEncoding.h"
#include "UserDefaults.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>

namespace {

// Announces a heading of level N: N of these in front of its tag, and so at the start of its line.
constexpr QChar kHeadingMarker(0x0001);

bool settingIsOn(const QString &key)
{
    UserDefaults &d = UserDefaults::standard();
    return d.objectExists(key) && d.boolForKey(key);
}

// Works on plain text matches, not on parsed tags. Breaks and markers go in front of the opening
// tags, outside the angle brackets, because getTextContent leaves out what stands inside them.
void rewriteForRendering(QString &text)
{
    static const QString markers(7, kHeadingMarker);
    const QString replacements[][2] = {
        {QStringLiteral("<p"), QStringLiteral("\n\n<p")},
        {QStringLiteral("<div"), QStringLiteral("\n\n<div")},
        {QStringLiteral("<br>"), QStringLiteral("\n")},
        {QStringLiteral("<br />"), QStringLiteral("\n")},
    };
    for (const auto &r : replacements)
        text.replace(r[0], r[1], Qt::CaseInsensitive);
    for (int level = 1; level <= 7; ++level) {
        const QString tag = QStringLiteral("<h%1").arg(level);
        // The digit keeps "<head" and "<hr" out of this. For level 3, "<h3" becomes a line break,
        // three markers and "<h3", so headingLevel can later count the level back.
        text.replace(tag, u'\n' + markers.left(level) + tag, Qt::CaseInsensitive);
    }
    text.replace(QStringLiteral("</td>"), QStringLiteral("\t"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("</tr>"), QStringLiteral("\n"), Qt::CaseInsensitive);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Each break character ends a line by itself: "a", two breaks and "b" give "a", an empty line and
// "b".
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

QColor colourFromDefaults(const QString &prefix)
{
    UserDefaults &d = UserDefaults::standard();
    // The Red key decides for all three: without it the colour is black, whatever the others hold.
    // The stored parts are read as fractions from 0 to 1.
    if (!d.objectExists(prefix + QStringLiteral("Red")))
        return QColor(Qt::black);
    return QColor::fromRgbF(d.floatForKey(prefix + QStringLiteral("Red")), d.floatForKey(prefix + QStringLiteral("Green")),
                            d.floatForKey(prefix + QStringLiteral("Blue")), 1.0f);
}

// A style's format: the named font at the size when both keys are set (no attributes at all for a font
// the platform does not know), else the system font at the default size.
QTextCharFormat styleFormat(const QString &nameKey, const QString &sizeKey, float size, float defaultSize,
                            bool defaultBold, const QString &colourPrefix)
{
    UserDefaults &d = UserDefaults::standard();
    QTextCharFormat format;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (d.objectExists(nameKey) && d.objectExists(sizeKey)) {
        const QString family = d.stringForKey(nameKey);
        if (!QFontDatabase::hasFamily(family))
            return format;
        font = QFont(family);
        // A size of 0 stands for the default size.
        if (size > 0)
            font.setPointSizeF(size);
    } else {
        font.setPointSizeF(defaultSize);
        font.setBold(defaultBold);
    }
    format.setFont(font);
    format.setForeground(colourFromDefaults(colourPrefix));
    return format;
}

int headingLevel(const QString &line)
{
    int markers = 0;
    while (markers < line.size() && line.at(markers) == kHeadingMarker)
        ++markers;
    // A line of 1 to 6 markers alone is an empty heading, set in the first level's font.
    if (markers == line.size() && markers <= 6)
        return 1;
    // A non-empty line without markers gives 0, which is no use for the index level - 1, so the
    // caller tests for a marker first. More than seven markers count as 7, the last format.
    return qMin(markers, 7);
}

}  // namespace

// Changes m_data itself, so a second run would add the breaks and markers again. The text is
// rewritten first, and the notes are then inserted into the resulting bytes. If decoding or
// encoding fails, the page becomes empty.
void KXParser::preProcessForGlassify()
{
    QByteArray bytes;
    if (std::optional<QString> text = TextEncoding::decode(m_data, m_useEncoding)) {
        rewriteForRendering(*text);
        bytes = TextEncoding::encode(*text, m_useEncoding).value_or(QByteArray());
    }
    m_data = bytes;
    m_l = m_data.size();
    reset();
    while (const std::optional<QString> link = getNextHref(true, false))
        writeNote(*link);
    m_l = m_data.size();
}

std::optional<QString> KXParser::resolved(const QString &link) const
{
    std::optional<StrictUrl> url = StrictUrl::parse(link, m_codebase);
    if (!url)
        url = StrictUrl::parse(URLEncoding::encodedURLString(link), m_codebase);
    if (!url)
        return std::nullopt;
    return url->absoluteString();
}

// The inline note of the link or image the walk returned last, in front of its tag.
void KXParser::writeNote(const QString &found)
{
    const QString link = found.size() > 2 && found.startsWith(QLatin1String("./")) ? found.mid(2) : found;
    if (link.isEmpty() || link == QLatin1String("#"))
        return;
    // An image whose address does not resolve gets no note either, though its note would show only
    // the alt text.
    const std::optional<QString> absolute = resolved(link);
    if (!absolute)
        return;
    QString note;
    if (!m_lastWasImg && settingIsOn(QStringLiteral("KXShowLinksInline"))) {
        // One arg call fills both places, so a "%2" inside the link text is not taken for the
        // second one.
        note = QStringLiteral(" [link:%1](%2)").arg(getLinkText().value_or(QString()), *absolute);
    } else if (m_lastWasImg && settingIsOn(QStringLiteral("KXShowImageAltTextInline"))) {
        const QString alt = getLinkText().value_or(QString());
        note = alt.isEmpty() ? QStringLiteral(" [image:no alt text]") : QStringLiteral(" [image:%1]").arg(alt);
    } else {
        return;
    }
    // m_lastTagPassed is m_counter as it was with the tag's first name byte current, one past that
    // byte. With '<' at 100 the name starts at 101 and m_counter is 102, so 102 - 2 is the '<'
    // again.
    insertIntoData(note, m_lastTagPassed - 2);
}

void KXParser::insertIntoData(const QString &text, qint32 atPoint)
{
    // An index at the end is refused too: a note always stands in front of a tag.
    const QByteArray bytes = text.toUtf8();
    if (atPoint < 0 || atPoint >= m_data.size() || !insertBytes(atPoint, bytes)) {
        hsLogAlways(QStringLiteral("attempt to insert subdata at point beyond data"));
        return;
    }
    // The note lies before the read position, so the position moves along by its UTF-8 length.
    // Otherwise the walk would read bytes of the tag a second time.
    m_counter += bytes.size();
}

float KXParser::headingSizeForLevel(long level) const
{
    UserDefaults &d = UserDefaults::standard();
    const float heading = d.floatForKey(QStringLiteral("KXheadingsFontSize"));
    const float text = d.floatForKey(QStringLiteral("KXtextFontSize"));
    if (!(heading > text))
        return heading;
    // Six equal steps lead from heading size to text size: with 24 and 12, level 1 gives 24, level
    // 4 gives 12 + 2 * 3 = 18 and level 7 gives 12.
    return text + (heading - text) / 6.0f * float(7 - level);
}

// Expects preProcessForGlassify to have run, since headings are known only by their markers.
// m_headingList is filled anew on each call.
KXStyledText KXParser::getPostProcessedTextContent()
{
    const QString text = getTextContent();
    m_headingList.clear();
    UserDefaults &d = UserDefaults::standard();
    const QString textName = QStringLiteral("KXtextFontName"), textSize = QStringLiteral("KXtextFontSize");
    const QString headName = QStringLiteral("KXheadingsFontName"), headSize = QStringLiteral("KXheadingsFontSize");
    const QTextCharFormat textFormat = styleFormat(textName, textSize, d.floatForKey(textSize), 13.0f, false,
                                                   QStringLiteral("KXtextColour"));
    static const float defaultHeadingSizes[] = {14.0f, 13.82f, 13.66f, 13.48f, 13.32f, 13.16f, 13.0f};
    QTextCharFormat headingFormats[7];
    for (int level = 1; level <= 7; ++level) {
        const float size = level == 1 ? d.floatForKey(headSize) : headingSizeForLevel(level);
        headingFormats[level - 1] = styleFormat(headName, headSize, size, defaultHeadingSizes[level - 1], true,
                                                QStringLiteral("KXheadingsColour"));
    }
    KXStyledText out;
    int blankLines = 0;
    for (const QString &raw : splitLines(text)) {
        // Trimming takes away the blanks getTextContent writes for each '>', so a line of tags
        // alone counts as empty. The markers stay, as they are not white space.
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            ++blankLines;
            continue;
        }
        const bool heading = line.startsWith(kHeadingMarker);
        // This test and the next add up. Before a heading, one empty line gives one extra break
        // and two or more give two; before text, a single empty line is dropped and two or more
        // give one.
        if (heading && blankLines >= 1)
            out.append(QStringLiteral("\n"));
        if (blankLines >= 2)
            out.append(QStringLiteral("\n"));
        if (heading) {
            out.append(line + u'\n', headingFormats[headingLevel(line) - 1]);
            // The entry keeps its markers, so its level can still be counted from it.
            m_headingList.append(line);
        } else {
            out.append(line + u'\n', textFormat);
        }
        blankLines = 0;
    }
    return out;
}
