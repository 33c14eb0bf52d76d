#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// The application's icon animated while a site is crawled: eleven frames shown in turn, the saved
// application icon in place of a missing frame, and the saved icon put back when the animation stops.
class DockIconCycler : public QObject {
    Q_OBJECT

public:
    static constexpr int frameCount = 11;
    static constexpr int iconSize = 256;
    using IconSetter = std::function<void(const QImage &)>;
    // Finds the frame of a number; a null image when there is none.
    using FrameLoader = std::function<QImage(int)>;

    explicit DockIconCycler(QObject *parent = nullptr);
    ~DockIconCycler() override;

    // Loads the frames and saves the application's icon. Without a loader the frames are the
    // resources "progress0" to "progress10".
    void awakeFromNib(const FrameLoader &loader = {});
    // Where each new icon goes; by default the application's window icon.
    void setIconSetter(IconSetter setter) { m_setter = std::move(setter); }

    void start();
    void stop();
    void nextIcon();

    bool isRunning() const { return m_timer != nullptr; }
    int intervalMs() const;
    int getC() const { return c; }
    int loadedFrames() const { return int(customIconArray.size()); }
    const QImage &getOriginalImage() const { return originalImage; }

    static QImage resourceFrame(int i);
    static QImage applicationIcon();

private:
    QPointer<QTimer> m_timer;
    int c = 0;
    QList<QImage> customIconArray;
    QImage originalImage;
    IconSetter m_setter;
};
