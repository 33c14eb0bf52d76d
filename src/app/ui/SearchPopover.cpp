/*
 * Lets the user pick a page from a filtered result list and hands the chosen row to the
 * application delegate. Typing sends the field's text to the delegate, which does the filtering,
 * while the table shows the results model. A new search starts with prepare(), and the switch
 * button merely emits a signal for the owner to act on.
 */
#include "SearchPopover.h"

#include "HS_AppDelegate.h"
#include "SearchResultsModel.h"
#include "ui_SearchPopover.h"

#include <QHeaderView>

SearchPopover::SearchPopover(HS_AppDelegate *delegate, QWidget *parent)
    : AnchoredPopup(parent), ui(std::make_unique<Ui::SearchPopover>()), m_delegate(delegate),
      m_model(new SearchResultsModel(delegate, this))
{
    ui->setupUi(this);
    QTableView *table = ui->searchTableView;
    table->setModel(m_model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->resizeSection(0, 260);
    // Unsorted until the user clicks a header: the list is then ordered by confidence.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);

    // textEdited is emitted for typing but not for clear() or setText(), so prepare() can empty
    // the field without filtering the list the delegate has already filled.
    connect(ui->searchField, &QLineEdit::textEdited, this, &SearchPopover::filterNewCollection);
    connect(ui->searchField, &QLineEdit::returnPressed, this, &SearchPopover::filterNewCollection);
    connect(table, &QTableView::doubleClicked, this, [this] { doubleClick(ui->searchTableView); });
    connect(ui->searchPopoverCancelButton, &QPushButton::clicked, this,
            [this] { doubleClick(ui->searchPopoverCancelButton); });
    connect(ui->searchPopoverSwitchButton, &QPushButton::clicked, this, &SearchPopover::switchRequested);
}

SearchPopover::~SearchPopover() = default;

QLineEdit *SearchPopover::searchField() const { return ui->searchField; }
QTableView *SearchPopover::searchTableView() const { return ui->searchTableView; }
QPushButton *SearchPopover::cancelButton() const { return ui->searchPopoverCancelButton; }
QPushButton *SearchPopover::switchButton() const { return ui->searchPopoverSwitchButton; }

void SearchPopover::prepare()
{
    // Both the model's sort and the header arrow are reset, so that a column order from the last
    // search does not carry over to the new list.
    m_model->clearSortDescriptors();
    ui->searchTableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->searchTableView->clearSelection();
    ui->searchTableView->setCurrentIndex(QModelIndex());
    ui->searchField->clear();
    ui->searchField->setFocus();
}

void SearchPopover::filterNewCollection()
{
    m_delegate->filterNewCollection(ui->searchField->text());
}

void SearchPopover::doubleClick(QObject *sender)
{
    // The sender tells the two uses apart: cancel closes without choosing, and an object other
    // than the table or that button is ignored.
    if (sender == ui->searchPopoverCancelButton) {
        close();
        return;
    }
    if (sender != ui->searchTableView)
        return;
    close();
    // Closing leaves the table's selection in place, so it can still be read here. The row number
    // refers to the list as it is shown, and an empty selection changes no target.
    const QModelIndexList selected = ui->searchTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    m_delegate->doubleClick(selected.first().row());
}
