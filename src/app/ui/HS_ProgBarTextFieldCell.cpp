/*
 * Draws the label as usual and then, on each repaint, fills a thin line along its bottom edge
 * whose length follows the stored proportion.
 */
#include "HS_ProgBarTextFieldCell.h"

#include <QPainter>

HS_ProgBarTextFieldCell::HS_ProgBarTextFieldCell(QWidget *parent) : QLabel(parent)
{
    setMinimumHeight(18);
}

void HS_ProgBarTextFieldCell::setProportion(float proportion)
{
    m_proportion = proportion;
    update();
}

QRectF HS_ProgBarTextFieldCell::lineRect(const QSizeF &frameSize, float proportion)
{
    return QRectF(1.0, frameSize.height() - 2.0, frameSize.width() * proportion - 2.0, 1.0);
}

QColor HS_ProgBarTextFieldCell::lineColor()
{
    return QColor::fromRgbF(0.13f, 0.5f, 0.96f, 1.0f);
}

void HS_ProgBarTextFieldCell::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    const QRectF line = lineRect(size(), m_proportion);
    // Proportion 0 gives a width of -2, so nothing is drawn; a field 200 wide at 0.5 gets 98.
    if (line.width() <= 0.0)
        return;
    QPainter painter(this);
    painter.fillRect(line, lineColor());
}
