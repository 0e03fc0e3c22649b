#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Hands a launch-file path from a second start of the program to the one already running,
// over a local socket that only the same user can open. The running program takes nothing
// but an absolute path of bounded length.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPathBytes = 4096;

    explicit SingleInstance(QObject *parent = nullptr, const QString &name = defaultName());
    ~SingleInstance() override;

    // Per-user name of the socket.
    static QString defaultName();

    // Tries to give the path to a running program; true when it accepted it.
    static bool handOff(const QString &path, const QString &name = defaultName(), int timeoutMs = 3000);

    // Starts listening for paths; false when that was not possible.
    bool listen();

    // The wire form of one hand-off: magic, 4-byte big-endian length, UTF-8 path.
    static QByteArray encode(const QString &path);
    // The path of a complete message, or an empty text when the message is not acceptable.
    enum class Parse { Incomplete, Invalid, Complete };
    static Parse decode(const QByteArray &buffer, QString &path);

signals:
    void pathReceived(const QString &path);

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
