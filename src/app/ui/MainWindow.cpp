/*
 * Builds the main window and wires its controls to the application delegate, the settings store
 * and the helper windows. User actions go from buttons and menus to the delegate, whose signals
 * come back to the refresh methods, and these set texts and enabled states from what the delegate
 * reports. Controls bound through m_binding are tied to settings keys, those of a site by an old
 * or new prefix. The settings tab view is shared: the settings sheet lends it to the combined
 * sheet, together with a site's start view, and gets it back on closing. The set-up steps depend
 * on each other's order.
 */
#include "MainWindow.h"

#include "AnchoredPopup.h"
#include "ConsoleReader.h"
#include "ConsoleWindow.h"
#include "DefaultsBinding.h"
#include "DockIconCycler.h"
#include "GuidanceTextField.h"
#include "HS_MainTabView.h"
#include "HS_ProgBarTextFieldCell.h"
#include "Localization.h"
#include "Log.h"
#include "MainToolbar.h"
#include "Manual.h"
#include "MatchTableView.h"
#include "OutputSheet.h"
#include "RedirectRenderer.h"
#include "SiteCrawlObjects.h"
#include "TemplateManager.h"
#include "TemplatesPanel.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include "ui_CombiSettingsSheet.h"
#include "ui_MainWindow.h"
#include "ui_PreferencesWindow.h"
#include "ui_SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

// The icons live in this static library; the resource must be registered by hand, outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(hopscribe);
}

namespace {

// The prefix builds both control names and settings keys: for the old site, "SiteScanButton" gives
// the control oldSiteScanButton and "StartingUrl" gives the key oldStartingUrl. Renaming either in
// one place breaks the link.
QString sitePrefix(MainWindow::Site site)
{
    return site == MainWindow::Site::Old ? QStringLiteral("old") : QStringLiteral("new");
}

// A control the code expects in a .ui file: a missing or renamed one stops the application in every
// build, naming the control, rather than leaving a null pointer to be met later.
template <typename T>
T *child(QObject *root, const QString &name)
{
    // The search goes through all descendants and matches class as well as name. A control with
    // the right name but another class counts as missing, while a base class such as
    // QAbstractButton accepts radio buttons and check boxes alike.
    T *found = root->findChild<T *>(name);
    if (!found)
        qFatal("MainWindow: no %s named \"%s\" in %s", T::staticMetaObject.className(), qPrintable(name),
               qPrintable(root->objectName()));
    return found;
}

} // namespace

MainWindow::MainWindow(HS_AppDelegate *appDelegate, QWidget *parent)
    : QMainWindow(parent), m_delegate(appDelegate), ui(std::make_unique<Ui::MainWindow>())
{
    // Comes before setupUi() and the helpers, since a resource path resolves only after the
    // library's resources have been registered.
    initResources();
    ui->setupUi(this);
    m_binding = new DefaultsBinding(this);
    m_console = new ConsoleWindow(this);
    m_dockIconCycler = new DockIconCycler(this);
    m_dockIconCycler->awakeFromNib();

    ui->mainTabView->setAppDelegate(m_delegate);
    ui->mainTabView->tabBar()->hide();
    ui->guidanceTextField->setAppDelegate(m_delegate);
    ui->guidanceTextField->setFields(ui->oldSiteStartingUrl, ui->newSiteStartingUrl, ui->oldSiteFileUrl,
                                     ui->newSiteFileUrl);

    // The settings window must exist before setUpSite(), which looks up labels and fields in it.
    // embedMatchTable() comes later still, because it puts hint buttons beside those fields and
    // adds a tab to the preferences window.
    setUpSettingsWindows();
    setUpSite(Site::Old);
    setUpSite(Site::New);
    setUpMenus();
    setUpToolbar();
    connectDelegate();
    embedMatchTable();

    // The window's own controls of the results and start tabs.
    connect(ui->nextButton, &QPushButton::clicked, ui->mainTabView, &HS_MainTabView::showResults);
    connect(ui->smartMatchandNextButton, &QPushButton::clicked, this, [this] {
        // The match is started before the tab changes, so the results tab is shown after the
        // delegate has handled the command.
        m_delegate->smartMatchMenuItem();
        ui->mainTabView->showResults();
    });
    connect(ui->backToStartButton, &QPushButton::clicked, ui->mainTabView, &HS_MainTabView::showStart);
    connect(ui->mainTabView, &QTabWidget::currentChanged, this, &MainWindow::redrawGuidance);
    // Goes through the toolbar's action, as the menu item does, so that the three controls share
    // one connection to viewOutput().
    connect(ui->txtButton, &QPushButton::clicked, ui->viewRedirectsButton, &QAction::trigger);

    // By now the controls of both sites and of the preferences are bound, so one load covers them.
    // The refreshes then set the texts and enabled states that the bindings do not handle.
    m_binding->load();
    refreshOutputControls();
    refreshSite(Site::Old);
    refreshSite(Site::New);
}

MainWindow::~MainWindow()
{
    // The console first: the window that shows its text goes with this one.
    m_consoleReader.reset();
    // The sheets and the table hold the renderer and the template manager: they go first.
    delete m_outputSheet;
    // Members such as m_renderer are destroyed when this body ends, before QObject deletes the
    // window's children. Left to their parents, these widgets would outlive the objects they were
    // given.
    delete m_matchTable;
    delete m_templatesPanel;
}

