#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <optional>

class QPainter;

// A progress bar that draws itself as a white rounded trough with a tinted rounded fill, whatever the
// platform's own style. The crawl progress draws it onto the application icon. Coordinates are the
// bar's own, with the origin at the lower left (y grows upwards) as in the icon artwork.
class XRColoredProgressView {
public:
    XRColoredProgressView() = default;
    explicit XRColoredProgressView(const QSizeF &frameSize) : frameSize(frameSize) {}

    // A bar as the window layouts make it: with the default tint.
    static XRColoredProgressView initWithCoder(const QSizeF &frameSize);
    static QColor defaultTintColor();

    void setTintColor(const QColor &colour) { _tintColor = colour; }
    std::optional<QColor> getTintColor() const { return _tintColor; }

    double getMinValue() const { return minValue; }
    void setMinValue(double value) { minValue = value; }
    double getMaxValue() const { return maxValue; }
    void setMaxValue(double value) { maxValue = value; }
    double getDoubleValue() const { return doubleValue; }
    void setDoubleValue(double value) { doubleValue = value; }
    bool isIndeterminate() const { return indeterminate; }
    void setIndeterminate(bool value) { indeterminate = value; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped; }
    void setDisplayedWhenStopped(bool value) { displayedWhenStopped = value; }
    QSizeF getFrameSize() const { return frameSize; }
    void setFrameSize(const QSizeF &size) { frameSize = size; }

    // value / maximum; the minimum is not taken into account. 0 for a maximum of 0.
    float progress() const;

    // Draws the whole bounds (the area is ignored) into a painter whose origin is the bar's top left
    // and whose units are the bar's points.
    void drawRect(QPainter &painter) const;
    // A snapshot of the bar: an image of its frame size, transparent where nothing is drawn.
    QImage imageWithView() const;

private:
    std::optional<QColor> _tintColor;
    double minValue = 0.0;
    double maxValue = 100.0;
    double doubleValue = 0.0;
    bool indeterminate = true;
    bool displayedWhenStopped = true;
    QSizeF frameSize;
};
