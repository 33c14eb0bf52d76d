/*
 * Shows short help texts in a popup beside the control that asked for them, and opens longer help
 * in a browser. A request comes in through the lambda made by connectButton or through one of the
 * small named methods at the end, which find their control with sender(); both ways end in
 * showTopic. That looks the topic up by its action key, remembers its context and has display
 * build a fresh popup. The popup's button leads to morehelp, which turns the context remembered
 * last into a web address. Separately, visitHelpPDF opens the whole help document, from a local
 * copy if one can be written and from the web otherwise.
 */
#include "Manual.h"

#include "AnchoredPopup.h"
#include "UrlOpener.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The maker's web site. The support and help pages below live under it.
const QString kMakerSite = u"https://www.hopscribe.example"_s;

} // namespace

// The help document is built into this library; a static library must register it by hand (and
// outside any namespace).
static void initHelpResource()
{
    // The argument has to be the base name of the .qrc file, since the macro builds the name of
    // the generated initialiser from it; a mismatch shows up as a link error.
    Q_INIT_RESOURCE(manual_help);
}

Manual::Manual(QObject *parent) : QObject(parent) {}

// At most one popup is held at a time, because display disposes of the previous one. Deleting it
// also takes its child widgets, so the view and label kept in m_hintView and m_textField go with
// it. If no hint was shown, data() is null and the delete does nothing.
Manual::~Manual()
{
    // The popup has no parent: it goes with the hints.
    delete m_hintPopover.data();
}

