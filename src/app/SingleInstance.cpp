#include "app/SingleInstance.h"

#include "app/LaunchMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#if defined(Q_OS_UNIX)
#  include <cerrno>
#  include <sys/socket.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <unistd.h>
#endif

namespace {
using LaunchMessage::kHeader;

#if defined(Q_OS_UNIX)
// A folder (not a link to one) of this user's that no one else can enter.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

// "maruclass-<uid>" in tempDir, made or tightened to 0700; empty when it is not the user's own.
QString privateFolderIn(const QString &tempDir)
{
    const QByteArray path = QFile::encodeName(QDir(tempDir).filePath(QStringLiteral("maruclass-%1").arg(::geteuid())));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QString(); // someone else's, or a link to somewhere
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return isPrivateFolder(path) ? QFile::decodeName(path) : QString();
}
#endif
} // namespace

SingleInstance::SingleInstance(QObject *parent, const QString &name)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

#if defined(Q_OS_UNIX)

QString SingleInstance::socketPathIn(const QString &runtimeDir, const QString &tempDir)
{
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && isPrivateFolder(QFile::encodeName(runtimeDir)))
        return QDir(runtimeDir).filePath(QStringLiteral("maruclass-launch"));
    const QString folder = privateFolderIn(tempDir);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("launch"));
}

QString SingleInstance::defaultName()
{
    return socketPathIn(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
}

bool SingleInstance::peerIsThisUser(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
#  if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
#  else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(fd), &uid, &gid) == 0 && uid == ::geteuid();
#  endif
}

#else

QString SingleInstance::socketPathIn(const QString &, const QString &)
{
    return defaultName();
}

QString SingleInstance::defaultName()
{
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    const QByteArray id = QCryptographicHash::hash((user + QDir::homePath()).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("maruclass-%1").arg(QString::fromLatin1(id));
}

bool SingleInstance::peerIsThisUser(const QLocalSocket &)
{
    return true; // the pipe is made with access for the current user only (UserAccessOption)
}

#endif

bool SingleInstance::handOff(const QString &path, const QString &name, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort(); // not ours: it gets nothing, and this start opens its own window
        return false;
    }
    socket.write(encode(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (reply.size() < 3 && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply.startsWith("OK\n");
}

QString SingleInstance::fullServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

bool SingleInstance::listen()
{
    if (m_name.isEmpty())
        return false;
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
            if (!peerIsThisUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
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
