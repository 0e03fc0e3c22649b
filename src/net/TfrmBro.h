#pragma once

#include <QDialog>
#include <QUrl>

// The discussion window: one embedded web view filling the window. The web engine is
// loaded only when the first window is made, never at start-up.
class TfrmBro : public QDialog {
    Q_OBJECT
public:
    // The most a discussion page may hold. The page goes to the web view whole, percent-encoded
    // (at most three times its size), and the view takes no more than 2 MB that way.
    static constexpr qint64 kMaxPageBytes = 600 * 1024;

    explicit TfrmBro(QWidget *parent = nullptr);

    // Fetches the page (with the progress window, held to kMaxPageBytes as it arrives) and
    // shows it; raises MaruError when it cannot be fetched. Without the web view it shows the
    // address.
    void navigate(const QUrl &url);
    QUrl requestedUrl() const { return m_url; }
    QWidget *web = nullptr;

private:
    QUrl m_url;
};

// Opens a fresh discussion window on url and returns when the user has closed it; raises
// MaruError when the page cannot be fetched (no window is shown then).
void ShowDiscussion(const QString &url);
