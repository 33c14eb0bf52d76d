/*
 * Shows one template's fields for editing and passes what the user does to the template manager,
 * which decides when the sheet opens and closes. Signals from the manager fill and show the sheet,
 * insert placeholder text or hide it, and the buttons call the manager's slots. Typed text reaches
 * the manager only when OK or Cancel copies the fields over, while the line ending goes straight
 * to the user defaults.
 */
#include "TemplateEditorSheet.h"

#include "TemplateManager.h"
#include "UserDefaults.h"
#include "ui_TemplateEditorSheet.h"

#include <QFontDatabase>

TemplateEditorSheet::TemplateEditorSheet(TemplateManager *manager, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TemplateEditorSheet>()), m_manager(manager)
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    ui->tfContent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    connect(m_manager, &TemplateManager::openEditor, this, &TemplateEditorSheet::openEditor);
    connect(m_manager, &TemplateManager::closeEditor, this, &TemplateEditorSheet::closeEditor);
    connect(m_manager, &TemplateManager::insertText, this, &TemplateEditorSheet::insertText);

    connect(ui->insertOldButton, &QPushButton::clicked, m_manager, &TemplateManager::insertOld);
    connect(ui->insertNewButton, &QPushButton::clicked, m_manager, &TemplateManager::insertNew);
    connect(ui->insertStatusButton, &QPushButton::clicked, m_manager, &TemplateManager::insertStatus);
    connect(ui->insertRootButton, &QPushButton::clicked, m_manager, &TemplateManager::insertRoot);
    connect(ui->insertReturnButton, &QPushButton::clicked, m_manager, &TemplateManager::insertReturn);
    connect(ui->editPanelOKButton, &QPushButton::clicked, this, &TemplateEditorSheet::editPanelOK);
    connect(ui->editPanelCancelButton, &QPushButton::clicked, this, &TemplateEditorSheet::editPanelCancel);

    // The line-ending control is bound to the "lineSeparator" setting.
    connect(ui->lineSeparatorSelector, &QComboBox::activated, this, [](int index) {
        // The signal comes from the user's choice, not from setCurrentIndex, so filling the sheet
        // in openEditor writes nothing back. The choice is stored at once, before OK or Cancel is
        // pressed.
        UserDefaults::standard().setObject(index, TemplateManager::kLineSeparatorKey);
    });
}

TemplateEditorSheet::~TemplateEditorSheet() = default;

QLineEdit *TemplateEditorSheet::tfName() const { return ui->tfName; }
QLineEdit *TemplateEditorSheet::tfExtension() const { return ui->tfExtension; }
QPlainTextEdit *TemplateEditorSheet::tfContent() const { return ui->tfContent; }
QComboBox *TemplateEditorSheet::lineSeparatorSelector() const { return ui->lineSeparatorSelector; }
QPushButton *TemplateEditorSheet::okButton() const { return ui->editPanelOKButton; }
QPushButton *TemplateEditorSheet::cancelButton() const { return ui->editPanelCancelButton; }

void TemplateEditorSheet::openEditor()
{
    const TemplateManager::Editor &editor = m_manager->editor();
    ui->tfName->setText(editor.name);
    ui->tfExtension->setText(editor.extension);
    ui->tfContent->setPlainText(editor.content);
    const int separator = UserDefaults::standard().integerForKey(TemplateManager::kLineSeparatorKey);
    // A setting outside 0 to 2 falls back to the first entry: a stored 1 selects entry 1, a stored
    // 7 selects entry 0.
    ui->lineSeparatorSelector->setCurrentIndex(separator >= 0 && separator <= 2 ? separator : 0);
    ui->tfName->setFocus();
    open();
}

void TemplateEditorSheet::closeEditor()
{
    // Hidden rather than finished: the manager has already done its part.
    hide();
}

void TemplateEditorSheet::insertText(const QString &text)
{
    // As if typed: replaces the selection.
    ui->tfContent->insertPlainText(text);
    // A click on an insert button can take the focus, so it is handed back for typing to go on.
    ui->tfContent->setFocus();
}

void TemplateEditorSheet::editPanelOK()
{
    // The fields must be handed over first, as editPanelOK passes none itself.
    m_manager->setEditor({ui->tfName->text(), ui->tfExtension->text(), ui->tfContent->toPlainText()});
    m_manager->editPanelOK();
}

void TemplateEditorSheet::editPanelCancel()
{
    // The fields keep what was typed: a later edit of a record lacking a key shows it again.
    m_manager->setEditor({ui->tfName->text(), ui->tfExtension->text(), ui->tfContent->toPlainText()});
    m_manager->editPanelCancel();
}

void TemplateEditorSheet::reject()
{
    // QDialog::reject is not called, so the sheet stays up until the manager's closeEditor signal
    // hides it.
    editPanelCancel();
}