// Each entry holds, in this order, the action key used for lookup, the context that goes into the
// More Help address, and the text shown in the popup. Keys are compared letter for letter, so a
// key here and the string passed to fromSender for it must change together; otherwise the lookup
// fails and no hint appears.
const QList<Manual::Topic> &Manual::topics()
{
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid between calls. Contexts need not be unique: linkslimit, levelslimit and
    // occurrenceslimit all carry "Links limits".
    static const QList<Topic> table{
        {u"aboveDomain"_s, u"AboveDomain"_s, u"It's pretty common for pages to contain relative links like '../somepage.html' where ../ means 'directory above'. If this literally takes the user above the domain, then this is technically an error. Most browsers will be tolerant to this and assume that you mean the root (which you probably do). But it's a situation you might want to know about and fix. This setting will cause Corvexa to make the same assumption that browsers usually do."_s},
        {u"archive"_s, u"Archive"_s, u"Corvexa can archive the site for you as it scans. It'll store the data while it scans and save it off to disc at the end of the scan (asking you for a location). You have the option of Corvexo remembering the save location and not asking after the first time, and converting the archive to a 'browse friendly' format - which recreates the directory structure of the site and 'relativeizes' the links so that the archive can be browsed."_s},
        {u"autosave"_s, u"Autosave"_s, u"With this feature switched on, data is autosaved for each site you scan (only the most recent scan for each of your sites). Beware if you scan a very large site, this will use a significant amount of disc space. As an alternative, you can save data manually when you choose File > Save Data and load back in using File > Open "_s},
        {u"blacklisting"_s, u"Blacklisting"_s, u"Set rules to be observed during the scan to ignore or not check or not follow certain urls. Enter partial urls such as /manual/  You can also enter words or a phrase that might appear in page content if you check the 'search content' box.  Limited pattern matching is supported; * for 'any number of any characters' and $ meaning 'at the end', eg /*.php$"_s},
        {u"cookie"_s, u"Cookies"_s, u"This setting can be essential when attempting authentication, and it can be useful if something like the website's language is set using a cookie. Use with caution. Since 10.9 it shouldn't be possible for Corvexa to share cookies with your browser, but as a precaution, if you're not attempting to log into the site, but want Corvexa to handle cookies for this scan, make sure you're not logged into the site using another app or browser."_s},
        {u"canonical"_s, u"Canonical"_s, u"If a page has a canonical link pointing to another page, don't keep it."_s},
        {u"checkexact"_s, u"Check exact matches"_s, u"Matches that are checked will be included in the output file. For an htaccess file you probably don't want exact url matches included but for other file types you may."_s},
        {u"customheaders"_s, u"Custom header fields"_s, u"These field names and values are included in the server request header sent to all urls."_s},
        {u"customposts"_s, u"Custom post fields"_s, u"These apply if authentication is switched on and can help with authentication. These custom field names and values are sent by POST request to the starting url only."_s},
        {u"deletegoodlinks"_s, u"No Good Links"_s, u"This will have no effect during the scan, but at the end of the scan, good links (and therefore pages and SEO information) will be cleared. This can be useful with large sites and limited memory."_s},
        {u"defaultStatus"_s, u"Default status"_s, u"This is the default redirect status inserted when a match is made. It's eventually used in the output file, inserted if/where {status} appears in your template. You can edit the value for specific matches in the main table."_s},
        {u"exactMatches"_s, u"Exact matches"_s, u"With this setting switched on, exact url matches will not be included in the output, even if they're checked in the main table."_s},
        {u"finishctions"_s, u"Finish actions"_s, u"When the scan finishes, Corvexa can take these actions. After the scan finishes, you can press 'Perform actions' or if you want them to happen automatically, choose 'Scan with actions' rather than 'Scan now'. The actions are also taken after a scheduled scan"_s},
        {u"formactions"_s, u"Form actions"_s, u"Report the submision url (action) of a form, and test it. Beware, no fields will be sent, so if any form validation is carried out, the test may return some kind of error."_s},
        {u"hideStatus"_s, u"Hide status"_s, u"This setting hides the status column in the main table. The default status is still used and is inserted in the output file, if/where {status} appears in the template."_s},
        {u"sessid"_s, u"Session id"_s, u"This setting will ignore the session id within the querystring, but leave the rest of the querystring intact. Some sites assign a session id in the querystring ( ?sid=12345 ) and this may change during the scan, leading to the same page being logged many times. One solution is to set 'ignore querystrings' but sometimes this isn't possible (eg a forum, where page or post is contained within the querystring and is essential). "_s},
        {u"images"_s, u"Checking images"_s, u"The link check will also check for broken images (<img src=...) Their alt text will be displayed in place of link text in the links reports."_s},
        {u"renderjs"_s, u"Javascript"_s, u"This option asks Corvexa to render each page, running javascript, before parsing it for links. It has a serious impact on resources and slows the scan. Only use it if *absolutely* necessary - ie if certain content / links are only available with javascript switched on. Will only run javascript which is run on loading. Will not trawl javascript code for urls, or run javascript which is triggered by a user action, 'onClick' for example."_s},
        {u"linksinpdfs"_s, u"Links in pdfs"_s, u"This takes time and resources because the content of pdf documents needs to be called in, but the links within those documents can then be reported, checked and followed as if they were web pages."_s},
        {u"keywords"_s, u"Keywords"_s, u"With this setting switched on, a certain amount of keyword analysis is done while the scan is running. This takes resources but the keyword search in SEO results will be able to tell you about occurrences of keywords that you type, and will be able to report keyword-stuffed pages. "_s},
        {u"lastmod"_s, u"Lastmod"_s, u"Note that at present, if you change the lastmod or pdf setting, you'll need to re-scan"_s},
        {u"linkedfiles"_s, u"Linked files"_s, u"Linked resources such as css and javascript (<link rel=..) will also be checked and reported with the links reports. "_s},
        {u"internal"_s, u"Internal links only"_s, u"This setting makes the scan more efficient if you're only interested in internal links; generating a sitemap, for example."_s},
        {u"linkslimit"_s, u"Links limits"_s, u"The scan will stop when it reaches this limit. Just a safety valve."_s},
        {u"levelslimit"_s, u"Links limits"_s, u"Sometimes known as 'depth'. Limit the scan according to clicks from home."_s},
        {u"localdefault"_s, u"Local default filename"_s, u"When the site is scanned from a local folder rather than over the web, a link to a directory (such as https://www.example.com/products/) has no filename. It's valid when using the web because the server will return the index page or redirect to it, but for local crawling we have to assume the filename. It's usually something like index.html"_s},
        {u"missing"_s, u"Missing link url"_s, u"When a website is being developed, link targets may be left blank or a placeholder such as # used. (<a href =  ) If you'd like to know about empty link targets, switch this setting on and they'll be highlighted as if they were bad links, otherwise such links will be ignored."_s},
        {u"occurrenceslimit"_s, u"Links limits"_s, u"If a link appears on every page or many pages of a large site, storing the details of those occurrences can take a lot of space. If you don't need to know about every occurrence then this setting saves resources. Set for this specific site, but the default for new configurations is in Preferences."_s},
        {u"nofollow"_s, u"Nofollow"_s, u"This is specifically the the 'rel = nofollow' attribute within a link, not the robots meta tag within the head of a page. With this setting on, links that are nofollow will be listed and checked, but not followed."_s},
        {u"querystring"_s, u"Querystring"_s, u"The querystring is information within the url of a page. It follows a '?' - for example https://www.example.com/catalogue.php?item=42. If you don't use querystrings on your site, then it won't matter whether you set this option. If your page is the same with or without the querystring (for example, if it contains a session id) then check 'ignore querystrings'. If the querystring determines which page appears (for example, if it contains the page id) then you shouldn't ignore querystrings, because the engine won't then crawl your site properly or will give you spurious errors."_s},
        {u"redirectcolour"_s, u"Redirects"_s, u"This colour is used even if link is redirected to a good link. If you don't want to redirected urls to be flagged, you can either set this colour to transparent, or if you don't want to see the 3xx status code either, use the Preference on the Links tab, 'Do not report redirects at all, just the final status'"_s},
        {u"robots"_s, u"Robots"_s, u"The robots.txt file at the root of your website gives instructions to bots; which directories or urls are disallowed. Corvexa can observe this file. If it contains separate instructions for different search engines, Corvexa will observe instructions for Googlebot, or failing that, '*'"_s},
        {u"robotsSitemap"_s, u"Robots- Sitemap"_s, u"These  settings have no effect on the scan, but will affect whether pages are included or excluded in the sitemap. To ask Corvexa to honour robots.txt while running the scan, see this site's settings > Rules > Limit crawl based on tobots.txt. The robots.txt file at the root of your website gives instructions to bots; which directories or urls are disallowed. Corvexa can observe this file. If it contains separate instructions for different search engines, Corvexa will observe instructions for Googlebot, or failing that, '*'"_s},
        {u"schedule"_s, u"Schedule"_s, u"Corvexa can run on schedule. The app does not need to be running, it'll start up at the scheduled time, run the scan and take any of the finish actions you've selected."_s},
        {u"soft404"_s, u"Soft 404"_s, u"A 'soft 404' is a page that looks like an error page, but which returns a 200 response code. The page may say 'Page not found' or it may be a default page such as the home page or a special page set up for the purpose. If the page doesn't state that the requested page hasn't been found then it's confusing for the visitor. Unless the page returns a 404 or 410 code then it's very difficult for a web crawler to find the broken link. Google doesn't like such pages - they don't want to index a page which isn't the intended page. It's best if your site returns a 404 or 410 code when a page isn't found. If your site does return soft 404s or if you want to find your external links that link to soft 404s, then Corvexa can try to spot and highlight them. It does this by searching for certain text on the page (such as 'page not found'). If you know that your site generates these soft 404s then switch the feature on and type a piece of unique text, which is only found on your soft 404 page (such as 'page not found') into the box."_s},
        {u"spellcheck"_s, u"Spellcheck"_s, u"Check spelling and grammar of a page's content during the scan. This takes time and resources, so don't switch on unless you want spell-check or grammar results. Spell checking isn't too much of an overhead but grammar really is, especially if there's a significant amount of text on your page. The languages selector offers languages installed on your computer, and standard MacOS functionality is used for the checks. Corvexa will use an existing custom dictionary (learned words) if it exists."_s},
        {u"subdomain"_s, u"Subdomain setting"_s, u"example.com is considered the same as www.example.com with this setting switched on."_s},
        {u"threads"_s, u"Threads / timeout / delay"_s, u"Using more threads may crawl your site faster, but it will use more of your computer's resources and your internet bandwidth. More importantly, more threads will bombard your server with more requests at a time, which some may not be able to handle (pages may time out / stop responding / give server error. Using fewer will allow you to use your computer while the crawl is going on with the minimum disruption, and make less of a demand on your web server. The optimum number will depend on your server and your connection. Experiment!"_s},
        {u"trustinvalid"_s, u"Trust invalid server cert"_s, u"If the certificate for a secure url is expired or invalid, the user has the option to trust the certificate. Use this option to trust all invalid certificates, rather than have an 'invalid certificate' status reported."_s},
        {u"trailingSlash"_s, u"Trailing slash"_s, u"https://www.example.com is considered the same as https://www.example.com/ with this setting switched on."_s},
        {u"useragent"_s, u"Useragent String"_s, u"You can change the user-agent string to make Corvexa appear to the server to be a browser (known as 'spoofing'). Choose one of the regular browsers from the drop-down menu or paste in one of your own."_s},
        {u"verbosity"_s, u"Verbosity"_s, u"Any setting other than silent causes text to be sent to the Console and a logfile. This takes time and disk space, so only use a setting other than silent if you experience problems that you want to analyse. This setting will be reduced if necessary to 'a few warnings' on launch."_s},
        {u"wordpressthing"_s, u"File extension"_s, u"Some content management systems have urls where a page name is included in the starting url but has no file extension. eg https://www.example.com/mypage/ If this is your starting url, Corvxea cannot know whether this is a directory or a pge. If a directory, Corvexa would limit its scan to the directory /mypage/. If it's a page then the scan would be limited to www.example.com. This situation is auto-detected, you should be asked the question if necessary, but you are able to manually change the setting here if it's wrong."_s},
    };
    return table;
}