HS_MainTabView *MainWindow::mainTabView() const
{
    return ui->mainTabView;
}

QWidget *MainWindow::matchTableContainer() const
{
    return ui->matchTableContainer;
}

SiteCrawlObjects *MainWindow::siteObjects(Site site) const
{
    // Null until setUpSite() has run for the site.
    return site == Site::Old ? m_old.crawl.get() : m_new.crawl.get();
}

// ---------------------------------------------------------------------------------------------
// Set-up

void MainWindow::setUpSettingsWindows()
{
    m_settingsWindow = new QDialog(this);
    m_settingsUi = std::make_unique<Ui::SettingsWindow>();
    m_settingsUi->setupUi(m_settingsWindow);
    m_settingsWindow->setWindowModality(Qt::WindowModal);
    // Each sheet shows one site's settings, the one it was opened for: the code picks the tab.
    m_settingsUi->settingsTabView->tabBar()->hide();
    m_settingsUi->settingsTabView->setDocumentMode(true);
    connect(m_settingsUi->settingsButtons, &QDialogButtonBox::rejected, this, &MainWindow::cancelSettingsSheet);

    m_combiSheet = new QDialog(this);
    m_combiUi = std::make_unique<Ui::CombiSettingsSheet>();
    m_combiUi->setupUi(m_combiSheet);
    m_combiSheet->setWindowModality(Qt::WindowModal);
    // The OK button reaches the slot directly, so sender() there is the button box. The slot uses
    // this to tell OK from the other ways of closing.
    connect(m_combiUi->combiButtons, &QDialogButtonBox::accepted, this, &MainWindow::okCombiSettingsSheet);
    // Closed another way (Escape, the window's close box): the borrowed views go back, nothing is asked.
    connect(m_combiSheet, &QDialog::rejected, this, [this] {
        // indexOf() gives -1 once the tab view is back in the settings window, so the views are
        // returned only while they are on loan.
        if (m_combiUi->combiSettingsHolderLayout->indexOf(m_settingsUi->settingsTabView) >= 0)
            okCombiSettingsSheet();
    });

    m_prefsWindow = new QDialog(this);
    m_prefsUi = std::make_unique<Ui::PreferencesWindow>();
    m_prefsUi->setupUi(m_prefsWindow);
    connect(m_prefsUi->preferencesButtons, &QDialogButtonBox::rejected, m_prefsWindow, &QDialog::close);
    auto *includes = new QButtonGroup(m_prefsWindow);
    includes->setObjectName(QStringLiteral("oldSiteIncludesGroup"));
    // The ids are given explicitly because Qt would otherwise number the buttons itself, from -2
    // downwards.
    includes->addButton(m_prefsUi->oldSiteIncludesPages, 1);
    includes->addButton(m_prefsUi->oldSiteIncludesAll, 0);
    m_binding->bind(m_prefsUi->status, QStringLiteral("status"));
    m_binding->bind(m_prefsUi->matchPrecision, QStringLiteral("matchPrecision"));
    m_binding->bind(m_prefsUi->checkExact, QStringLiteral("checkExact"));
    m_binding->bind(includes, QStringLiteral("oldSiteIncludes"));
    m_binding->bind(m_prefsUi->hs_animateDockIcon, QStringLiteral("hs_animateDockIcon"));
    m_binding->bind(m_prefsUi->hideStatusColumn, QStringLiteral("hideStatusColumn"));
    // What the redirect rules put around each address.
    m_binding->bind(m_prefsUi->root, QStringLiteral("root"));
    m_binding->bind(m_prefsUi->old_root, QStringLiteral("old_root"));
    m_binding->bind(m_prefsUi->dontIncludeExactURLMatches, QStringLiteral("dontIncludeExactURLMatches"));
    // The item's index is the log level.
    m_binding->bind(m_prefsUi->verbosity, QStringLiteral("verbosity"));
    // Applies the column setting at once instead of at the window's next activation. Connected
    // after bind(), because slots run in the order of their connection and those of the binding
    // should come first.
    connect(m_prefsUi->hideStatusColumn, &QAbstractButton::toggled, ui->mainTabView,
            &HS_MainTabView::windowDidBecomeKey);
    m_binding->loadOnShow(m_prefsWindow);
    m_binding->loadOnShow(m_settingsWindow);
}

