#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TemplateManager;

namespace Ui {
class TemplateEditorSheet;
}

// The template editor sheet: name, extension, line ending and content of a template, with buttons
// that insert the placeholders. It opens and closes when the template manager says so; OK hands the
// fields to the manager, which checks and stores them.
class TemplateEditorSheet : public QDialog {
    Q_OBJECT

public:
    explicit TemplateEditorSheet(TemplateManager *manager, QWidget *parent = nullptr);
    ~TemplateEditorSheet() override;

    QLineEdit *tfName() const;
    QLineEdit *tfExtension() const;
    QPlainTextEdit *tfContent() const;
    QComboBox *lineSeparatorSelector() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

public slots:
    void editPanelOK();
    void editPanelCancel();
    // Escape and the window's close button cancel.
    void reject() override;

private:
    void openEditor();
    void closeEditor();
    void insertText(const QString &text);

    std::unique_ptr<Ui::TemplateEditorSheet> ui;
    TemplateManager *m_manager;
};
