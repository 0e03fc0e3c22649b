#pragma once

#include <QDialog>
#include <QUrl>

// The discussion window: one embedded web view filling the window. The web engine is
// loaded only when the first window is made, never at start-up.
class TfrmBro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBro(QWidget *parent = nullptr);

    void navigate(const QUrl &url);
    QUrl requestedUrl() const { return m_url; }
    QWidget *web = nullptr;

private:
    QUrl m_url;
};

// Opens a fresh discussion window on url and returns when the user has closed it.
void ShowDiscussion(const QString &url);
