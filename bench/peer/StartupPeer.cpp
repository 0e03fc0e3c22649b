// The peer of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// started and watched the same way as the program (MARU_FIRST_PAINT).
#include "platform/FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 740);
    FirstPaintProbe::watch(&window);
    window.show();
    return QApplication::exec();
}
