/*
 * Drives the main window as a user would: controls are found by object name, clicked or typed
 * into, and the outcome is read from the window, the controller and the stored settings. The
 * fixture keeps the settings in a volatile store and answers alerts itself; tests that open a file
 * panel install their own answer. A window test usually launches first and then fills the sites
 * from list files or, in one case, from a loopback server. Guidance text, toolbar, dock icon,
 * progress line and crawl adapters are also tested without a window.
 */
#include "ConsoleWindow.h"
#include "DefaultsBinding.h"
#include "DockIconCycler.h"
#include "GuidanceTextField.h"
#include "HS_AppDelegate.h"
#include "HS_MainTabView.h"
#include "HS_ProgBarTextFieldCell.h"
#include "LoopbackServer.h"
#include "Log.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "AnchoredPopup.h"
#include "Manual.h"
#include "ScopedDefaults.h"
#include "SiteCrawlObjects.h"
#include "ToolbarCustomizeDialog.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

// Gives each test a new controller and window. Alerts are recorded and answered with alertAnswer,
// which is the index of the button: in the quit question, whose buttons are OK and Cancel, 0
// accepts and 1 refuses.
class MainWindowTest : public ::testing::Test {
protected:
    using Site = HS_AppDelegate::Site;

    void SetUp() override
    {
        // Comes before the controller and the window are built, so that whatever they read or
        // write goes to the volatile store and not to the user's own settings.
        UserDefaults::standard().useVolatileStore();
        // A value other than 1, so that the launch test can see the launch set it back to 1.
        defaults.set("verbosity", 3);
        UserInteraction::setBeepHandler([this] { ++beeps; });
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r);
            return alertAnswer;
        });
        // The handlers above are already in place here, so a question or beep during construction
        // would be caught too.
        app = std::make_unique<HS_AppDelegate>();
        app->awakeFromNib();
        window = std::make_unique<MainWindow>(app.get());
    }

    void TearDown() override
    {
        // The window was given a plain pointer to the controller, so it has to go first.
        window.reset();
        app.reset();
        // The handlers refer to this fixture and, for file panels, to local variables of a test.
        // Left installed, they would be called later with references to objects that are gone.
        UserInteraction::setBeepHandler({});
        UserInteraction::setAlertHandler({});
        UserInteraction::setFilePanelHandler({});
        UserDefaults::standard().useVolatileStore();
    }

    // False leaves standard error where it is; the console test passes true to have it sent to the
    // console window.
    void launch() { window->applicationDidFinishLaunching(false); }

    // Searches the whole tree below the window and gives null if there is no such name or the
    // object is not a T. The window is not its own child, so it cannot be found this way.
    template <typename T = QObject>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    // Both sites read from list files: no network, and the match list is built.
    void loadBothFromLists()
    {
        // Source 0 is the list file. It is set for both sites before the files are loaded.
        defaults.set("oldSiteSource", 0);
        defaults.set("newSiteSource", 0);
        defaults.set("oldFileBaseUrl", QStringLiteral(HS_FIXTURES "/app_ui/old-list.txt"));
        defaults.set("newFileBaseUrl", QStringLiteral(HS_FIXTURES "/app_ui/new-list.txt"));
        // The settings were written directly to the store, so the controls are told to read them
        // again before the window uses them.
        window->reloadSettingsControls();
        window->loadSiteFromFile(Site::Old);
        window->loadSiteFromFile(Site::New);
    }

    ScopedDefaults defaults;
    std::unique_ptr<HS_AppDelegate> app;
    std::unique_ptr<MainWindow> window;
    QList<AlertRequest> alerts;
    int alertAnswer = 0;
    int beeps = 0;
};

TEST_F(MainWindowTest, EveryNamedControlIsPresent)
{
    struct Control {
        const char *name;
        const char *type;
    };
    // The type is compared by inherits(), which accepts subclasses, so "QWidget" fits any widget
    // while a more special name pins the control down.
    const Control controls[] = {
        {"mainWindow", "QMainWindow"}, {"mainTabView", "HS_MainTabView"}, {"guidanceTextField", "GuidanceTextField"},
        {"oldSiteStartingUrl", "QLineEdit"}, {"newSiteStartingUrl", "QLineEdit"},
        {"oldSiteFileUrl", "QLineEdit"}, {"newSiteFileUrl", "QLineEdit"},
        {"oldSiteSourceSwitch", "QWidget"}, {"newSiteSourceSwitch", "QWidget"},
        {"oldSiteScanButton", "QPushButton"}, {"newSiteScanButton", "QPushButton"},
        {"oldSiteDisplayField", "QLineEdit"}, {"newSiteDisplayField", "QLineEdit"},
        {"oldSiteWarning", "QLabel"}, {"newSiteWarning", "QLabel"},
        {"oldSiteStartView", "QWidget"}, {"newSiteStartView", "QWidget"},
        {"oldSiteStartBox", "QGroupBox"}, {"newSiteStartBox", "QGroupBox"},
        {"oldSiteSettingsForLabel", "QLabel"}, {"newSiteSettingsForLabel", "QLabel"},
        {"oldSiteStartBoxSettingsButton", "QPushButton"}, {"newSiteStartBoxSettingsButton", "QPushButton"},
        {"ofpbtfc", "HS_ProgBarTextFieldCell"}, {"nfpbtfc", "HS_ProgBarTextFieldCell"}, {"smpbtfc", "HS_ProgBarTextFieldCell"},
        {"smartMatchButton", "QAction"}, {"viewRedirectsButton", "QAction"}, {"clearAllButton", "QAction"},
        {"consoleButton", "QAction"}, {"prefsButton", "QAction"}, {"customiseButton", "QAction"}, {"helpButton", "QAction"},
        {"txtButton", "QPushButton"}, {"nextButton", "QPushButton"}, {"smartMatchandNextButton", "QPushButton"},
        {"smartMatchMenuItem", "QAction"}, {"viewRedirectsMenuItem", "QAction"}, {"clearAllMenuItem", "QAction"},
        {"matchTableContainer", "QWidget"}, {"hlvnToolBar", "QToolBar"},
        {"consoleWindow", "ConsoleWindow"}, {"consoleOutputView", "QPlainTextEdit"},
        {"settingsWindow", "QDialog"}, {"settingsTabView", "QTabWidget"},
        {"oldSiteSettingsLabel", "QLabel"}, {"newSiteSettingsLabel", "QLabel"}, {"combiSettingsSheet", "QDialog"},
        {"mainTableView", "MatchTableView"}, {"viewOutputWindow", "OutputSheet"}, {"preferencesWindow", "QDialog"},
    };
    for (const Control &c : controls) {
        const QObject *object = QLatin1String(c.name) == QLatin1String("mainWindow") ? window.get() : find(c.name);
        // An assertion and not an expectation, because the next line goes through the pointer.
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_TRUE(object->inherits(c.type)) << c.name << " is a " << object->metaObject()->className();
    }
}

