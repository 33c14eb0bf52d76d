/*
 * The prompt is worked out from the state of both sites. setNeedsDisplay() gathers one SiteInputs
 * for each from the defaults, the fields and the delegate, and guidanceText() returns the text of
 * the first rule that fits, using nothing but its arguments. The old site's rules come first, so
 * the new site is mentioned only once the old one needs nothing more.
 */
#include "GuidanceTextField.h"

#include "HS_AppDelegate.h"
#include "UserDefaults.h"

#include <QLineEdit>

GuidanceTextField::GuidanceTextField(QWidget *parent) : QLabel(parent) {}

void GuidanceTextField::setFields(QLineEdit *oldSiteStartingUrl, QLineEdit *newSiteStartingUrl,
                                  QLineEdit *oldSiteFileUrl, QLineEdit *newSiteFileUrl)
{
    m_oldSiteStartingUrl = oldSiteStartingUrl;
    m_newSiteStartingUrl = newSiteStartingUrl;
    m_oldSiteFileUrl = oldSiteFileUrl;
    m_newSiteFileUrl = newSiteFileUrl;
}

QString GuidanceTextField::guidanceText(const SiteInputs &o, const SiteInputs &n, bool bothFinished)
{
    if (o.crawled && o.startUrlEmpty)
        return QStringLiteral("Input the start url of your old site");
    if (o.crawled && o.warningShown)
        return QStringLiteral("Check the start url for your old site");
    // A site read from a file is asked for that file only; its start url, warning and started
    // state raise no prompt of their own.
    if (!o.crawled && o.fileUrlEmpty)
        return QStringLiteral("Upload file for your old site");
    if (o.crawled && !o.started)
        return QStringLiteral("Scan your old site");
    if (n.crawled && n.startUrlEmpty)
        return QStringLiteral("Input the start url of your new site");
    if (n.crawled && n.warningShown)
        return QStringLiteral("Check the start url for your new site");
    if (!n.crawled && n.fileUrlEmpty)
        return QStringLiteral("Upload file for your new site");
    if (n.crawled && !n.started)
        return QStringLiteral("Scan your new site");
    if (bothFinished)
        return QStringLiteral("Please select an option below");
    // A crawled site not yet started has returned above, so this is reached with both sites read
    // from files, both files given and the two not yet finished: the line stays empty.
    if (!o.started && !n.started)
        return QString();
    return QStringLiteral("Scanning... please wait");
}

void GuidanceTextField::setNeedsDisplay()
{
    // The pointer is null before a delegate is set and after it is destroyed; the last text then
    // stays.
    if (!m_delegate) {
        update();
        return;
    }
    UserDefaults &defaults = UserDefaults::standard();
    const auto inputs = [&](HS_AppDelegate::Site site, QLineEdit *url, QLineEdit *file, const char *sourceKey) {
        SiteInputs in;
        in.crawled = defaults.integerForKey(QLatin1String(sourceKey)) == 1;
        // A field that was not given, or is gone, counts as empty, so the prompt asks for its
        // input.
        in.startUrlEmpty = !url || url->text().isEmpty();
        in.fileUrlEmpty = !file || file->text().isEmpty();
        in.warningShown = m_delegate->isWarningShown(site);
        in.started = m_delegate->getHubStarted(site);
        return in;
    };
    const SiteInputs o = inputs(HS_AppDelegate::Site::Old, m_oldSiteStartingUrl, m_oldSiteFileUrl, "oldSiteSource");
    const SiteInputs n = inputs(HS_AppDelegate::Site::New, m_newSiteStartingUrl, m_newSiteFileUrl, "newSiteSource");
    setText(guidanceText(o, n, m_delegate->bothFinished()));
    update();
}
