#pragma once

#include <QPointer>
#include <QTabWidget>
#include <functional>

class HS_AppDelegate;

// The main window's tabs: "0" the start tab (both sites' sources and settings), "1" the results tab
// (the match table).
class HS_MainTabView : public QTabWidget {
    Q_OBJECT

public:
    // Shows or hides the match table's column of status codes.
    using StatusColumnHider = std::function<void(bool hidden)>;

    explicit HS_MainTabView(QWidget *parent = nullptr);

    void setAppDelegate(HS_AppDelegate *delegate) { appDelegate = delegate; }
    void setStatusColumnHider(StatusColumnHider hider) { m_statusColumnHider = std::move(hider); }

    // The identifier of the selected tab ("0" or "1").
    QString selectedIdentifier() const;
    void selectTabViewItemWithIdentifier(const QString &identifier);

public slots:
    void showStart();
    void showResults();
    // Asks the application delegate for a new project (the user is asked), then shows the start tab
    // whatever the answer.
    void newMenuItem();
    // Follows the "hideStatusColumn" setting.
    void windowDidBecomeKey();

private:
    void applyStatusColumnSetting();

    QPointer<HS_AppDelegate> appDelegate;
    StatusColumnHider m_statusColumnHider;
};
