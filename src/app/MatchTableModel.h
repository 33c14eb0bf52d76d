#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "HS_AppDelegate.h"

// The match table's rows: one per record of the application delegate's match list, read in place
// (no record is copied). Ticks and status edits go to the delegate's operations; the delegate's
// reload signal refreshes the rows.
class MatchTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Select, Dot, OldURL, OldTitle, MatchIcon, NewURL, NewTitle, Status, Delete, ColumnCount };

    enum Role {
        // The column identifier ("select", "matchIcon", ...).
        IdentifierRole = Qt::UserRole + 1,
        // The name of the picture a cell shows ("" for none).
        ImageNameRole,
        // The opacity of the match-kind picture (confidence / 10).
        ImageOpacityRole,
        // The row a cell's button acts on, -1 for a button without action.
        ButtonTagRole,
    };

    // The column a popover for a row is anchored at.
    static constexpr int kPopoverAnchorColumn = MatchIcon;

    explicit MatchTableModel(HS_AppDelegate *delegate, QObject *parent = nullptr);

    HS_AppDelegate *appDelegate() const { return m_delegate; }

    static QString columnIdentifier(int column);
    static int columnForIdentifier(const QString &identifier);
    // The match-record key a header click sorts by; "" for a column that does not sort.
    static QString sortKeyForColumn(int column);

    // The match-kind picture of a record with a target, by its confidence and verified flag.
    static QString matchImageName(const MatchRecord &match);
    static qreal matchImageOpacity(const MatchRecord &match);
    // The status dot of the old page: red for 4xx and 5xx, yellow for 3xx or a followed redirect.
    static QString dotImageName(const QString &fromstatus);

    // The sort descriptors built by header clicks, the latest first.
    const QList<HS_AppDelegate::SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A header click: that column's key goes first among the sort descriptors and the delegate
    // re-sorts the match list.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

public slots:
    // Shows the match list as it is now.
    void reloadData();

private:
    HS_AppDelegate::Match matchAt(int row) const;

    HS_AppDelegate *m_delegate;
    int m_rowCount = 0;  // the count last reported to views; changes only inside a reset
    QList<HS_AppDelegate::SortDescriptor> m_sortDescriptors;
};