// Linear search that returns a copy of the first entry whose key is equal to the action. The match
// is exact and case-sensitive: "robots" does not find "robotsSitemap", and "hidestatus" finds
// nothing. An unknown key gives an empty optional, which showTopic turns into false.
std::optional<Manual::Topic> Manual::topic(const QString &action)
{
    for (const Topic &t : topics()) {
        if (t.action == action)
            return t;
    }
    return std::nullopt;
}

// Estimates the size of the hint from the length of its text, without measuring the font. Only the
// top left corner of the given frame is kept; its size is ignored and the width is fixed.
QRect Manual::resizeFrame(const QRect &frame, const QString &forString)
{
    // Whole lines of 55 characters, rounded down; the constant 67 below covers the remainder, the
    // margins and the button. A text of 120 characters gives 120 / 55 = 2 lines and a height of 2
    // * 17 + 67 = 101; one of 54 characters, or an empty one, gives 0 lines and 67.
    const int lines = int(forString.size() / 55);
    return QRect(frame.topLeft(), QSize(kHintWidth, lines * 17 + 67));
}

// Builds the popup from scratch, sizes it for the text and places it at the sender. It does not
// touch m_context, so a caller that wants More Help to match the text has to set the context
// first, as showTopic does.
void Manual::display(const QString &text, QWidget *sender)
{
    // Only the size of this rectangle is used below; the position comes from the sender.
    const QRect size = resizeFrame(QRect(), text);

    // A new popup for every hint; the one before it goes.
    if (m_hintPopover) {
        // Closing hides the old popup at once, while deleteLater puts its destruction off until
        // control is back in the event loop. A direct delete could destroy a widget whose own
        // event handler is still running further up the call stack.
        m_hintPopover->close();
        m_hintPopover->deleteLater();
    }
    // Without a parent no other object will delete the popup, so this class has to: here when the
    // next hint replaces it, or in the destructor.
    auto *popup = new AnchoredPopup(nullptr);
    // Closing must only hide the popup, since its lifetime is managed through m_hintPopover and
    // not by the close event.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *popupLayout = new QVBoxLayout(popup);
    // With no margins the view fills everything inside the popup's frame, which the size
    // calculation further down relies on.
    popupLayout->setContentsMargins(0, 0, 0, 0);

    auto *view = new QWidget(popup);
    view->setObjectName(u"hintView"_s);
    auto *layout = new QVBoxLayout(view);
    // The top and bottom margins take 22 pixels of the estimated height. For a hint 101 pixels
    // high that leaves 79 for the label, the layout spacing and the button.
    layout->setContentsMargins(14, 12, 14, 10);
    auto *label = new QLabel(view);
    label->setObjectName(u"textField"_s);
    label->setWordWrap(true);
    // Several topics quote HTML, such as "<img src=...)" and "<link rel=..)". With automatic
    // detection the label could take such a text for rich text and swallow the tags instead of
    // showing them.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stretch factor of 1 gives the label all the spare height, while the button below keeps
    // its natural size.
    layout->addWidget(label, 1);
    auto *more = new QPushButton(tr("More Help…"), view);
    more->setObjectName(u"moreHelpButton"_s);
    // Keeps the Enter key from triggering the button in a dialog, where push buttons are otherwise
    // auto-default.
    more->setAutoDefault(false);
    // The context is not captured here: morehelp reads m_context at the time of the click.
    connect(more, &QPushButton::clicked, this, &Manual::morehelp);
    layout->addWidget(more, 0, Qt::AlignRight);
    popupLayout->addWidget(view);

    label->setText(text);
    // The estimate applies to the view, so the popup has to be larger by its frame on both sides.
    // With a frame 1 pixel wide, a view 101 pixels high needs a popup of 103; without the addition
    // the frame would cut into the view.
    view->setFixedSize(size.size());
    popup->setFixedSize(size.size() + QSize(popup->frameWidth() * 2, popup->frameWidth() * 2));

    // The view and the label are descendants of the popup, so all three are replaced together and
    // must not be used once the popup is deleted.
    m_hintPopover = popup;
    m_hintView = view;
    m_textField = label;

    // The rectangle must be in the coordinates of the widget passed with it. geometry() is
    // relative to the parent, so it goes with the parent widget; a sender without a parent is
    // paired with rect(), which starts at 0,0 in its own coordinates. With a null sender the popup
    // is built and stored, but not shown here.
    if (sender && sender->parentWidget())
        popup->showRelativeTo(sender->parentWidget(), sender->geometry());
    else if (sender)
        popup->showRelativeTo(sender, sender->rect());
}

