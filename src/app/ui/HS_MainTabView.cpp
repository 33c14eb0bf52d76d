/*
 * Tabs are identified by their index as text, "0" being the start tab and "1" the results.
 * showResults() applies the column setting and has the delegate fill the fields before it
 * switches, so the tab does not appear with old contents.
 */
#include "HS_MainTabView.h"

#include "HS_AppDelegate.h"
#include "UserDefaults.h"

HS_MainTabView::HS_MainTabView(QWidget *parent) : QTabWidget(parent) {}

QString HS_MainTabView::selectedIdentifier() const
{
    return QString::number(currentIndex());
}

void HS_MainTabView::selectTabViewItemWithIdentifier(const QString &identifier)
{
    bool ok = false;
    const int index = identifier.toInt(&ok);
    // Text that is no number, or an index such as "2" with two tabs, leaves the current tab
    // selected.
    if (ok && index >= 0 && index < count())
        setCurrentIndex(index);
}

void HS_MainTabView::showStart()
{
    selectTabViewItemWithIdentifier(QStringLiteral("0"));
}

void HS_MainTabView::applyStatusColumnSetting()
{
    if (m_statusColumnHider)
        m_statusColumnHider(UserDefaults::standard().boolForKey(QStringLiteral("hideStatusColumn")));
}

void HS_MainTabView::showResults()
{
    applyStatusColumnSetting();
    if (appDelegate)
        appDelegate->populateDisplayFields();
    selectTabViewItemWithIdentifier(QStringLiteral("1"));
}

void HS_MainTabView::newMenuItem()
{
    if (appDelegate)
        appDelegate->newMenuItem(this);
    showStart();
}

void HS_MainTabView::windowDidBecomeKey()
{
    applyStatusColumnSetting();
}
