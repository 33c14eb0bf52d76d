/*
 * OK, Cancel and Return in the field all lead to closeCustomUrlPopover(), which hides the popup
 * and hands the outcome to the delegate. The sender's pointer alone tells accepting from
 * cancelling. A click outside hides the popup without that method, so only closed() is emitted.
 */
#include "CustomUrlPopover.h"

#include "HS_AppDelegate.h"
#include "ui_CustomUrlPopover.h"

CustomUrlPopover::CustomUrlPopover(HS_AppDelegate *delegate, QWidget *parent)
    : AnchoredPopup(parent), ui(std::make_unique<Ui::CustomUrlPopover>()), m_delegate(delegate)
{
    ui->setupUi(this);
    connect(ui->customUrlPopoverOKButton, &QPushButton::clicked, this,
            [this] { closeCustomUrlPopover(ui->customUrlPopoverOKButton); });
    connect(ui->customUrlPopoverCancelButton, &QPushButton::clicked, this,
            [this] { closeCustomUrlPopover(ui->customUrlPopoverCancelButton); });
    connect(ui->customUrlField, &QLineEdit::returnPressed, this,
            [this] { closeCustomUrlPopover(ui->customUrlPopoverOKButton); });
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
CustomUrlPopover::~CustomUrlPopover() = default;

QLineEdit *CustomUrlPopover::customUrlField() const { return ui->customUrlField; }
QCheckBox *CustomUrlPopover::customUrlIsExternal() const { return ui->customUrlIsExternal; }
QPushButton *CustomUrlPopover::okButton() const { return ui->customUrlPopoverOKButton; }
QPushButton *CustomUrlPopover::cancelButton() const { return ui->customUrlPopoverCancelButton; }

void CustomUrlPopover::prefill(const QString &url, bool external)
{
    ui->customUrlField->setText(url);
    ui->customUrlIsExternal->setChecked(external);
}

void CustomUrlPopover::closeCustomUrlPopover(QObject *sender)
{
    // Closing emits closed() before the delegate is called; it only hides the widgets, so their
    // values can still be read below.
    close();
    const bool accepted = sender == ui->customUrlPopoverOKButton;
    m_delegate->closeCustomUrlPopover(accepted, ui->customUrlField->text(), ui->customUrlIsExternal->isChecked());
}
