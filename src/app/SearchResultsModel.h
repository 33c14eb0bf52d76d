#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "HS_AppDelegate.h"

// The search popover's rows: the application delegate's filtered new pages, read in place, with the
// columns "newURL" and "newTitle". A header click sorts the list through the delegate.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NewURL, NewTitle, ColumnCount };
    enum Role { IdentifierRole = Qt::UserRole + 1, ConfidenceRole };

    explicit SearchResultsModel(HS_AppDelegate *delegate, QObject *parent = nullptr);

    static QString columnIdentifier(int column);
    // Forgets the header clicks (the search opens unsorted, ordered by confidence).
    void clearSortDescriptors() { m_sortDescriptors.clear(); }
    const QList<HS_AppDelegate::SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

public slots:
    void reloadData();

private:
    HS_AppDelegate *m_delegate;
    int m_rowCount = 0;
    QList<HS_AppDelegate::SortDescriptor> m_sortDescriptors;
};