void MainWindow::setUpSite(Site site)
{
    // Collects the site's controls by name into its record, then binds, fills and connects them.
    // It runs once for each site with the same code, so the two sets of controls in the .ui files
    // must match name for name.
    SiteWidgets &s = w(site);
    const QString p = sitePrefix(site);
    QWidget *root = centralWidget();
    s.startBox = child<QGroupBox>(root, p + QStringLiteral("SiteStartBox"));
    s.startView = child<QWidget>(root, p + QStringLiteral("SiteStartView"));
    s.startingUrl = child<QLineEdit>(root, p + QStringLiteral("SiteStartingUrl"));
    s.fileUrl = child<QLineEdit>(root, p + QStringLiteral("SiteFileUrl"));
    s.scanButton = child<QPushButton>(root, p + QStringLiteral("SiteScanButton"));
    s.loadButton = child<QPushButton>(root, p + QStringLiteral("SiteLoadFileButton"));
    s.chooseButton = child<QPushButton>(root, p + QStringLiteral("SiteChooseFileButton"));
    s.settingsButton = child<QPushButton>(root, p + QStringLiteral("SiteStartBoxSettingsButton"));
    s.combiButton = child<QPushButton>(root, p + QStringLiteral("SiteCombiButton"));
    s.warning = child<QLabel>(root, p + QStringLiteral("SiteWarning"));
    s.pagesCrawled = child<QLabel>(root, p + QStringLiteral("SitePagesCrawled"));
    s.settingsForLabel = child<QLabel>(root, p + QStringLiteral("SiteSettingsForLabel"));
    s.displayField = child<QLineEdit>(root, p + QStringLiteral("SiteDisplayField"));
    // The progress field uses only the first letter of the prefix: "ofpbtfc" for the old site and
    // "nfpbtfc" for the new one.
    s.progress = child<HS_ProgBarTextFieldCell>(root, p.left(1) + QStringLiteral("fpbtfc"));
    // These two labels are in the settings window, not in the central widget, hence the other
    // root.
    s.settingsLabel = child<QLabel>(m_settingsWindow, p + QStringLiteral("SiteSettingsLabel"));
    s.threadsValue = child<QLabel>(m_settingsWindow, p + QStringLiteral("NumberThreadsValue"));

    s.warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    s.warning->hide();

    // The source switch: tag 1 crawl, tag 0 list file.
    s.sourceSwitch = new QButtonGroup(s.startView);
    s.sourceSwitch->setObjectName(p + QStringLiteral("SiteSourceSwitchGroup"));
    s.sourceSwitch->addButton(child<QAbstractButton>(root, p + QStringLiteral("SiteSourceCrawl")), 1);
    s.sourceSwitch->addButton(child<QAbstractButton>(root, p + QStringLiteral("SiteSourceFile")), 0);
    m_binding->bind(s.sourceSwitch, p + QStringLiteral("SiteSource"));
    m_binding->bind(s.startingUrl, p + QStringLiteral("StartingUrl"));
    m_binding->bind(s.fileUrl, p + QStringLiteral("FileBaseUrl"));

    // The site's crawl settings, bound to the site's keys.
    QObject *settings = m_settingsWindow;
    m_binding->bind(child<QLineEdit>(settings, p + QStringLiteral("SiteLinksLimit")), p + QStringLiteral("SiteLinksLimit"));
    m_binding->bind(child<QLineEdit>(settings, p + QStringLiteral("SiteLevelsLimit")), p + QStringLiteral("SiteLevelsLimit"));
    auto *threads = child<QSlider>(settings, p + QStringLiteral("NumberThreads"));
    m_binding->bind(threads, p + QStringLiteral("NumberThreads"), QMetaType::Float);
    // The slider reports only real changes. If a load brings the value it already has,
    // valueChanged stays silent and the label would keep its old text, so the label is also set
    // after each load.
    connect(threads, &QSlider::valueChanged, s.threadsValue, qOverload<int>(&QLabel::setNum));
    connect(m_binding, &DefaultsBinding::loaded, s.threadsValue, [threads, label = s.threadsValue] { label->setNum(threads->value()); });
    m_binding->bind(child<QDoubleSpinBox>(settings, p + QStringLiteral("SiteTimeout")), p + QStringLiteral("SiteTimeout"));
    m_binding->bind(child<QLineEdit>(settings, p + QStringLiteral("IgnoreList")), p + QStringLiteral("IgnoreList"));
    m_binding->bind(child<QAbstractButton>(settings, p + QStringLiteral("SiteSlashButton")), p + QStringLiteral("SiteSlashButton"));
    m_binding->bind(child<QAbstractButton>(settings, p + QStringLiteral("SiteQSButton")), p + QStringLiteral("SiteQSButton"));
    m_binding->bind(child<QAbstractButton>(settings, p + QStringLiteral("SiteKeepsCanonicalOnly")),
                    p + QStringLiteral("SiteKeepsCanonicalOnly"));

    // The site's record owns the crawl objects; the delegate is handed the crawl itself. The
    // progress widgets are attached first, so they are in place before the delegate can start
    // anything.
    s.crawl = std::make_unique<SiteCrawlObjects>(site);
    s.crawl->setProgressWidgets(s.progress, s.pagesCrawled);
    m_delegate->setCrawl(site, s.crawl->siteCrawl());

    connect(s.scanButton, &QPushButton::clicked, this, [this, site] { handleControl(site); });
    connect(s.loadButton, &QPushButton::clicked, this, [this, site] { loadSiteFromFile(site); });
    connect(s.chooseButton, &QPushButton::clicked, this, [this, site] { chooseListFile(site); });
    connect(s.settingsButton, &QPushButton::clicked, this, [this, site] { viewSettingsForSite(site); });
    connect(s.combiButton, &QPushButton::clicked, this, [this, site] { viewCombiSettingsForSite(site); });
    // textEdited is emitted for typing but not for setText(), so filling the field from code, as a
    // load of the settings does, does not mark the address as edited.
    connect(s.startingUrl, &QLineEdit::textEdited, this, [this, site] {
        m_delegate->startUrlTextDidChange(site);
        redrawGuidance();
    });
    connect(s.fileUrl, &QLineEdit::textEdited, this, [this, site](const QString &text) {
        m_delegate->fileUrlTextDidChange(site, text);
        redrawGuidance();
    });
    // One switch emits this signal twice, for the button going off and for the one going on. Only
    // the second refreshes the site, when the group already has its new choice.
    connect(s.sourceSwitch, &QButtonGroup::idToggled, this, [this, site](int, bool checked) {
        if (checked)
            refreshSite(site);
    });
}

