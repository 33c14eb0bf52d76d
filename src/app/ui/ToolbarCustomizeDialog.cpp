/*
 * Lets the user choose and order toolbar items in a checkable list. The constructor fills the list
 * from the current items, the reset button refills it from the defaults, and chosenItems reads the
 * result back; nothing here changes a toolbar.
 */
#include "ToolbarCustomizeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const QStringList &allowed, const QStringList &defaults,
                                               const QStringList &current, LabelOf labelOf, QWidget *parent)
    : QDialog(parent), m_allowed(allowed), m_defaults(defaults), m_labelOf(std::move(labelOf))
{
    setObjectName(QStringLiteral("toolbarCustomizeDialog"));
    setWindowTitle(tr("Customise toolbar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Tick the items to show; drag them into order."), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("toolbarItemList"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *reset = buttons->addButton(tr("Default set"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("toolbarDefaultSetButton"));
    connect(reset, &QPushButton::clicked, this, [this] { fill(m_defaults); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    fill(current);
}

// Rebuilds the list. With A, B, C, D allowed and C, X, A shown, the order becomes C, X, A, B, D; X
// is skipped as not allowed, leaving C and A ticked, then B and D unticked.
void ToolbarCustomizeDialog::fill(const QStringList &shown)
{
    m_list->clear();
    // Shown items first, in their order, then the others in the toolbar's own order.
    QStringList order = shown;
    for (const QString &identifier : std::as_const(m_allowed)) {
        if (!order.contains(identifier))
            order.append(identifier);
    }
    for (const QString &identifier : std::as_const(order)) {
        if (!m_allowed.contains(identifier))
            continue;
        auto *item = new QListWidgetItem(m_labelOf ? m_labelOf(identifier) : identifier, m_list);
        // The row shows a label, so the identifier travels with the item for chosenItems to
        // return.
        item->setData(Qt::UserRole, identifier);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        // Without the drop flag a dragged row lands between others, not on top of one.
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        item->setCheckState(shown.contains(identifier) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList ToolbarCustomizeDialog::chosenItems() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        // Reading by position gives the dragged order; unticked rows are passed over wherever they
        // stand.
        if (item->checkState() == Qt::Checked)
            out << item->data(Qt::UserRole).toString();
    }
    return out;
}