TEST_F(MainWindowTest, LaunchShowsAnEmptyProjectOnTheStartTab)
{
    // Leaves the start tab first, so that the launch has to bring it back.
    find<QTabWidget>("mainTabView")->setCurrentIndex(1);
    launch();
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("0"));
    for (const char *name : {"nextButton", "smartMatchandNextButton", "txtButton"})
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
    for (const char *name : {"smartMatchButton", "viewRedirectsButton", "clearAllButton", "smartMatchMenuItem",
                             "viewRedirectsMenuItem", "clearAllMenuItem"})
        EXPECT_FALSE(find<QAction>(name)->isEnabled()) << name;
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("verbosity")), 1);
    EXPECT_TRUE(alerts.isEmpty());  // the launch's empty project is not asked for
    EXPECT_EQ(find<QPushButton>("oldSiteScanButton")->text(), QStringLiteral("Scan"));
    EXPECT_EQ(find<QLabel>("guidanceTextField")->text(), QStringLiteral("Input the start url of your old site"));

    // The toolbar shows the default items in their order (spaces have no text).
    QStringList labels;
    for (QAction *action : window->hlvnToolBar()->actions())
        labels << action->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Smart Match"), QStringLiteral("View/Export"), QString(),
                                   QStringLiteral("Clear matches"), QString(), QStringLiteral("Prefs"), QStringLiteral("Help")}));
}

TEST_F(MainWindowTest, ListFilesEnableOutputButNotSmartMatch)
{
    launch();
    loadBothFromLists();
    // The old list has three addresses and each gets a record; the length of the new list plays no
    // part in this number.
    EXPECT_EQ(app->matches().size(), 3);
    EXPECT_TRUE(find<QPushButton>("nextButton")->isEnabled());
    EXPECT_TRUE(find<QAction>("viewRedirectsMenuItem")->isEnabled());
    // Smart Match needs crawled sites. With both read from files it stays off, while the output
    // controls above are on.
    EXPECT_FALSE(find<QAction>("smartMatchButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("smartMatchandNextButton")->isEnabled());
    // A file is read in one go, so the progress line is full as soon as it is loaded.
    EXPECT_FLOAT_EQ(find<HS_ProgBarTextFieldCell>("ofpbtfc")->getProportion(), 1.0f);
    EXPECT_EQ(find<QLabel>("guidanceTextField")->text(), QStringLiteral("Please select an option below"));
}

TEST_F(MainWindowTest, NewProjectAsksAndClearsOnlyOnOK)
{
    launch();
    loadBothFromLists();
    // Moves away from the start tab, so that the return to it after the answer can be seen.
    find<QTabWidget>("mainTabView")->setCurrentIndex(1);

    alertAnswer = 1;  // Cancel
    find<QAction>("newProjectMenuItem")->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).title, QStringLiteral("New project"));
    EXPECT_EQ(alerts.at(0).message,
              QStringLiteral("Are you sure that you want to begin a new project and clear all of the current data?"));
    EXPECT_EQ(app->matches().size(), 3);
    EXPECT_TRUE(find<QPushButton>("nextButton")->isEnabled());
    // The start tab is shown whatever the answer.
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("0"));

    alertAnswer = 0;  // OK
    find<QTabWidget>("mainTabView")->setCurrentIndex(1);
    find<QAction>("newProjectMenuItem")->trigger();
    EXPECT_EQ(alerts.size(), 2);
    // Everything that came from the old data has to go together: records, page list, enabled
    // controls and the progress line.
    EXPECT_TRUE(app->matches().isEmpty());
    EXPECT_FALSE(app->collection(Site::Old).has_value());
    EXPECT_FALSE(find<QPushButton>("nextButton")->isEnabled());
    EXPECT_FALSE(find<QAction>("clearAllMenuItem")->isEnabled());
    EXPECT_FLOAT_EQ(find<HS_ProgBarTextFieldCell>("ofpbtfc")->getProportion(), 0.0f);
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("0"));
}

TEST_F(MainWindowTest, ClosingAsksWhetherToQuit)
{
    launch();
    // The window must be on screen, since its visibility is what tells a refused close from an
    // accepted one.
    window->show();
    alertAnswer = 1;  // Cancel
    // QWidget::close() returns false when the close event is ignored, which is what Cancel has to
    // bring about.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).title, QStringLiteral("Quit"));
    EXPECT_EQ(alerts.at(0).message, QStringLiteral("Are you sure that you want to quit?"));
    EXPECT_EQ(alerts.at(0).buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(window->isVisible());

    alertAnswer = 0;  // OK
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, LogLinesAfterLaunchReachTheConsole)
{
    // True sends standard error to the console window, which is how the lines logged below get
    // there.
    window->applicationDidFinishLaunching(true);
    hsLogAlways(QStringLiteral("first line é"));
    hsLogAlways(QStringLiteral("second line €"));
    // In UTF-8 the é takes two bytes and the € three, so a conversion that handled single bytes as
    // characters would show here.
    const QString expected = QStringLiteral("first line é\nsecond line €\n");
    QDeadlineTimer deadline(5000);
    // The text arrives while events are processed, so the loop runs until it is there or five
    // seconds have passed. Comparing the end allows for lines that were written earlier.
    while (!window->consoleWindow()->text().endsWith(expected) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->consoleWindow()->text().endsWith(expected)) << window->consoleWindow()->text().toStdString();
    window.reset();  // puts standard error back
}

TEST_F(MainWindowTest, SettingsSheetShowsTheSitesTabAndStartValue)
{
    launch();
    // Changed after the launch, so the label below is right only if the sheet reads the value when
    // it opens.
    defaults.set("newStartingUrl", QStringLiteral("http://new.example/"));
    window->viewSettingsForSite(Site::New);
    auto *tabs = find<QTabWidget>("settingsTabView");
    // The new site's settings are on the last tab; those of the old site are on tab 0.
    EXPECT_EQ(tabs->currentIndex(), tabs->count() - 1);
    EXPECT_EQ(find<QLabel>("newSiteSettingsLabel")->text(), QStringLiteral("http://new.example/"));
    EXPECT_TRUE(window->settingsWindow()->isVisible());
    // The controls show the site's settings and write what the user changes.
    auto *links = find<QLineEdit>("newSiteLinksLimit");
    EXPECT_EQ(links->text(), QStringLiteral("200000"));
    // setText() does not emit textEdited(), which Qt keeps for edits by the user. The test emits
    // it itself, because this is the signal that makes the field count as edited and its value get
    // stored.
    links->setText(QStringLiteral("50"));
    emit links->textEdited(links->text());
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("newSiteLinksLimit")), QStringLiteral("50"));
    window->cancelSettingsSheet();
    EXPECT_FALSE(window->settingsWindow()->isVisible());
}

