#include "net/TfrmProBar.h"

#include "net/HttpTransfer.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {
QPointer<TfrmProBar> g_current;
}

TfrmProBar::TfrmProBar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("TfrmProBar"));
    setWindowTitle(QStringLiteral("통신중"));
    setFixedSize(288, 58);
    probar = new QProgressBar(this);
    probar->setObjectName(QStringLiteral("probar"));
    probar->setGeometry(4, 4, 273, 16);
    probar->setTextVisible(false);
    probar->setRange(0, 100);
    probar->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(107, 26, 74, 26);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProBar::cancelRequested);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmProBar::reject()
{
    // The window goes with its transfer, not before it.
    emit cancelRequested();
}

TfrmProBar *TfrmProBar::current()
{
    return g_current;
}

bool TfrmProBar::anyVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmProBar *>(w) && w->isVisible())
            return true;
    return false;
}

void AttachProgress(HttpTransfer *client, const QString &caption)
{
    // One window per transfer, released when the transfer's client goes.
    auto *window = new TfrmProBar();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(client, &QObject::destroyed, window, &QObject::deleteLater);
    g_current = window;
    window->setWindowTitle(caption);

    // The transfer runs its own event loop, so the bar repaints without any help here. Letting
    // events through from inside the reply's own progress signals stalls uploads (the upload
    // stops after its first block), so the handlers only set values.
    // Progress bars count in int; large totals are scaled to keep the bar meaningful.
    auto scale = std::make_shared<qint64>(1);
    QObject::connect(client, &HttpTransfer::workBegin, window, [window, scale](qint64 total) {
        *scale = HttpTransfer::progressScale(total);
        window->probar->setMaximum(static_cast<int>(total / *scale));
    });
    QObject::connect(client, &HttpTransfer::work, window, [window, scale](qint64 count) {
        const int value = static_cast<int>(count / *scale);
        if (value <= window->probar->maximum())
            window->probar->setValue(value);
    });
    QObject::connect(client, &HttpTransfer::workEnd, window, [window] { window->hide(); });
    QObject::connect(window, &TfrmProBar::cancelRequested, client, &HttpTransfer::cancel);
    client->setInputWindow(window);
    window->show();
}
