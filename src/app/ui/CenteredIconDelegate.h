#pragma once

#include <QStyledItemDelegate>

// Draws a cell's picture, at its own size, in the middle of the cell: the match table's icon and
// dot columns.
class CenteredIconDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