TEST_F(MainWindowTest, CombinedSheetLendsTheStartViewAndOffersToLoadAnEditedFile)
{
    launch();
    window->show();
    // The list file is the source here, so pressing OK later is about an edited file and not an
    // edited URL.
    defaults.set("newSiteSource", 0);
    window->reloadSettingsControls();
    auto *view = find<QWidget>("newSiteStartView");
    auto *box = find<QWidget>("newSiteStartBox");
    // The sheet does not copy the controls: it takes the start view out of its box and the
    // settings tabs out of their window, so each has a single parent at a time and keeps its
    // state.
    window->viewCombiSettingsForSite(Site::New);
    EXPECT_TRUE(window->combiSettingsSheet()->isAncestorOf(view));
    EXPECT_TRUE(window->combiSettingsSheet()->isAncestorOf(find<QWidget>("settingsTabView")));
    // isHidden() looks at the button's own state, so it tells that the button itself was hidden
    // and not merely a parent.
    EXPECT_TRUE(find<QWidget>("newSiteStartBoxSettingsButton")->isHidden());

    // The user types the list file's path in the lent field, then presses OK.
    auto *field = find<QLineEdit>("newSiteFileUrl");
    field->setText(QStringLiteral(HS_FIXTURES "/app_ui/new-list.txt"));
    emit field->textEdited(field->text());
    alertAnswer = 0;
    // The click runs the whole OK path before it returns, including the question, which the alert
    // handler answers at once. The checks can therefore follow directly.
    window->combiSettingsSheet()->findChild<QDialogButtonBox *>(QStringLiteral("combiButtons"))
        ->button(QDialogButtonBox::Ok)->click();
    // OK has to undo the lending completely: the view is back in its box, the tabs have left the
    // sheet and the settings button is shown again.
    EXPECT_TRUE(box->isAncestorOf(view));
    EXPECT_FALSE(window->combiSettingsSheet()->isAncestorOf(find<QWidget>("settingsTabView")));
    EXPECT_FALSE(find<QWidget>("newSiteStartBoxSettingsButton")->isHidden());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).title, QStringLiteral("File edited"));
    EXPECT_EQ(alerts.at(0).message, QStringLiteral("You've edited the file location for the new site but not loaded. "
                                                   "Do you want to load the data from that file?"));
    // Answer 0 accepted the offer, so the file was loaded and its two addresses are the new site's
    // pages.
    ASSERT_TRUE(app->collection(Site::New).has_value());
    EXPECT_EQ(app->collection(Site::New)->size(), 2);
}

