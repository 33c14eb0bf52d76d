#pragma once

#include <QString>

// The names the desktop files the program's settings under. Set once at start-up, before anything
// reads a setting, so that the settings file is ~/.config/Hopscribe/Hopscribe.conf.
namespace AppIdentity {

QString organizationName();
QString applicationName();

// Gives the application its organisation, application and desktop-entry names.
void apply();

} // namespace AppIdentity
