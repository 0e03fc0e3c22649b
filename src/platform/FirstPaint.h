#pragma once

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

#include <cstdio>

// Start-up probe: with MARU_FIRST_PAINT set in the environment, the program prints the line
// "first paint" on its standard output once its main window has been painted for the first
// time, and goes on as usual. The start-up benchmark (bench/startup.cpp) waits for that line.
class FirstPaintProbe : public QObject {
public:
    static bool wanted() { return qEnvironmentVariableIsSet("MARU_FIRST_PAINT"); }

    // Watches window; the probe is its child and goes with it.
    static void watch(QObject *window)
    {
        if (wanted())
            window->installEventFilter(new FirstPaintProbe(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Printed once the paint event has been handled and its pixels have reached the
            // window system (on X, once the server has drawn them).
            QTimer::singleShot(0, [] {
                QGuiApplication::sync();
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    explicit FirstPaintProbe(QObject *parent) : QObject(parent) {}
};
