/*
 * Drives a progress dialog that is built lazily and reached by exports through the ProgressWindow
 * factory. The label text and the maximum are stored in members and applied on loading, while
 * setValue and incrementBy do nothing until the dialog exists. Progress arrives as doubles and
 * passes through barUnits, since QProgressBar works in int.
 */
#include "DodavuvProgressIndicator.h"

#include "ui_DodavuvProgressBar.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <cmath>
#include <limits>

DodavuvProgressIndicator::DodavuvProgressIndicator(Origin origin, QObject *parent) : QObject(parent)
{
    if (origin == Origin::Plain) {
        max = 100;
        tempText = QLatin1String("");
        // Counts the empty text as asked for, so awakeFromNib leaves it alone.
        labelAsked = true;
    }
}

// Defined here because the unique_ptr members need the complete QDialog and Ui types, which the
// header only declares.
DodavuvProgressIndicator::~DodavuvProgressIndicator() = default;

void DodavuvProgressIndicator::install()
{
    ProgressWindow::setFactory([]() { return std::make_unique<DodavuvProgressIndicator>(); });
}

// Rounds to the nearest int, halves away from zero, so 2.5 gives 3. Values beyond the int range
// are clamped first, as converting them would not be defined: 3e9 becomes 2147483647. NaN has no
// order, so it is caught before the comparisons and gives 0.
int DodavuvProgressIndicator::barUnits(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double top = std::numeric_limits<int>::max();
    if (value >= top)
        return std::numeric_limits<int>::max();
    if (value <= -top)
        return -std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(value));
}

QDialog *DodavuvProgressIndicator::window()
{
    loadWindow();
    return dialog.get();
}

QProgressBar *DodavuvProgressIndicator::progressIndicator() const
{
    return ui && dialog ? ui->progressIndicator : nullptr;
}

QLabel *DodavuvProgressIndicator::laybelText() const
{
    return ui && dialog ? ui->laybelText : nullptr;
}

void DodavuvProgressIndicator::loadWindow()
{
    if (dialog)
        return;
    dialog = std::make_unique<QDialog>();
    ui = std::make_unique<Ui::DodavuvProgressBar>();
    ui->setupUi(dialog.get());
    // The order matters: setupUi has to create the widgets first, and awakeFromNib settles the
    // text that windowDidLoad then puts in the label.
    awakeFromNib();
    windowDidLoad();
}

void DodavuvProgressIndicator::awakeFromNib()
{
    // A text asked for before the layout loaded stays.
    if (!labelAsked)
        tempText = QLatin1String("");
    dialog->setWindowTitle(QStringLiteral("Corvexa"));
}

void DodavuvProgressIndicator::windowDidLoad()
{
    QProgressBar *bar = ui->progressIndicator;
    // A maximum of 0 makes the bar a busy indicator rather than a division by zero.
    if (max != 100)
        bar->setMaximum(std::max(0, barUnits(max)));
    if (!tempText.isEmpty())
        ui->laybelText->setText(tempText);
}

void DodavuvProgressIndicator::setTitle(const QString &title)
{
    // Loading comes first because it sets the default title, which would otherwise overwrite the
    // one given here.
    loadWindow();
    dialog->setWindowTitle(title);
}

void DodavuvProgressIndicator::setLabelText(const QString &text)
{
    tempText = text;
    labelAsked = true;
    if (QLabel *label = laybelText())
        label->setText(text);
}

void DodavuvProgressIndicator::setMaxValue(double value)
{
    max = value;
    if (QProgressBar *bar = progressIndicator())
        bar->setMaximum(std::max(0, barUnits(value)));
}

void DodavuvProgressIndicator::setValue(double value)
{
    QProgressBar *bar = progressIndicator();
    if (!bar)
        return;
    bar->setValue(barUnits(value));
    if (max != 100)
        bar->setMaximum(std::max(0, barUnits(max)));
}

void DodavuvProgressIndicator::incrementBy(double amount)
{
    QProgressBar *bar = progressIndicator();
    if (!bar)
        return;
    // Adds to the bar's own rounded value: at 10, an amount of 2.6 gives 12.6 and shows 13.
    bar->setValue(barUnits(bar->value() + amount));
    // Paints at once, without waiting for the event loop, which a long export may be keeping busy.
    dialog->repaint();
}

void DodavuvProgressIndicator::show(QObject *)
{
    loadWindow();
    // The size has to be final before the centring below, which works from the frame's dimensions.
    dialog->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void DodavuvProgressIndicator::hide(QObject *)
{
    if (dialog)
        dialog->hide();
}
