/*
 * Runs the program's blocking HTTP transfers, each under its own progress window: PostForm sends a
 * form, DownloadBytes and DownloadTo fetch a url, and PrefetchDownload starts a download ahead of
 * time. A ProgressScope makes a transfer client or adopts a given one, and attaches a progress
 * window to it. When the scope ends, also when the transfer raises, it hides the current progress
 * window. A prefetched transfer waits in a static pointer, parented to the application, until the
 * next download takes it over.
 */
#include "net/Transfer.h"

#include "platform/Cp949.h"
#include "net/HttpTransfer.h"
#include "net/MultipartForm.h"
#include "net/ServerConfig.h"
#include "net/TfrmProBar.h"

#include <memory>

#include <QCoreApplication>
#include <QPointer>

namespace {
// The transfer of a prefetched download, owned by the application until a download takes it.
QPointer<HttpTransfer> &prefetched()
{
    static QPointer<HttpTransfer> transfer;
    return transfer;
}

// The destructor body hides the window first. The client member is destroyed after that, and its
// destroyed signal then has the window deleted later.
struct ProgressScope {
    explicit ProgressScope(const QString &caption, std::unique_ptr<HttpTransfer> transfer = nullptr)
        : client(transfer ? std::move(transfer) : std::make_unique<HttpTransfer>())
    {
        AttachProgress(client.get(), caption);
    }
    ~ProgressScope()
    {
        if (TfrmProBar *w = TfrmProBar::current())
            w->hide();
    }
    std::unique_ptr<HttpTransfer> client;
};
} // namespace

QString PostForm(const MultipartForm &form)
{
    ProgressScope scope(QStringLiteral("전송중입니다."));
    scope.client->setMaxBodySize(kMaxFormReplyBytes);
    return Cp949::decode(scope.client->post(ClientIfURL, form.body(), form.contentType()));
}

QByteArray DownloadBytes(const QString &url, qint64 maxBytes, QByteArray *contentType)
{
    // A prefetched transfer serves one download, whatever its url (get() drops a reply of
    // another).
    std::unique_ptr<HttpTransfer> transfer;
    if (HttpTransfer *t = prefetched()) {
        // The application gives up ownership before the unique_ptr takes it, so the transfer is
        // deleted only once, by the scope.
        t->setParent(nullptr);
        transfer.reset(t);
        prefetched() = nullptr;
    }
    ProgressScope scope(QStringLiteral("수신중입니다."), std::move(transfer));
    if (maxBytes > 0)
        scope.client->setMaxBodySize(maxBytes);
    QByteArray body = scope.client->get(url);
    if (contentType)
        *contentType = scope.client->lastReplyHeader("Content-Type");
    return body;
}

void PrefetchDownload(const QString &url, qint64 maxBytes)
{
    // A prefetch still untaken is dropped for the new one. When none waits, the pointer is null
    // and the delete does nothing.
    delete prefetched().data();
    auto *transfer = new HttpTransfer(QCoreApplication::instance());
    if (maxBytes > 0)
        transfer->setMaxBodySize(maxBytes);
    transfer->prefetch(url);
    prefetched() = transfer;
}

void DownloadTo(const QString &url, QBuffer &stream, qint64 maxBytes)
{
    // The bytes are fetched before the stream is touched, so a raised error leaves the stream as
    // it was.
    const QByteArray bytes = DownloadBytes(url, maxBytes);
    if (stream.isOpen())
        stream.close();
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(0);
}
