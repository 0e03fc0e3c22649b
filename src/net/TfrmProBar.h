#pragma once

#include <QDialog>

class QProgressBar;
class HttpTransfer;

// The small progress window of a transfer: caption, one progress bar.
class TfrmProBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProBar(QWidget *parent = nullptr);

    QProgressBar *probar;

    // The newest progress window (nullptr before the first transfer).
    static TfrmProBar *current();
    // Any progress window still visible (tests and the close check look at this).
    static bool anyVisible();

private:
    friend void AttachProgress(HttpTransfer *client, const QString &caption);
};

// Creates a new progress window, makes it the current one, sets its caption, binds the
// client's work events to it and shows it (not modal).
void AttachProgress(HttpTransfer *client, const QString &caption);
