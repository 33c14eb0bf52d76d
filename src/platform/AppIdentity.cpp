/*
 * Gives Qt the application's names through static setters, with a lower-case desktop file name set
 * apart from the other two.
 */
#include "AppIdentity.h"

#include <QGuiApplication>

QString AppIdentity::organizationName()
{
    return QStringLiteral("Hopscribe");
}

QString AppIdentity::applicationName()
{
    return QStringLiteral("Hopscribe");
}

void AppIdentity::apply()
{
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setApplicationName(applicationName());
    QGuiApplication::setDesktopFileName(QStringLiteral("hopscribe"));
}
