// KXParser: the facts of the page head, read tag by tag from the cursor.
#include "KXParser.h"

#include "HlvnXmlTag.h"
#include "Log.h"

namespace {

bool isEndOfHead(const HlvnXmlTag &tag)
{
    return tag.isClosing() && tag.getData().compare(QLatin1String("head"), Qt::CaseInsensitive) == 0;
}

QString withoutLineBreaks(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

}  // namespace

// Reads tags until the test answers true (true), or the end of the head or of the data (false); the
// end-of-head tag is not tested.
template <typename Test>
bool KXParser::scanHead(Test test)
{
    for (;;) {
        const std::shared_ptr<HlvnXmlTag> tag = getTag(false);
        if (!tag || isEndOfHead(*tag))
            return false;
        if (test(*tag))
            return true;
    }
}

QString KXParser::findTitle(const void *)
{
    std::optional<QString> title;
    for (;;) {
        const std::shared_ptr<HlvnXmlTag> tag = getTag(false);
        if (!tag)
            break;
        if (isEndOfHead(*tag)) {
            m_endHead = qint32(m_counter);
            return title.value_or(QString(QLatin1String("")));
        }
        // Case-sensitive: a title tag in capitals is not one.
        if (tag->isClosing() || !tag->getData().startsWith(QLatin1String("title")))
            continue;
        const std::optional<QString> text = getData();
        if (!text) {
            // The data ends right behind the title tag.
            title = QString(QLatin1String(""));
            break;
        }
        title = withoutLineBreaks(*text);
    }
    m_endHead = 0;
    return title.value_or(QString(QLatin1String("")));
}

std::optional<QString> KXParser::findBaseHref(const void *)
{
    if (!m_hasData) {
        hsLog(1, QStringLiteral("returning nil"));
        return std::nullopt;
    }
    std::optional<QString> value = hrefValueOfTag(true);
    if (!value || *value == QLatin1String("MCMS zref"))
        return value;
    return baseValueCompleted(*value);
}

std::optional<QString> KXParser::findNextLinkHref(const void *)
{
    if (!m_hasData)
        return std::nullopt;
    std::optional<QString> value = hrefValueOfTag(false);
    if (value && *value == QLatin1String("/"))
        return QString(QLatin1String(""));
    return value;
}

// The href of the next base (or link) tag: collected up to its quote, a blank when unquoted, or the
// tag's end; trimmed of quotes and white space, ASCII only, references decoded, blanks as "%20".
std::optional<QString> KXParser::hrefValueOfTag(bool baseTag)
{
    for (;;) {
        if (m_counter >= m_l) {
            if (!baseTag) {
                hsLog(2, QStringLiteral("KXParser findNextLinkHref reached end of file"));
                return std::nullopt;
            }
            hsLog(1, QStringLiteral("KXParser findBaseHref reached end of file"));
            return QString(QLatin1String(""));
        }
        if (!moveIntoNextTag())
            return std::nullopt;
        if ((baseTag ? isThisABaseTag() : isThisALinkTag()) && moveToStartOfUrl())
            break;
    }
    if (m_zrefFound)
        return QStringLiteral("MCMS zref");
    return collectHrefValue(kBufferSize);
}

// A base value made absolute the simple way: "//host" gets "http:", a short or scheme-less value
// "http://"; "/" and "//" name no base.
std::optional<QString> KXParser::baseValueCompleted(QString value)
{
    if (value == QLatin1String("/") || value == QLatin1String("//"))
        return QString(QLatin1String(""));
    if (value.startsWith(QLatin1String("//")))
        value.prepend(QLatin1String("http:"));
    if ((value.size() >= 3 && value.size() <= 6) || (value.size() >= 7 && !value.contains(QLatin1String("://"))))
        value.prepend(QLatin1String("http://"));
    return value;
}

void KXParser::findKeywordsAndDescription(const void *)
{
    scanHead([this](const HlvnXmlTag &tag) {
        if (tag.contains(QStringLiteral("meta"))) {
            if (tag.contains(QStringLiteral("description")) && !tag.contains(QStringLiteral("og:description")))
                m_metadescription = withoutLineBreaks(pullOutMetaDescription(tag.getData()));
            if (tag.contains(QStringLiteral("keywords")))
                m_keywords = withoutLineBreaks(pullOutMetaDescription(tag.getData()));
        }
        if (tag.contains(QStringLiteral("canonical")))
            m_canonical = withoutLineBreaks(pullOutHref(tag.getData()));
        return false;
    });
}

bool KXParser::headContainsNoIndex(const void *)
{
    return scanHead([](const HlvnXmlTag &tag) {
        return tag.contains(QStringLiteral("meta")) && tag.contains(QStringLiteral("noindex"));
    });
}

bool KXParser::headContainsNoFollow(const void *)
{
    return scanHead([](const HlvnXmlTag &tag) {
        return tag.contains(QStringLiteral("meta")) && tag.contains(QStringLiteral("nofollow"));
    });
}

QStringList KXParser::findMetaTags(const void *)
{
    QStringList tags;
    while (const std::shared_ptr<HlvnXmlTag> tag = getTag(false)) {
        if (tag->contains(QStringLiteral("meta")))
            tags.append((tag->isClosing() ? QStringLiteral("<%1 />") : QStringLiteral("<%1>")).arg(tag->getData()));
    }
    return tags;
}

QString KXParser::findHeadings(const void *)
{
    QStringList headings;
    while (const std::shared_ptr<HlvnXmlTag> tag = getTag(false)) {
        if (tag->isClosing() && tag->getData().compare(QLatin1String("body"), Qt::CaseInsensitive) == 0)
            break;
        if (tag->isClosing() || !tag->contains(QStringLiteral("h1")))
            continue;
        const QString heading = collectHeading();
        headings.append(heading.isEmpty() ? QStringLiteral("[empty heading]") : heading);
        if (m_counter >= m_l)
            break;
    }
    return headings.join(QStringLiteral(", "));
}

// The texts behind the tags from an opening h1 up to its closing tag. The end of the data ends the
// heading (and the scan) with what was collected.
QString KXParser::collectHeading()
{
    QString heading;
    for (;;) {
        const std::optional<QString> text = getData();
        if (!text) {
            m_counter = m_l;
            return heading;
        }
        heading += *text;
        const std::shared_ptr<HlvnXmlTag> next = getTag(false);
        if (!next || (next->isClosing() && next->contains(QStringLiteral("h1"))))
            return heading;
    }
}
