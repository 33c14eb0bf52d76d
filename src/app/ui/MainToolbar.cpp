#include "MainToolbar.h"

#include "Log.h"
#include "ToolbarCustomizeDialog.h"
#include "UserDefaults.h"

#include <QAction>
#include <QSizePolicy>
#include <QWidget>
#include <QWidgetAction>

const QString MainToolbar::toolbarIdentifier = QStringLiteral("HSv1MainToolBar");
const QString MainToolbar::smartMatchItemIdentifier = QStringLiteral("smartMatchItemIdentifier");
const QString MainToolbar::viewRedirectsItemIdentifier = QStringLiteral("viewRedirectsItemIdentifier");
const QString MainToolbar::clearallItemIdentifier = QStringLiteral("clearallItemIdentifier");
const QString MainToolbar::consoleItemIdentifier = QStringLiteral("consoleItemIdentifier");
const QString MainToolbar::prefsItemIdentifier = QStringLiteral("prefsItemIdentifier");
const QString MainToolbar::customizeToolbarItemIdentifier = QStringLiteral("customizeToolbarItemIdentifier");
const QString MainToolbar::helpToolbarItemIdentifier = QStringLiteral("helpToolbarItemIdentifier");
const QString MainToolbar::spaceItemIdentifier = QStringLiteral("spaceItemIdentifier");
const QString MainToolbar::flexibleSpaceItemIdentifier = QStringLiteral("flexibleSpaceItemIdentifier");

MainToolbar::MainToolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("hlvnToolBar"));
    setWindowTitle(tr("Toolbar"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setMovable(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this] { runToolbarCustomizationPalette(); });
}

void MainToolbar::setItemAction(const QString &identifier, QAction *action)
{
    m_actions.insert(identifier, action);
}

QStringList MainToolbar::toolbarAllowedItemIdentifiers(const QString &toolbar)
{
    if (toolbar != toolbarIdentifier)
        return {};
    return {smartMatchItemIdentifier, viewRedirectsItemIdentifier, spaceItemIdentifier,
            clearallItemIdentifier, flexibleSpaceItemIdentifier, consoleItemIdentifier,
            prefsItemIdentifier, customizeToolbarItemIdentifier, helpToolbarItemIdentifier};
}

QStringList MainToolbar::toolbarDefaultItemIdentifiers(const QString &toolbar)
{
    if (toolbar != toolbarIdentifier)
        return {};
    return {smartMatchItemIdentifier, viewRedirectsItemIdentifier, spaceItemIdentifier,
            clearallItemIdentifier, flexibleSpaceItemIdentifier, prefsItemIdentifier,
            helpToolbarItemIdentifier};
}

QString MainToolbar::itemLabel(const QString &identifier)
{
    static const QHash<QString, QString> labels = {
        {smartMatchItemIdentifier, QStringLiteral("Smart Match")},
        {viewRedirectsItemIdentifier, QStringLiteral("View/Export")},
        {clearallItemIdentifier, QStringLiteral("Clear matches")},
        {consoleItemIdentifier, QStringLiteral("Console")},
        {prefsItemIdentifier, QStringLiteral("Prefs")},
        {customizeToolbarItemIdentifier, QStringLiteral("Customise")},
        {helpToolbarItemIdentifier, QStringLiteral("Help")},
        {spaceItemIdentifier, QStringLiteral("Space")},
        {flexibleSpaceItemIdentifier, QStringLiteral("Flexible Space")},
    };
    return labels.value(identifier);
}

QAction *MainToolbar::itemForItemIdentifier(const QString &identifier)
{
    if (identifier == spaceItemIdentifier || identifier == flexibleSpaceItemIdentifier) {
        auto *spacer = new QWidget(this);
        if (identifier == flexibleSpaceItemIdentifier)
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            spacer->setFixedWidth(16);
        auto *action = new QWidgetAction(this);
        action->setDefaultWidget(spacer);
        m_spacers.append(action);
        return action;
    }
    QAction *action = m_actions.value(identifier);
    if (!action) {
        hsLog(1, QStringLiteral("%1 is nil").arg(identifier));
        return nullptr;
    }
    action->setText(itemLabel(identifier));
    return action;
}

void MainToolbar::rebuild()
{
    clear();
    qDeleteAll(m_spacers);
    m_spacers.clear();
    for (const QString &identifier : std::as_const(m_items)) {
        if (QAction *action = itemForItemIdentifier(identifier))
            addAction(action);
    }
}

QString MainToolbar::configurationKey()
{
    return QStringLiteral("toolbarConfiguration ") + toolbarIdentifier;
}

void MainToolbar::setItemIdentifiers(const QStringList &identifiers)
{
    const QStringList allowed = toolbarAllowedItemIdentifiers(toolbarIdentifier);
    m_items.clear();
    for (const QString &identifier : identifiers) {
        if (allowed.contains(identifier) && !m_items.contains(identifier))
            m_items.append(identifier);
        else if (!allowed.contains(identifier))
            hsLog(1, QStringLiteral("%1 is nil").arg(identifier));
    }
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setObject(m_items, configurationKey());
    defaults.synchronize();
    rebuild();
}

void MainToolbar::restoreConfiguration()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.objectExists(configurationKey())) {
        m_items = defaults.stringArrayForKey(configurationKey());
        const QStringList allowed = toolbarAllowedItemIdentifiers(toolbarIdentifier);
        m_items.removeIf([&](const QString &identifier) { return !allowed.contains(identifier); });
    } else {
        m_items = toolbarDefaultItemIdentifiers(toolbarIdentifier);
    }
    rebuild();
}

void MainToolbar::runToolbarCustomizationPalette()
{
    ToolbarCustomizeDialog dialog(toolbarAllowedItemIdentifiers(toolbarIdentifier),
                                  toolbarDefaultItemIdentifiers(toolbarIdentifier), m_items, &itemLabel,
                                  window());
    if (dialog.exec() == QDialog::Accepted)
        setItemIdentifiers(dialog.chosenItems());
}
