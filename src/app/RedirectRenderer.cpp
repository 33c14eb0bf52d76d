/*
 * Builds redirect rules by expanding a template's text once for each ticked match, and writes the
 * finished text to a file. Looking up the template comes first, because the lookup may also store
 * the template's line separator in the settings, which the expansion then reads. The expansion
 * asks the display object for both addresses of a match, works out the site root from the settings
 * or the start value, and encodes what it puts in. Settings are read anew on each call, so the
 * object itself holds just the display pointer and the two providers.
 */
#include "RedirectRenderer.h"

#include "Log.h"
#include "MatchRecord.h"
#include "SiteRelativeUrl.h"
#include "TemplateManager.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Decides whether a decoded character may go into the quoted path as itself. `before` is the
// output so far, needed because "${" is made of two characters: in "$%7B" the dollar is already
// written when the brace is decoded, so the brace stays "%7B".
bool mayStandDecoded(char32_t c, const QString &before)
{
    if (c == U'/')
        return false;  // "%2F" is not a path separator to the server
    if (c == U'{' && before.endsWith(QLatin1Char('$')))
        return false;  // "${" starts a config variable
    // Space and tab must pass before the switch, whose Separator_Space and Other_Control cases
    // would refuse them. The quotes around the argument hold them together.
    if (c == U' ' || c == U'\t')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:         // NUL, line breaks
    case QChar::Other_Format:          // invisible
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:     // the preview's frame marks among them
    case QChar::Separator_Space:       // the preview turns a no-break space into a space
    case QChar::Separator_Line:        // ... and these into line breaks
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// A quote would end the argument and a backslash would escape what follows, so both get a
// backslash in front: a"b becomes a\"b.
void appendQuoted(QString &out, char32_t c)
{
    if (c == U'"' || c == U'\\')
        out += QLatin1Char('\\');
    out += QString::fromUcs4(&c, 1);
}

} // namespace

// The pointer is kept, not owned: the display must outlive this object or be replaced through
// setDisplay. Null is allowed and means addresses are shortened without roots.
RedirectRenderer::RedirectRenderer(const SiteRelativeUrl *display) : m_display(display) {}

std::optional<QString> RedirectRenderer::contentsOfTemplateWithName(const QString &name)
{
    UserDefaults &defaults = UserDefaults::standard();
    const std::optional<QVariantMap> record =
        TemplateManager::templateWithName(name, defaults.arrayForKey(TemplateManager::kTemplatesKey));
    if (!record)
        return std::nullopt;
    // This lookup has a side effect: the separator is stored before the text is returned, so
    // lineSeparator() already answers for this template when its text is expanded. A template
    // without the entry leaves the setting as it was.
    if (record->contains(TemplateManager::kLineSeparator)) {
        defaults.setObject(record->value(TemplateManager::kLineSeparator), TemplateManager::kLineSeparatorKey);
        defaults.synchronize();
    }
    return record->value(TemplateManager::kContent).toString();
}

// None means there is no such template or it has no extension entry. The entry may still be empty,
// which saveViewOutput tests for separately.
std::optional<QString> RedirectRenderer::extensionForTemplateWithName(const QString &name)
{
    const std::optional<QVariantMap> record = TemplateManager::templateWithName(
        name, UserDefaults::standard().arrayForKey(TemplateManager::kTemplatesKey));
    if (!record || !record->contains(TemplateManager::kExtension))
        return std::nullopt;
    return record->value(TemplateManager::kExtension).toString();
}

std::optional<QString> RedirectRenderer::templateTextForOutput(const QString &popUpSelectedTitle)
{
    UserDefaults &defaults = UserDefaults::standard();
    // A stored name that matches no template falls through to the pop-up's choice instead of
    // failing.
    if (defaults.objectExists(TemplateManager::kSelectedTemplateKey)) {
        if (auto text = contentsOfTemplateWithName(defaults.stringForKey(TemplateManager::kSelectedTemplateKey)))
            return text;
    }
    return contentsOfTemplateWithName(popUpSelectedTitle);
}

// The text is looked up just to see that it exists, yet the lookup still updates the line
// separator setting.
bool RedirectRenderer::viewOutput(const QString &popUpSelectedTitle) const
{
    if (!templateTextForOutput(popUpSelectedTitle)) {
        UserInteraction::beep();
        return false;
    }
    return true;
}

