#pragma once

#include <QFrame>
#include <QRect>

// A small window that pops up beside a rectangle of another widget, on its right-hand side (on
// its left when there is no room there), and closes when the user clicks elsewhere. It stays on the
// screen and below the top of the widget's window's client area, so that it never covers that
// window's title bar.
class AnchoredPopup : public QFrame {
    Q_OBJECT

public:
    explicit AnchoredPopup(QWidget *parent = nullptr);

    // Shows the popup beside the rectangle, given in the coordinates of the view.
    void showRelativeTo(QWidget *view, const QRect &rectInView);
    // Where the popup of that size goes for a rectangle in global coordinates, kept inside the area.
    static QRect placement(const QRect &globalAnchor, const QSize &size, const QRect &area);
    // The area a popup beside the view stays in: the screen below the top of the view's window.
    static QRect placementArea(const QWidget *view);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
};