void MainWindow::setUpMenus()
{
    // Match commands are off until both page lists are ready.
    connect(ui->newProjectMenuItem, &QAction::triggered, this, &MainWindow::newMenuItem);
    connect(ui->openProjectMenuItem, &QAction::triggered, this, &MainWindow::loadProject);
    connect(ui->saveProjectMenuItem, &QAction::triggered, this, &MainWindow::saveProject);
    connect(ui->quitMenuItem, &QAction::triggered, this, &QWidget::close);
    connect(ui->showMainWindowMenuItem, &QAction::triggered, this, &MainWindow::showMainWindow);
    connect(ui->showConsoleWindowMenuItem, &QAction::triggered, this, &MainWindow::showConsoleWindow);
    connect(ui->prefsMenuItem, &QAction::triggered, this, &MainWindow::showPreferences);
    connect(ui->helpMenuItem, &QAction::triggered, this, &MainWindow::visitHelpPDF);
    // The menu has its own actions, separate from those of the toolbar. Each is connected here and
    // in setUpToolbar(), and refreshOutputControls() has to enable both.
    connect(ui->smartMatchMenuItem, &QAction::triggered, m_delegate, [this] { m_delegate->smartMatchMenuItem(); });
    connect(ui->clearAllMenuItem, &QAction::triggered, m_delegate, [this] { m_delegate->clearMatches(); });
    connect(ui->viewRedirectsMenuItem, &QAction::triggered, ui->viewRedirectsButton, &QAction::trigger);

    auto *recent = new QMenu(tr("Open Recent"), ui->fileMenu);
    recent->setObjectName(QStringLiteral("recentDocumentsMenu"));
    // Inserted before the save item, which places the submenu between opening and saving.
    ui->fileMenu->insertMenu(ui->saveProjectMenuItem, recent);
    connect(m_delegate, &HS_AppDelegate::recentDocumentAdded, this, &MainWindow::noteRecentDocument);
    // Comes after the submenu has its name and its place in the file menu, because the rebuild
    // finds it there by name and does nothing if it is not found.
    rebuildRecentDocumentsMenu();

    // The stack keeps the enabled state and the text of these two actions up to date by itself, so
    // no refresh method deals with them.
    QAction *undo = m_delegate->undoStack()->createUndoAction(this, tr("Undo"));
    undo->setObjectName(QStringLiteral("undoMenuItem"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_delegate->undoStack()->createRedoAction(this, tr("Redo"));
    redo->setObjectName(QStringLiteral("redoMenuItem"));
    redo->setShortcut(QKeySequence::Redo);
    ui->editMenu->addAction(undo);
    ui->editMenu->addAction(redo);
}

void MainWindow::setUpToolbar()
{
    m_toolbar = new MainToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    // The icons are set before the actions are handed to the toolbar, because setItemAction()
    // redraws the icon the action has at that moment. An icon set later would appear with its own
    // size and margins.
    ui->smartMatchButton->setIcon(icon(QStyle::SP_MediaPlay));
    ui->viewRedirectsButton->setIcon(icon(QStyle::SP_FileDialogContentsView));
    ui->clearAllButton->setIcon(icon(QStyle::SP_DialogResetButton));
    ui->consoleButton->setIcon(icon(QStyle::SP_ComputerIcon));
    ui->prefsButton->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    ui->customiseButton->setIcon(icon(QStyle::SP_TitleBarMenuButton));
    ui->helpButton->setIcon(icon(QStyle::SP_MessageBoxQuestion));

    m_toolbar->setItemAction(MainToolbar::smartMatchItemIdentifier, ui->smartMatchButton);
    m_toolbar->setItemAction(MainToolbar::viewRedirectsItemIdentifier, ui->viewRedirectsButton);
    m_toolbar->setItemAction(MainToolbar::clearallItemIdentifier, ui->clearAllButton);
    m_toolbar->setItemAction(MainToolbar::consoleItemIdentifier, ui->consoleButton);
    m_toolbar->setItemAction(MainToolbar::prefsItemIdentifier, ui->prefsButton);
    m_toolbar->setItemAction(MainToolbar::customizeToolbarItemIdentifier, ui->customiseButton);
    m_toolbar->setItemAction(MainToolbar::helpToolbarItemIdentifier, ui->helpButton);

    connect(ui->smartMatchButton, &QAction::triggered, m_delegate, [this] { m_delegate->smartMatchMenuItem(); });
    connect(ui->clearAllButton, &QAction::triggered, m_delegate, [this] { m_delegate->clearMatches(); });
    connect(ui->consoleButton, &QAction::triggered, this, &MainWindow::showConsoleWindow);
    connect(ui->prefsButton, &QAction::triggered, this, &MainWindow::showPreferences);
    connect(ui->customiseButton, &QAction::triggered, m_toolbar, &MainToolbar::runToolbarCustomizationPalette);
    // The menu item keeps the dialog within reach when the user has taken the customise item off
    // the toolbar.
    connect(ui->customiseToolbarMenuItem, &QAction::triggered, m_toolbar, &MainToolbar::runToolbarCustomizationPalette);
    connect(ui->helpButton, &QAction::triggered, this, &MainWindow::visitHelpPDF);
}

void MainWindow::embedMatchTable()
{
    // The roots are asked for when needed instead of being stored, so a change of the starting
    // address needs no update here. Without a crawl the root is an empty string.
    m_display.setOldRootProvider([this] {
        SiteCrawl *crawl = m_delegate->crawl(Site::Old);
        return crawl ? crawl->getStartingDir() : QString();
    });
    m_display.setNewRootProvider([this] {
        SiteCrawl *crawl = m_delegate->crawl(Site::New);
        return crawl ? crawl->getStartingDir() : QString();
    });
    m_templates = new TemplateManager(this);
    // The built-in templates on a first start, before the output sheet lists them.
    m_templates->awakeFromNib();
    m_renderer = std::make_unique<RedirectRenderer>(&m_display);
    m_renderer->setNewSiteStartAddressProvider([] { return HS_AppDelegate::getStartingUrlForCurrentSite(Site::New); });

    m_matchTable = new MatchTableView(m_delegate, ui->matchTableContainer);
    m_matchTable->setObjectName(QStringLiteral("mainTableView"));
    ui->matchTableContainerLayout->addWidget(m_matchTable);
    // Set once the table exists and before the constructor loads the bindings, so a change of the
    // check box during that load already finds a table to act on.
    ui->mainTabView->setStatusColumnHider([this](bool hidden) { m_matchTable->setStatusColumnHidden(hidden); });

    m_outputSheet = new OutputSheet(m_delegate, m_templates, m_renderer.get(), this);
    m_outputSheet->setObjectName(QStringLiteral("viewOutputWindow"));
    connect(ui->viewRedirectsButton, &QAction::triggered, this, &MainWindow::viewOutput);

    // The templates are edited in the preferences window.
    m_templatesPanel = new TemplatesPanel(m_templates);
    m_prefsUi->preferencesTabView->addTab(m_templatesPanel, tr("Templates"));

    m_manual = new Manual(this);
    m_manual->setObjectName(QStringLiteral("manual"));
    for (const QString &p : {QStringLiteral("old"), QStringLiteral("new")}) {
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteLinksLimit")), QStringLiteral("linkslimit"));
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteLevelsLimit")), QStringLiteral("levelslimit"));
        // The hint goes after the number, not after the slider, so it stands at the end of the
        // row. The timeout below shares the topic of the threads.
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("NumberThreadsValue")), QStringLiteral("threads"));
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteTimeout")), QStringLiteral("threads"));
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteSlashButton")), QStringLiteral("trailingSlash"));
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteQSButton")), QStringLiteral("querystring"));
        addHintButton(child<QWidget>(m_settingsWindow, p + QStringLiteral("SiteKeepsCanonicalOnly")), QStringLiteral("canonical"));
    }
    addHintButton(m_prefsUi->status, QStringLiteral("defaultStatus"));
    addHintButton(m_prefsUi->hideStatusColumn, QStringLiteral("hideStatus"));
    addHintButton(m_prefsUi->checkExact, QStringLiteral("checkexact"));
    addHintButton(m_prefsUi->dontIncludeExactURLMatches, QStringLiteral("exactMatches"));
    addHintButton(m_prefsUi->verbosity, QStringLiteral("verbosity"));
}

