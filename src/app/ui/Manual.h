#pragma once

#include "AnchoredPopup.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <optional>

class QAbstractButton;

// The help hints: each small help button beside a setting shows its topic's text in a popup next
// to the button; "More help" opens the support page with the topic last shown as its subject.
// Buttons are wired to the topic actions (slots of the same names) or through connectButton().
class Manual : public QObject {
    Q_OBJECT

public:
    struct Topic {
        QString action;   // the slot's name
        QString context;  // the subject sent with a request for more help
        QString text;
    };

    static constexpr int kHintWidth = 438;

    explicit Manual(QObject *parent = nullptr);
    ~Manual() override;

    static const QList<Topic> &topics();
    static std::optional<Topic> topic(const QString &action);

    // The topic last shown ("" before the first).
    QString context() const { return m_context; }
    // The latest hint popup, its content view and its text (null before the first hint).
    AnchoredPopup *hintPopover() const { return m_hintPopover; }
    QWidget *hintView() const { return m_hintView; }
    QLabel *textField() const { return m_textField; }

    // The frame with the hint size for the text: 438 wide, 17 higher for every 55 characters.
    static QRect resizeFrame(const QRect &frame, const QString &forString);
    // Shows the text in a new popup beside the sender.
    void display(const QString &text, QWidget *sender);
    // A topic action by name; false for a name that is no topic.
    bool showTopic(const QString &action, QWidget *sender);
    // Makes the button show the topic when clicked.
    void connectButton(QAbstractButton *button, const QString &action);

    static QUrl moreHelpUrl(const QString &context);
    static QUrl authenticationUrl();
    static QUrl helpDocumentWebUrl();
    // Opens the help document in the browser: the copy built into the program, put in the work
    // folder, or the web copy when that cannot be written. True when a page was handed on; when no
    // browser takes it, an alert names the file.
    static bool visitHelpPDF();

public slots:
    void closePopover();
    void morehelp();
    void authentication();

    // Topic actions.
    void aboveDomain();
    void archive();
    void autosave();
    void blacklisting();
    void cookie();
    void canonical();
    void checkexact();
    void customheaders();
    void customposts();
    void deletegoodlinks();
    void defaultStatus();
    void exactMatches();
    void finishctions();
    void formactions();
    void hideStatus();
    void sessid();
    void images();
    void renderjs();
    void linksinpdfs();
    void keywords();
    void lastmod();
    void linkedfiles();
    void internal();
    void linkslimit();
    void levelslimit();
    void localdefault();
    void missing();
    void occurrenceslimit();
    void nofollow();
    void querystring();
    void redirectcolour();
    void robots();
    void robotsSitemap();
    void schedule();
    void soft404();
    void spellcheck();
    void subdomain();
    void threads();
    void trustinvalid();
    void trailingSlash();
    void useragent();
    void verbosity();
    void wordpressthing();

    // Actions kept for buttons that have no hint.
    void gettingstarted() {}
    void index() {}
    void local() {}
    void list() {}
    void seo() {}
    void settings() {}
    void sitemap() {}
    void validation() {}

private:
    void fromSender(const char *action);
    static bool openHelp(const QUrl &url);

    QString m_context;
    QPointer<AnchoredPopup> m_hintPopover;
    QPointer<QWidget> m_hintView;
    QPointer<QLabel> m_textField;
};
