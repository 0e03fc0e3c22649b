#pragma once

#include "app/LaunchMessage.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Hands a launch-file path from a second start of the program to the one already running.
//
// The path names a file that holds the user's password, so it goes only to a program of the
// same user: the socket lives in a folder that only the user can enter, and each side checks
// the user at the other end of the connection before anything passes. Where no such folder
// can be had (another user made it first, or it is open to others), there is no hand-off and
// every start opens its own window. The running program takes nothing but an absolute path
// of bounded length.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPathBytes = LaunchMessage::kMaxPathBytes;

    // name: the socket (a full path on Unix, a pipe name on Windows); see defaultName().
    explicit SingleInstance(QObject *parent, const QString &name);
    ~SingleInstance() override;

    // The socket of this user, or an empty text when no safe place exists.
    //   Unix: "maruclass-launch" in $XDG_RUNTIME_DIR when that is a folder of the user's own
    //   with mode 0700; otherwise "launch" in the folder "maruclass-<uid>" of the temporary
    //   folder, made with mode 0700 (made tighter when it is the user's own and looser; not
    //   used when it belongs to someone else or is a symbolic link).
    //   Windows: a per-user pipe name; the pipe is opened to the current user only.
    static QString defaultName();
    // The same from the given folders (empty runtimeDir: none), for tests.
    static QString socketPathIn(const QString &runtimeDir, const QString &tempDir);

    // Tries to give the path to a running program of this user; true when it accepted it.
    // A socket held by another user gets nothing.
    static bool handOff(const QString &path, const QString &name, int timeoutMs = 3000);

    // Starts listening for paths; false when that was not possible.
    bool listen();
    QString fullServerName() const;

    // The wire form of one hand-off (app/LaunchMessage.h).
    static QByteArray encode(const QString &path) { return LaunchMessage::encode(path); }
    using Parse = LaunchMessage::Parse;
    static Parse decode(const QByteArray &buffer, QString &path) { return LaunchMessage::decode(buffer, path); }

    // True when the program at the other end of a connected socket runs as this user.
    static bool peerIsThisUser(const QLocalSocket &socket);

signals:
    void pathReceived(const QString &path);

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
