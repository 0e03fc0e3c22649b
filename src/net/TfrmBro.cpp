#include "net/TfrmBro.h"

#include "net/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The web view module (net/webview), found beside the program and loaded on first use. Nothing
// when it is missing or was built without the web engine: the window then shows the address.
struct WebViewModule {
    using Make = QWidget *(*)(QWidget *);
    using SetContent = void (*)(QWidget *, const QByteArray *, const QString *, const QUrl *);
    Make make = nullptr;
    SetContent setContent = nullptr;

    static const WebViewModule &instance()
    {
        static const WebViewModule module = [] {
            WebViewModule m;
#ifdef MARU_WEBENGINE
            QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("maru_webview")));
            if (library.load()) {
                m.make = reinterpret_cast<Make>(library.resolve("maruMakeWebView"));
                m.setContent = reinterpret_cast<SetContent>(library.resolve("maruWebViewSetContent"));
                if (!m.make || !m.setContent)
                    m = WebViewModule();
            }
#endif
            return m;
        }();
        return module;
    }
};

} // namespace

TfrmBro::TfrmBro(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmBro"));
    setWindowTitle(QStringLiteral("토의사항"));
    resize(589, 366);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (const WebViewModule &module = WebViewModule::instance(); module.make) {
        web = module.make(this);
    } else {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setOpenExternalLinks(true);
        web = label;
    }
    web->setObjectName(QStringLiteral("web"));
    layout->addWidget(web);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmBro::navigate(const QUrl &url)
{
    m_url = url;
    if (auto *label = qobject_cast<QLabel *>(web)) {
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                                     url.toString().toHtmlEscaped()));
        return;
    }
    // The page is fetched here, held to its limit as it arrives, and handed to the web view
    // whole: the web engine never reads a page of unbounded size from the server.
    QByteArray contentType;
    const QByteArray page = DownloadBytes(url.toString(QUrl::FullyEncoded), kMaxPageBytes, &contentType);
    QString mimeType = QString::fromLatin1(contentType).trimmed();
    if (mimeType.isEmpty() || !mimeType.startsWith(QLatin1String("text/"), Qt::CaseInsensitive))
        mimeType = QStringLiteral("text/html");
    WebViewModule::instance().setContent(web, &page, &mimeType, &url);
}

void ShowDiscussion(const QString &url)
{
    // A fresh window every time, so it always starts on the given page.
    TfrmBro window;
    window.navigate(QUrl(url));
    window.exec();
}