void MainWindow::addHintButton(QWidget *field, const QString &topic)
{
    // A small "?" after the control shows the topic's help hint beside it.
    if (!field || !field->parentWidget() || !field->parentWidget()->layout())
        return;
    // Created as a sibling of the control; the search below then finds the layout cell in which
    // the control sits and adds the button there.
    auto *button = new QToolButton(field->parentWidget());
    button->setObjectName(field->objectName() + QStringLiteral("Hint"));
    button->setText(QStringLiteral("?"));
    button->setAutoRaise(true);
    button->setToolTip(tr("Help"));
    m_manual->connectButton(button, topic);
    // The control and its button share the control's place in its layout.
    QLayout *layout = field->parentWidget()->layout();
    // A std::function, because the lambda has to call itself by name to go down into nested
    // layouts. It returns true as soon as the control is found, which ends the search at each
    // level.
    std::function<bool(QLayout *)> place = [&](QLayout *in) {
        for (int i = 0; i < in->count(); ++i) {
            QLayoutItem *item = in->itemAt(i);
            // Spacers and nested layouts have no widget, so they do not match here; nested layouts
            // are searched further down.
            if (item->widget() == field) {
                if (auto *form = qobject_cast<QFormLayout *>(in)) {
                    int row = 0;
                    QFormLayout::ItemRole role{};
                    // The position is read before the control is removed, as it is lost
                    // afterwards. A form cell takes one item, so the control and the button go
                    // into a row of their own, which then fills the emptied cell. The stretch of 1
                    // leaves the spare width to the control.
                    form->getWidgetPosition(field, &row, &role);
                    auto *box = new QHBoxLayout;
                    box->setContentsMargins(0, 0, 0, 0);
                    form->removeWidget(field);
                    box->addWidget(field, 1);
                    box->addWidget(button);
                    form->setLayout(row, role, box);
                } else if (auto *boxLayout = qobject_cast<QBoxLayout *>(in)) {
                    // In a box layout the button simply follows the control. Inserting shifts the
                    // later items, which does no harm because the loop ends right after.
                    boxLayout->insertWidget(i + 1, button);
                }
                return true;
            }
            if (item->layout() && place(item->layout()))
                return true;
        }
        return false;
    };
    // If the control is in none of the layouts, the button is deleted; it would otherwise stay on
    // the parent widget without a place.
    if (!place(layout))
        delete button;
}

