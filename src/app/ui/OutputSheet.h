#pragma once

#include <QDialog>
#include <memory>

class HS_AppDelegate;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RedirectRenderer;
class TemplateManager;

namespace Ui {
class OutputSheet;
}

// The output sheet: the ticked matches rendered through the chosen template, previewed, and saved
// to a file of the template's extension.
class OutputSheet : public QDialog {
    Q_OBJECT

public:
    OutputSheet(HS_AppDelegate *delegate, TemplateManager *templates, RedirectRenderer *renderer,
                QWidget *parent = nullptr);
    ~OutputSheet() override;

    QComboBox *viewOutputTemplateSelector() const;
    QPlainTextEdit *viewOutputView() const;
    QProgressBar *viewOutputProgressIndicator() const;
    QPushButton *cancelButton() const;
    QPushButton *saveButton() const;

    // Fills the template pop-up from the templates as they are now.
    void populateTemplatePopUps();
    // The rendered text the preview shows, with its line separators as rendered (the text view
    // turns every one into a line feed).
    QString previewText() const;

public slots:
    // Opens the sheet with a fresh preview; beeps and stays closed without a template. True when
    // it opened.
    bool viewOutput();
    void refreshPreview();
    void cancelViewOutput();
    // Closes the sheet, asks for a file and writes the preview text to it. True when written.
    bool saveViewOutput();

private:
    // The pop-up's handler: the chosen template is remembered and previewed.
    void templateChosen(int index);
    QString selectedTitle() const;

    std::unique_ptr<Ui::OutputSheet> ui;
    HS_AppDelegate *m_delegate;
    TemplateManager *m_templates;
    RedirectRenderer *m_renderer;
    QString m_previewText;
};