std::optional<QString> RedirectRenderer::refreshPreview(const QString &popUpSelectedTitle,
                                                        const QList<std::shared_ptr<MatchRecord>> &matches) const
{
    // Must run before getMatchesUsingTemplate, which reads the line separator that this lookup may
    // change. An empty match list gives an empty text, not none; none is kept for a missing
    // template.
    const std::optional<QString> text = templateTextForOutput(popUpSelectedTitle);
    if (!text) {
        hsLog(1, QStringLiteral("unable to find a template"));
        UserInteraction::beep();
        return std::nullopt;
    }
    return getMatchesUsingTemplate(*text, matches);
}

QString RedirectRenderer::lineSeparator()
{
    // Values other than 1 and 2 give a plain line feed.
    switch (UserDefaults::standard().integerForKey(TemplateManager::kLineSeparatorKey)) {
    case 1:
        return QStringLiteral("\r");
    case 2:
        return QStringLiteral("\r\n");
    default:
        return QStringLiteral("\n");
    }
}

QString RedirectRenderer::normalizedRoot(const QString &root)
{
    QString normal = root;
    if (!normal.contains(QLatin1String("://")))
        normal.prepend(QLatin1String("http://"));
    if (normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    return normal;
}

QString RedirectRenderer::insertedValue(const QString &value)
{
    return SiteRelativeUrl::encoded(value);
}

// For example "/a%20b%2Fc?x=1" gives "/a b%2Fc": the query is dropped, the space is decoded and
// the encoded slash stays.
QString RedirectRenderer::quotedServerPath(const QString &value)
{
    const QString url = SiteRelativeUrl::encoded(value);
    qsizetype end = 0;
    // The cut is made before decoding, so that an encoded question mark stays part of the path:
    // "/a%3Fb?c" ends before "?c" and becomes "/a?b".
    while (end < url.size() && url[end] != QLatin1Char('?') && url[end] != QLatin1Char('#'))
        ++end;
    QString out;
    qsizetype i = 0;
    while (i < end) {
        if (url[i] != QLatin1Char('%')) {
            out += url[i++];
            continue;
        }
        // A run of escapes is decoded at once: a character's UTF-8 bytes may span several.
        const qsizetype runStart = i;
        while (i < end && url[i] == QLatin1Char('%'))
            i += 3;  // the encoded form holds "%" only before two hex digits
        const QStringView run = QStringView(url).mid(runStart, i - runStart);
        // Stateless makes a sequence that breaks off at the end of the run count as an error,
        // instead of being held back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(QByteArray::fromPercentEncoding(run.toLatin1()));
        // Bytes that are not UTF-8 have no character to show, so the whole run stays as written:
        // "%20%E9" keeps its "%20" too.
        if (utf8.hasError()) {
            out += run;
            continue;
        }
        // Checked one code point at a time against the output so far, which includes what stood
        // before this run. A refused character is encoded again with capital hex digits, so "%2f"
        // comes out as "%2F".
        for (const char32_t c : decoded.toUcs4()) {
            if (mayStandDecoded(c, out))
                appendQuoted(out, c);
            else
                out += QString::fromLatin1(QString::fromUcs4(&c, 1).toUtf8().toPercentEncoding());
        }
    }
    return out;
}

// The "root" setting wins, even for a list site; after it comes the start value, unless that is a
// local path. Both forms are returned because a template can ask for the root normalized or as
// entered.
std::optional<RedirectRenderer::Root> RedirectRenderer::knownRoot() const
{
    const QString root = UserDefaults::standard().stringForKey(QStringLiteral("root"));
    if (!root.isEmpty())
        return Root{normalizedRoot(root), root};
    // A list site's start value is the list file's local path, which is no root for its pages.
    const bool fromListFile = m_newFromListFile
        ? m_newFromListFile()
        : (UserDefaults::standard().objectExists(QStringLiteral("newSiteSource"))
           && UserDefaults::standard().integerForKey(QStringLiteral("newSiteSource")) == 0);
    // Without a provider, the "newSiteSource" setting must exist as well as be 0, so a setting
    // that was never stored does not count as a list file.
    if (fromListFile)
        return std::nullopt;
    const QString start = m_newStartAddress ? m_newStartAddress() : QString();
    // A crawled local folder's start is a path on this machine, which is no root for a web server either.
    if (start.isEmpty() || start.startsWith(QLatin1Char('/')) || start.startsWith(QLatin1Char('~'))
        || start.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return std::nullopt;
    return Root{normalizedRoot(start), start};
}

QString RedirectRenderer::getMatchesUsingTemplate(const QString &templateText,
                                                  const QList<std::shared_ptr<MatchRecord>> &matches) const
{
    // Stands in when no display was set. Having no root providers, it cuts addresses right after
    // the host.
    static const SiteRelativeUrl noRoots;
    const SiteRelativeUrl &display = m_display ? *m_display : noRoots;
    UserDefaults &defaults = UserDefaults::standard();
    const bool dontIncludeExact = defaults.boolForKey(QStringLiteral("dontIncludeExactURLMatches"));
    const QString oldRoot = defaults.stringForKey(QStringLiteral("old_root"));
    const std::optional<Root> root = knownRoot();
    const QString separator = lineSeparator();
    const QString marker = TemplateManager::lineMarker();
    const QString text = TemplateManager::upToDateContent(templateText);
    // Compared by content, not by template name: a template whose text differs from the built-in
    // one gets the ordinary URL encoding for its old page.
    const bool serverRule = text == TemplateManager::htaccessContent();

    QString result;
    for (const std::shared_ptr<MatchRecord> &match : matches) {
        if (!match || !match->from || !match->to || !match->selected)
            continue;
        const QString from = display.fromUrlForDisplayFromMatch(*match);
        const QString to = display.toUrlForDisplayFromMatch(*match);
        // Both sides are relative to their own roots, so a page that kept its place on the new
        // site counts as an exact match and needs no rule.
        if (dontIncludeExact && from == to)
            continue;

        QString oldAddress = from;
        if (!oldRoot.isEmpty()) {
            QString prefix = oldRoot;
            if (from.startsWith(QLatin1Char('/')) && prefix.endsWith(QLatin1Char('/')))
                prefix.chop(1);
            oldAddress = prefix + from;
        }
        // An external target does not lie under the new site's root, so no root is put before it.
        const bool useRoot = root && !match->isExternal();

        struct Substitution {
            QLatin1StringView placeholder;
            QString value;
        };
        // Without a usable root the two root placeholders differ: kRoot vanishes, while
        // kRootLiteral is replaced by its own text and so stays visible in the rule. The single
        // pass is what lets it stand there without being matched again.
        const Substitution substitutions[] = {
            {TemplateManager::kStatus, insertedValue(match->status.value_or(QString()))},
            {TemplateManager::kOldPage, serverRule ? quotedServerPath(oldAddress) : insertedValue(oldAddress)},
            {TemplateManager::kNewPage, insertedValue(to)},
            {TemplateManager::kRoot, useRoot ? insertedValue(root->normalized) : QString()},
            {TemplateManager::kRootLiteral,
             useRoot ? insertedValue(root->asEntered) : QString(TemplateManager::kRootLiteral)},
        };

        // One pass over the template; what is put in is not looked at again.
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            bool replaced = false;
            if (text.at(i) == QLatin1Char('{')) {
                // The first placeholder in array order that matches at this position wins. A brace
                // that starts none of them is copied as ordinary text.
                for (const Substitution &s : substitutions) {
                    if (QStringView(text).mid(i).startsWith(s.placeholder)) {
                        result += s.value;
                        i += s.placeholder.size();
                        replaced = true;
                        break;
                    }
                }
            } else if (QStringView(text).mid(i).startsWith(marker)) {
                // Line ends come from markers and from the template's own text; nothing is added
                // between two matches.
                result += separator;
                i += marker.size();
                replaced = true;
            }
            if (!replaced)
                result += text.at(i++);
        }
    }
    return result;
}

bool RedirectRenderer::writeOutput(const QString &text, const QString &path)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();  // unpaired surrogates become U+FFFD
    // The tests run in this order and stop at the first failure. After a short write commit() is
    // not reached, so QSaveFile discards its temporary file and a file already at the path keeps
    // its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        hsLog(1, QStringLiteral("Unsuccessful exporting data to %1").arg(path));
        return false;
    }
    return true;
}

// False covers an empty title, a cancelled panel and a failed write alike. With extension "csv",
// the name "rules" is saved as "rules.csv", while "rules.v2" counts as having an extension and is
// kept.
bool RedirectRenderer::saveViewOutput(const QString &previewText, const QString &popUpSelectedTitle)
{
    if (popUpSelectedTitle.isEmpty())
        return false;
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    const std::optional<QString> extension = extensionForTemplateWithName(popUpSelectedTitle);
    if (extension && !extension->isEmpty())
        request.extensions = QStringList{*extension};
    QString path = UserInteraction::filePanel(request);
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets the template's; one the user gave is kept.
    if (extension && !extension->isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + *extension;
    return writeOutput(previewText, path);
}
