/*
 * Turns the rows a twDataSource answers into a tree of nodes whose addresses travel inside the
 * QModelIndex objects as internal pointers. Requests from a view arrive through index, rowCount
 * and data, and a node's children are asked of the source once, when first needed. A flat list of
 * the displayed rows, with a map back from node to row number, is derived from the expanded flags
 * and rebuilt on demand. Whatever changes the flags or the tree must therefore drop that list, and
 * nodes may be freed only inside a model reset.
 */
#include "twOutlineModel.h"

#include "twDataSource.h"

#include <QBrush>

twOutlineModel::twOutlineModel(twDataSource *dataSource, QObject *parent)
    : QAbstractItemModel(parent), source(dataSource)
{
}

twOutlineModel::~twOutlineModel() = default;

void twOutlineModel::setDataSource(twDataSource *dataSource)
{
    source = dataSource;
    reload();
}

void twOutlineModel::setColumns(const QList<twColumn> &columns)
{
    beginResetModel();
    cols = columns;
    endResetModel();
}

void twOutlineModel::addColumn(const QString &identifier, const QString &title, bool hidden)
{
    const int at = static_cast<int>(cols.size());
    // One column is inserted at the end, so first and last are both the old count: with 3 columns,
    // 3 and 3. The append has to stay between the begin and end calls.
    beginInsertColumns(QModelIndex(), at, at);
    cols.append(twColumn{identifier, title, hidden});
    endInsertColumns();
}

void twOutlineModel::setColumnHidden(int column, bool hidden)
{
    if (column < 0 || column >= cols.size())
        return;
    cols[column].hidden = hidden;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void twOutlineModel::reload()
{
    beginResetModel();
    // Frees the whole tree, expanded flags included. Indexes handed out earlier now hold dead
    // pointers, which is why this happens inside a reset, where views discard them.
    root.children.clear();
    root.fetched = false;
    invalidateDisplayed();
    endResetModel();
}

twOutlineModel::Node *twOutlineModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : &root;
}

void twOutlineModel::fetchChildren(Node *node) const
{
    if (node->fetched)
        return;
    // Set before the source is asked, so a node that ends up with no children also counts as
    // fetched and is not asked for again.
    node->fetched = true;
    if (!source)
        return;
    // The root has no item of its own; an invalid QVariant asks the source for the top level.
    const QVariant item = node == &root ? QVariant() : node->item;
    const int n = source->outlineViewNumberOfChildrenOfItem(this, item);
    node->children.reserve(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        // Each node is its own heap object, so its address, kept in indexes and in the displayed
        // list, stays the same when the vector's storage moves.
        auto child = std::make_unique<Node>();
        child->item = source->outlineViewChildOfItem(this, i, item);
        child->parent = node;
        child->row = i;
        node->children.push_back(std::move(child));
    }
}

bool twOutlineModel::expandable(const Node *node) const
{
    if (node == &root)
        return true;
    return source && source->outlineViewIsItemExpandable(this, node->item);
}

bool twOutlineModel::isItemExpandable(const QVariant &item) const
{
    return source && source->outlineViewIsItemExpandable(this, item);
}

void twOutlineModel::invalidateDisplayed() const
{
    displayedValid = false;
    displayedNodes.clear();
    displayedRowOf.clear();
}

// Builds the list with an explicit stack of nodes, each paired with the position of its next
// child. If A is expanded over A1 and A2 and is followed by B, the result is A, A1, A2, B as rows
// 0 to 3. The returned reference shows these rows only until the next invalidation.
const std::vector<twOutlineModel::Node *> &twOutlineModel::displayed() const
{
    if (displayedValid)
        return displayedNodes;
    displayedNodes.clear();
    displayedRowOf.clear();
    // Depth-first, children in order, only under expanded rows.
    std::vector<std::pair<Node *, size_t>> stack;
    fetchChildren(&root);
    stack.emplace_back(&root, 0);
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        if (next >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced and the child copied out before the push below, because
        // emplace_back may move the stack's storage and leave node and next dangling.
        Node *child = node->children[next++].get();
        displayedRowOf.insert(child, static_cast<int>(displayedNodes.size()));
        displayedNodes.push_back(child);
        // The flag alone is not enough: setTopLevelExpanded sets it on leaf rows too.
        if (child->expanded && expandable(child)) {
            fetchChildren(child);
            stack.emplace_back(child, 0);
        }
    }
    displayedValid = true;
    return displayedNodes;
}

void twOutlineModel::setExpanded(const QModelIndex &index, bool expanded)
{
    Node *node = nodeOf(index);
    if (node == &root || node->expanded == expanded)
        return;
    node->expanded = expanded;
    invalidateDisplayed();
}

void twOutlineModel::setTopLevelExpanded(bool expanded)
{
    fetchChildren(&root);
    for (auto &child : root.children)
        child->expanded = expanded;
    invalidateDisplayed();
}

int twOutlineModel::numberOfDisplayedRows() const
{
    return static_cast<int>(displayed().size());
}

QVariant twOutlineModel::itemAtRow(int row) const
{
    const auto &rows = displayed();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return QVariant();
    return rows[static_cast<size_t>(row)]->item;
}

bool twOutlineModel::isLeafRow(int row) const
{
    const auto &rows = displayed();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return false;
    return !expandable(rows[static_cast<size_t>(row)]);
}

QModelIndex twOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= cols.size())
        return QModelIndex();
    Node *node = nodeOf(parent);
    fetchChildren(node);
    if (static_cast<size_t>(row) >= node->children.size())
        return QModelIndex();
    return createIndex(row, column, node->children[static_cast<size_t>(row)].get());
}

QModelIndex twOutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    Node *node = nodeOf(child);
    Node *up = node->parent;
    if (!up || up == &root)
        return QModelIndex();
    // Parents are reported in column 0, matching rowCount and hasChildren, which give no children
    // to other columns.
    return createIndex(up->row, 0, up);
}

int twOutlineModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() > 0)
        return 0;
    Node *node = nodeOf(parent);
    if (!expandable(node))
        return 0;
    fetchChildren(node);
    return static_cast<int>(node->children.size());
}

int twOutlineModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(cols.size());
}

bool twOutlineModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() > 0)
        return false;
    Node *node = nodeOf(parent);
    if (node == &root)
        return rowCount(parent) > 0;
    // Answered without fetching the children, so an expandable row reports true even if the source
    // then counts none.
    return expandable(node);
}

QVariant twOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !source || index.column() >= cols.size())
        return QVariant();
    Node *node = nodeOf(index);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return source->outlineViewObjectValueForTableColumn(this, cols.at(index.column()).identifier, node->item);
    if (role == Qt::BackgroundRole) {
        // Colours are asked for by displayed row number, not by the row within the parent. This
        // call refills the map if it was invalidated; a node under a collapsed row is not in it
        // and gets no colour.
        displayed();
        const auto it = displayedRowOf.constFind(node);
        if (it == displayedRowOf.constEnd())
            return QVariant();
        const std::optional<QColor> colour = source->tableViewLabelColorForRow(this, it.value());
        if (colour)
            return QBrush(*colour);
    }
    return QVariant();
}

QVariant twOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols.size())
        return cols.at(section).title;
    return QAbstractItemModel::headerData(section, orientation, role);
}
