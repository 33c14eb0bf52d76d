/*
 * Shows the matches in a table and turns clicks on its icon cells into calls on the application
 * delegate, whose answer decides whether a popover opens and which one. A click goes through
 * cellClicked() to one of two button actions, and the context menu calls the same actions with the
 * Option flag set. Popovers are placed beside the delegate's last selected row, so the delegate
 * must know that row before one is opened. The last accepted sort column and order are kept here,
 * so that the header arrow can be put back.
 */
#include "MatchTableView.h"

#include "CenteredIconDelegate.h"
#include "CustomUrlPopover.h"
#include "HS_AppDelegate.h"
#include "MatchTableModel.h"
#include "SearchPopover.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>

MatchTableView::MatchTableView(HS_AppDelegate *delegate, QWidget *parent)
    : QTableView(parent), m_delegate(delegate), m_model(new MatchTableModel(delegate, this)),
      m_searchPopover(new SearchPopover(delegate, this)), m_customUrlPopover(new CustomUrlPopover(delegate, this))
{
    setObjectName(QStringLiteral("mainTableView"));
    // The model comes first: the header has no sections to size without it, and setModel()
    // installs the selection model that is connected below.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    setIconSize(QSize(15, 15));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);

    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(20);
    for (int column : {MatchTableModel::Select, MatchTableModel::Dot, MatchTableModel::MatchIcon,
                       MatchTableModel::Delete}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, 26);
    }
    // One delegate serves three columns. A view does not take ownership of an item delegate, so
    // the view is passed in as its parent.
    auto *centred = new CenteredIconDelegate(this);
    for (int column : {MatchTableModel::Dot, MatchTableModel::MatchIcon, MatchTableModel::Delete})
        setItemDelegateForColumn(column, centred);
    header->resizeSection(MatchTableModel::OldURL, 240);
    header->resizeSection(MatchTableModel::OldTitle, 180);
    header->resizeSection(MatchTableModel::NewURL, 240);
    header->resizeSection(MatchTableModel::NewTitle, 180);
    header->resizeSection(MatchTableModel::Status, 60);
    // No sort until the user clicks a header.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the current indicator, which is why the indicator was
    // cleared beforehand.
    setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &MatchTableView::restoreSortIndicatorIfUnsortable);

    connect(this, &QTableView::clicked, this, &MatchTableView::cellClicked);
    // Follows the current row, not the click, so that moving with the arrow keys tells the
    // delegate too.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_delegate->tableViewShouldSelectRow(current.row());
    });
    connect(m_searchPopover, &SearchPopover::switchRequested, this, &MatchTableView::switchPopover);
}

int MatchTableView::statusColumn()
{
    return MatchTableModel::Status;
}

void MatchTableView::setStatusColumnHidden(bool hidden)
{
    setColumnHidden(MatchTableModel::Status, hidden);
}

void MatchTableView::restoreSortIndicatorIfUnsortable(int section, Qt::SortOrder order)
{
    // Section -1 (no sorted column) is accepted and remembered like a sortable one. In the other
    // case signals are blocked because setSortIndicator() would emit the signal that led here and
    // make the view sort again.
    if (section >= 0 && MatchTableModel::sortKeyForColumn(section).isEmpty()) {
        // A column without a sort key changes no order; its header keeps the previous arrow.
        QSignalBlocker block(horizontalHeader());
        horizontalHeader()->setSortIndicator(m_sortSection, m_sortOrder);
        return;
    }
    m_sortSection = section;
    m_sortOrder = order;
}

void MatchTableView::cellClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const bool option = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    // A missing tag must become -1 explicitly: an invalid QVariant converts to 0, which would pass
    // for row 0.
    const int tag = index.data(MatchTableModel::ButtonTagRole).isValid()
        ? index.data(MatchTableModel::ButtonTagRole).toInt()
        : -1;
    // The match button is passed on even with tag -1, which leaves that case to the delegate; the
    // delete button needs a tag of 0 or more.
    if (index.column() == MatchTableModel::MatchIcon)
        tableViewNewMatchAction(tag, option);
    else if (index.column() == MatchTableModel::Delete && tag >= 0)
        tableViewNewDeleteMatchAction(tag, option);
}

