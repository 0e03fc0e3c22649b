// The discussion window's web view, in a module of its own: the web engine's libraries are
// loaded with it when the first discussion window opens (net/TfrmBro.cpp), never at start-up.
#include <QUrl>
#include <QWebEngineView>

extern "C" Q_DECL_EXPORT QWidget *maruMakeWebView(QWidget *parent)
{
    return new QWebEngineView(parent);
}

extern "C" Q_DECL_EXPORT void maruWebViewLoad(QWidget *view, const QUrl *url)
{
    static_cast<QWebEngineView *>(view)->load(*url);
}

// Shows a page that the program fetched itself (held to its limit), as if it came from base.
extern "C" Q_DECL_EXPORT void maruWebViewSetContent(QWidget *view, const QByteArray *page, const QString *mimeType,
                                                    const QUrl *base)
{
    static_cast<QWebEngineView *>(view)->setContent(*page, *mimeType, *base);
}
