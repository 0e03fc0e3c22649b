#pragma once

#include "platform/Cp949.h"

#include <QStringList>
#include <functional>
#include <optional>

// "maruclass --help" and "maruclass --version", answered on standard output before any window
// system is asked for (so also where there is none, as over a remote shell). An argument
// that names an existing file is a launch file, whatever its name. Nothing for any other
// command line: the program then starts as usual.
std::optional<int> answerWithoutWindow(int argc, char **argv);

// The program entry after the application object exists: checks the argument and the code
// page 949 converter (converterAvailable; tests give their own), hands the launch file to a
// running program or opens the main window, and runs the message loop. Returns the exit code.
int runMaruclass(const QStringList &arguments, const std::function<bool()> &converterAvailable = Cp949::available);

// The application's title "노을결글마루", its icon and the Korean font names, set once the
// argument is known to be there.
void setUpApplication();
