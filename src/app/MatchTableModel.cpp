/*
 * Presents the delegate's match list to Qt views as a table. The row count is a snapshot taken at
 * the last reload, while cell contents are read live from the delegate, so the two can differ
 * until the reload signal arrives. Ticks, status edits and header clicks are passed on to the
 * delegate, which owns the changes; its matchesReloaded signal leads back to reloadData, which
 * tells the views what to refresh. The delegate is held by plain pointer and must outlive the use
 * of the model.
 */
#include "MatchTableModel.h"

#include "MatchTableIcons.h"

#include <QPixmap>

MatchTableModel::MatchTableModel(HS_AppDelegate *delegate, QObject *parent)
    : QAbstractTableModel(parent), m_delegate(delegate)
{
    Q_ASSERT(delegate);
    // No view is attached yet, so the first count can be set without a reset; later changes go
    // through reloadData.
    m_rowCount = m_delegate->numberOfRows();
    connect(m_delegate, &HS_AppDelegate::matchesReloaded, this, &MatchTableModel::reloadData);
}

QString MatchTableModel::columnIdentifier(int column)
{
    switch (column) {
    case Select:
        return QStringLiteral("select");
    case Dot:
        return QStringLiteral("dot");
    case OldURL:
        return QStringLiteral("oldURL");
    case OldTitle:
        return QStringLiteral("oldTitle");
    case MatchIcon:
        return QStringLiteral("matchIcon");
    case NewURL:
        return QStringLiteral("newURL");
    case NewTitle:
        return QStringLiteral("newTitle");
    case Status:
        return QStringLiteral("status");
    case Delete:
        return QStringLiteral("delete");
    default:
        return QString();
    }
}

// Searches through columnIdentifier itself, so the two directions cannot drift apart when a column
// is added. An unknown or empty identifier gives -1.
int MatchTableModel::columnForIdentifier(const QString &identifier)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (columnIdentifier(column) == identifier)
            return column;
    }
    return -1;
}

// Picture columns sort by a value behind the picture: the dot by the old page's status, the match
// icon by confidence. Delete falls to the default and has no key.
QString MatchTableModel::sortKeyForColumn(int column)
{
    switch (column) {
    case Select:
        return MatchRecord::kSelected;
    case Dot:
        return MatchRecord::kFromStatus;
    case OldURL:
        return MatchRecord::kFromRelative;
    case OldTitle:
        return MatchRecord::kFromTitle;
    case MatchIcon:
        return MatchRecord::kConfidence;
    case NewURL:
        return MatchRecord::kToRelative;
    case NewTitle:
        return MatchRecord::kToTitle;
    case Status:
        return MatchRecord::kStatus;
    default:
        return QString();
    }
}

QString MatchTableModel::matchImageName(const MatchRecord &match)
{
    // Tested first, because confidence and the verified flag play no part in the picture while
    // there is no target.
    if (!match.to)
        return QLatin1String(MatchTableIcons::kFind);
    // The conversion truncates rather than rounds: 10.0 gives the exact picture, while 9.9 becomes
    // 9 and gives the redirect picture.
    const bool exact = int(match.confidence) == 10;
    if (match.isVerified())
        return QLatin1String(exact ? MatchTableIcons::kExactVerified : MatchTableIcons::kRedirectVerified);
    return QLatin1String(exact ? MatchTableIcons::kExact : MatchTableIcons::kRedirect);
}

// A confidence of 8.7 gives 0.87, and values outside 0 to 10 are clamped. Without a target the
// find picture stays at full strength.
qreal MatchTableModel::matchImageOpacity(const MatchRecord &match)
{
    if (!match.to)
        return 1.0;
    return qBound(0.0, qreal(match.confidence) / 10.0, 1.0);
}

// The first digit decides the class, so "404" gives red and "301" yellow. Red is tested before the
// " < " marker: "200 < 301" is yellow, but "404 < 301" stays red. An empty text or a plain "200"
// has no dot.
QString MatchTableModel::dotImageName(const QString &fromstatus)
{
    if (fromstatus.isEmpty())
        return QString();
    // A text that does not begin with a digit reads as 0.
    const int d = fromstatus.at(0).isDigit() ? fromstatus.at(0).digitValue() : 0;
    if (d == 4 || d == 5)
        return QLatin1String(MatchTableIcons::kDotRed);
    if (d == 3 || fromstatus.contains(QLatin1String(" < ")))
        return QLatin1String(MatchTableIcons::kDotYellow);
    return QString();
}

HS_AppDelegate::Match MatchTableModel::matchAt(int row) const
{
    // The live list, not the reported count: a list changed before its reload arrives is read safely.
    const HS_AppDelegate::MatchList &matches = m_delegate->matches();
    if (row < 0 || row >= matches.size())
        return nullptr;
    return matches.at(row);
}

int MatchTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children, so Qt expects 0 here.
    return parent.isValid() ? 0 : m_rowCount;
}

int MatchTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MatchTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    // Depends on the column alone, so it is answered before the record is fetched and still works
    // for a row that has left the live list.
    if (role == IdentifierRole)
        return columnIdentifier(column);
    const HS_AppDelegate::Match match = matchAt(index.row());
    if (!match)
        return QVariant();
    MatchRecord &record = *match;

    // A role that a column does not handle breaks out of the switch and ends in the invalid
    // QVariant below, which tells the view to use its default.
    switch (column) {
    case Select:
        if (role == Qt::CheckStateRole)
            return record.selected ? Qt::Checked : Qt::Unchecked;
        if (role == ButtonTagRole)
            return index.row();
        break;
    case MatchIcon:
        if (role == ImageNameRole)
            return matchImageName(record);
        if (role == ImageOpacityRole)
            return matchImageOpacity(record);
        if (role == ButtonTagRole)
            return index.row();
        if (role == Qt::DecorationRole) {
            const QString name = matchImageName(record);
            // The find picture is 15 by 15 and is returned whole; matchIcon would cut it to 13 by
            // 13.
            if (!record.to)
                return MatchTableIcons::named(name);
            return MatchTableIcons::matchIcon(name, matchImageOpacity(record));
        }
        if (role == Qt::ToolTipRole)
            return record.to ? QVariant(tr("Confidence %1").arg(double(record.confidence), 0, 'f', 1))
                             : QVariant(tr("Find a target"));
        break;
    case Delete:
        // Without a target there is nothing to remove, so the tag is -1, and the picture roles
        // below give no picture to match.
        if (role == ButtonTagRole)
            return record.to ? index.row() : -1;
        if (role == ImageNameRole)
            return record.to ? QString::fromLatin1(MatchTableIcons::kStop) : QString();
        if (role == Qt::DecorationRole && record.to)
            return MatchTableIcons::named(QLatin1String(MatchTableIcons::kStop));
        break;
    case Dot: {
        if (role == ImageNameRole)
            return dotImageName(record.fromstatus);
        if (role == Qt::DecorationRole) {
            const QString name = dotImageName(record.fromstatus);
            if (!name.isEmpty())
                return MatchTableIcons::named(name);
        }
        if (role == Qt::ToolTipRole && !record.fromstatus.isEmpty())
            return record.fromstatus;
        break;
    }
    case Status:
        // A record without a status shows as empty text, and its editor opens empty as well.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return record.status.value_or(QString());
        break;
    case OldURL:
    case OldTitle:
    case NewURL:
    case NewTitle: {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            break;
        QString text;
        if (column == OldURL)
            text = m_delegate->fromUrlForDisplayFromMatch(record);
        else if (column == OldTitle)
            text = m_delegate->fromTitleForDisplayFromMatch(record);
        else if (column == NewURL)
            text = m_delegate->toUrlForDisplayFromMatch(record);
        else
            text = m_delegate->toTitleForDisplayFromMatch(record);
        // An invalid QVariant rather than an empty string means there is no tooltip for a cell
        // without text.
        if (role == Qt::ToolTipRole)
            return text.isEmpty() ? QVariant() : QVariant(text);
        return text;
    }
    default:
        break;
    }
    return QVariant();
}

// The row is checked against the live list, since an editor may commit after the list has shrunk.
// True means that the request was handed to the delegate, not that the record changed in a
// particular way.
bool MatchTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !matchAt(index.row()))
        return false;
    if (index.column() == Select && role == Qt::CheckStateRole) {
        // The check box flips the tick whatever state it passes; the delegate reloads the rows.
        m_delegate->tableViewNewSelectAction(index.row());
        return true;
    }
    if (index.column() == Status && role == Qt::EditRole) {
        m_delegate->endEditingText(index.row(), value.toString());
        // The edited cell is announced here directly, whereas a tick relies on the delegate's
        // reload to refresh the views.
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    return false;
}

Qt::ItemFlags MatchTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The two extra flags must agree with setData: it accepts the check state for Select and the
    // edit role for Status, and refuses everything else.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Select)
        f |= Qt::ItemIsUserCheckable;
    else if (index.column() == Status)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class supplies the vertical header, which numbers the rows from 1.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == IdentifierRole)
        return columnIdentifier(section);
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case Select:
            return tr("Ticked matches are written to the output");
        case Dot:
            return tr("Status of the old page");
        case MatchIcon:
            return tr("Kind of match; click to verify, or to find a target");
        case Status:
            return tr("Redirect status code");
        case Delete:
            return tr("Remove the target");
        default:
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case OldURL:
        return tr("Old URL");
    case OldTitle:
        return tr("Old title");
    case NewURL:
        return tr("New URL");
    case NewTitle:
        return tr("New title");
    case Status:
        return tr("Status");
    default:
        // The picture and tick columns have no title, only the tooltips above.
        return QString();
    }
}

void MatchTableModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses column -1 to mean no sorting; such a call leaves the list and the descriptors as
    // they are.
    if (column < 0 || column >= ColumnCount)
        return;
    const QString key = sortKeyForColumn(column);
    // The old entry for this key is removed before the new one goes in front, so a key appears
    // once. With oldTitle, newURL in the list, a click on New URL gives newURL, oldTitle.
    m_sortDescriptors.removeIf([&](const HS_AppDelegate::SortDescriptor &d) { return d.key == key; });
    m_sortDescriptors.prepend({key, order == Qt::AscendingOrder});
    // The delegate must have the new descriptors before the click call, because that call sorts by
    // them.
    m_delegate->setSortDescriptors(m_sortDescriptors);
    // Does nothing when the first key is empty; otherwise sorts and reloads.
    m_delegate->tableViewDidClickTableColumn();
}

void MatchTableModel::reloadData()
{
    const int count = m_delegate->numberOfRows();
    if (count != m_rowCount) {
        beginResetModel();
        // The count changes between the begin and end calls, because views ask for rowCount again
        // as soon as the reset ends. A reset also clears the views' selection, which is why it is
        // kept for a changed count.
        m_rowCount = count;
        endResetModel();
    } else if (count > 0) {
        // Same number of rows: repaint them and keep the selection by row, as a reload does.
        emit dataChanged(index(0, 0), index(count - 1, ColumnCount - 1));
    }
}
