/*
 * Shows the manager's templates in a table and turns clicks on the table and buttons into calls on
 * the manager. The selection runs both ways: the view reports its selected row to the manager, and
 * the manager's selectRow signal sets it in the view. The manager also drives the editor sheet
 * made here, which listens to it directly.
 */
#include "TemplatesPanel.h"

#include "TemplateEditorSheet.h"
#include "TemplateManager.h"
#include "ui_TemplatesPanel.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>

TemplatesPanel::TemplatesPanel(TemplateManager *manager, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TemplatesPanel>()), m_manager(manager),
      m_editor(new TemplateEditorSheet(manager, this))
{
    ui->setupUi(this);
    QTableView *table = ui->templatesTableView;
    // setModel gives the view a new selection model, so it must come before the connection to
    // selectionModel below.
    table->setModel(m_manager);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->resizeSection(0, 220);

    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = ui->templatesTableView->selectionModel()->selectedRows();
        // -1 stands for no selection; the context menu tests for it.
        m_manager->setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
    });
    // A reset of the list drops the view's selection; the manager says which row stays selected.
    connect(m_manager, &TemplateManager::selectRow, this, &TemplatesPanel::selectRow);
    connect(m_manager, &TemplateManager::showTemplatesTab, this, &TemplatesPanel::showTemplatesTab);
    connect(table, &QTableView::doubleClicked, m_manager, &TemplateManager::editSelected);

    connect(ui->addTemplateButton, &QPushButton::clicked, this, [this] {
        m_manager->add(QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
    });
    connect(ui->editTemplateButton, &QPushButton::clicked, m_manager, &TemplateManager::editSelected);
    connect(ui->deleteTemplateButton, &QPushButton::clicked, m_manager, &TemplateManager::deleteSelected);
    connect(ui->factoryResetButton, &QPushButton::clicked, this,
            [this] { m_manager->factoryReset(ui->factoryResetButton); });
}

TemplatesPanel::~TemplatesPanel() = default;

QTableView *TemplatesPanel::templatesTableView() const { return ui->templatesTableView; }
QPushButton *TemplatesPanel::addButton() const { return ui->addTemplateButton; }
QPushButton *TemplatesPanel::editButton() const { return ui->editTemplateButton; }
QPushButton *TemplatesPanel::deleteButton() const { return ui->deleteTemplateButton; }
QPushButton *TemplatesPanel::factoryResetButton() const { return ui->factoryResetButton; }

void TemplatesPanel::selectRow(int row)
{
    QTableView *table = ui->templatesTableView;
    // A row such as -1 or, with three templates, 3 names nothing in the list and clears the
    // selection. A selection that changes here goes back to the manager through selectionChanged.
    if (row < 0 || row >= m_manager->rowCount()) {
        table->clearSelection();
        return;
    }
    table->selectRow(row);
}

void TemplatesPanel::showTemplatesTab()
{
    // Bring the window forward with the tab that holds this panel in front.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // The walk goes on past the first tab widget found, so nested tab widgets are each
        // switched to the page that leads here.
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                // isAncestorOf is false for the widget itself, so a panel that is the page needs
                // its own test.
                if (tabs->widget(i) == this || tabs->widget(i)->isAncestorOf(this)) {
                    tabs->setCurrentIndex(i);
                    break;
                }
            }
        }
    }
    window()->show();
    window()->raise();
    window()->activateWindow();
}

void TemplatesPanel::contextMenuEvent(QContextMenuEvent *event)
{
    // The Alt-click variant of Add, for desktops that keep Alt+click for moving windows.
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("Add a Copy of the Selected Template…"));
    copy->setEnabled(m_manager->selectedRow() >= 0);
    connect(copy, &QAction::triggered, m_manager, [this] { m_manager->add(true); });
    // Runs until the menu closes, so the menu on the stack outlives the choice made in it.
    menu.exec(event->globalPos());
}
