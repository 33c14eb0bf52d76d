/*
 * Shows the delegate's filtered pages as a two-column table without copying them. Just the row
 * count is kept here, and it is renewed inside a model reset whenever the delegate signals changed
 * results. Sorting goes the other way: a header click updates the list of sort keys, hands it to
 * the delegate and has the delegate sort its own list.
 */
#include "SearchResultsModel.h"

SearchResultsModel::SearchResultsModel(HS_AppDelegate *delegate, QObject *parent)
    : QAbstractTableModel(parent), m_delegate(delegate)
{
    Q_ASSERT(delegate);
    m_rowCount = int(m_delegate->filteredNewPages().size());
    connect(m_delegate, &HS_AppDelegate::searchResultsChanged, this, &SearchResultsModel::reloadData);
}

QString SearchResultsModel::columnIdentifier(int column)
{
    switch (column) {
    case NewURL:
        return QStringLiteral("newURL");
    case NewTitle:
        return QStringLiteral("newTitle");
    default:
        return QString();
    }
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int SearchResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Answered before the row is looked at, since the identifier depends on the column alone.
    if (role == IdentifierRole)
        return columnIdentifier(index.column());
    const QList<HS_AppDelegate::SearchEntry> &entries = m_delegate->filteredNewPages();
    // The list is read live while m_rowCount dates from the last reset, so a row that was valid
    // then may be past the end now.
    if (index.row() < 0 || index.row() >= entries.size())
        return QVariant();
    const HS_AppDelegate::SearchEntry &entry = entries.at(index.row());
    if (role == ConfidenceRole)
        return double(entry.match);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const QString text = index.column() == NewURL ? entry.newURL : entry.newTitle;
    // No value means no tooltip, rather than an empty one.
    if (role == Qt::ToolTipRole && text.isEmpty())
        return QVariant();
    return text;
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == IdentifierRole)
        return columnIdentifier(section);
    if (role != Qt::DisplayRole)
        return QVariant();
    return section == NewURL ? tr("New URL") : (section == NewTitle ? tr("New title") : QVariant());
}

void SearchResultsModel::sort(int column, Qt::SortOrder order)
{
    const QString key = columnIdentifier(column);
    if (key.isEmpty())
        return;
    // The clicked column moves to the front and keeps no second entry: clicking title, then URL,
    // gives URL first and title second.
    m_sortDescriptors.removeIf([&](const HS_AppDelegate::SortDescriptor &d) { return d.key == key; });
    m_sortDescriptors.prepend({key, order == Qt::AscendingOrder});
    m_delegate->setSearchSortDescriptors(m_sortDescriptors);
    m_delegate->sortFilteredNewCollection();
}

void SearchResultsModel::reloadData()
{
    // The list is rebuilt on every search: its rows are new.
    beginResetModel();
    // Changed between begin and end of the reset, so views do not see a new count with old
    // indexes.
    m_rowCount = int(m_delegate->filteredNewPages().size());
    endResetModel();
}