void MainWindow::viewOutput()
{
    m_outputSheet->viewOutput();
}

// The way back from the delegate: its signals drive what the window displays. This comes after
// setUpSite(), so the records and progress fields used by the handlers exist when the first signal
// arrives.
void MainWindow::connectDelegate()
{
    connect(m_delegate, &HS_AppDelegate::siteStateChanged, this, &MainWindow::refreshSite);
    connect(m_delegate, &HS_AppDelegate::outputControlsChanged, this, &MainWindow::refreshOutputControls);
    connect(m_delegate, &HS_AppDelegate::displayFieldsChanged, this, &MainWindow::refreshDisplayFields);
    connect(m_delegate, &HS_AppDelegate::dockIconAnimation, this, [this](bool running) {
        if (running)
            m_dockIconCycler->start();
        else if (m_dockIconCycler->isRunning())
            m_dockIconCycler->stop();
    });
    connect(m_delegate, &HS_AppDelegate::tabRequested, this, [this](const QString &identifier) {
        // Only "1" leads to the results; any other identifier shows the start tab.
        if (identifier == QLatin1String("1"))
            ui->mainTabView->showResults();
        else
            ui->mainTabView->showStart();
    });
    connect(m_delegate, &HS_AppDelegate::smartMatchProgress, ui->smpbtfc, &HS_ProgBarTextFieldCell::setProportion);
    connect(m_delegate, &HS_AppDelegate::siteInfoCleared, this, [this] {
        m_old.crawl->clearInfo();
        m_new.crawl->clearInfo();
    });
    connect(m_delegate, &HS_AppDelegate::pageCountChanged, this, [this](Site site, qsizetype pages) {
        w(site).crawl->tabView()->showPageCount(int(pages));
    });
}

// ---------------------------------------------------------------------------------------------
// Launch and state display

void MainWindow::applicationDidFinishLaunching(bool captureStandardError)
{
    // The actions were registered in the constructor, so the restored items can be found. Earlier,
    // each item except the spaces would be logged as nil and left out.
    m_toolbar->restoreConfiguration();
    if (captureStandardError) {
        m_consoleReader = std::make_unique<ConsoleReader>();
        // Connected before the reader starts, so that no text read early on is lost. A failed
        // start is logged, and the launch goes on without the capture.
        connect(m_consoleReader.get(), &ConsoleReader::textRead, m_console, &ConsoleWindow::appendText);
        if (!m_consoleReader->start())
            hsLog(1, QStringLiteral("unable to capture standard error for the console"));
    }
    // Asked before the delegate's own launch step, so that the answer describes the state at the
    // start, whatever that step does with the waiting file.
    const bool fileWaiting = m_delegate->autoStart().has_value();
    m_delegate->applicationDidFinishLaunching();
    // The launch step may have changed stored settings, so the controls are loaded again before
    // the window is used.
    reloadSettingsControls();
    // With a file waiting, the window is brought to the front and the tab is left as the delegate
    // set it. Otherwise the start tab is selected, and showing the window is left to the caller.
    if (fileWaiting) {
        show();
        raise();
        activateWindow();
    } else {
        ui->mainTabView->showStart();
    }
}

void MainWindow::reloadSettingsControls()
{
    m_binding->load();
    refreshSite(Site::Old);
    refreshSite(Site::New);
}

void MainWindow::refreshSite(Site site)
{
    SiteWidgets &s = w(site);
    // The source setting decides which half of the start box can be used: with a crawl, the
    // address and the scan button; with a list file, the path and its two buttons. The halves are
    // never enabled together.
    const bool crawled = HS_AppDelegate::siteIsCrawled(site);
    // The crawl controller's titles are shown as the localisation table gives them.
    s.scanButton->setText(hsHalvorn(m_delegate->scanButtonTitle(site)));
    s.scanButton->setEnabled(crawled);
    s.startingUrl->setEnabled(crawled);
    s.fileUrl->setEnabled(!crawled);
    s.chooseButton->setEnabled(!crawled);
    s.loadButton->setEnabled(!crawled);
    s.warning->setVisible(m_delegate->isWarningShown(site));
    // Only a list file takes its progress from the delegate. With a crawl, the field is driven by
    // the crawl objects it was given to in setUpSite(), and setting it here would overwrite their
    // value.
    if (!crawled)
        s.progress->setProportion(m_delegate->fileProgress(site));
    redrawGuidance();
}

