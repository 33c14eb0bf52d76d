#include "AnchoredPopup.h"

#include <QGuiApplication>
#include <QScreen>

AnchoredPopup::AnchoredPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
}

QRect AnchoredPopup::placement(const QRect &globalAnchor, const QSize &size, const QRect &area)
{
    QRect r(QPoint(0, 0), size);
    // Right of the anchor, centred on it vertically; the top edge of the area wins over its bottom.
    int x = globalAnchor.x() + globalAnchor.width();
    int y = globalAnchor.y() + globalAnchor.height() / 2 - size.height() / 2;
    if (area.isValid()) {
        if (x + size.width() > area.right() + 1) {
            // No room on the right: the left side, else as far right as the area allows.
            if (globalAnchor.x() - size.width() >= area.left())
                x = globalAnchor.x() - size.width();
            else
                x = qMax(area.left(), area.right() + 1 - size.width());
        }
        y = qMax(qMin(y, area.bottom() + 1 - size.height()), area.top());
    }
    r.moveTo(x, y);
    return r;
}

void AnchoredPopup::showRelativeTo(QWidget *view, const QRect &rectInView)
{
    if (!view)
        return;
    const QRect global(view->mapToGlobal(rectInView.topLeft()), rectInView.size());
    adjustSize();
    const QSize size = this->size().expandedTo(minimumSizeHint());
    setGeometry(placement(global, size, placementArea(view)));
    // A popup window takes the keyboard by itself.
    show();
}

QRect AnchoredPopup::placementArea(const QWidget *view)
{
    QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect screenArea = screen ? screen->availableGeometry() : QRect();
    // Never above the window's client area: there the popup would hide the title bar and its
    // buttons. Sideways the popup may leave a narrow window, as far as the screen goes.
    const int clientTop = view->window()->mapToGlobal(QPoint(0, 0)).y();
    if (!screenArea.isValid() || clientTop <= screenArea.top() || clientTop > screenArea.bottom())
        return screenArea;
    QRect area = screenArea;
    area.setTop(clientTop);
    return area;
}

void AnchoredPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}
