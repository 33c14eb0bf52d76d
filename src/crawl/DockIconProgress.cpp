/*
 * Turns a crawl's done and total counts into an icon and passes it to a process-wide setter.
 * update reduces the counts to a step from 0 to 10, iconForStep picks and sizes the base image for
 * that step, and drawProgress lays the bar over a copy of it. The setter and the application icon
 * are shared by all instances and guarded by one mutex; the custom images and the last step belong
 * to each instance and have no lock.
 */
#include "DockIconProgress.h"

#include "UserDefaults.h"

#include <QPainter>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct IconState {
    QMutex mutex;
    DockIconProgress::IconSetter setter;
    QImage applicationIcon;
};

IconState &iconState()
{
    static IconState state;
    return state;
}

}  // namespace

void DockIconProgress::setIconSetter(IconSetter setter)
{
    QMutexLocker lock(&iconState().mutex);
    iconState().setter = std::move(setter);
}

void DockIconProgress::setApplicationIcon(const QImage &icon)
{
    QMutexLocker lock(&iconState().mutex);
    iconState().applicationIcon = icon;
}

QImage DockIconProgress::getApplicationIcon()
{
    QMutexLocker lock(&iconState().mutex);
    return iconState().applicationIcon;
}

void DockIconProgress::showIcon(const QImage &icon)
{
    IconSetter setter;
    {
        // Copied under the lock but called after it is released: the mutex is not recursive, so a
        // setter that called getApplicationIcon would otherwise deadlock.
        QMutexLocker lock(&iconState().mutex);
        setter = iconState().setter;
    }
    if (setter && !icon.isNull())
        setter(icon);
}

const QList<QImage> &DockIconProgress::resourceFrames()
{
    static const QList<QImage> frames = [] {
        QList<QImage> found;
        for (int step = 0; step <= lastStep; ++step) {
            const QImage frame(QStringLiteral(":/hopscribe/progress%1.png").arg(step));
            if (frame.isNull())
                continue;
            found.append(frame.size() == QSize(iconSize, iconSize)
                             ? frame
                             : frame.scaled(iconSize, iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        return found;
    }();
    return frames;
}

// The top is 256 - 15 - 28 = 213, so the bar spans 213 to 241 down and 25 to 231 across, which
// leaves 25 on the right too.
QRectF DockIconProgress::barRectOnIcon()
{
    // 25, 15 from the lower left corner in the artwork's y-up geometry.
    return QRectF(25.0, iconSize - 15.0 - 28.0, 206.0, 28.0);
}

QColor DockIconProgress::crawlTintColor()
{
    return QColor::fromRgbF(0.169f, 0.424f, 0.769f, 0.75f);
}

QImage DockIconProgress::drawProgress(const QImage &icon, const XRColoredProgressView &indicator)
{
    QImage copy = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage snapshot = indicator.imageWithView();
    if (snapshot.isNull() || copy.isNull())
        return copy;
    QPainter painter(&copy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(barRectOnIcon(), snapshot, QRectF(snapshot.rect()));
    return copy;
}

QImage DockIconProgress::iconForStep(int step, const XRColoredProgressView &indicator) const
{
    UserDefaults &defaults = UserDefaults::standard();
    QImage base;
    // A step beyond the custom images falls back to the application icon: with four images, steps
    // 4 to 10 do.
    if (defaults.boolForKey(QStringLiteral("animateDockIcon")) && step >= 0 && step < customIconArray.size())
        base = customIconArray.at(step);
    else
        base = getApplicationIcon();
    // The bar's place is fixed in 256 x 256 coordinates, so each base is brought to that size, and
    // a missing one becomes a transparent canvas.
    if (base.isNull()) {
        base = QImage(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::transparent);
    } else if (base.size() != QSize(iconSize, iconSize)) {
        base = base.scaled(iconSize, iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    if (step < lastStep && defaults.boolForKey(QStringLiteral("dockProg"))) {
        // A temporary bar takes the indicator's values, so the tint and mode set here never touch
        // the caller's indicator.
        XRColoredProgressView bar(indicator.getFrameSize());
        bar.setIndeterminate(false);
        bar.setTintColor(crawlTintColor());
        bar.setMinValue(indicator.getMinValue());
        bar.setMaxValue(indicator.getMaxValue());
        bar.setDoubleValue(indicator.getDoubleValue());
        bar.setDisplayedWhenStopped(true);
        return drawProgress(base, bar);
    }
    return base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool DockIconProgress::update(quint64 numberDone, quint64 count, const XRColoredProgressView &indicator)
{
    if (numberDone == 1 && count == 1)
        return false;
    if (count == 0)
        return false;
    // Integer division rounds down: 37 of 120 gives 370 / 120 = 3. The step can also fall when the
    // list grows, as 5 of 10 gives 5 but 5 of 50 gives 1, and the icon is then redrawn.
    const int step = static_cast<int>(std::min<quint64>((numberDone * 10) / count, lastStep));
    if (step == lastCustomIcon)
        return false;
    const QImage icon = iconForStep(step, indicator);
    IconSetter setter;
    {
        QMutexLocker lock(&iconState().mutex);
        setter = iconState().setter;
    }
    if (setter)
        setter(icon);
    lastCustomIcon = step;
    return true;
}
