#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class HttpTransfer;

// The small progress window of a transfer: caption, one progress bar, a line that says what
// is going on and a cancel button. It stays until the transfer is over, the reply included.
class TfrmProBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProBar(QWidget *parent = nullptr);

    QProgressBar *probar;
    QLabel *lblState;
    QPushButton *btnCancel;

    // A phase of known size: the bar counts up to total.
    void showCounting(const QString &state, qint64 total);
    // Progress within the phase: count bytes so far.
    void showCount(qint64 count);
    // Waiting, or a phase of unknown size: a busy bar, never a full one.
    void showBusy(const QString &state);

    // The newest progress window (nullptr before the first transfer).
    static TfrmProBar *current();
    // Any progress window still visible (tests and the close check look at this).
    static bool anyVisible();

signals:
    // The cancel button or Escape: the transfer is to end.
    void cancelRequested();

protected:
    void reject() override;

private:
    qint64 m_scale = 1;
    bool m_counting = false;
    QString m_state;
};

// Creates a new progress window, makes it the current one, sets its caption, binds the
// client's work events and its cancelling to it, lets its input through while the transfer
// runs and shows it (not modal).
void AttachProgress(HttpTransfer *client, const QString &caption);
