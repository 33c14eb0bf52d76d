#include "AppIdentity.h"
#include "DockIconProgress.h"
#include "DodavuvProgressIndicator.h"
#include "HS_AppDelegate.h"
#include "MainWindow.h"
#include "PlatformWidgets.h"
#include "SiteCrawlObjects.h"
#include "SitemapExport.h"
#include "WebThumbGetter.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    // The browser engine that renders javascript pages shares GL contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Before anything reads a setting: the settings file is named after these.
    AppIdentity::apply();
    // The console window and the quit question decide when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    installPlatformWidgets();
    DodavuvProgressIndicator::install();
    // Sites with javascript turned on have their pages rendered before they are parsed.
    WebThumbGetter::installAsRecordRenderer();

    HS_AppDelegate appDelegate;
    appDelegate.awakeFromNib();
    MainWindow window(&appDelegate);
    // Each site's page store writes and uploads its sitemaps; made after the window that owns the
    // stores, so they go first.
    std::vector<std::unique_ptr<SitemapExport>> sitemaps;
    for (const HS_AppDelegate::Site site : {HS_AppDelegate::Site::Old, HS_AppDelegate::Site::New}) {
        if (SiteCrawlObjects *objects = window.siteObjects(site))
            sitemaps.push_back(std::make_unique<SitemapExport>(*objects->seoManager(), objects->configManager()));
    }

    const QImage icon(QStringLiteral(":/hopscribe/hopscribe.png"));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    DockIconProgress::setApplicationIcon(icon);
    DockIconProgress::setIconSetter([](const QImage &image) { QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image))); });

    // A project named on the command line is kept until the launch is over, then opened.
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments.at(i).startsWith(QLatin1Char('-'))) {
            appDelegate.openFile(arguments.at(i));
            break;
        }
    }
    window.show();
    window.applicationDidFinishLaunching();
    return app.exec();
}
