/*
 * Turns any caught exception into a message for the user: a MaruError's own text, a fixed
 * out-of-memory text, what() otherwise, or a general text.
 */
#include "platform/MaruError.h"

#include <new>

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
