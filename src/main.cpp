#include "MainWindow.h"
#include "PlatformWidgets.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hopscribe"));
    installPlatformWidgets();
    MainWindow window;
    window.show();
    return app.exec();
}
