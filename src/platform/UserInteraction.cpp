/*
 * Passes each request to the handler installed for its kind and gives a fixed answer, or does
 * nothing for a beep, when there is none. The handlers are globals guarded by one mutex. Each is
 * copied under the lock and called after it is released, so a handler may ask again or install
 * another without a deadlock, and a replacement does not destroy the one that is running.
 */
#include "UserInteraction.h"

#include "Log.h"

#include <QMutex>

namespace {
QMutex g_mutex;
UserInteraction::BeepHandler g_beep;
UserInteraction::AlertHandler g_alert;
UserInteraction::FilePanelHandler g_panel;
}

void UserInteraction::beep()
{
    BeepHandler h;
    {
        QMutexLocker lock(&g_mutex);
        h = g_beep;
    }
    if (h)
        h();
}

int UserInteraction::alert(const AlertRequest &request)
{
    AlertHandler h;
    {
        QMutexLocker lock(&g_mutex);
        h = g_alert;
    }
    if (h)
        return h(request);
    // Without a window library nobody can answer: the default button is taken.
    hsLog(1, request.title + QStringLiteral(": ") + request.message);
    return 0;
}

int UserInteraction::alert(const QString &title, const QString &message, const QStringList &buttons)
{
    return alert(AlertRequest{title, message, buttons, false});
}

QString UserInteraction::filePanel(const FilePanelRequest &request)
{
    FilePanelHandler h;
    {
        QMutexLocker lock(&g_mutex);
        h = g_panel;
    }
    // No handler reads the same as a cancelled panel: an empty path.
    return h ? h(request) : QString();
}

void UserInteraction::setBeepHandler(BeepHandler handler)
{
    QMutexLocker lock(&g_mutex);
    g_beep = std::move(handler);
}

void UserInteraction::setAlertHandler(AlertHandler handler)
{
    QMutexLocker lock(&g_mutex);
    g_alert = std::move(handler);
}

void UserInteraction::setFilePanelHandler(FilePanelHandler handler)
{
    QMutexLocker lock(&g_mutex);
    g_panel = std::move(handler);
}
