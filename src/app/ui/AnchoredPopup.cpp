#include "AnchoredPopup.h"

#include <QGuiApplication>
#include <QScreen>

AnchoredPopup::AnchoredPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
}

QRect AnchoredPopup::placement(const QRect &globalAnchor, const QSize &size, const QRect &screenArea)
{
    QRect r(QPoint(0, 0), size);
    // Right of the anchor, centred on it vertically.
    int x = globalAnchor.x() + globalAnchor.width();
    int y = globalAnchor.y() + globalAnchor.height() / 2 - size.height() / 2;
    if (screenArea.isValid()) {
        if (x + size.width() > screenArea.right() + 1) {
            // No room on the right: the left side, else as far right as the screen allows.
            if (globalAnchor.x() - size.width() >= screenArea.left())
                x = globalAnchor.x() - size.width();
            else
                x = qMax(screenArea.left(), screenArea.right() + 1 - size.width());
        }
        y = qMax(qMin(y, screenArea.bottom() + 1 - size.height()), screenArea.top());
    }
    r.moveTo(x, y);
    return r;
}

void AnchoredPopup::showRelativeTo(QWidget *view, const QRect &rectInView)
{
    if (!view)
        return;
    const QRect global(view->mapToGlobal(rectInView.topLeft()), rectInView.size());
    QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    adjustSize();
    const QSize size = this->size().expandedTo(minimumSizeHint());
    setGeometry(placement(global, size, area));
    // A popup window takes the keyboard by itself.
    show();
}

void AnchoredPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}