void MainWindow::refreshOutputControls()
{
    const bool output = m_delegate->outputControlsEnabled();
    // Smart matching needs both conditions. With output enabled but smart matching off, the
    // results and the export stay available while its three controls are disabled.
    const bool smart = output && m_delegate->smartMatchEnabled();
    ui->nextButton->setEnabled(output);
    ui->viewRedirectsButton->setEnabled(output);
    ui->txtButton->setEnabled(output);
    ui->clearAllButton->setEnabled(output);
    ui->viewRedirectsMenuItem->setEnabled(output);
    ui->clearAllMenuItem->setEnabled(output);
    ui->smartMatchandNextButton->setEnabled(smart);
    ui->smartMatchButton->setEnabled(smart);
    ui->smartMatchMenuItem->setEnabled(smart);
}

void MainWindow::refreshDisplayFields()
{
    m_old.displayField->setText(m_delegate->displayText(Site::Old));
    m_new.displayField->setText(m_delegate->displayText(Site::New));
}

void MainWindow::redrawGuidance()
{
    ui->guidanceTextField->setNeedsDisplay();
}

// ---------------------------------------------------------------------------------------------
// Site actions

void MainWindow::handleControl(Site site)
{
    m_delegate->handleControl(site);
    redrawGuidance();
}

void MainWindow::loadSiteFromFile(Site site)
{
    m_delegate->loadSiteFromFile(site);
    redrawGuidance();
}

void MainWindow::chooseListFile(Site site)
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Open;
    request.title = QStringLiteral("Choose a file to open");
    request.prompt = QStringLiteral("Choose");
    const QString path = UserInteraction::filePanel(request);
    // An empty path means that no file was chosen; the field and the setting keep their values.
    if (path.isEmpty())
        return;
    SiteWidgets &s = w(site);
    // setText() does not emit textEdited, so the handler from setUpSite() does not run and its two
    // calls are made by hand below.
    s.fileUrl->setText(path);
    // Exactly as if the user had typed the path.
    UserDefaults::standard().setObject(path, sitePrefix(site) + QStringLiteral("FileBaseUrl"));
    m_delegate->fileUrlTextDidChange(site, path);
    redrawGuidance();
}

void MainWindow::viewSettingsForSite(Site site)
{
    // The old site's settings are the first tab and the new site's the last. With the tab bar
    // hidden, this is the only way to the right page.
    m_settingsUi->settingsTabView->setCurrentIndex(site == Site::Old ? 0 : m_settingsUi->settingsTabView->count() - 1);
    // Read at each opening, since the address may have changed since the last time.
    w(site).settingsLabel->setText(HS_AppDelegate::getStartingUrlForCurrentSite(site));
    // open() shows the sheet modal to its window and returns at once; the rest is left to its
    // buttons.
    m_settingsWindow->open();
}

void MainWindow::cancelSettingsSheet()
{
    m_settingsWindow->hide();
}

void MainWindow::viewCombiSettingsForSite(Site site)
{
    SiteWidgets &s = w(site);
    QTabWidget *tabs = m_settingsUi->settingsTabView;
    // A widget has one parent, so adding the tab view here takes it out of the settings window.
    // Until okCombiSettingsSheet() puts it back, that window is without its contents.
    m_combiUi->combiSettingsHolderLayout->addWidget(tabs);
    tabs->setCurrentIndex(site == Site::Old ? 0 : tabs->count() - 1);
    // The geometry is noted before the move, since the new layout changes it.
    s.startViewRect = s.startView->geometry();
    m_combiUi->combiStartViewHolderLayout->addWidget(s.startView);
    // Marks the start view as lent, so that closing puts back this site's view and leaves the
    // other one alone.
    s.inCombiSheet = true;
    // A widget becomes hidden when its parent changes, so it is shown explicitly.
    s.startView->show();
    s.settingsForLabel->hide();
    s.settingsLabel->hide();
    // The button opens the settings sheet, whose tab view is on loan now. The labels and the
    // button come back in okCombiSettingsSheet().
    s.settingsButton->hide();
    m_delegate->viewCombiSettingsForSite(site);
    // Loaded after the delegate has prepared for the sheet and before it opens, so the controls
    // show the stored values from the start.
    m_binding->load();
    m_combiSheet->open();
}

