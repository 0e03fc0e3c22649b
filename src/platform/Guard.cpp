#include "platform/Guard.h"

#include "platform/Dialogs.h"
#include "platform/MaruError.h"

bool guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        Dialogs::current().error(errorMessage(std::current_exception()));
        return false;
    }
}

MaruApplication::MaruApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool MaruApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
