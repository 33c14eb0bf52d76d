#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

class QAction;

// The main window's toolbar "HSv1MainToolBar". Its items are the window's button actions, shown with
// icon and label; the user chooses which items it shows and in which order (runToolbarCustomizationPalette),
// and that choice is saved and restored under the toolbar's identifier.
class MainToolbar : public QToolBar {
    Q_OBJECT

public:
    static const QString toolbarIdentifier;
    static const QString smartMatchItemIdentifier;
    static const QString viewRedirectsItemIdentifier;
    static const QString clearallItemIdentifier;
    static const QString consoleItemIdentifier;
    static const QString prefsItemIdentifier;
    static const QString customizeToolbarItemIdentifier;
    static const QString helpToolbarItemIdentifier;
    static const QString spaceItemIdentifier;
    static const QString flexibleSpaceItemIdentifier;

    explicit MainToolbar(QWidget *parent = nullptr);

    // The window's action behind an item identifier (its label is the item's label).
    void setItemAction(const QString &identifier, QAction *action);

    // Empty for any toolbar but this one.
    static QStringList toolbarAllowedItemIdentifiers(const QString &toolbar);
    static QStringList toolbarDefaultItemIdentifiers(const QString &toolbar);
    static QString itemLabel(const QString &identifier);

    // The icon drawn anew at exactly this size from its largest drawing, its own margins cut off and
    // standing on the bottom edge: icons of any native size then show at one size, on one line.
    static QIcon uniformIcon(const QIcon &icon, const QSize &size);
    // The smallest rectangle holding every pixel that is not fully transparent.
    static QRect opaqueBounds(const QImage &image);

    // The action of an item; a new spacer for the space items; none (logged) for an unknown identifier.
    QAction *itemForItemIdentifier(const QString &identifier);

    QStringList itemIdentifiers() const { return m_items; }
    // Shows these items in this order and saves the choice.
    void setItemIdentifiers(const QStringList &identifiers);
    // The saved choice, or the default items.
    void restoreConfiguration();
    static QString configurationKey();

public slots:
    // Lets the user choose and order the items in a dialog.
    void runToolbarCustomizationPalette();

private:
    void rebuild();

    QHash<QString, QPointer<QAction>> m_actions;
    QStringList m_items;
    QList<QAction *> m_spacers;
};