TEST(GuidanceTextFieldTest, FirstRuleThatAppliesGivesTheText)
{
    using In = GuidanceTextField::SiteInputs;
    const In ready{true, false, true, false, true};  // crawled, URL typed, started
    // The counterpart for a site that is read from a list file.
    const In fileReady{false, true, false, false, true};
    struct Case {
        In o, n;
        bool both;
        const char *text;
    };
    // Rows follow the order of the rules. In the first four the old site is varied while the new
    // one is ready, then the old site is ready and the new one is varied, so a text for the new
    // site shows up once the old site has nothing left to ask. The row before the last shows that
    // no matching rule gives an empty text.
    const Case cases[] = {
        {{true, true, true, true, false}, ready, false, "Input the start url of your old site"},
        {{true, false, true, true, true}, ready, false, "Check the start url for your old site"},
        {{false, true, true, true, false}, ready, false, "Upload file for your old site"},
        {{true, false, true, false, false}, ready, false, "Scan your old site"},
        {ready, {true, true, true, false, false}, false, "Input the start url of your new site"},
        {ready, {true, false, true, true, true}, false, "Check the start url for your new site"},
        {fileReady, {false, true, true, false, false}, false, "Upload file for your new site"},
        {ready, {true, false, true, false, false}, false, "Scan your new site"},
        {fileReady, fileReady, true, "Please select an option below"},
        {{false, true, false, false, false}, {false, true, false, false, false}, false, ""},
        {ready, ready, false, "Scanning... please wait"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuidanceTextField::guidanceText(c.o, c.n, c.both), QLatin1String(c.text)) << c.text;
}

TEST(MainToolbarTest, ChosenItemsAreKeptAndUnknownOnesDropped)
{
    UserDefaults::standard().useVolatileStore();
    // The actions get meaningless texts, so that "Help" and "Console" below can only come from the
    // toolbar. They are declared outside the toolbars and so outlive them.
    QAction console(QStringLiteral("x"));
    QAction help(QStringLiteral("y"));
    {
        // This toolbar is destroyed at the end of the block, so the second one can know the choice
        // only from the stored settings.
        MainToolbar toolbar;
        toolbar.setItemAction(MainToolbar::consoleItemIdentifier, &console);
        toolbar.setItemAction(MainToolbar::helpToolbarItemIdentifier, &help);
        // Four identifiers go in and three come out: the unknown one is dropped and the others
        // keep their order, the space included.
        toolbar.setItemIdentifiers({MainToolbar::helpToolbarItemIdentifier, QStringLiteral("bogusItemIdentifier"),
                                    MainToolbar::flexibleSpaceItemIdentifier, MainToolbar::consoleItemIdentifier});
    }
    MainToolbar restored;
    restored.setItemAction(MainToolbar::consoleItemIdentifier, &console);
    restored.setItemAction(MainToolbar::helpToolbarItemIdentifier, &help);
    restored.restoreConfiguration();
    EXPECT_EQ(restored.itemIdentifiers(), (QStringList{MainToolbar::helpToolbarItemIdentifier,
                                                       MainToolbar::flexibleSpaceItemIdentifier,
                                                       MainToolbar::consoleItemIdentifier}));
    ASSERT_EQ(restored.actions().size(), 3);
    EXPECT_EQ(restored.actions().at(0)->text(), QStringLiteral("Help"));
    EXPECT_EQ(restored.actions().at(2)->text(), QStringLiteral("Console"));
    // For a toolbar with another identifier no items are offered.
    EXPECT_TRUE(MainToolbar::toolbarAllowedItemIdentifiers(QStringLiteral("otherToolbar")).isEmpty());
    UserDefaults::standard().useVolatileStore();
}

TEST(MainToolbarTest, CustomiseDialogGivesTickedItemsInListOrder)
{
    const QStringList allowed = MainToolbar::toolbarAllowedItemIdentifiers(MainToolbar::toolbarIdentifier);
    const QStringList defaults = MainToolbar::toolbarDefaultItemIdentifiers(MainToolbar::toolbarIdentifier);
    // One item is ticked at first. Ticked items are listed before the others, which is why row 0
    // below is Prefs.
    ToolbarCustomizeDialog dialog(allowed, defaults, {MainToolbar::prefsItemIdentifier}, &MainToolbar::itemLabel);
    EXPECT_EQ(dialog.chosenItems(), QStringList{MainToolbar::prefsItemIdentifier});
    QListWidget *list = dialog.itemList();
    ASSERT_EQ(list->count(), allowed.size());
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Prefs"));
    list->item(list->count() - 1)->setCheckState(Qt::Checked);  // Help, last of the others
    // The result follows the rows of the list and not the order of ticking.
    EXPECT_EQ(dialog.chosenItems(), (QStringList{MainToolbar::prefsItemIdentifier, MainToolbar::helpToolbarItemIdentifier}));
    // The default set has to bring back its order as well as its ticks, since the two lists are
    // compared as they stand.
    dialog.findChild<QPushButton *>(QStringLiteral("toolbarDefaultSetButton"))->click();
    EXPECT_EQ(dialog.chosenItems(), defaults);
}

TEST(DockIconCyclerTest, MissingFramesAreFilledWithTheSavedIcon)
{
    UserDefaults::standard().useVolatileStore();
    UserDefaults::standard().registerDefaults({{QStringLiteral("hs_animateDockIcon"), true}});
    DockIconCycler cycler;
    // Frames 0, 2, 4, 6, 8 and 10 exist; each is a one-pixel image of its own colour.
    cycler.awakeFromNib([](int i) {
        // Odd numbers give a null image, which stands for a frame that could not be loaded.
        if (i % 2)
            return QImage();
        QImage image(1, 1, QImage::Format_ARGB32);
        // The red value is the frame number, so a shown pixel tells which frame it was: the third
        // image shown has red 4.
        image.fill(QColor(i, 0, 0));
        return image;
    });
    QList<QImage> shown;
    cycler.setIconSetter([&](const QImage &image) { shown.append(image); });
    EXPECT_EQ(cycler.loadedFrames(), 6);
    cycler.start();
    ASSERT_TRUE(cycler.isRunning());
    // Steps through one full cycle by hand instead of waiting for the timer. The six loaded frames
    // move up into the first places, so the gaps between them are not shown, and five places are
    // left for the saved icon.
    for (int i = 0; i < DockIconCycler::frameCount; ++i)
        cycler.nextIcon();
    // Gives pending icon changes the chance to arrive before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), DockIconCycler::frameCount);
    // The loaded frames in order, then the saved icon for the rest of the cycle of eleven.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown.at(i).pixelColor(0, 0), QColor(2 * i, 0, 0)) << i;
    for (int i = 6; i < DockIconCycler::frameCount; ++i)
        EXPECT_EQ(shown.at(i), cycler.getOriginalImage()) << i;
    EXPECT_EQ(cycler.getC(), 0);
    cycler.stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cycler.isRunning());
    // Whatever frame was on show, stopping ends with the saved icon.
    EXPECT_EQ(shown.last(), cycler.getOriginalImage());
    UserDefaults::standard().useVolatileStore();
}

TEST(DockIconCyclerTest, SettingsDecideWhetherAndHowFastItRuns)
{
    UserDefaults::standard().useVolatileStore();
    ScopedDefaults defaults;
    DockIconCycler cycler;
    // No frame can be loaded, yet the cycler must still obey its settings and run.
    cycler.awakeFromNib([](int) { return QImage(); });
    int sets = 0;
    cycler.setIconSetter([&](const QImage &) { ++sets; });

    defaults.set("hs_animateDockIcon", false);
    cycler.start();
    EXPECT_FALSE(cycler.isRunning());
    cycler.stop();  // still puts the saved icon back
    QCoreApplication::processEvents();
    EXPECT_EQ(sets, 1);

    defaults.set("hs_animateDockIcon", true);
    // Without a stored interval 100 ms is used. The setting is in seconds, so 0.5 below gives 500
    // ms.
    EXPECT_EQ(cycler.intervalMs(), 100);
    defaults.set("dockIconInterval", 0.5);
    EXPECT_EQ(cycler.intervalMs(), 500);
    cycler.start();
    EXPECT_TRUE(cycler.isRunning());
    cycler.stop();
}

TEST(HS_ProgBarTextFieldCellTest, LineGrowsFromTheLeftAlongTheBottom)
{
    // The line starts 1 from the left, is 1 high and lies at 20 - 2 = 18. The share is taken of
    // the full width before 2 is subtracted: 200 - 2 = 198 when full, and 0.5 * 200 - 2 = 98, not
    // 99, at one half.
    EXPECT_EQ(HS_ProgBarTextFieldCell::lineRect(QSizeF(200, 20), 1.0f), QRectF(1, 18, 198, 1));
    EXPECT_EQ(HS_ProgBarTextFieldCell::lineRect(QSizeF(200, 20), 0.5f), QRectF(1, 18, 98, 1));
    HS_ProgBarTextFieldCell cell;
    cell.setProportion(0.25f);
    EXPECT_FLOAT_EQ(cell.getProportion(), 0.25f);
}

