#include "records/Drafts.h"

#include "platform/MaruError.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#  include <cerrno>
#  include <csignal>
#  include <cstring>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

constexpr QByteArrayView kMagic = "MARUCLASS-DRAFT 1\n";
// A draft is an answer (a few kilobytes, scans a few megabytes) or a correction; a file far
// beyond that is not one of ours.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QString kindName(DraftKind kind)
{
    return kind == DraftKind::Answer ? QStringLiteral("answer") : QStringLiteral("correction");
}

QString whatOf(DraftKind kind)
{
    return kind == DraftKind::Answer ? QStringLiteral("답안") : QStringLiteral("첨삭");
}

[[noreturn]] void damaged(const DraftIdentity &expected, const QString &why)
{
    throw MaruError(QStringLiteral("저장하지 않은 %1 파일이 손상되어 읽을 수 없습니다. (%2)").arg(whatOf(expected.kind), why));
}

QByteArray sha1Hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Something is at the path, whatever it is (a symbolic link that leads nowhere included).
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A drafts folder that is a symbolic link leads to a folder the program did not make, perhaps
// one that others can read: nothing is kept, read or removed there.
void refuseLinkedFolder(const QString &folder)
{
    if (QFileInfo(folder).isSymLink())
        throw DraftsFolderError(
            QStringLiteral("임시 저장 폴더가 다른 폴더를 가리키는 링크라서 쓰지 않습니다. (%1)")
                .arg(QDir::toNativeSeparators(folder)));
}

// The bytes of a regular file, opened without waiting (a FIFO would block the opening until
// someone writes to it) and without following a link.
QByteArray readRegularFile(const QString &path, const DraftIdentity &identity)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        damaged(identity, QStringLiteral("일반 파일이 아닙니다"));
    QFile file;
#if defined(Q_OS_UNIX)
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        damaged(identity, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        damaged(identity, QStringLiteral("일반 파일이 아닙니다"));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        damaged(identity, file.errorString());
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        damaged(identity, file.errorString());
#endif
    if (file.size() > kMaxFileBytes)
        damaged(identity, QStringLiteral("파일이 너무 큽니다"));
    // Never more than the limit, whatever the size said a moment ago.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        damaged(identity, QStringLiteral("파일이 너무 큽니다"));
    return bytes;
}

} // namespace

QString DraftIdentity::fileName() const
{
    // Each part on a line of its own, so that no two identities give the same text.
    const QString key = kindName(kind) + u'\n' + studentNo + u'\n' + teacherNo + u'\n' + answerUrl;
    return QString::fromLatin1(sha1Hex(key.toUtf8())) + QStringLiteral(".draft");
}

Drafts::Drafts(QString folder)
    : m_folder(std::move(folder))
{
}

QString Drafts::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("drafts"));
}

QString Drafts::pathOf(const DraftIdentity &identity) const
{
    return QDir(m_folder).filePath(identity.fileName());
}

QByteArray Drafts::encode(const Draft &draft)
{
    QJsonObject header;
    header[QStringLiteral("kind")] = kindName(draft.identity.kind);
    header[QStringLiteral("student")] = draft.identity.studentNo;
    header[QStringLiteral("teacher")] = draft.identity.teacherNo;
    header[QStringLiteral("answerUrl")] = draft.identity.answerUrl;
    const QDateTime written = draft.written.isValid() ? draft.written : QDateTime::currentDateTimeUtc();
    header[QStringLiteral("written")] = written.toUTC().toString(Qt::ISODateWithMs);
    header[QStringLiteral("title")] = draft.title;
    header[QStringLiteral("reportPoint")] = draft.reportPoint;
    header[QStringLiteral("packetSize")] = double(draft.packet.size());
    header[QStringLiteral("packetSha1")] = QString::fromLatin1(sha1Hex(draft.packet));

    QByteArray bytes(kMagic.data(), kMagic.size());
    bytes += QJsonDocument(header).toJson(QJsonDocument::Compact);
    bytes += '\n';
    bytes += draft.packet;
    return bytes;
}

