#pragma once

#include "AnchoredPopup.h"

#include <memory>

class HS_AppDelegate;
class QLineEdit;
class QPushButton;
class QTableView;
class SearchResultsModel;

namespace Ui {
class SearchPopover;
}

// The search popover: the new site's pages filtered by the words of the search field, ordered by
// how well they fit the old page of the row last touched; a double click makes the page its target.
class SearchPopover : public AnchoredPopup {
    Q_OBJECT

public:
    explicit SearchPopover(HS_AppDelegate *delegate, QWidget *parent = nullptr);
    ~SearchPopover() override;

    QLineEdit *searchField() const;
    QTableView *searchTableView() const;
    QPushButton *cancelButton() const;
    QPushButton *switchButton() const;
    SearchResultsModel *resultsModel() const { return m_model; }

    // A new search: no column order, no selection, an empty field.
    void prepare();

public slots:
    // Lists the pages that hold every word of the search field.
    void filterNewCollection();
    // The search table's double click (the selected page becomes the target) or the cancel button.
    void doubleClick(QObject *sender);

signals:
    // The user asked to type the address instead.
    void switchRequested();

private:
    std::unique_ptr<Ui::SearchPopover> ui;
    HS_AppDelegate *m_delegate;
    SearchResultsModel *m_model;
};
