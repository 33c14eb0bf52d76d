/*
 * Keeps an ordered list of item identifiers and turns it into toolbar actions. The window first
 * registers its actions by identifier; a restored or newly chosen list then replaces m_items, and
 * rebuild() fetches the action of each item in turn. Registered actions are reused from one
 * rebuild to the next, while spacers are made anew and the old ones deleted. Registration has to
 * come before the first rebuild, since an item without an action is logged and left out.
 */
#include "MainToolbar.h"

#include "Log.h"
#include "ToolbarCustomizeDialog.h"
#include "UserDefaults.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QPixmap>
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
    setIconSize(QSize(24, 24));
    setMovable(false);
    // With this policy a right click emits a signal instead of opening Qt's own menu, and the
    // signal opens the customisation dialog.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this] { runToolbarCustomizationPalette(); });
}

void MainToolbar::setItemAction(const QString &identifier, QAction *action)
{
    // The icon is redrawn once, here, at the icon size set in the constructor. A null action is
    // stored too and later treated like an unregistered one.
    if (action)
        action->setIcon(uniformIcon(action->icon(), iconSize()));
    m_actions.insert(identifier, action);
}

QIcon MainToolbar::uniformIcon(const QIcon &icon, const QSize &size)
{
    if (icon.isNull() || size.isEmpty())
        return icon;
    // An empty QSize is -1 by -1, whose product is 1, so the first listed size of more than one
    // pixel replaces it. With 16 by 16 and 48 by 48 on offer, 2304 beats 256.
    QSize largest;
    for (const QSize &available : icon.availableSizes()) {
        if (available.width() * available.height() > largest.width() * largest.height())
            largest = available;
    }
    // A scalable icon lists no sizes: draw it large, then scale it down like the others.
    const QImage source = icon.pixmap(largest.isValid() ? largest : size * 4).toImage();
    // The drawings bring margins of their own, each a different width: only the drawing counts.
    const QImage drawing = source.copy(opaqueBounds(source));
    QIcon out;
    // One drawing at the size itself and one at twice the size, for displays with a scale of 2: 24
    // by 24 gives pixmaps of 24 and 48 pixels square.
    for (const int scale : {1, 2}) {
        QPixmap canvas(size * scale);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A drawing of 20 by 10 on a canvas of 24 by 24 becomes 24 by 12 and is placed at x 0, y
        // 12.
        const QSize drawn = drawing.size().scaled(canvas.size(), Qt::KeepAspectRatio);
        // Centred across, standing on the bottom edge: every item's drawing ends on one line.
        const QRect target(QPoint((canvas.width() - drawn.width()) / 2, canvas.height() - drawn.height()), drawn);
        painter.drawImage(target, drawing);
        painter.end();
        out.addPixmap(canvas);
    }
    return out;
}

QRect MainToolbar::opaqueBounds(const QImage &image)
{
    // Converted first, so that each scan line can be read as an array of QRgb whatever the image's
    // own format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    // A fully transparent image leaves no bounds; the whole image is then the answer, so
    // uniformIcon() still has something to copy.
    return bounds.isValid() ? bounds : argb.rect();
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
    // The console and customise items are allowed but not shown by default; the user can add them.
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
        // The action takes ownership of its default widget, so deleting the action in rebuild()
        // deletes the spacer with it.
        auto *action = new QWidgetAction(this);
        action->setDefaultWidget(spacer);
        m_spacers.append(action);
        return action;
    }
    // The map holds guarded pointers: an action destroyed elsewhere reads as null here, just like
    // one that was never registered.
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
    // The actions leave the toolbar before the spacers among them are deleted. Registered actions
    // are only removed, not deleted, so they can be added again below.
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
        // Duplicates are dropped silently, unknown identifiers with a log line. This applies to
        // spaces as well, so a list set here has at most one fixed and one flexible space.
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
    // The key's existence decides, not its content: a saved list that is empty is not replaced by
    // the defaults.
    if (defaults.objectExists(configurationKey())) {
        m_items = defaults.stringArrayForKey(configurationKey());
        const QStringList allowed = toolbarAllowedItemIdentifiers(toolbarIdentifier);
        // Identifiers that are no longer allowed are dropped from the shown list only; the saved
        // value is not rewritten here.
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
    // Cancelling leaves the items and the saved choice as they were.
    if (dialog.exec() == QDialog::Accepted)
        setItemIdentifiers(dialog.chosenItems());
}
