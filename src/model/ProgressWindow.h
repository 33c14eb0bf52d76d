#pragma once

#include <QString>
#include <functional>

class QObject;
#include <memory>

// What logic code needs of a progress window (title, bar, one label). The window library installs
// a factory that makes the real window; without one, make() answers a window that shows nothing,
// so exports also run where there is no screen.
class ProgressWindow {
public:
    using Factory = std::function<std::unique_ptr<ProgressWindow>()>;

    virtual ~ProgressWindow() = default;

    virtual void setTitle(const QString &title) = 0;
    virtual void setLabelText(const QString &text) = 0;
    virtual void setMaxValue(double max) = 0;
    virtual void setValue(double value) = 0;
    virtual void incrementBy(double amount) = 0;
    virtual void show(QObject *sender = nullptr) = 0;
    virtual void hide(QObject *sender = nullptr) = 0;

    static std::unique_ptr<ProgressWindow> make();
    static void setFactory(Factory factory);
};
