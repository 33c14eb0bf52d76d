#pragma once

#include <QFrame>
#include <QRect>

// A small window that pops up beside a rectangle of another widget, on its right-hand side (on
// its left when the screen has no room there), and closes when the user clicks elsewhere.
class AnchoredPopup : public QFrame {
    Q_OBJECT

public:
    explicit AnchoredPopup(QWidget *parent = nullptr);

    // Shows the popup beside the rectangle, given in the coordinates of the view.
    void showRelativeTo(QWidget *view, const QRect &rectInView);
    // Where the popup of that size goes for a rectangle in global coordinates.
    static QRect placement(const QRect &globalAnchor, const QSize &size, const QRect &screenArea);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
};
