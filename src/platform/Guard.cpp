#include "platform/Guard.h"

#include "platform/Dialogs.h"
#include "platform/MaruError.h"

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MaruError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("메모리가 부족합니다.");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("알 수 없는 오류가 발생했습니다.");
    }
}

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
