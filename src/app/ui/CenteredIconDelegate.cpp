/*
 * The style first draws the cell without its picture, then the pixmap from the decoration role is
 * drawn on top, centred.
 */
#include "CenteredIconDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

void CenteredIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Background, selection and focus as any cell, without the picture.
    opt.icon = QIcon();
    // The flag has to go along with the icon, or the style would still set room aside for a
    // decoration.
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (pixmap.isNull())
        return;
    // Counted in device-independent units: 32 pixels at ratio 2 make 16, which in a cell 40 wide
    // start 12 from its left.
    const QSizeF size = pixmap.deviceIndependentSize();
    const QPointF topLeft(opt.rect.x() + (opt.rect.width() - size.width()) / 2.0,
                          opt.rect.y() + (opt.rect.height() - size.height()) / 2.0);
    painter->drawPixmap(QRectF(topLeft, size), pixmap, QRectF(pixmap.rect()));
}
