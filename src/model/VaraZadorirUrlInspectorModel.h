#pragma once

#include <QAbstractTableModel>
#include <memory>

class VaraZadorirUrl;

// The link inspector's table of occurrences: serves one record's occurrence lists to a table view
// (column "1" the page, column "2" the link text there) and passes the view's selection and
// double-click on to the record.
class VaraZadorirUrlInspectorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VaraZadorirUrlInspectorModel(QObject *parent = nullptr);

    void setRecord(std::shared_ptr<VaraZadorirUrl> record);
    const std::shared_ptr<VaraZadorirUrl> &record() const { return current; }
    int tag() const { return tableTag; }
    void setTag(int value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // -1 when nothing is selected.
    void selectionChanged(int row);
    void doubleClicked(int row);
    // The visit button.
    void visitOnPage();

private:
    std::shared_ptr<VaraZadorirUrl> current;
    int tableTag = 0;
};
