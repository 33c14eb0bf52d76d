#pragma once

#include "AnchoredPopup.h"

#include <memory>

class HS_AppDelegate;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class CustomUrlPopover;
}

// The popover in which the user types the target of the row last touched: a path on the new site,
// or, marked external, the full address of a page elsewhere.
class CustomUrlPopover : public AnchoredPopup {
    Q_OBJECT

public:
    explicit CustomUrlPopover(HS_AppDelegate *delegate, QWidget *parent = nullptr);
    ~CustomUrlPopover() override;

    QLineEdit *customUrlField() const;
    QCheckBox *customUrlIsExternal() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

    void prefill(const QString &url, bool external);

public slots:
    // Both buttons: the popover closes; the accept button makes the typed text the target.
    void closeCustomUrlPopover(QObject *sender);

private:
    std::unique_ptr<Ui::CustomUrlPopover> ui;
    HS_AppDelegate *m_delegate;
};
