/*
 * Hands out progress windows made by the installed factory, and falls back to a window that does
 * nothing when no factory is set or the factory returns null.
 */
#include "ProgressWindow.h"

#include <mutex>

namespace {

class SilentProgressWindow : public ProgressWindow {
public:
    void setTitle(const QString &) override {}
    void setLabelText(const QString &) override {}
    void setMaxValue(double) override {}
    void setValue(double) override {}
    void incrementBy(double) override {}
    void show(QObject *) override {}
    void hide(QObject *) override {}
};

std::mutex factoryMutex;

ProgressWindow::Factory &installedFactory()
{
    static ProgressWindow::Factory factory;
    return factory;
}

}  // namespace

std::unique_ptr<ProgressWindow> ProgressWindow::make()
{
    Factory factory;
    {
        // The lock covers only the copy. The factory runs after it is released, so it can call
        // setFactory without deadlock.
        std::lock_guard<std::mutex> lock(factoryMutex);
        factory = installedFactory();
    }
    if (factory) {
        if (auto window = factory())
            return window;
    }
    return std::make_unique<SilentProgressWindow>();
}

void ProgressWindow::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex);
    installedFactory() = std::move(factory);
}
