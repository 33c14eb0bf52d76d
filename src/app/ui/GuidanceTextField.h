#pragma once

#include <QLabel>
#include <QPointer>

class HS_AppDelegate;
class QLineEdit;

// The line under the start tab that tells the user the next step. Its text is chosen again each time
// it is asked to redraw.
class GuidanceTextField : public QLabel {
    Q_OBJECT

public:
    // What the choice looks at, per site: the source (true = crawl), whether the start-URL and
    // list-file fields are empty, the warning, and whether the crawl has started.
    struct SiteInputs {
        bool crawled = true;
        bool startUrlEmpty = true;
        bool fileUrlEmpty = true;
        bool warningShown = false;
        bool started = false;
    };

    explicit GuidanceTextField(QWidget *parent = nullptr);

    void setAppDelegate(HS_AppDelegate *delegate) { m_delegate = delegate; }
    void setFields(QLineEdit *oldSiteStartingUrl, QLineEdit *newSiteStartingUrl, QLineEdit *oldSiteFileUrl,
                   QLineEdit *newSiteFileUrl);

    // The first rule that applies.
    static QString guidanceText(const SiteInputs &oldSite, const SiteInputs &newSite, bool bothFinished);

    // Chooses the text from the current state and redraws.
    void setNeedsDisplay();

private:
    QPointer<HS_AppDelegate> m_delegate;
    QPointer<QLineEdit> m_oldSiteStartingUrl;
    QPointer<QLineEdit> m_newSiteStartingUrl;
    QPointer<QLineEdit> m_oldSiteFileUrl;
    QPointer<QLineEdit> m_newSiteFileUrl;
};
