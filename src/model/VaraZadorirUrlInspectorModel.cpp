/*
 * Presents one record's occurrences as a two-column Qt table. The model copies no texts: row
 * counts and cells are asked of the record on each call, with the current tag. Replacing the
 * record or the tag resets the model, so attached views read everything again. Without a record
 * the table has no rows and the slots do nothing.
 */
#include "VaraZadorirUrlInspectorModel.h"

#include "Localization.h"
#include "VaraZadorirUrl.h"

namespace {

// These are the identifiers the record compares: "1" selects the page, and it answers any other
// with the link text.
QString columnIdentifier(int column)
{
    return column == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

}  // namespace

VaraZadorirUrlInspectorModel::VaraZadorirUrlInspectorModel(QObject *parent) : QAbstractTableModel(parent) {}

void VaraZadorirUrlInspectorModel::setRecord(std::shared_ptr<VaraZadorirUrl> record)
{
    beginResetModel();
    current = std::move(record);
    endResetModel();
}

void VaraZadorirUrlInspectorModel::setTag(int value)
{
    beginResetModel();
    tableTag = value;
    endResetModel();
}

int VaraZadorirUrlInspectorModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    if (parent.isValid() || !current)
        return 0;
    return current->numberOfRowsInTableView(tableTag);
}

int VaraZadorirUrlInspectorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant VaraZadorirUrlInspectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !current)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return current->tableViewObjectValueForTableColumn(tableTag, columnIdentifier(index.column()), index.row());
    return QVariant();
}

QVariant VaraZadorirUrlInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? hsHalvorn(QStringLiteral("Page")) : hsHalvorn(QStringLiteral("Link text"));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void VaraZadorirUrlInspectorModel::selectionChanged(int row)
{
    // A row of -1 is passed on too; the record ignores negative rows.
    if (current)
        current->tableViewSelectionDidChange(row);
}

void VaraZadorirUrlInspectorModel::doubleClicked(int row)
{
    if (current)
        current->doubleClick(row);
}

void VaraZadorirUrlInspectorModel::visitOnPage()
{
    if (current)
        current->visitOnPage();
}
