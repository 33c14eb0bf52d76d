/*
 * Adapts a flat twDataSource to Qt's table interface, holding only the columns and a guarded
 * pointer to the source. Cell requests turn the column number into its identifier and pass that on
 * with the row number. Sorting is delegated too, so the row order lives in the source. With no
 * source, the table keeps its headers but has no rows.
 */
#include "twTableModel.h"

#include "HlvnDataObject.h"
#include "twDataSource.h"

#include <QBrush>

twTableModel::twTableModel(twDataSource *dataSource, QObject *parent)
    : QAbstractTableModel(parent), source(dataSource)
{
}

// The row count may differ between the two sources, so the swap is wrapped in a full reset. The
// pointer is a QPointer, which turns null by itself when the source object is destroyed.
void twTableModel::setDataSource(twDataSource *dataSource)
{
    beginResetModel();
    source = dataSource;
    endResetModel();
}

void twTableModel::setColumns(const QList<twColumn> &columns)
{
    beginResetModel();
    cols = columns;
    endResetModel();
}

void twTableModel::addColumn(const QString &identifier, const QString &title, bool hidden)
{
    const int at = static_cast<int>(cols.size());
    beginInsertColumns(QModelIndex(), at, at);
    cols.append(twColumn{identifier, title, hidden});
    endInsertColumns();
}

void twTableModel::setColumnHidden(int column, bool hidden)
{
    if (column < 0 || column >= cols.size())
        return;
    cols[column].hidden = hidden;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int twTableModel::columnForIdentifier(const QString &identifier) const
{
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).identifier == identifier)
            return i;
    }
    // No column has this identifier; callers must check for -1 before using the result as an
    // index. With duplicates, the first match wins.
    return -1;
}

void twTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

int twTableModel::rowCount(const QModelIndex &parent) const
{
    // In a table, cells have no child rows, so a valid parent gets 0.
    if (parent.isValid() || !source)
        return 0;
    return std::max(0, source->numberOfRowsInTableView(this));
}

int twTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cols.size());
}

QVariant twTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !source || index.column() >= cols.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return source->tableViewObjectValueForTableColumn(this, cols.at(index.column()).identifier, index.row());
    if (role == Qt::BackgroundRole) {
        const std::optional<QColor> colour = source->tableViewLabelColorForRow(this, index.row());
        if (colour)
            return QBrush(*colour);
    }
    return QVariant();
}

QVariant twTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols.size())
        return cols.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void twTableModel::sort(int column, Qt::SortOrder order)
{
    if (!source || column < 0 || column >= cols.size())
        return;
    const QString key = cols.at(column).identifier;
    emit layoutAboutToBeChanged();
    // The source reorders its own records between the two layout signals, so views know to ask for
    // the cells again afterwards. The last argument is 1 for a numeric key and 0 otherwise.
    source->sortByColumn(key, order == Qt::AscendingOrder, HlvnDataObject::isNumber(key) ? 1 : 0);
    emit layoutChanged();
}
