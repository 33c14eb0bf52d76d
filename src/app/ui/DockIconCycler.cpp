/*
 * A timer calls nextIcon(), which passes the frame at the counter to the setter and moves the
 * counter on. The timer pointer doubles as the running state: without a timer, nextIcon() chooses
 * the saved icon. awakeFromNib() has to come before start(), since it loads the frames and the
 * saved icon; null images are never passed on.
 */
#include "DockIconCycler.h"

#include "UserDefaults.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cmath>

namespace {

QImage toIconSize(const QImage &image)
{
    if (image.size() == QSize(DockIconCycler::iconSize, DockIconCycler::iconSize))
        return image;
    // The proportions are not kept: a 512 by 256 image is squeezed to 256 by 256.
    return image.scaled(DockIconCycler::iconSize, DockIconCycler::iconSize, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

DockIconCycler::DockIconCycler(QObject *parent)
    : QObject(parent),
      m_setter([](const QImage &image) { QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image))); })
{
}

DockIconCycler::~DockIconCycler() = default;

QImage DockIconCycler::resourceFrame(int i)
{
    return QImage(QStringLiteral(":/hopscribe/progress%1.png").arg(i));
}

QImage DockIconCycler::applicationIcon()
{
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(iconSize, iconSize).toImage();
    return QImage(QStringLiteral(":/hopscribe/hopscribe.png"));
}

void DockIconCycler::awakeFromNib(const FrameLoader &loader)
{
    c = 0;
    customIconArray.clear();
    for (int i = 0; i < frameCount; ++i) {
        const QImage frame = loader ? loader(i) : resourceFrame(i);
        if (!frame.isNull())
            customIconArray.append(toIconSize(frame));
    }
    // The saved icon: the application's icon drawn over a clear square of the icon size.
    originalImage = QImage(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through the icon's transparent parts.
    originalImage.fill(Qt::transparent);
    const QImage icon = applicationIcon();
    if (!icon.isNull()) {
        QPainter painter(&originalImage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRect(0, 0, iconSize, iconSize), icon);
    }
}

int DockIconCycler::intervalMs() const
{
    UserDefaults &defaults = UserDefaults::standard();
    const double seconds = defaults.objectExists(QStringLiteral("dockIconInterval"))
                               ? defaults.doubleForKey(QStringLiteral("dockIconInterval"))
                               : 0.1;
    // A timer needs a positive period; a nonsense value falls back to the usual tenth of a second.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return 100;
    // 0.25 seconds give 250 ms; 0.0004 would round to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(seconds * 1000.0)));
}

void DockIconCycler::start()
{
    if (!UserDefaults::standard().boolForKey(QStringLiteral("hs_animateDockIcon")))
        return;
    // Starting again replaces the timer, so the interval is read afresh, while the counter goes on
    // from where it was.
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMs());
    connect(m_timer, &QTimer::timeout, this, &DockIconCycler::nextIcon);
    m_timer->start();
}

void DockIconCycler::stop()
{
    if (m_timer) {
        m_timer->stop();
        // Deleting the timer clears the QPointer, and that makes the nextIcon() call below choose
        // the saved icon.
        delete m_timer;
    }
    nextIcon();
}

void DockIconCycler::nextIcon()
{
    // Null frames were left out of the list, so with nine loaded the counts 9 and 10 fall past its
    // end and show the saved icon.
    const QImage image = (c < customIconArray.size() && m_timer) ? customIconArray.at(c) : originalImage;
    if (m_setter && !image.isNull()) {
        // Set on the next pass of the event loop, as a block on the main queue would.
        QMetaObject::invokeMethod(this, [this, image] { if (m_setter) m_setter(image); }, Qt::QueuedConnection);
    }
    ++c;
    if (c == frameCount)
        c = 0;
}
