#pragma once

#include "ProgressWindow.h"

#include <QObject>
#include <QString>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
namespace Ui {
class DodavuvProgressBar;
}

// The small window that shows the progress of a long export or report: a title, one bar and one line
// of text. The window is loaded from its layout the first time it is needed (show or setTitle);
// values asked for before then are kept and applied when it loads.
class DodavuvProgressIndicator : public QObject, public ProgressWindow {
    Q_OBJECT
public:
    enum class Origin {
        Layout,  // made from the window layout: maximum 0 and no label text until asked
        Plain,   // the plain initialiser: maximum 100 and the empty label text
    };

    explicit DodavuvProgressIndicator(Origin origin = Origin::Layout, QObject *parent = nullptr);
    ~DodavuvProgressIndicator() override;

    // Makes the logic library's exports show this window.
    static void install();

    void setTitle(const QString &title) override;
    void setLabelText(const QString &text) override;
    void setMaxValue(double value) override;
    void setValue(double value) override;
    void incrementBy(double amount) override;
    void show(QObject *sender = nullptr) override;
    void hide(QObject *sender = nullptr) override;

    // The window and its parts; none until the window has loaded (window() loads it).
    QDialog *window();
    bool isWindowLoaded() const { return dialog != nullptr; }
    QProgressBar *progressIndicator() const;
    QLabel *laybelText() const;
    double getMax() const { return max; }
    QString getTempText() const { return tempText; }

private:
    void loadWindow();
    void awakeFromNib();
    void windowDidLoad();
    static int barUnits(double value);

    std::unique_ptr<QDialog> dialog;
    std::unique_ptr<Ui::DodavuvProgressBar> ui;
    double max = 0;
    QString tempText;
    bool labelAsked = false;
};
