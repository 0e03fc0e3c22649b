#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;
class HttpTransfer;

// The small progress window of a transfer: caption, one progress bar and a cancel button.
class TfrmProBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProBar(QWidget *parent = nullptr);

    QProgressBar *probar;
    QPushButton *btnCancel;

    // The newest progress window (nullptr before the first transfer).
    static TfrmProBar *current();
    // Any progress window still visible (tests and the close check look at this).
    static bool anyVisible();

signals:
    // The cancel button or Escape: the transfer is to end.
    void cancelRequested();

protected:
    void reject() override;
};

// Creates a new progress window, makes it the current one, sets its caption, binds the
// client's work events and its cancelling to it, lets its input through while the transfer
// runs and shows it (not modal).
void AttachProgress(HttpTransfer *client, const QString &caption);
