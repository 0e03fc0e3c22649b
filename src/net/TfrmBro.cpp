#include "net/TfrmBro.h"

#include "net/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The web view program beside this one, when it was built.
QString viewerProgram()
{
#ifdef MARU_WEBENGINE
    const QFileInfo program(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("maru_webview")));
    if (program.isFile() && program.isExecutable())
        return program.filePath();
#endif
    return QString();
}

QLabel *addressLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

TfrmBro::TfrmBro(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmBro"));
    setWindowTitle(QStringLiteral("토의사항"));
    resize(589, 366);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!viewerProgram().isEmpty()) {
        // A window of its own, for the web view program to show the page in.
        web = new QWidget(this);
        web->setAttribute(Qt::WA_NativeWindow);
    } else {
        web = addressLabel(this);
    }
    web->setObjectName(QStringLiteral("web"));
    layout->addWidget(web);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmBro::~TfrmBro()
{
    stopViewer();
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
    m_page = DownloadBytes(url.toString(QUrl::FullyEncoded), kMaxPageBytes, &contentType);
    m_mimeType = QString::fromLatin1(contentType).trimmed();
    if (m_mimeType.isEmpty() || !m_mimeType.startsWith(QLatin1String("text/"), Qt::CaseInsensitive))
        m_mimeType = QStringLiteral("text/html");
}

void TfrmBro::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_viewer && !qobject_cast<QLabel *>(web) && !m_url.isEmpty())
        startViewer();
}

void TfrmBro::startViewer()
{
    m_viewer = new QProcess(this);
    m_viewer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_viewer, &QProcess::finished, this, &TfrmBro::viewerEnded);
    // Escape pressed in the page closes the window, as it does anywhere else in it.
    connect(m_viewer, &QProcess::readyReadStandardOutput, this, [this] {
        while (m_viewer && m_viewer->canReadLine()) {
            const QByteArray line = m_viewer->readLine().trimmed();
            m_viewerShown = m_viewerShown || line == "shown";
            if (line == "close") {
                reject();
                return;
            }
        }
    });
    connect(m_viewer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            viewerEnded();
    });
    m_viewer->start(viewerProgram(), {QStringLiteral("--host"), QString::number(quint64(web->winId())),
                                      m_url.toString(QUrl::FullyEncoded), m_mimeType});
    m_viewer->write(QByteArray::number(m_page.size()) + ' ' + QByteArray::number(web->width()) + ' '
                    + QByteArray::number(web->height()) + '\n');
    m_viewer->write(m_page);
}

void TfrmBro::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (m_viewer && m_viewer->state() == QProcess::Running)
        m_viewer->write("size " + QByteArray::number(web->width()) + ' ' + QByteArray::number(web->height()) + '\n');
}

void TfrmBro::viewerEnded()
{
    // The web view program ended (or never started) while the window is open: the window
    // stays, with a word and the address, until the user closes it.
    if (!m_viewer || qobject_cast<QLabel *>(web))
        return;
    QLabel *label = addressLabel(this);
    label->setObjectName(QStringLiteral("web"));
    label->setText(QStringLiteral("토의사항을 보여 주는 창이 닫혔습니다. 창을 닫고 다시 열어 주세요.<br><a href=\"%1\">%2</a>")
                       .arg(m_url.toString(QUrl::FullyEncoded).toHtmlEscaped(), m_url.toString().toHtmlEscaped()));
    layout()->replaceWidget(web, label);
    web->deleteLater();
    web = label;
}

void TfrmBro::done(int r)
{
    stopViewer();
    QDialog::done(r);
}

void TfrmBro::stopViewer()
{
    if (!m_viewer)
        return;
    QProcess *viewer = m_viewer;
    m_viewer = nullptr;
    viewer->disconnect(this);
    if (viewer->state() != QProcess::NotRunning) {
        // Its standard input closed, it ends by itself; one that does not is ended.
        viewer->closeWriteChannel();
        if (!viewer->waitForFinished(500)) {
            viewer->kill();
            viewer->waitForFinished(2000);
        }
    }
    viewer->deleteLater();
}

void ShowDiscussion(const QString &url)
{
    // A fresh window every time, so it always starts on the given page.
    TfrmBro window;
    window.navigate(QUrl(url));
    window.exec();
}