// Returns whether the action is known. For an unknown one it leaves early, before anything
// changes: a hint already on screen stays, and so does its context.
bool Manual::showTopic(const QString &action, QWidget *sender)
{
    const std::optional<Topic> t = topic(action);
    if (!t)
        return false;
    // Stored before the popup is shown, so that its More Help button already refers to this topic.
    m_context = t->context;
    display(t->text, sender);
    return true;
}

// Ties a button to a topic without needing a named method for it. The action is captured by value
// because the lambda outlives this call. The captured button pointer stays valid whenever the
// lambda runs, as the button is the sender and Qt drops the connection when it is destroyed;
// passing this as context ends it with this object too.
void Manual::connectButton(QAbstractButton *button, const QString &action)
{
    connect(button, &QAbstractButton::clicked, this, [this, button, action] { showTopic(action, button); });
}

// Common path of the named methods below. sender() is only meaningful while a slot called by a
// signal is running, and it still works here because those methods call this one directly. Called
// without a signal, or from an object that is not a widget, such as a QAction, the cast yields
// null and display gets no anchor.
void Manual::fromSender(const char *action)
{
    showTopic(QLatin1String(action), qobject_cast<QWidget *>(sender()));
}

// Only hides the popup; the object stays in m_hintPopover until the next hint or the destructor
// removes it. Without a popup this does nothing.
void Manual::closePopover()
{
    if (m_hintPopover)
        m_hintPopover->close();
}