TEST(SiteCrawlObjectsTest, AdaptersAnswerFromTheSitesSettings)
{
    UserDefaults &d = UserDefaults::standard();
    d.useVolatileStore();
    // The adapters answer from the settings, and this test builds no controller that would
    // register the defaults. The link limit of 200000 and the 7 threads checked below come from
    // here.
    d.registerDefaults(HS_AppDelegate::registeredDefaults());
    ScopedDefaults defaults;
    SiteCrawlObjects site(HS_AppDelegate::Site::New);
    HS_ProgBarTextFieldCell progress;
    QLabel pages;
    site.setProgressWidgets(&progress, &pages);

    // Progress: a share of the work and the page count, blank for none.
    site.tabView()->updateScanningProgressMax(40, 10, 12);
    EXPECT_FLOAT_EQ(progress.getProportion(), 0.25f);
    EXPECT_EQ(pages.text(), QStringLiteral("12"));
    // A count of 0 is shown as an empty text and not as "0".
    site.tabView()->updateScanningProgressMax(40, 10, 0);
    EXPECT_EQ(pages.text(), QString());
    site.clearInfo();
    EXPECT_FLOAT_EQ(progress.getProportion(), 0.0f);

    // The start value follows the source at the moment of asking.
    defaults.set("newStartingUrl", QStringLiteral("http://new.com/"));
    defaults.set("newFileBaseUrl", QStringLiteral("/tmp/list.txt"));
    EXPECT_EQ(site.configManager()->getStartingUrlForCurrentSite(), QStringLiteral("http://new.com/"));
    defaults.set("newSiteSource", 0);
    EXPECT_EQ(site.configManager()->getStartingUrlForCurrentSite(), QStringLiteral("/tmp/list.txt"));

    // Split at the commas this gives " a ", " ", "b" and an empty end. The parts are trimmed and
    // the blank ones dropped, which leaves a and b.
    defaults.set("newIgnoreList", QStringLiteral(" a , ,b ,"));
    EXPECT_EQ(site.configManager()->getIgnoreArray(), std::optional<QStringList>({QStringLiteral("a"), QStringLiteral("b")}));

    // The crawl reads the bound settings of its own site only.
    SiteCrawlControls *controls = site.controls();
    EXPECT_EQ(controls->text(CrawlControl::linksLimitField), QStringLiteral("200000"));
    EXPECT_EQ(controls->state(CrawlControl::slashButton), 1);
    EXPECT_EQ(controls->integerValue(CrawlControl::numberOfThreads), 7);
    // The old site now has 9 threads. The new site's answer must stay at 7, which would fail if
    // the two shared a key.
    defaults.set("oldNumberThreads", QStringLiteral("9"));
    EXPECT_EQ(controls->integerValue(CrawlControl::numberOfThreads), 7);
    EXPECT_EQ(controls->state(CrawlControl::imgButton), 0);
    d.useVolatileStore();
}

TEST_F(MainWindowTest, SavedProjectIsListedAndReopensFromTheRecentMenu)
{
    launch();
    loadBothFromLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work.vph"));
    // One answer for every panel: the save command gets this path without anyone choosing it.
    UserInteraction::setFilePanelHandler([&](const FilePanelRequest &) { return path; });
    find<QAction>("saveProjectMenuItem")->trigger();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(MainWindow::recentDocuments(), QStringList{path});

    alertAnswer = 0;
    find<QAction>("newProjectMenuItem")->trigger();
    ASSERT_TRUE(app->matches().isEmpty());
    // Changed on purpose, so the right path can come back to the field only from the project file.
    defaults.set("newFileBaseUrl", QStringLiteral("changed"));

    auto *recent = find<QMenu>("recentDocumentsMenu");
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    // The newest document is the first entry, and its text is the full path.
    EXPECT_EQ(recent->actions().first()->text(), path);
    recent->actions().first()->trigger();
    EXPECT_EQ(app->matches().size(), 3);
    // Opening a project ends on tab 1, where an empty project ends on tab 0.
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("1"));
    // The project's settings are in the controls again.
    EXPECT_EQ(find<QLineEdit>("newSiteFileUrl")->text(), QStringLiteral(HS_FIXTURES "/app_ui/new-list.txt"));
    EXPECT_TRUE(find<QAction>("viewRedirectsMenuItem")->isEnabled());
}

