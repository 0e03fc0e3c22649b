#pragma once

#include <QDialog>
#include <QPointer>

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

    // Where the user was typing when the transfer began: typing that reaches this window
    // (where the system gave it the focus after all) goes there, after the transfer.
    void setTypingTarget(QWidget *widget) { m_typingTo = widget; }
    // Whether typing that reaches this window is passed on (it is taken where it lands).
    bool passesTypingOn() const { return !m_typingTo.isNull(); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The newest progress window (nullptr before the first transfer).
    static TfrmProBar *current();
    // Any progress window still visible (tests and the close check look at this).
    static bool anyVisible();

signals:
    // The cancel button or Escape: the transfer is to end.
    void cancelRequested();

protected:
    bool event(QEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qint64 m_scale = 1;
    bool m_counting = false;
    QString m_state;
    QPointer<QWidget> m_previous; // the active window when this one showed
    QPointer<QWidget> m_typingTo;
};

// Creates a new progress window, makes it the current one, sets its caption, binds the
// client's work events and its cancelling to it, lets its input through while the transfer
// runs and shows it (not modal) once the transfer has to wait for the network.
void AttachProgress(HttpTransfer *client, const QString &caption);
