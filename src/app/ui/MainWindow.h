#pragma once

#include "HS_AppDelegate.h"
#include "SiteRelativeUrl.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <memory>

class ConsoleReader;
class ConsoleWindow;
class DefaultsBinding;
class DockIconCycler;
class GuidanceTextField;
class HS_MainTabView;
class HS_ProgBarTextFieldCell;
class MainToolbar;
class Manual;
class MatchTableView;
class OutputSheet;
class RedirectRenderer;
class TemplateManager;
class TemplatesPanel;
class QAction;
class QButtonGroup;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SiteCrawlObjects;
namespace Ui {
class MainWindow;
class SettingsWindow;
class CombiSettingsSheet;
class PreferencesWindow;
}

// The redirect mapper's main window: the start tab with both sites' sources, the results tab with the
// match table, the settings sheets, the toolbar and the menus. It owns each site's crawl objects and
// the console, and forwards the user's actions to the application delegate, whose signals it follows.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    using Site = HS_AppDelegate::Site;

    explicit MainWindow(HS_AppDelegate *appDelegate, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The launch: toolbar, an empty project, standard error into the console (when asked), the
    // start tab, then a file handed over before.
    void applicationDidFinishLaunching(bool captureStandardError = true);

    HS_AppDelegate *appDelegate() const { return m_delegate; }
    HS_MainTabView *mainTabView() const;
    MainToolbar *hlvnToolBar() const { return m_toolbar; }
    ConsoleWindow *consoleWindow() const { return m_console; }
    ConsoleReader *consoleReader() const { return m_consoleReader.get(); }
    DockIconCycler *dockIconCycler() const { return m_dockIconCycler; }
    QDialog *settingsWindow() const { return m_settingsWindow; }
    QDialog *combiSettingsSheet() const { return m_combiSheet; }
    QDialog *preferencesWindow() const { return m_prefsWindow; }
    SiteCrawlObjects *siteObjects(Site site) const;
    QWidget *matchTableContainer() const;
    MatchTableView *matchTableView() const { return m_matchTable; }
    OutputSheet *outputSheet() const { return m_outputSheet; }
    TemplateManager *templateManager() const { return m_templates; }
    Manual *manual() const { return m_manual; }
    DefaultsBinding *binding() const { return m_binding; }

    // Window-side actions (also reached through the controls).
    void handleControl(Site site);
    void loadSiteFromFile(Site site);
    void chooseListFile(Site site);
    void viewSettingsForSite(Site site);
    void cancelSettingsSheet();
    void viewCombiSettingsForSite(Site site);
    void okCombiSettingsSheet();
    // Asks, then starts an empty project; the start tab is shown whatever the answer.
    void newMenuItem();
    void loadProject();
    void saveProject();
    void showMainWindow();
    void showConsoleWindow();
    void showPreferences();
    void visitHelpPDF();
    void viewOutput();

    // Puts the values of the settings into every bound control (after a project changed them).
    void reloadSettingsControls();

    // The project files saved lately, newest first, as the File menu lists them.
    static QStringList recentDocuments();
    static constexpr int maximumRecentDocuments = 10;

protected:
    // Asks whether to quit.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct SiteWidgets {
        QGroupBox *startBox = nullptr;
        QWidget *startView = nullptr;
        QLineEdit *startingUrl = nullptr;
        QLineEdit *fileUrl = nullptr;
        QButtonGroup *sourceSwitch = nullptr;
        QPushButton *scanButton = nullptr;
        QPushButton *loadButton = nullptr;
        QPushButton *chooseButton = nullptr;
        QPushButton *settingsButton = nullptr;
        QPushButton *combiButton = nullptr;
        QLabel *warning = nullptr;
        QLabel *pagesCrawled = nullptr;
        QLabel *settingsForLabel = nullptr;
        QLabel *settingsLabel = nullptr;
        QLabel *threadsValue = nullptr;
        QLineEdit *displayField = nullptr;
        HS_ProgBarTextFieldCell *progress = nullptr;
        QRect startViewRect;
        bool inCombiSheet = false;
        std::unique_ptr<SiteCrawlObjects> crawl;
    };

    SiteWidgets &w(Site site) { return site == Site::Old ? m_old : m_new; }
    void setUpSite(Site site);
    void setUpToolbar();
    void setUpMenus();
    void setUpSettingsWindows();
    void connectDelegate();
    void refreshSite(Site site);
    void refreshOutputControls();
    void refreshDisplayFields();
    void redrawGuidance();
    void embedMatchTable();
    void addHintButton(QWidget *field, const QString &topic);
    void noteRecentDocument(const QString &path);
    void rebuildRecentDocumentsMenu();

    HS_AppDelegate *m_delegate;
    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<Ui::SettingsWindow> m_settingsUi;
    std::unique_ptr<Ui::CombiSettingsSheet> m_combiUi;
    std::unique_ptr<Ui::PreferencesWindow> m_prefsUi;
    QDialog *m_settingsWindow = nullptr;
    QDialog *m_combiSheet = nullptr;
    QDialog *m_prefsWindow = nullptr;
    MainToolbar *m_toolbar = nullptr;
    ConsoleWindow *m_console = nullptr;
    std::unique_ptr<ConsoleReader> m_consoleReader;
    DockIconCycler *m_dockIconCycler = nullptr;
    DefaultsBinding *m_binding = nullptr;
    SiteWidgets m_old;
    SiteWidgets m_new;
    SiteRelativeUrl m_display;
    TemplateManager *m_templates = nullptr;
    std::unique_ptr<RedirectRenderer> m_renderer;
    MatchTableView *m_matchTable = nullptr;
    OutputSheet *m_outputSheet = nullptr;
    TemplatesPanel *m_templatesPanel = nullptr;
    Manual *m_manual = nullptr;
};
