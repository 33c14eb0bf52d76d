#pragma once

#include <QString>

// Log lines go to standard error; most are gated by the integer default "verbosity"
// (1 errors and warnings, 2 progress, 3 detailed trace). Level 0 lines are always written.
int hsVerbosity();
bool hsLogEnabled(int level);
void hsLog(int level, const QString &line);
// Written at every verbosity.
void hsLogAlways(const QString &line);
// The text with the user information of every address in it ("scheme://user:password@host")
// replaced by "***": every log line passes through here, so that no password typed into an
// address reaches the log.
QString hsWithoutUserInfo(const QString &text);
