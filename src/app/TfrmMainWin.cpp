// Windows only: the running program takes a further launch-file path by WM_COPYDATA.
#include "app/TfrmMain.h"

#ifdef Q_OS_WIN
#include <windows.h>

bool TfrmMain::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    MSG *msg = static_cast<MSG *>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(msg->lParam);
        if (data && data->lpData && data->cbData > 0) {
            // The text ends at the first zero byte or at the end of the block.
            const char *bytes = static_cast<const char *>(data->lpData);
            const qsizetype size = qMin<qsizetype>(data->cbData, 32768);
            qsizetype n = 0;
            while (n < size && bytes[n] != '\0')
                ++n;
            const QString path = QString::fromLocal8Bit(bytes, n);
            LoadLaunchFile(path);
        }
        // The default handling follows.
        return QWidget::nativeEvent(eventType, message, result);
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif
