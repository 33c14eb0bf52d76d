#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SiteRelativeUrl;
struct MatchRecord;

// Turns the ticked matches into redirect rules through a template's text, and saves the result.
// Placeholders are replaced in one pass over the template: a value put in is never scanned again.
// Values go in as URL text, every character a URL may not hold percent-encoded (UTF-8), so no page
// address can add a rule, a line, a field, an argument or a placeholder. The built-in htaccess
// template is the one exception: the web server compares its old page decoded, so that value goes in
// decoded, inside the template's quotes.
class RedirectRenderer {
public:
    using TextProvider = std::function<QString()>;
    using FlagProvider = std::function<bool()>;

    explicit RedirectRenderer(const SiteRelativeUrl *display = nullptr);

    void setDisplay(const SiteRelativeUrl *display) { m_display = display; }
    // The new site's start value (the start URL field, or the list file's path for a list site).
    void setNewSiteStartAddressProvider(TextProvider provider) { m_newStartAddress = std::move(provider); }
    // Whether the new site's pages come from a list file; by default the "newSiteSource" setting is 0.
    void setNewSiteFromListFileProvider(FlagProvider provider) { m_newFromListFile = std::move(provider); }

    // The "content" of the first template with that name; its "lineSeparator", when it has one,
    // becomes the "lineSeparator" setting first.
    static std::optional<QString> contentsOfTemplateWithName(const QString &name);
    static std::optional<QString> extensionForTemplateWithName(const QString &name);
    // The template text for the output: the template named by "selectedTemplate", else the one
    // chosen in the pop-up.
    static std::optional<QString> templateTextForOutput(const QString &popUpSelectedTitle);

    // True when the output sheet may open; beeps when there is no template.
    bool viewOutput(const QString &popUpSelectedTitle) const;
    // The preview text; none (with a beep and a log line) when there is no template.
    std::optional<QString> refreshPreview(const QString &popUpSelectedTitle,
                                          const QList<std::shared_ptr<MatchRecord>> &matches) const;
    QString getMatchesUsingTemplate(const QString &templateText,
                                    const QList<std::shared_ptr<MatchRecord>> &matches) const;

    // Asks for the file (of the template's extension) and writes the preview text to it.
    // True when a file was written.
    static bool saveViewOutput(const QString &previewText, const QString &popUpSelectedTitle);
    // Writes the text as UTF-8, whole or not at all; logs a failure.
    static bool writeOutput(const QString &text, const QString &path);

    // The separator a line marker becomes, from the "lineSeparator" setting.
    static QString lineSeparator();
    // "http://" in front when there is no "://", one trailing "/" removed.
    static QString normalizedRoot(const QString &root);
    // A value as it goes into a rule: URL text, characters a URL may not hold percent-encoded.
    static QString insertedValue(const QString &value);
    // The old page as the web server's Redirect compares it: the decoded path without query or
    // fragment (Redirect matches paths only), escaped for a double-quoted argument. What would name
    // another path ("%2F"), cannot stand on a config line, is invisible or changed by the preview, or
    // would start a "${...}" config variable stays encoded.
    static QString quotedServerPath(const QString &value);

private:
    struct Root {
        QString normalized;
        QString asEntered;
    };
    std::optional<Root> knownRoot() const;

    const SiteRelativeUrl *m_display = nullptr;
    TextProvider m_newStartAddress;
    FlagProvider m_newFromListFile;
};
