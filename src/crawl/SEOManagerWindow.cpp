/*
 * Gives each window operation a default that does nothing or answers empty, and builds the typed
 * readers state() and colour() on value(), so a subclass overrides value() alone to serve both.
 */
#include "SEOManagerWindow.h"

SEOManagerWindow::~SEOManagerWindow() = default;

QVariant SEOManagerWindow::value(SEOControl) const { return {}; }
void SEOManagerWindow::setValue(SEOControl, const QVariant &) {}
void SEOManagerWindow::setTextColour(SEOControl, const QColor &) {}
QList<SEOSortDescriptor> SEOManagerWindow::sortDescriptors(SEOTable) const { return {}; }
void SEOManagerWindow::setSortDescriptors(SEOTable, const QList<SEOSortDescriptor> &) {}
void SEOManagerWindow::reloadTable(SEOTable) {}
void SEOManagerWindow::reloadAllData() {}
void SEOManagerWindow::updateChangeFrequencies(SEOManager *) {}
void SEOManagerWindow::awakeFromNib(SEOManager *) {}
SEORadarChart *SEOManagerWindow::seoRadarChartView() const { return nullptr; }
SEORadarChart *SEOManagerWindow::scanningRadarChartView() const { return nullptr; }

// A value that does not convert to a whole number counts as 0: true gives 1, the text "abc" gives
// 0.
int SEOManagerWindow::state(SEOControl control) const
{
    const QVariant v = value(control);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

QColor SEOManagerWindow::colour(SEOControl control) const
{
    const QVariant v = value(control);
    // An invalid variant cannot convert, so the caller gets an invalid QColor.
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
}
