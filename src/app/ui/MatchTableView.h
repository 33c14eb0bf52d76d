#pragma once

#include <QTableView>

class CustomUrlPopover;
class HS_AppDelegate;
class MatchTableModel;
class SearchPopover;

// The match table: one row per match of the application delegate, with the tick box, the status
// dot, both pages, the match-kind button, the editable status code and the delete button; and the
// two popovers in which a target is chosen by hand. The Option-click variants of the match and
// delete buttons are also in the row's context menu, since window managers often take Alt+click.
class MatchTableView : public QTableView {
    Q_OBJECT

public:
    explicit MatchTableView(HS_AppDelegate *delegate, QWidget *parent = nullptr);

    HS_AppDelegate *appDelegate() const { return m_delegate; }
    MatchTableModel *matchModel() const { return m_model; }
    SearchPopover *searchPopover() const { return m_searchPopover; }
    CustomUrlPopover *customUrlPopover() const { return m_customUrlPopover; }

    // The status column is hidden by the "hideStatusColumn" preference.
    void setStatusColumnHidden(bool hidden);
    static int statusColumn();

    // The cell buttons of a row, as a click with or without the Option (Alt) key.
    void tableViewNewMatchAction(int row, bool optionKeyDown);
    void tableViewNewDeleteMatchAction(int row, bool optionKeyDown);

    // Opens the search popover at the row last touched (the delegate has filled its list).
    void tableViewSearchAction();
    // From the search popover to an empty custom-URL popover.
    void switchPopover();
    // Shows the custom-URL popover at the row last touched, as it is filled.
    void showCustomUrlPopover();

    // The rectangle a popover for the row is shown beside, in viewport coordinates: the anchor
    // column's cell, twice as wide as it is high. Empty when the row has no such cell; with
    // makeIfNecessary the row is scrolled into view first.
    QRect popoverAnchorRect(int row, bool makeIfNecessary);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void cellClicked(const QModelIndex &index);
    void restoreSortIndicatorIfUnsortable(int section, Qt::SortOrder order);

    HS_AppDelegate *m_delegate;
    MatchTableModel *m_model;
    SearchPopover *m_searchPopover;
    CustomUrlPopover *m_customUrlPopover;
    int m_sortSection = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