// Puts the topic's context into the query as the subject, with spaces turned into underscores and
// everything else left as it is. "Hide status" becomes subject=Hide_status, and "Robots- Sitemap"
// becomes subject=Robots-_Sitemap. Rewording a context in the table therefore also changes the
// address its button opens.
QUrl Manual::moreHelpUrl(const QString &context)
{
    QString subject = context;
    subject.replace(u' ', u'_');
    return QUrl(kMakerSite + u"/mac/Veerpath/support.html?subject="_s + subject);
}

QUrl Manual::authenticationUrl()
{
    return QUrl(kMakerSite + u"/mac/Veerpath/scanning-a-site-that-needs-a-login.html"_s);
}

// The fallback of visitHelpPDF for when no local copy can be written.
QUrl Manual::helpDocumentWebUrl()
{
    return QUrl(kMakerSite + u"/mac/Veerpath/help.html"_s);
}

// Uses the context of the topic shown last. Unlike openHelp, it does not report a failure to open
// the page.
void Manual::morehelp()
{
    UrlOpener::open(moreHelpUrl(m_context));
}

void Manual::authentication()
{
    UrlOpener::open(authenticationUrl());
}

// Copies the built-in help document, which is HTML despite the method's name, to a real file and
// opens that, because a browser cannot read a ":/" resource path. If there is no work folder, or
// reading or writing fails, it opens the web page instead. Returns whether the help could be
// opened.
bool Manual::visitHelpPDF()
{
    // Has to come before the resource is opened: without the registration the path may not be
    // found, and the web page would be used each time.
    initHelpResource();
    QFile resource(u":/help/index.html"_s);
    const QString folder = WorkFolder::temp();
    if (!folder.isEmpty() && resource.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = resource.readAll();
        // The name is fixed, so every call replaces the same file and copies do not pile up.
        const QString path = QDir(folder).filePath(u"hopscribe-help.html"_s);
        // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed
        // write leaves an earlier copy intact and the browser never gets half a document.
        QSaveFile out(path);
        // The order matters: the file is committed only after every byte was accepted. On a short
        // write commit is skipped and the unfinished file is discarded when out goes out of scope.
        // Once the copy is in place, the result of openHelp is final; the web page is not tried
        // after it.
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
            return openHelp(QUrl::fromLocalFile(path));
    }
    // Reached whenever one of the steps above did not succeed.
    return openHelp(helpDocumentWebUrl());
}

