#include "net/Transfer.h"

#include "platform/Cp949.h"
#include "net/HttpTransfer.h"
#include "net/MultipartForm.h"
#include "net/ServerConfig.h"
#include "net/TfrmProBar.h"

#include <memory>

namespace {
struct ProgressScope {
    explicit ProgressScope(const QString &caption)
        : client(std::make_unique<HttpTransfer>())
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
    return Cp949::decode(scope.client->post(ClientIfURL, form.body(), form.contentType()));
}

QByteArray DownloadBytes(const QString &url)
{
    ProgressScope scope(QStringLiteral("수신중입니다."));
    return scope.client->get(url);
}

void DownloadTo(const QString &url, QBuffer &stream)
{
    const QByteArray bytes = DownloadBytes(url);
    if (stream.isOpen())
        stream.close();
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(0);
}
