#pragma once

#include "twColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class twDataSource;

// Serves a twDataSource to a table view without copying its records: rows, cells and row colours
// are asked of the source as the view needs them. The columns (with their hidden flags) belong to
// the table, as the exports read them from it.
class twTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit twTableModel(twDataSource *source = nullptr, QObject *parent = nullptr);

    twDataSource *dataSource() const { return source.data(); }
    void setDataSource(twDataSource *dataSource);

    void setColumns(const QList<twColumn> &columns);
    void addColumn(const QString &identifier, const QString &title, bool hidden = false);
    const QList<twColumn> &columns() const { return cols; }
    void setColumnHidden(int column, bool hidden);
    int columnForIdentifier(const QString &identifier) const;

    // The table's tag, which data sources serving several tables may read.
    int tag() const { return tableTag; }
    void setTag(int value) { tableTag = value; }

    // Export identifier; "validator" marks a table of markup-validation results. Empty for the rest.
    QString getTWIdentifier() const { return exportIdentifier; }
    void setTWIdentifier(const QString &identifier) { exportIdentifier = identifier; }

    // Forgets everything the view knows; the source is asked again.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A header click: numeric keys sort as numbers, the rest as text.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QPointer<twDataSource> source;
    QList<twColumn> cols;
    int tableTag = 0;
    QString exportIdentifier;
};
