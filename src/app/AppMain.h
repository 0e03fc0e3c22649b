#pragma once

#include <QStringList>

// The program entry after the application object exists: checks the argument, hands the
// launch file to a running program or opens the main window, and runs the message loop.
// Returns the exit code.
int runMaruclass(const QStringList &arguments);

// The application's title "노을결글마루" and the Korean font names, set once the argument is
// known to be there.
void setUpApplication();