void MainWindow::okCombiSettingsSheet()
{
    // Read first, while it is certain which signal led here. With Escape or the close box, the
    // sender is the sheet itself and this is false.
    const bool accepted = sender() == m_combiUi->combiButtons;
    m_combiSheet->hide();
    QTabWidget *tabs = m_settingsUi->settingsTabView;
    // The views go home before any question is asked, so the window is whole again while an alert
    // is open and when a scan or load begins.
    m_settingsUi->settingsTabHolderLayout->addWidget(tabs);
    for (Site site : {Site::Old, Site::New}) {
        SiteWidgets &s = w(site);
        if (s.inCombiSheet) {
            // Position 0 puts the view back at the top of its box. The cast relies on the box
            // having a vertical layout in the .ui file.
            static_cast<QVBoxLayout *>(s.startBox->layout())->insertWidget(0, s.startView);
            s.inCombiSheet = false;
        }
        // Shown for both sites, whichever was open; for the other one this changes nothing.
        s.settingsForLabel->show();
        s.settingsLabel->show();
        s.settingsButton->show();
    }
    if (!accepted)
        return;
    // The sheet does not record its site, but the tab still does: moving the tab view keeps its
    // current page, and index 0 is the old site.
    const Site site = tabs->currentIndex() == 0 ? Site::Old : Site::New;
    const QString name = site == Site::Old ? QStringLiteral("old") : QStringLiteral("new");
    // Asked only if the address was edited and the button still offers a scan. The title compared
    // is the delegate's own, not the button's text, which refreshSite() has put through the
    // localisation table.
    if (HS_AppDelegate::siteIsCrawled(site) && m_delegate->isUrlEdited(site)
        && m_delegate->scanButtonTitle(site) == QLatin1String("Scan")) {
        const int answer = UserInteraction::alert(
            QStringLiteral("URL edited"),
            QStringLiteral("You've edited the starting url for the %1 site but not scanned. Do you want to begin a scan?").arg(name),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        // The answer is the index of the chosen button, so 0 is OK. The display fields are filled
        // before the scan starts.
        if (answer == 0) {
            m_delegate->populateDisplayFields();
            handleControl(site);
        }
    } else if (!HS_AppDelegate::siteIsCrawled(site) && m_delegate->isFileUrlEdited(site)) {
        const int answer = UserInteraction::alert(
            QStringLiteral("File edited"),
            QStringLiteral("You've edited the file location for the %1 site but not loaded. Do you want to load the data from that file?").arg(name),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        if (answer == 0) {
            m_delegate->populateDisplayFields();
            loadSiteFromFile(site);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Project, windows, help

void MainWindow::newMenuItem()
{
    m_delegate->newMenuItem(ui->newProjectMenuItem);
    ui->mainTabView->showStart();
}

void MainWindow::loadProject()
{
    m_delegate->loadProject();
    // The stored settings may have changed along with the project, so the bound controls and both
    // start boxes are brought up to date.
    reloadSettingsControls();
}

void MainWindow::saveProject()
{
    m_delegate->saveProject();
}

QStringList MainWindow::recentDocuments()
{
    return UserDefaults::standard().stringArrayForKey(QStringLiteral("recentDocuments"));
}

void MainWindow::noteRecentDocument(const QString &path)
{
    QStringList paths = recentDocuments();
    // Removing the path before putting it in front keeps each document once, with the latest
    // first: A, B, C becomes C, A, B when C is opened again. Beyond the maximum, the oldest
    // entries drop off the end.
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > maximumRecentDocuments)
        paths.removeLast();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setObject(paths, QStringLiteral("recentDocuments"));
    defaults.synchronize();
    rebuildRecentDocumentsMenu();
}

void MainWindow::rebuildRecentDocumentsMenu()
{
    auto *menu = ui->fileMenu->findChild<QMenu *>(QStringLiteral("recentDocumentsMenu"));
    if (!menu)
        return;
    menu->clear();
    const QStringList paths = recentDocuments();
    for (const QString &path : paths) {
        // Opened as a file handed over by the desktop: no question, the current work is replaced part by part.
        menu->addAction(path, this, [this, path] {
            m_delegate->openFile(path);
            reloadSettingsControls();
        });
    }
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(tr("Clear Menu"), this, [this] {
        UserDefaults::standard().removeObjectForKey(QStringLiteral("recentDocuments"));
        rebuildRecentDocumentsMenu();
    });
    // The entry stays visible but disabled when the list is empty, so the submenu always has
    // something to show.
    clear->setEnabled(!paths.isEmpty());
}

void MainWindow::showMainWindow()
{
    // show() alone does not bring a window that is already visible to the front, hence the two
    // further calls.
    show();
    raise();
    activateWindow();
}

void MainWindow::showConsoleWindow()
{
    m_console->makeKeyAndOrderFront();
}

void MainWindow::showPreferences()
{
    m_prefsWindow->show();
    m_prefsWindow->raise();
    m_prefsWindow->activateWindow();
}

void MainWindow::visitHelpPDF()
{
    Manual::visitHelpPDF();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The quit menu item also ends up here, because it closes the window; the question is
    // therefore the same for both ways out.
    const int answer = UserInteraction::alert(QStringLiteral("Quit"), QStringLiteral("Are you sure that you want to quit?"),
                                              {QStringLiteral("OK"), QStringLiteral("Cancel")});
    if (answer != 0) {
        // Any answer but OK, which has index 0, refuses the event, and the window stays open.
        event->ignore();
        return;
    }
    event->accept();
    // Ends the application explicitly instead of relying on Qt to quit after the last window has
    // closed.
    QCoreApplication::quit();
}

void MainWindow::changeEvent(QEvent *event)
{
    // The event comes both when the window gains and when it loses activation; only the gain
    // applies the status column setting, which may have changed while another window was in use.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ui->mainTabView->windowDidBecomeKey();
    QMainWindow::changeEvent(event);
}
