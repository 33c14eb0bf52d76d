#pragma once

// The start of a fuzz target that needs Qt: one application object for the whole run and settings
// kept in memory. With gui, a headless QGuiApplication (fonts for styled text), else a QCoreApplication.
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>

inline void startFuzzQtApp(int *argc, char ***argv, bool gui = false)
{
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(*argc, *argv);
    } else {
        static QCoreApplication app(*argc, *argv);
    }
    UserDefaults::standard().useVolatileStore();
}
