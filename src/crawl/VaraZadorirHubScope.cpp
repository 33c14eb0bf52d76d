// The controller's scope questions: the scope rules answer most; the configuration's ignore list and
// the soft-404 check are answered here.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnParser.h"
#include "Log.h"
#include "RenderedPageBodies.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>

VaraZadorirHub::Record VaraZadorirHub::weHaveThisOneAlready(const QString &url, const Record &ignore, bool internal)
{
    // An empty address, or a link store without its lookup, gives the same null as an address that
    // isn't known, so a null here doesn't prove that the link is new.
    if (url.isEmpty() || !linkStore.hasLookup())
        return nullptr;
    return scope.knownRecord(url, ignore, internal, scope.knownLinkRules());
}

bool VaraZadorirHub::weHaveThisTitleAlready(const Record &page) const
{
    return scope.titleKnown(page);
}

bool VaraZadorirHub::shouldIgnoreSessid()
{
    return scope.ignoresSessid();
}

QString VaraZadorirHub::getSessidParam()
{
    return scope.sessidParam();
}

void VaraZadorirHub::resetDomain(const Record &record)
{
    scope.addDomainOf(record);
}

bool VaraZadorirHub::shouldBeIgnored(const QString &url) const
{
    // No configuration manager, no list and an empty list all mean that nothing is ignored.
    if (!configManager)
        return false;
    const std::optional<QStringList> ignore = configManager->getIgnoreArray();
    if (!ignore || ignore->isEmpty())
        return false;
    return string(url, configManager->getIgnoreArray()).has_value();
}

bool VaraZadorirHub::shouldPerformSoft404Check()
{
    return defaults->boolForKey(QStringLiteral("shouldCheckForSoft404"));
}

// The tests run from cheap to costly: the setting, then the address, then a parse of the page. A
// false answer covers both a page that matched nothing and one that could not be examined.
bool VaraZadorirHub::performSoft404CheckOnThisUrl(const Record &record)
{
    if (!record || !shouldPerformSoft404Check())
        return false;
    // A match in the address settles it before the HTML test below, so an image or a PDF can be
    // reported too.
    if (string(record->getActualLinkUrl(), soft404Array))
        return true;
    if (!record->getIsHTML())
        return false;
    const std::optional<QByteArray> data = record->getData();
    if (!data)
        return false;
    const std::unique_ptr<HlvnParser> parser =
        HlvnParser::initWithData(*data, false, false, false,
                                 RenderedPageBodies::bodyEncoding(*record, getDetectedEncoding()),
                                 plainTextMode);
    if (!parser)
        return false;
    // The space keeps the title's last word apart from the first word of the text: "Oops" and
    // "Sorry" become "Oops Sorry", not "OopsSorry". A page without a title is judged on its text
    // alone.
    const QString text = parser->getTitle().value_or(QString()) + u' ' + parser->getTextContent();
    return string(text, soft404Array).has_value();
}

StrictUrl VaraZadorirHub::dealWithUpADirectory(const StrictUrl &url) const
{
    // Doubles as the signal that the address was altered: while it stays empty, nothing is logged.
    QString from;
    const StrictUrl out =
        PageExtraction::upADirectory(url, defaults->boolForKey(QStringLiteral("tolerateUpADirectory")), &from);
    if (!from.isEmpty())
        hsLog(2, QStringLiteral("we're being tolerant - %1 is now %2").arg(from, out.absoluteString()));
    return out;
}

std::optional<StrictUrl> VaraZadorirHub::makeNSURLFromString(const QString &link, const QString &relativeToStrUrl)
{
    return VaraZadorirUrl::makeNSURLFromString(link, relativeToStrUrl);
}

QString VaraZadorirHub::stringByDeletingLastPathComponent(const QString &text)
{
    // Works on plain text: "a/b/c" gives "a/b", and "a/b/" gives "a/b" because the last slash ends
    // the text. Text with no slash, or whose last slash is its first character, such as "/a",
    // comes back unchanged.
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash > 0 ? text.left(slash) : text;
}

void VaraZadorirHub::toClip(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
