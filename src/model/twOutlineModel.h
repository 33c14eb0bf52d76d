#pragma once

#include "twColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <memory>
#include <vector>

class twDataSource;

// Serves a twDataSource's outline (rows with child rows) to a tree view. The source answers the
// children, cells and row colours of opaque items; this model keeps the tree of those items as far as
// it has been opened and which rows are expanded, so that the displayed rows can be walked (exports).
// The view reports expanding and collapsing through setExpanded.
class twOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit twOutlineModel(twDataSource *source = nullptr, QObject *parent = nullptr);
    ~twOutlineModel() override;

    twDataSource *dataSource() const { return source.data(); }
    void setDataSource(twDataSource *dataSource);

    void setColumns(const QList<twColumn> &columns);
    void addColumn(const QString &identifier, const QString &title, bool hidden = false);
    const QList<twColumn> &columns() const { return cols; }
    void setColumnHidden(int column, bool hidden);
    // The column that shows the tree; leaf rows are indented there.
    int outlineColumn() const { return treeColumn; }
    void setOutlineColumn(int column) { treeColumn = column; }

    int tag() const { return outlineTag; }
    void setTag(int value) { outlineTag = value; }

    void setExpanded(const QModelIndex &index, bool expanded);
    // Expands every expandable row of the top level (or collapses them).
    void setTopLevelExpanded(bool expanded);

    // Displayed rows: the top-level rows and, under each expanded row, its displayed children.
    int numberOfDisplayedRows() const;
    QVariant itemAtRow(int row) const;
    bool isItemExpandable(const QVariant &item) const;
    bool isLeafRow(int row) const;

    void reload();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        QVariant item;
        Node *parent = nullptr;
        int row = 0;
        bool fetched = false;
        bool expanded = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *nodeOf(const QModelIndex &index) const;
    void fetchChildren(Node *node) const;
    bool expandable(const Node *node) const;
    const std::vector<Node *> &displayed() const;
    void invalidateDisplayed() const;

    QPointer<twDataSource> source;
    QList<twColumn> cols;
    int treeColumn = 0;
    int outlineTag = 0;
    mutable Node root;
    mutable std::vector<Node *> displayedNodes;
    mutable QHash<const Node *, int> displayedRowOf;
    mutable bool displayedValid = false;
};
