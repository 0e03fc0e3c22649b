#include "net/TfrmBro.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QGuiApplication>

#ifdef MARU_WEBENGINE
#include <QWebEngineView>
#endif

TfrmBro::TfrmBro(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmBro"));
    setWindowTitle(QStringLiteral("토의사항"));
    resize(589, 366);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
#ifdef MARU_WEBENGINE
    web = new QWebEngineView(this);
#else
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    web = label;
#endif
    web->setObjectName(QStringLiteral("web"));
    layout->addWidget(web);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmBro::navigate(const QUrl &url)
{
    m_url = url;
#ifdef MARU_WEBENGINE
    static_cast<QWebEngineView *>(web)->load(url);
#else
    static_cast<QLabel *>(web)->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                     url.toString().toHtmlEscaped()));
#endif
}

void ShowDiscussion(const QString &url)
{
    // A fresh window every time, so it always starts on the given page.
    TfrmBro window;
    window.navigate(QUrl(url));
    window.exec();
}
