#pragma once

#include "platform/Guard.h"

#include <QString>

// What gridhost is asked to do (see main.cpp).
struct HostOptions {
    bool editor = false; // the whole answer editor under a title box, not the bare grid
    bool teacher = false; // the teacher's workspace on the demo answer, with one text mark
    bool report = false; // places, grid text and saves on stdout
    bool trace = false;  // input-method events and focus changes on stderr
    QString type;
    QString compose;
    QString shot;
};

// Builds the window, shows it and runs the event loop.
int runHost(MaruApplication &app, const HostOptions &options);
