/*
 * Checks the help hints of Manual and the ways help leaves the program: the popup beside a button,
 * the support page, the login page and the local help document. The fixture registers a recording
 * object as the desktop's handler for http, https and file addresses, so tests read the opened
 * addresses from a list and no browser starts. Manual remembers the topic shown last, and a
 * request for more help is made under that topic's name, so the order of calls within a test
 * matters.
 */
#include "AnchoredPopup.h"
#include "Manual.h"
#include "UrlOpener.h"
#include "UserInteraction.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt looks this slot up by the string "open" given at registration, so renaming it means
    // changing that string too.
    void open(const QUrl &url) { urls.append(url); }
};

class ManualTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &opened, "open");
        window.resize(300, 200);
        // The window owns the button as its child and deletes it, which is why nothing here does.
        button = new QPushButton(QStringLiteral("?"), &window);
        button->setGeometry(20, 20, 24, 24);
        window.show();
    }
    void TearDown() override
    {
        // The handlers are registered for the whole process while opened lives for one test, so
        // they are withdrawn before it goes.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    static QString subject(const QUrl &url)
    {
        // Full decoding turns percent-encoded characters back, so the expected subjects can be
        // written as plain text.
        return QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
    }

    // Members are destroyed in reverse order: manual goes first, while the window and the button
    // it was connected to still exist.
    OpenedUrls opened;
    QWidget window;
    QPushButton *button = nullptr;
    Manual manual;
};

TEST_F(ManualTest, HintHeightGrowsByALineForEvery55Characters)
{
    const std::optional<Manual::Topic> soft404 = Manual::topic(QStringLiteral("soft404"));
    ASSERT_TRUE(soft404);
    ASSERT_GT(soft404->text.size(), 1000);
    struct Case {
        QString text;
        int height;
    };
    // The height is 67 plus 17 for each full 55 characters. 54 characters give 67, 55 give 84, and
    // 1034 hold 18 full lines, so 67 + 18 * 17 = 373. The soft404 text must have 990 to 1044
    // characters to reach the same height.
    const Case cases[] = {
        {QString(), 67}, {QString(54, u'x'), 67}, {QString(55, u'x'), 84}, {QString(1034, u'x'), 373},
        {soft404->text, 373}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Manual::resizeFrame(QRect(5, 7, 1, 1), c.text), QRect(5, 7, 438, c.height));
    }
}

TEST_F(ManualTest, EveryTopicActionShowsItsText)
{
    ASSERT_EQ(Manual::topics().size(), 43);
    for (const Manual::Topic &t : Manual::topics()) {
        SCOPED_TRACE(t.action.toStdString());
        // The action is invoked by name, so this fails for a topic whose action is not an
        // invokable member of Manual.
        ASSERT_TRUE(QMetaObject::invokeMethod(&manual, t.action.toLatin1().constData()));
        EXPECT_EQ(manual.context(), t.context);
        ASSERT_TRUE(manual.textField());
        EXPECT_EQ(manual.textField()->text(), t.text);
        // Only the size is compared, because the popup's position does not come from the empty
        // rectangle passed here.
        EXPECT_EQ(manual.hintView()->size(), Manual::resizeFrame(QRect(), t.text).size());
    }
    // The actions without a hint change nothing.
    const QString before = manual.context();
    for (const char *action : {"gettingstarted", "index", "local", "list", "seo", "settings", "sitemap", "validation"})
        EXPECT_TRUE(QMetaObject::invokeMethod(&manual, action));
    EXPECT_EQ(manual.context(), before);
}

TEST_F(ManualTest, HelpButtonShowsThePopupBesideItAndANewOneEachTime)
{
    // A direct connection to the slot, with no button passed: the popup still has to appear beside
    // the button that was clicked.
    QObject::connect(button, &QPushButton::clicked, &manual, &Manual::threads);
    button->click();
    EXPECT_EQ(manual.context(), QStringLiteral("Threads / timeout / delay"));
    AnchoredPopup *first = manual.hintPopover();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_GE(first->geometry().left(), button->mapToGlobal(QPoint(0, 0)).x() + button->width());

    // The connection to threads stays in place. Qt runs connections in the order they were made,
    // so threads shows its hint first and canonical then replaces it.
    manual.connectButton(button, QStringLiteral("canonical"));
    button->click();  // both connections: the latest hint is the canonical one
    EXPECT_EQ(manual.context(), QStringLiteral("Canonical"));
    EXPECT_NE(manual.hintPopover(), first);
    manual.closePopover();
    // Closing hides the popup but hintPopover still returns it, so the pointer can be used after
    // closePopover.
    EXPECT_FALSE(manual.hintPopover()->isVisible());
    EXPECT_FALSE(manual.showTopic(QStringLiteral("nosuchtopic"), button));
}

TEST_F(ManualTest, MoreHelpSendsTheLastTopicWithBlanksAsUnderscores)
{
    struct Case {
        const char *action;
        const char *subject;
    };
    const Case cases[] = {
        {"threads", "Threads_/_timeout_/_delay"},
        {"robotsSitemap", "Robots-_Sitemap"},
        {"linkslimit", "Links_limits"},
        {"levelslimit", "Links_limits"},
        {"occurrenceslimit", "Links_limits"},
        {"checkexact", "Check_exact_matches"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // Cleared for each topic, so that the size of 1 below counts this request alone.
        opened.urls.clear();
        manual.showTopic(QLatin1String(c.action), button);
        manual.morehelp();
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls.first().path(), QStringLiteral("/mac/Veerpath/support.html"));
        EXPECT_EQ(subject(opened.urls.first()), QLatin1String(c.subject));
    }

    // The login page leaves the subject alone.
    opened.urls.clear();
    manual.showTopic(QStringLiteral("cookie"), button);
    // Opens an address of its own between the topic and the request for more help, which must
    // still go out under the cookie topic.
    manual.authentication();
    manual.morehelp();
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls.at(0), Manual::authenticationUrl());
    EXPECT_EQ(subject(opened.urls.at(1)), QStringLiteral("Cookies"));
}

TEST_F(ManualTest, HelpDocumentOpensAsALocalFile)
{
    ASSERT_TRUE(Manual::visitHelpPDF());
    ASSERT_EQ(opened.urls.size(), 1);
    const QUrl url = opened.urls.first();
    ASSERT_TRUE(url.isLocalFile());
    QFile file(url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<title>Hopscribe help</title>"));
}

TEST_F(ManualTest, HelpThatNoBrowserTakesIsNamedInAnAlert)
{
    QList<QUrl> offered;
    QList<AlertRequest> alerts;
    // Returning false reports the address as not opened, which is what leads to the alert.
    UrlOpener::setHandler([&](const QUrl &url) {
        offered.append(url);
        return false;
    });
    UserInteraction::setAlertHandler([&](const AlertRequest &r) {
        alerts.append(r);
        return 0;
    });
    EXPECT_FALSE(Manual::visitHelpPDF());
    // Both handlers hold references to local lists, so they are reset before the test can end. The
    // reset stands ahead of the ASSERT lines because a failing ASSERT returns at once.
    UrlOpener::setHandler({});
    UserInteraction::setAlertHandler({});

    ASSERT_EQ(offered.size(), 1);
    ASSERT_TRUE(offered.first().isLocalFile());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().title, QStringLiteral("Help"));
    EXPECT_TRUE(alerts.first().message.contains(offered.first().toLocalFile())) << alerts.first().message.toStdString();
    EXPECT_TRUE(opened.urls.isEmpty());
}

} // namespace

#include "ManualTest.moc"
