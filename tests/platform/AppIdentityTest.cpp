#include "AppIdentity.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

// After start-up the settings land in the file the README names, not under a made-up organisation.
TEST(AppIdentityTest, SettingsFileIsTheDocumentedOne)
{
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    AppIdentity::apply();
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/Hopscribe/Hopscribe.conf");
    EXPECT_EQ(QSettings().fileName(), expected);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}
