#pragma once

#include "XRColoredProgressView.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <functional>

// The application's icon as crawl progress: once per tenth of the crawl list done, the icon (or the
// custom image of that step) is redrawn, with a tinted progress bar across its lower part while the
// default "dockProg" is on, and handed to the icon setter the window library installs (which makes it
// the application's window icon). Without a setter the icon is drawn and kept, and shown nowhere.
class DockIconProgress {
public:
    using IconSetter = std::function<void(const QImage &)>;

    static constexpr int iconSize = 256;
    static constexpr int lastStep = 10;

    // Process-wide: the application's own icon and where a new icon goes.
    static void setIconSetter(IconSetter setter);
    static void setApplicationIcon(const QImage &icon);
    static QImage getApplicationIcon();
    // Hands an icon to the icon setter (the end of a crawl puts the application's own icon back).
    static void showIcon(const QImage &icon);

    // The bar's place on the 256 x 256 icon, in image coordinates (y down): 206 x 28 points whose
    // lower edge lies 15 points above the icon's bottom, 25 points from its left.
    static QRectF barRectOnIcon();
    // The crawl's tint of the bar.
    static QColor crawlTintColor();

    // Up to eleven images for steps 0 to 10, used instead of the application icon with the default
    // "animateDockIcon" on.
    void setCustomIconArray(const QList<QImage> &images) { customIconArray = images; }
    const QList<QImage> &getCustomIconArray() const { return customIconArray; }
    // The application's frames "progress0" to "progress10" that it has, in order, at 256 x 256.
    // Read once: they are the same for every crawl.
    static const QList<QImage> &resourceFrames();
    int getLastCustomIcon() const { return lastCustomIcon; }
    void setLastCustomIcon(int step) { lastCustomIcon = step; }

    // Shows the step of numberDone out of count when it differs from the last one shown. indicator
    // carries the crawl progress indicator's frame, minimum, maximum and value. Answers whether a new
    // icon was set.
    bool update(quint64 numberDone, quint64 count, const XRColoredProgressView &indicator);

    // The icon of a step: its base image at 256 x 256, with the bar drawn on it below the last step
    // when "dockProg" is on.
    QImage iconForStep(int step, const XRColoredProgressView &indicator) const;
    // The icon with the bar's snapshot drawn over it at the bar's place.
    static QImage drawProgress(const QImage &icon, const XRColoredProgressView &indicator);

private:
    QList<QImage> customIconArray;
    int lastCustomIcon = 0;
};
