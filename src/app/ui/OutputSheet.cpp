/*
 * Previews the matches as rendered through the template chosen in a pop-up, and passes the
 * previewed text on for saving. The renderer first decides whether the sheet may open; each
 * refresh then renders again and keeps the result in m_previewText beside the text view. Saving
 * uses that kept string, so it must be taken from the latest refresh and not from the view.
 */
#include "OutputSheet.h"

#include "HS_AppDelegate.h"
#include "RedirectRenderer.h"
#include "TemplateManager.h"
#include "UserDefaults.h"
#include "ui_OutputSheet.h"

#include <QFontDatabase>

OutputSheet::OutputSheet(HS_AppDelegate *delegate, TemplateManager *templates, RedirectRenderer *renderer,
                         QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::OutputSheet>()), m_delegate(delegate), m_templates(templates),
      m_renderer(renderer)
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    ui->viewOutputView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    populateTemplatePopUps();
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // refilling the pop-up neither writes the preference nor renders.
    connect(ui->viewOutputTemplateSelector, &QComboBox::activated, this, &OutputSheet::templateChosen);
    connect(ui->cancelViewOutputButton, &QPushButton::clicked, this, &OutputSheet::cancelViewOutput);
    connect(ui->saveViewOutputButton, &QPushButton::clicked, this, &OutputSheet::saveViewOutput);
}

OutputSheet::~OutputSheet() = default;

QComboBox *OutputSheet::viewOutputTemplateSelector() const { return ui->viewOutputTemplateSelector; }
QPlainTextEdit *OutputSheet::viewOutputView() const { return ui->viewOutputView; }
QProgressBar *OutputSheet::viewOutputProgressIndicator() const { return ui->viewOutputProgressIndicator; }
QPushButton *OutputSheet::cancelButton() const { return ui->cancelViewOutputButton; }
QPushButton *OutputSheet::saveButton() const { return ui->saveViewOutputButton; }

void OutputSheet::populateTemplatePopUps()
{
    const TemplateManager::PopUpItems items = m_templates->populateTemplatePopUps();
    QComboBox *popUp = ui->viewOutputTemplateSelector;
    popUp->clear();
    popUp->addItems(items.titles);
    // With a negative index the combo box keeps its own choice: the first title, or none when the
    // list is empty.
    if (items.selectedIndex >= 0)
        popUp->setCurrentIndex(items.selectedIndex);
}

QString OutputSheet::previewText() const
{
    return m_previewText;
}

QString OutputSheet::selectedTitle() const
{
    return ui->viewOutputTemplateSelector->currentIndex() >= 0 ? ui->viewOutputTemplateSelector->currentText()
                                                               : QString();
}

bool OutputSheet::viewOutput()
{
    if (!m_renderer->viewOutput(selectedTitle()))
        return false;
    // open() returns at once without waiting for the sheet to close, so the preview is filled
    // while the sheet is up.
    open();
    refreshPreview();
    return true;
}

void OutputSheet::refreshPreview()
{
    ui->viewOutputView->clear();
    // The old text is dropped before rendering. If the renderer returns no value, both the view
    // and the kept text stay empty, and the previous template's output cannot be saved under the
    // new title.
    m_previewText.clear();
    ui->viewOutputProgressIndicator->show();
    const std::optional<QString> text = m_renderer->refreshPreview(selectedTitle(), m_delegate->matches());
    if (text) {
        m_previewText = *text;
        ui->viewOutputView->setPlainText(*text);
    }
    ui->viewOutputProgressIndicator->hide();
}

void OutputSheet::templateChosen(int index)
{
    if (index < 0)
        return;
    // The choice is stored by title, not by index.
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setObject(ui->viewOutputTemplateSelector->itemText(index), TemplateManager::kSelectedTemplateKey);
    defaults.synchronize();
    refreshPreview();
}

void OutputSheet::cancelViewOutput()
{
    done(0);
}

bool OutputSheet::saveViewOutput()
{
    // The file is the previewed text; the matches are not rendered again.
    const QString text = previewText();
    // The sheet is closed before the save begins; the text was copied beforehand, and the pop-up
    // still holds the selected title after closing.
    done(0);
    return RedirectRenderer::saveViewOutput(text, selectedTitle());
}