// Shared last step of both ways in visitHelpPDF. A failure is reported to the user here, so the
// caller need not show a message of its own for the false result.
bool Manual::openHelp(const QUrl &url)
{
    if (UrlOpener::open(url))
        return true;
    // Without a browser the user can still open the file by hand: say where it is.
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    // For a local copy the message shows a file path in the platform's own notation, with
    // backslashes on Windows, and for the web page the full address.
    UserInteraction::alert(u"Help"_s, u"The help could not be opened in a browser. You can open it from here:\n%1"_s.arg(where));
    return false;
}

// From here on, each method passes its own name as the action key, so that a control's signal can
// be connected to it without a lambda. The string must equal a key in topics(); the compiler does
// not check this, and a key that is not found simply shows no hint.
void Manual::aboveDomain() { fromSender("aboveDomain"); }
void Manual::archive() { fromSender("archive"); }
void Manual::autosave() { fromSender("autosave"); }
void Manual::blacklisting() { fromSender("blacklisting"); }
void Manual::cookie() { fromSender("cookie"); }
void Manual::canonical() { fromSender("canonical"); }
void Manual::checkexact() { fromSender("checkexact"); }
void Manual::customheaders() { fromSender("customheaders"); }
void Manual::customposts() { fromSender("customposts"); }
// The key and the context are independent: this topic's More Help subject is No_Good_Links.
void Manual::deletegoodlinks() { fromSender("deletegoodlinks"); }
void Manual::defaultStatus() { fromSender("defaultStatus"); }
void Manual::exactMatches() { fromSender("exactMatches"); }
// The spelling of this key matches its entry in the table, and changing only one of the two would
// break the lookup.
void Manual::finishctions() { fromSender("finishctions"); }
void Manual::formactions() { fromSender("formactions"); }
void Manual::hideStatus() { fromSender("hideStatus"); }
void Manual::sessid() { fromSender("sessid"); }
void Manual::images() { fromSender("images"); }
void Manual::renderjs() { fromSender("renderjs"); }
void Manual::linksinpdfs() { fromSender("linksinpdfs"); }
void Manual::keywords() { fromSender("keywords"); }
void Manual::lastmod() { fromSender("lastmod"); }
void Manual::linkedfiles() { fromSender("linkedfiles"); }
void Manual::internal() { fromSender("internal"); }
// This topic, levelslimit and occurrenceslimit show different texts but share one context, so More
// Help leads to the subject Links_limits for all three.
void Manual::linkslimit() { fromSender("linkslimit"); }
void Manual::levelslimit() { fromSender("levelslimit"); }
void Manual::localdefault() { fromSender("localdefault"); }
void Manual::missing() { fromSender("missing"); }
void Manual::occurrenceslimit() { fromSender("occurrenceslimit"); }
void Manual::nofollow() { fromSender("nofollow"); }
void Manual::querystring() { fromSender("querystring"); }
void Manual::redirectcolour() { fromSender("redirectcolour"); }
void Manual::robots() { fromSender("robots"); }
void Manual::robotsSitemap() { fromSender("robotsSitemap"); }
void Manual::schedule() { fromSender("schedule"); }
void Manual::soft404() { fromSender("soft404"); }
void Manual::spellcheck() { fromSender("spellcheck"); }
void Manual::subdomain() { fromSender("subdomain"); }
void Manual::threads() { fromSender("threads"); }
void Manual::trustinvalid() { fromSender("trustinvalid"); }
void Manual::trailingSlash() { fromSender("trailingSlash"); }
void Manual::useragent() { fromSender("useragent"); }
void Manual::verbosity() { fromSender("verbosity"); }
void Manual::wordpressthing() { fromSender("wordpressthing"); }
