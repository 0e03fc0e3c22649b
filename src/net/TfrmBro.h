#pragma once

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QUrl>

// The discussion window: the page filling the window. The page is shown by the web view
// program beside the program (maru_webview, net/webview), started for the window and shown
// inside it, so that the web engine is never loaded into the program itself; without that
// program the window shows the address.
class TfrmBro : public QDialog {
    Q_OBJECT
public:
    // The most a discussion page may hold. The page goes to the web view whole, percent-encoded
    // (at most three times its size), and the view takes no more than 2 MB that way.
    static constexpr qint64 kMaxPageBytes = 600 * 1024;

    explicit TfrmBro(QWidget *parent = nullptr);
    ~TfrmBro() override;

    // Fetches the page (with the progress window, held to kMaxPageBytes as it arrives), ready
    // to be shown when the window shows; raises MaruError when it cannot be fetched. Without
    // the web view program it shows the address.
    void navigate(const QUrl &url);
    QUrl requestedUrl() const { return m_url; }
    // The web view program while it runs for this window (null before the window shows or
    // without the program).
    QProcess *viewer() const { return m_viewer; }
    // Whether the web view program has said that it shows the page.
    bool viewerShown() const { return m_viewerShown; }
    // Where the page shows: the window the web view program draws into, or the address.
    QWidget *web = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void done(int r) override;

private:
    void startViewer();
    void viewerEnded();
    void stopViewer();

    QUrl m_url;
    QByteArray m_page;
    QString m_mimeType;
    QPointer<QProcess> m_viewer;
    bool m_viewerShown = false;
};

// Opens a fresh discussion window on url and returns when the user has closed it; raises
// MaruError when the page cannot be fetched (no window is shown then).
void ShowDiscussion(const QString &url);
