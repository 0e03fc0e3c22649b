#pragma once

#include "platform/MaruError.h"

#include <QApplication>
#include <functional>

// Runs one user action (a click, a key, a launch, a close). A failure ends the action and
// is shown in the single error box; the window stays usable. Returns true when the action
// finished without a failure. No exception ever crosses the Qt event loop.
bool guarded(const std::function<void()> &action);

// The application object: a last line of defence for an exception that escaped an event
// handler without a guard (it is shown, not allowed to end the program).
class MaruApplication : public QApplication {
public:
    MaruApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
