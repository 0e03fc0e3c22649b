#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

namespace {
const QByteArray kMagic("MARU-LAUNCH1");
constexpr int kHeader = 12 + 4;
} // namespace

SingleInstance::SingleInstance(QObject *parent, const QString &name)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QByteArray id = QCryptographicHash::hash((user + QDir::homePath()).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("maruclass-%1").arg(QString::fromLatin1(id));
}

QByteArray SingleInstance::encode(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    QByteArray out = kMagic;
    const quint32 n = static_cast<quint32>(utf8.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + utf8;
}

SingleInstance::Parse SingleInstance::decode(const QByteArray &buffer, QString &path)
{
    const qsizetype magicPart = qMin(buffer.size(), kMagic.size());
    if (buffer.left(magicPart) != kMagic.left(magicPart))
        return Parse::Invalid;
    if (buffer.size() < kHeader)
        return Parse::Incomplete;
    const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(buffer.at(i))); };
    const quint32 n = byte(12) << 24 | byte(13) << 16 | byte(14) << 8 | byte(15);
    if (n == 0 || n > kMaxPathBytes)
        return Parse::Invalid;
    if (buffer.size() < kHeader + qsizetype(n))
        return Parse::Incomplete;
    if (buffer.size() > kHeader + qsizetype(n))
        return Parse::Invalid;
    const QByteArray utf8 = buffer.mid(kHeader, n);
    if (utf8.contains('\0'))
        return Parse::Invalid;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError() || !QDir::isAbsolutePath(text))
        return Parse::Invalid;
    path = text;
    return Parse::Complete;
}

bool SingleInstance::handOff(const QString &path, const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (reply.size() < 3 && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply.startsWith("OK\n");
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a program that ended abnormally.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            auto *buffer = new QByteArray;
            auto *timer = new QTimer(socket);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->read(kHeader + kMaxPathBytes + 1 - buffer->size());
                QString path;
                switch (decode(*buffer, path)) {
                case Parse::Incomplete:
                    return;
                case Parse::Invalid:
                    socket->abort();
                    return;
                case Parse::Complete:
                    socket->write("OK\n");
                    socket->flush();
                    socket->disconnectFromServer();
                    emit pathReceived(path);
                    return;
                }
            });
            timer->start(3000);
        }
    });
    return true;
}