Draft Drafts::decode(const QByteArray &bytes, const DraftIdentity &expected)
{
    if (!bytes.startsWith(kMagic))
        damaged(expected, QStringLiteral("이 프로그램의 파일이 아닙니다"));
    const qsizetype headerEnd = bytes.indexOf('\n', kMagic.size());
    if (headerEnd < 0)
        damaged(expected, QStringLiteral("머리글이 잘렸습니다"));
    QJsonParseError parseError;
    const QJsonDocument doc =
        QJsonDocument::fromJson(bytes.mid(kMagic.size(), headerEnd - kMagic.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        damaged(expected, QStringLiteral("머리글을 읽을 수 없습니다"));
    const QJsonObject header = doc.object();

    Draft draft;
    const QString kind = header.value(QStringLiteral("kind")).toString();
    if (kind != kindName(DraftKind::Answer) && kind != kindName(DraftKind::Correction))
        damaged(expected, QStringLiteral("종류를 알 수 없습니다"));
    draft.identity.kind = kind == kindName(DraftKind::Answer) ? DraftKind::Answer : DraftKind::Correction;
    draft.identity.studentNo = header.value(QStringLiteral("student")).toString();
    draft.identity.teacherNo = header.value(QStringLiteral("teacher")).toString();
    draft.identity.answerUrl = header.value(QStringLiteral("answerUrl")).toString();
    if (draft.identity != expected)
        throw MaruError(QStringLiteral("저장하지 않은 %1 파일이 지금 연 %1의 것이 아닙니다.").arg(whatOf(expected.kind)));
    draft.written = QDateTime::fromString(header.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
    draft.title = header.value(QStringLiteral("title")).toString();
    draft.reportPoint = header.value(QStringLiteral("reportPoint")).toString();

    draft.packet = bytes.mid(headerEnd + 1);
    const QJsonValue size = header.value(QStringLiteral("packetSize"));
    if (!size.isDouble() || size.toDouble() != double(draft.packet.size()))
        damaged(expected, QStringLiteral("내용의 크기가 맞지 않습니다"));
    if (header.value(QStringLiteral("packetSha1")).toString().toLatin1() != sha1Hex(draft.packet))
        damaged(expected, QStringLiteral("내용이 바뀌었습니다"));
    return draft;
}

QString Drafts::lockPathOf(const DraftIdentity &identity) const
{
    return pathOf(identity) + QStringLiteral(".lock");
}

void Drafts::prepareFolder() const
{
    if (m_folder.isEmpty())
        throw MaruError(QStringLiteral("임시 저장 폴더를 찾을 수 없습니다."));
    refuseLinkedFolder(m_folder);
    const QFileInfo info(m_folder);
    if (info.exists() && !info.isDir())
        throw DraftsFolderError(QStringLiteral("임시 저장 폴더 자리에 폴더가 아닌 파일이 있습니다. (%1)")
                                    .arg(QDir::toNativeSeparators(m_folder)));
    if (info.exists())
        return; // used as it is: the program changes the mode only of a folder it makes
    // Made owner-only from the start; the folders above it as the system makes them.
    const bool made = QDir().mkpath(info.absolutePath()) && QDir().mkdir(m_folder, kOwnerFolder);
    // Another copy may have made it in the meantime.
    refuseLinkedFolder(m_folder);
    if (!made && !QFileInfo(m_folder).isDir())
        throw MaruError(QStringLiteral("임시 저장 폴더를 만들지 못했습니다. (%1)")
                            .arg(QDir::toNativeSeparators(m_folder)));
}

void Drafts::write(const Draft &draft) const
{
    prepareFolder();
    try {
        // Owner-only from the first byte on.
        writeWholeFile(
            pathOf(draft.identity), encode(draft), {.permissions = kOwnerFile, .expectedSize = {}});
    } catch (const MaruError &e) {
        throw MaruError(QStringLiteral("%1을 임시 저장하지 못했습니다. %2")
                            .arg(whatOf(draft.identity.kind), e.message()));
    }
}

std::optional<Draft> Drafts::read(const DraftIdentity &identity) const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    refuseLinkedFolder(m_folder);
    const QString path = pathOf(identity);
    if (!present(path))
        return std::nullopt;
    return decode(readRegularFile(path, identity), identity);
}

bool Drafts::remove(const DraftIdentity &identity) const
{
    if (m_folder.isEmpty() || QFileInfo(m_folder).isSymLink())
        return false;
    return QFile::remove(pathOf(identity));
}

QString Drafts::moveAside(const DraftIdentity &identity) const
{
    refuseLinkedFolder(m_folder);
    const QString path = pathOf(identity);
    if (!present(path))
        return QString();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QString target = path + QStringLiteral(".rejected-") + stamp;
    for (int n = 2; present(target); ++n)
        target = path + QStringLiteral(".rejected-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, target))
        throw MaruError(QStringLiteral("임시 저장 파일을 옮기지 못했습니다. (%1)").arg(path));
    return target;
}

DraftLock::DraftLock(const QString &path)
    : m_lock(path)
{
    m_lock.setStaleLockTime(kStaleMs);
}

DraftLock::Result DraftLock::tryLock()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Held;
    if (m_lock.error() != QLockFile::LockFailedError)
        return Result::NotPossible;
    // The lock of a copy that is gone is taken over only where a guard file can be written
    // beside it: not on a full disk. Such a lock holds nothing all the same.
    if (holderIsGone())
        return Result::NotPossible;
    return Result::HeldElsewhere;
}

bool DraftLock::holderIsGone() const
{
    qint64 pid = 0;
    QString host;
    if (!m_lock.getLockInfo(&pid, &host, nullptr) || host != QSysInfo::machineHostName())
        return false;
#if defined(Q_OS_UNIX)
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    return false;
#endif
}

void DraftLock::refresh()
{
    if (!m_lock.isLocked())
        return;
    QFile file(m_lock.fileName());
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}