TEST_F(MainWindowTest, BothSitesCrawledThroughTheWindowBuildTheMatchList)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    // Both addresses serve the same folder, so each old page has a twin under /new. Smart Match
    // relies on this at the end of the test.
    server.serveFolder(QStringLiteral("/old"), QStringLiteral(HS_FIXTURES "/sites/basic"));
    server.serveFolder(QStringLiteral("/new"), QStringLiteral(HS_FIXTURES "/sites/basic"));
    launch();
    window->show();
    int iconChanges = 0;
    // Counts the icon changes instead of touching the real dock icon.
    window->dockIconCycler()->setIconSetter([&](const QImage &) { ++iconChanges; });

    for (Site site : {Site::Old, Site::New}) {
        const char *prefix = site == Site::Old ? "old" : "new";
        auto *field = find<QLineEdit>(site == Site::Old ? "oldSiteStartingUrl" : "newSiteStartingUrl");
        // The server's address is asked for at run time and not written into the test.
        field->setText(server.url(QStringLiteral("/%1/index.html").arg(QLatin1String(prefix))).toString());
        emit field->textEdited(field->text());
        find<QPushButton>(site == Site::Old ? "oldSiteScanButton" : "newSiteScanButton")->click();
    }
    // While crawling, the button reads "Pause" and the guidance line says so.
    EXPECT_EQ(find<QPushButton>("newSiteScanButton")->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(window->dockIconCycler()->isRunning());

    QDeadlineTimer deadline(20000);
    // Network replies come in through the event loop, so the crawls advance only while it runs.
    // The limit of 20 seconds turns a crawl that hangs into a failed assertion.
    while (!(app->getHubFinished(Site::Old) && app->getHubFinished(Site::New)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(app->getHubFinished(Site::Old));
    ASSERT_TRUE(app->getHubFinished(Site::New));

    // One match record per old page, the Scan buttons back, the animation stopped, and Smart Match
    // offered because both sites were crawled.
    const qsizetype oldPages = window->siteObjects(Site::Old)->siteCrawl()->getInternalPagesCollection().size();
    // A lower bound and not an exact number, so pages may be added to the fixture folder.
    EXPECT_GE(oldPages, 2);
    EXPECT_EQ(app->matches().size(), oldPages);
    EXPECT_EQ(find<QPushButton>("oldSiteScanButton")->text(), QStringLiteral("Scan"));
    EXPECT_FALSE(window->dockIconCycler()->isRunning());
    EXPECT_TRUE(find<QAction>("smartMatchButton")->isEnabled());
    EXPECT_FALSE(find<QLabel>("oldSitePagesCrawled")->text().isEmpty());
    EXPECT_EQ(find<QLabel>("guidanceTextField")->text(), QStringLiteral("Please select an option below"));
    QCoreApplication::processEvents();
    EXPECT_GT(iconChanges, 0);

    // Smart Match pairs every page with its twin on the new site.
    find<QPushButton>("smartMatchandNextButton")->click();
    // The matching may still be going on after the click. It is waited for first, and then events
    // are processed so that its results have reached the window before the checks.
    app->waitForSmartMatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->mainTabView()->selectedIdentifier(), QStringLiteral("1"));
    for (const auto &match : app->matches())
        EXPECT_TRUE(match->isMatched());
}

// A crawl that cannot start is not a crawl that found too few pages: the button stays at "Scan" and
// no warning is shown; an unreadable start file is the controller's own alert.
TEST_F(MainWindowTest, AScanThatCannotStartShowsNoWarning)
{
    launch();
    // What is typed as the start URL, the guidance text expected after the failed scan, and the
    // titles of the alerts it raises.
    struct Case {
        const char *startUrl;
        const char *guidance;
        QStringList alerts;
    };
    const Case cases[] = {
        {"", "Input the start url of your old site", {}},
        {"/nonexistent/folder/start.html", "Scan your old site", {QStringLiteral("Error opening file")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.startUrl);
        // The fixture keeps collecting alerts, so each case has to begin with none.
        alerts.clear();
        auto *field = find<QLineEdit>("oldSiteStartingUrl");
        field->setText(QLatin1String(c.startUrl));
        emit field->textEdited(field->text());
        find<QPushButton>("oldSiteScanButton")->click();
        // Gives a late signal or warning the chance to arrive, since the checks below are about
        // things that must not happen.
        QCoreApplication::processEvents();
        EXPECT_EQ(find<QPushButton>("oldSiteScanButton")->text(), QStringLiteral("Scan"));
        EXPECT_TRUE(find<QLabel>("oldSiteWarning")->isHidden());
        EXPECT_FALSE(app->getHubFinished(Site::Old));
        // The animation must not be left running by a crawl that did not begin.
        EXPECT_FALSE(window->dockIconCycler()->isRunning());
        EXPECT_EQ(find<QLabel>("guidanceTextField")->text(), QLatin1String(c.guidance));
        QStringList titles;
        for (const AlertRequest &r : std::as_const(alerts))
            titles << r.title;
        EXPECT_EQ(titles, c.alerts);
    }
}

// Only an edit made while the combined sheet is open counts as an unscanned start URL on its OK.
TEST_F(MainWindowTest, CombinedSheetAsksOnlyAboutAStartUrlEditedInIt)
{
    launch();
    window->show();
    loadBothFromLists();
    // The start URL becomes the source again after the lists are loaded, so the OK of the sheet
    // looks at the URL and not at the file.
    defaults.set("oldSiteSource", 1);
    window->reloadSettingsControls();
    struct Case {
        const char *name;
        bool editBefore;
        bool editInSheet;
        QStringList alerts;
    };
    const Case cases[] = {
        {"edited before the sheet opened", true, false, {}},
        {"edited in the sheet", false, true, {QStringLiteral("URL edited")}},
    };
    auto *field = find<QLineEdit>("oldSiteStartingUrl");
    // Types as a user would: the text is set and the signal for a user's edit is sent after it.
    const auto edit = [field](const char *url) {
        field->setText(QLatin1String(url));
        emit field->textEdited(field->text());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        if (c.editBefore)
            edit("http://old.example/a");
        // From here on an edit counts; what was typed before must not raise the question.
        window->viewCombiSettingsForSite(Site::Old);
        if (c.editInSheet)
            edit("http://old.example/b");
        alertAnswer = 1;  // Cancel: no scan
        window->combiSettingsSheet()->findChild<QDialogButtonBox *>(QStringLiteral("combiButtons"))
            ->button(QDialogButtonBox::Ok)->click();
        QStringList titles;
        for (const AlertRequest &r : std::as_const(alerts))
            titles << r.title;
        EXPECT_EQ(titles, c.alerts);
    }
}

// Each open panel of the window names its accept button.
TEST_F(MainWindowTest, OpenPanelsCarryTheirPrompts)
{
    launch();
    defaults.set("oldSiteSource", 0);
    window->reloadSettingsControls();
    QList<FilePanelRequest> panels;
    // Records the request and answers with an empty path, which is how a cancelled panel looks, so
    // nothing gets opened.
    UserInteraction::setFilePanelHandler([&](const FilePanelRequest &r) {
        panels.append(r);
        return QString();
    });
    // The command to run and the request it must make. An empty list of extensions means that the
    // panel is not limited to a file type.
    struct Case {
        const char *name;
        std::function<void()> open;
        const char *prompt;
        const char *title;
        QStringList extensions;
    };
    const Case cases[] = {
        {"open project", [this] { find<QAction>("openProjectMenuItem")->trigger(); }, "Open", "", {"vph"}},
        {"choose list file", [this] { find<QPushButton>("oldSiteChooseFileButton")->click(); }, "Choose",
         "Choose a file to open", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the size below counts the panels of a single command.
        panels.clear();
        c.open();
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels.first().kind, FilePanelRequest::Kind::Open);
        EXPECT_EQ(panels.first().prompt, QLatin1String(c.prompt));
        EXPECT_EQ(panels.first().title, QLatin1String(c.title));
        EXPECT_EQ(panels.first().extensions, c.extensions);
    }
}

// The open command starts a new project before the file is read: a cancelled panel leaves both
// sites' progress cells and page counts empty too.
TEST_F(MainWindowTest, CancelledOpenEmptiesBothSitesProgress)
{
    launch();
    // Fills both sites as a finished crawl would: 10 of 10 is a full line, with 12 pages shown.
    for (Site site : {Site::Old, Site::New})
        window->siteObjects(site)->tabView()->updateScanningProgressMax(10, 10, 12);
    // Makes sure there is something to empty; otherwise the checks below would pass without the
    // command doing anything.
    ASSERT_FLOAT_EQ(find<HS_ProgBarTextFieldCell>("nfpbtfc")->getProportion(), 1.0f);
    UserInteraction::setFilePanelHandler([](const FilePanelRequest &) { return QString(); });
    // alertAnswer is still 0 here, so a question about clearing the data, should there be one, is
    // accepted.
    find<QAction>("openProjectMenuItem")->trigger();
    for (const char *name : {"ofpbtfc", "nfpbtfc"})
        EXPECT_FLOAT_EQ(find<HS_ProgBarTextFieldCell>(name)->getProportion(), 0.0f) << name;
    for (const char *name : {"oldSitePagesCrawled", "newSitePagesCrawled"})
        EXPECT_TRUE(find<QLabel>(name)->text().isEmpty()) << name;
}

// "Pages:" counts a site's pages however its list came: a list file or a project.
TEST_F(MainWindowTest, PagesShowsTheCountOfAListFileOrAProject)
{
    launch();
    // Reads both labels anew at each call, old site first.
    const auto pages = [this] {
        return QStringList{find<QLabel>("oldSitePagesCrawled")->text(), find<QLabel>("newSitePagesCrawled")->text()};
    };
    loadBothFromLists();
    EXPECT_EQ(pages(), (QStringList{"3", "2"}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work.vph"));
    UserInteraction::setFilePanelHandler([&](const FilePanelRequest &) { return path; });
    find<QAction>("saveProjectMenuItem")->trigger();
    alertAnswer = 0;
    find<QAction>("newProjectMenuItem")->trigger();
    // Both counts are blank before the project is opened, so the same numbers below can only come
    // from the file.
    EXPECT_EQ(pages(), (QStringList{"", ""}));

    find<QAction>("openProjectMenuItem")->trigger();
    EXPECT_EQ(app->matches().size(), 3);
    EXPECT_EQ(pages(), (QStringList{"3", "2"}));
}

TEST_F(MainWindowTest, HintButtonsShowTheirTopicBesideTheSetting)
{
    launch();
    window->viewSettingsForSite(Site::Old);
    struct Case {
        const char *button;
        const char *topic;
    };
    // The name of the button and the key of its topic need not be alike: statusHint shows the
    // topic "defaultStatus".
    const Case cases[] = {
        {"oldSiteLinksLimitHint", "linkslimit"},
        {"newSiteQSButtonHint", "querystring"},
        {"statusHint", "defaultStatus"},
    };
    for (const Case &c : cases) {
        auto *button = find<QToolButton>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        // Compares the text on show with the manual's own entry, so rewording a topic does not
        // break the test.
        EXPECT_EQ(window->manual()->context(), Manual::topic(QLatin1String(c.topic))->context) << c.button;
        // Closed before the next case, so that each hint is opened from the same state.
        window->manual()->closePopover();
    }
    // The control keeps its place and its binding.
    auto *links = find<QLineEdit>("oldSiteLinksLimit");
    EXPECT_TRUE(window->settingsWindow()->isAncestorOf(links));
    EXPECT_EQ(links->text(), QStringLiteral("200000"));
}

// Every setting the windows offer: the control sits in its window, shows the key's value, and a
// change made there is written to the key.
TEST_F(MainWindowTest, EverySettingHasABoundControlThatWritesIt)
{
    launch();
    // A new setting is covered by adding a row here; the kind of its control is found out in the
    // loop.
    struct Case {
        const char *key;
        const char *control;  // same name as the key unless given
        bool prefs;           // the preferences window, else the site settings
    };
    const Case cases[] = {
        {"status", nullptr, true}, {"matchPrecision", nullptr, true}, {"checkExact", nullptr, true},
        {"oldSiteIncludes", "oldSiteIncludesAll", true}, {"root", nullptr, true}, {"old_root", nullptr, true},
        {"dontIncludeExactURLMatches", nullptr, true}, {"hs_animateDockIcon", nullptr, true},
        {"hideStatusColumn", nullptr, true}, {"verbosity", nullptr, true},
        {"oldSiteLinksLimit", nullptr, false}, {"newSiteLinksLimit", nullptr, false},
        {"oldSiteLevelsLimit", nullptr, false}, {"newSiteLevelsLimit", nullptr, false},
        {"oldNumberThreads", nullptr, false}, {"newNumberThreads", nullptr, false},
        {"oldSiteTimeout", nullptr, false}, {"newSiteTimeout", nullptr, false},
        {"oldIgnoreList", nullptr, false}, {"newIgnoreList", nullptr, false},
        {"oldSiteSlashButton", nullptr, false}, {"newSiteSlashButton", nullptr, false},
        {"oldSiteQSButton", nullptr, false}, {"newSiteQSButton", nullptr, false},
        {"oldSiteKeepsCanonicalOnly", nullptr, false}, {"newSiteKeepsCanonicalOnly", nullptr, false},
    };
    UserDefaults &d = UserDefaults::standard();
    const QStringList bound = window->binding()->keys();
    for (const Case &c : cases) {
        const QString key = QLatin1String(c.key);
        // The search is limited to the window that should hold the control, so one placed in the
        // wrong window is not found.
        QWidget *host = c.prefs ? window->preferencesWindow() : window->settingsWindow();
        auto *control = host->findChild<QWidget *>(QLatin1String(c.control ? c.control : c.key));
        ASSERT_NE(control, nullptr) << c.key;
        EXPECT_TRUE(bound.contains(key)) << c.key;
        // Kept for the last check of the loop, which requires that the change made through the
        // control altered the stored value.
        const QVariant before = d.objectForKey(key);
        // The classes tried here are not derived from each other, so at most one branch fits a
        // control.
        if (auto *check = qobject_cast<QCheckBox *>(control)) {
            EXPECT_EQ(check->isChecked(), d.boolForKey(key)) << c.key;
            check->click();
            EXPECT_EQ(d.boolForKey(key), check->isChecked()) << c.key;
        } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            // A click can switch a radio button on but not off, so it has to be off before. It is,
            // because oldSiteIncludes is registered as 1, and the button for including all stands
            // for another value.
            radio->click();
        } else if (auto *field = qobject_cast<QLineEdit *>(control)) {
            EXPECT_EQ(field->text(), d.stringForKey(key)) << c.key;
            // This must differ from the default of each text setting, or the last check would see
            // no change.
            field->setText(QStringLiteral("42"));
            emit field->textEdited(field->text());
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
            // setValue() keeps to the range of the control, so a default at the upper end would
            // stay as it is and fail the last check. The same goes for the slider below.
            spin->setValue(spin->value() + 1.0);
            EXPECT_DOUBLE_EQ(d.doubleForKey(key), spin->value()) << c.key;
        } else if (auto *slider = qobject_cast<QSlider *>(control)) {
            slider->setValue(slider->value() + 1);
            EXPECT_EQ(d.integerForKey(key), slider->value()) << c.key;
        } else if (auto *box = qobject_cast<QComboBox *>(control)) {
            EXPECT_EQ(box->currentIndex(), d.integerForKey(key)) << c.key;
            // Moves to the next entry and wraps round at the end: with four entries, index 3 goes
            // to 0. A box with one entry would not change.
            box->setCurrentIndex((box->currentIndex() + 1) % box->count());
            EXPECT_EQ(d.integerForKey(key), box->currentIndex()) << c.key;
        } else {
            // A control of a new kind fails here instead of passing without having been tried.
            ADD_FAILURE() << c.key << " has a control of an unexpected kind";
        }
        EXPECT_NE(d.objectForKey(key), before) << c.key;
    }
}

TEST_F(MainWindowTest, SettingsOfExactMatchesAndLogHaveTheirHints)
{
    launch();
    window->showPreferences();
    struct Case {
        const char *button;
        const char *topic;
    };
    const Case cases[] = {
        {"checkExactHint", "checkexact"},
        {"dontIncludeExactURLMatchesHint", "exactMatches"},
        {"verbosityHint", "verbosity"},
    };
    for (const Case &c : cases) {
        // Searched below the preferences window, so the hint has to sit beside its setting there.
        auto *button = window->preferencesWindow()->findChild<QToolButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        EXPECT_EQ(window->manual()->context(), Manual::topic(QLatin1String(c.topic))->context) << c.button;
        window->manual()->closePopover();
    }
}

// Each sheet shows only the site it was opened for, and says which site that is.
TEST_F(MainWindowTest, SheetsShowOnlyTheirOwnSite)
{
    launch();
    // A widget counts as visible only if its parents are shown as well, so the main window is
    // shown before the captions are checked.
    window->show();
    auto *tabs = find<QTabWidget>("settingsTabView");
    window->viewSettingsForSite(Site::New);
    // A visible tab bar would let the user change over to the other site's settings.
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_TRUE(find<QLabel>("newSiteSettingsCaption")->isVisible());
    EXPECT_TRUE(find<QLabel>("newSiteSettingsCaption")->text().contains(QStringLiteral("new site")));
    // The combined sheet opened next uses the same tabs, so the first sheet is closed before.
    window->cancelSettingsSheet();

    window->viewCombiSettingsForSite(Site::Old);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    auto *caption = find<QLabel>("oldSiteSettingsCaption");
    EXPECT_TRUE(caption->isVisible());
    EXPECT_TRUE(caption->text().contains(QStringLiteral("old site")));
    EXPECT_FALSE(find<QWidget>("newSiteSettingsTab")->isVisible());
    // Closes the sheet by its OK path, which gives back the borrowed parts.
    window->okCombiSettingsSheet();
}

// A tall hint beside a control near the top of a window stays below the window's title bar.
TEST_F(MainWindowTest, HintStaysInsideItsWindowsClientArea)
{
    launch();
    // A fixed place away from the upper screen edge, so a popup that rose above the window would
    // have room to do so and be noticed.
    window->preferencesWindow()->setGeometry(300, 300, 640, 560);
    window->showPreferences();
    auto *button = window->preferencesWindow()->findChild<QToolButton *>(QStringLiteral("statusHint"));
    ASSERT_NE(button, nullptr);
    // The longest topic gives the tallest hint.
    window->manual()->showTopic(QStringLiteral("soft404"), button);
    AnchoredPopup *popup = window->manual()->hintPopover();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // Point (0, 0) of the window is the top of its content, just below the title bar. The popup
    // may start there or lower, but not higher.
    EXPECT_GE(popup->geometry().top(), window->preferencesWindow()->mapToGlobal(QPoint(0, 0)).y());
    window->manual()->closePopover();
}

TEST_F(MainWindowTest, ConsoleWrapsLongLines)
{
    ConsoleWindow *console = window->consoleWindow();
    // Narrow enough that the line of 332 characters appended below cannot fit on one row.
    console->resize(320, 200);
    console->show();
    console->appendText(QStringLiteral("** unable to load data for file ") + QString(300, QLatin1Char('x')) + QLatin1Char('\n'));
    QCoreApplication::processEvents();
    QPlainTextEdit *view = console->consoleOutputView();
    // A maximum of 0 means that there is nothing to scroll to sideways, so no part of the line is
    // cut off.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    // Breaking at spaces alone would leave the run of 300 letters on a single row after the words.
    // More than two rows show that the long run itself is broken.
    EXPECT_GT(view->document()->firstBlock().layout()->lineCount(), 2);
}

TEST_F(MainWindowTest, ToolbarIconsShareOneSize)
{
    launch();
    MainToolbar *toolbar = window->hlvnToolBar();
    // Puts in the items the toolbar allows, not just the default set, so that icons absent at
    // launch are measured too.
    toolbar->setItemIdentifiers(MainToolbar::toolbarAllowedItemIdentifiers(MainToolbar::toolbarIdentifier));
    int icons = 0;
    for (QAction *action : toolbar->actions()) {
        // Items without an icon, such as the spaces, have nothing to measure.
        if (action->icon().isNull())
            continue;
        ++icons;
        // actualSize() may give less than the size asked for but not more, so equality means that
        // the icon fills its box.
        EXPECT_EQ(action->icon().actualSize(toolbar->iconSize()), toolbar->iconSize()) << action->text().toStdString();
        // The drawing fills the box across or down, and stands on its bottom edge.
        const QRect drawing = MainToolbar::opaqueBounds(action->icon().pixmap(toolbar->iconSize()).toImage());
        // One pixel less than the box is accepted in either direction, and one full direction is
        // enough, so wide and tall drawings both pass.
        EXPECT_TRUE(drawing.width() >= toolbar->iconSize().width() - 1 || drawing.height() >= toolbar->iconSize().height() - 1)
            << action->text().toStdString();
        // QRect::bottom() is the last row inside the rectangle: for an icon 32 high it has to be
        // 31.
        EXPECT_EQ(drawing.bottom(), toolbar->iconSize().height() - 1) << action->text().toStdString();
    }
    // If icons failed to load, the loop would skip them and pass; the count brings that to light.
    // It has to be changed along with the set of allowed items.
    EXPECT_EQ(icons, 7);
}