void MatchTableView::tableViewNewMatchAction(int row, bool optionKeyDown)
{
    if (m_delegate->tableViewNewMatchAction(row, optionKeyDown) == HS_AppDelegate::MatchButtonResult::OpenSearch)
        tableViewSearchAction();
}

void MatchTableView::tableViewNewDeleteMatchAction(int row, bool optionKeyDown)
{
    const HS_AppDelegate::DeleteButtonResult result = m_delegate->tableViewNewDeleteMatchAction(row, optionKeyDown);
    if (result == HS_AppDelegate::DeleteButtonResult::EditCustom) {
        // The prefill is fetched after the action has returned and put in before showing, since
        // showCustomUrlPopover() leaves the fields as they are.
        const HS_AppDelegate::CustomUrlPrefill prefill = m_delegate->customUrlPrefill();
        m_customUrlPopover->prefill(prefill.url, prefill.external);
        showCustomUrlPopover();
    } else if (result == HS_AppDelegate::DeleteButtonResult::OpenSearch) {
        tableViewSearchAction();
    }
}

QRect MatchTableView::popoverAnchorRect(int row, bool makeIfNecessary)
{
    const QModelIndex cell = m_model->index(row, MatchTableModel::kPopoverAnchorColumn);
    if (!cell.isValid())
        return QRect();
    // Scrolling has to precede visualRect(), which reports the cell's position at the current
    // scroll offset.
    if (makeIfNecessary)
        scrollTo(cell);
    const QRect frame = visualRect(cell);
    // A hidden anchor column or a row scrolled out of the viewport gives an empty rectangle, and
    // the callers then show nothing. Otherwise a cell 20 high gives a rectangle 40 wide and 20
    // high, whatever the column's width.
    if (frame.isEmpty() || !viewport()->rect().intersects(frame))
        return QRect();
    return QRect(frame.topLeft(), QSize(frame.height() * 2, frame.height()));
}

void MatchTableView::tableViewSearchAction()
{
    m_searchPopover->prepare();
    const QRect anchor = popoverAnchorRect(int(m_delegate->lastSelectedRow()), true);
    if (anchor.isEmpty())
        return;
    // The anchor is in viewport coordinates, so the viewport is passed as the widget it relates
    // to.
    m_searchPopover->showRelativeTo(viewport(), anchor);
    m_searchPopover->searchField()->setFocus();
}

void MatchTableView::switchPopover()
{
    m_searchPopover->close();
    // Clears what an earlier edit may have left in the popover. The row is not scrolled to again
    // here, because opening the search already brought it into view.
    m_customUrlPopover->prefill(QString(), false);
    showCustomUrlPopover();
}

void MatchTableView::showCustomUrlPopover()
{
    const QRect anchor = popoverAnchorRect(int(m_delegate->lastSelectedRow()), false);
    if (anchor.isEmpty())
        return;
    m_customUrlPopover->showRelativeTo(viewport(), anchor);
    m_customUrlPopover->customUrlField()->setFocus();
}

void MatchTableView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid())
        return;
    const int row = index.row();
    const QModelIndex deleteCell = m_model->index(row, MatchTableModel::Delete);
    const bool hasTarget = deleteCell.data(MatchTableModel::ButtonTagRole).toInt() >= 0;
    const HS_AppDelegate::MatchList &matches = m_delegate->matches();
    // The row is checked against the list, and its entry for null, before the match is asked for
    // its kind.
    const bool custom = row < matches.size() && matches.at(row) && matches.at(row)->isCustom();

    QMenu menu(this);
    QAction *trace = menu.addAction(tr("Trace Confidence to the Log"));
    trace->setEnabled(hasTarget);
    connect(trace, &QAction::triggered, this, [this, row] { tableViewNewMatchAction(row, true); });
    QAction *edit = menu.addAction(tr("Edit Typed Address…"));
    edit->setEnabled(hasTarget && custom);
    connect(edit, &QAction::triggered, this, [this, row] { tableViewNewDeleteMatchAction(row, true); });
    // exec() returns when the menu closes, so the menu can live on the stack; the handlers hold
    // the row by value.
    menu.exec(event->globalPos());
}
