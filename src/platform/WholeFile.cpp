#include "platform/WholeFile.h"

#include "platform/MaruError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace {

std::filesystem::path fsPath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Below this much free space a failed write is taken for a full disk (the system's error code
// says so on Unix; elsewhere it is all there is to go by).
constexpr qint64 kNearlyFull = 1024 * 1024;

bool diskFull(int error, const QString &folder)
{
#if defined(Q_OS_UNIX)
    if (error == ENOSPC || error == EDQUOT)
        return true;
#else
    Q_UNUSED(error);
#endif
    QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kNearlyFull;
}

bool syncFile(QFile &file)
{
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    // Qt may keep a native handle only (no C runtime descriptor to commit): then it is left to
    // the system to write the file out.
    const int fd = file.handle();
    return fd < 0 || ::_commit(fd) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// The rename into the folder survives a power cut only once the folder is synced too. A
// failure here changes nothing the caller could act on: the new file is already in place.
void syncFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

WholeFileWriter::WholeFileWriter(QString path)
    : WholeFileWriter(std::move(path), Options{})
{
}

WholeFileWriter::WholeFileWriter(QString path, Options options)
    : m_path(std::move(path))
    , m_options(options)
{
}

WholeFileWriter::~WholeFileWriter()
{
    if (!m_done)
        discard();
}

void WholeFileWriter::open()
{
    if (m_file.isOpen() || m_done)
        throw MaruError(
            QStringLiteral("파일을 이미 쓰고 있습니다. (%1)").arg(QDir::toNativeSeparators(m_path)));
    std::optional<QFile::Permissions> permissions = m_options.permissions;
    if (!permissions) {
        const QFileInfo old(m_path);
        if (old.isFile())
            permissions = old.permissions();
    }
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
    for (int attempt = 0; attempt < 16 && !m_file.isOpen(); ++attempt) {
        m_file.setFileName(QStringLiteral("%1.%2.part")
                               .arg(m_path)
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (permissions)
            m_file.open(mode, *permissions);
        else
            m_file.open(mode);
    }
    if (!m_file.isOpen()) {
        const int error = errno;
        const QString reason = m_file.errorString();
        m_file.setFileName(QString());
        failWrite(reason, error);
    }
    m_written = 0;
    m_finished = false;
}

void WholeFileWriter::write(QByteArrayView bytes)
{
    if (!m_file.isOpen() || m_finished)
        throw MaruError(
            QStringLiteral("파일이 열려 있지 않습니다. (%1)").arg(QDir::toNativeSeparators(m_path)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            failWrite(m_file.errorString(), errno);
        done += n;
    }
    m_written += done;
}

void WholeFileWriter::finish()
{
    if (m_finished)
        return;
    if (!m_file.isOpen())
        throw MaruError(
            QStringLiteral("파일이 열려 있지 않습니다. (%1)").arg(QDir::toNativeSeparators(m_path)));
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        failWrite(m_file.errorString(), errno);
    // What the disk holds, asked of the system: not what the writes claimed.
    const qint64 onDisk = m_file.size();
    if (onDisk != m_written)
        fail(QStringLiteral("파일의 크기가 맞지 않습니다."),
            QStringLiteral("%1 / %2 바이트").arg(onDisk).arg(m_written));
    if (m_options.expectedSize && m_written != *m_options.expectedSize)
        fail(QStringLiteral("파일의 크기가 맞지 않습니다."),
            QStringLiteral("%1 / %2 바이트").arg(m_written).arg(*m_options.expectedSize));
    if (!syncFile(m_file))
        failWrite(QString::fromLocal8Bit(std::strerror(errno)), errno);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        failWrite(m_file.errorString(), errno);
    m_finished = true;
}

void WholeFileWriter::commit()
{
    finish();
    std::error_code code;
    std::filesystem::rename(fsPath(m_file.fileName()), fsPath(m_path), code);
    if (code)
        failWrite(QString::fromLocal8Bit(code.message()), code.value());
    m_done = true;
    syncFolder(QFileInfo(m_path).absolutePath());
}

void WholeFileWriter::release()
{
    m_file.close();
    m_done = true;
}

void WholeFileWriter::discard()
{
    m_file.close();
    if (!m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
}

void WholeFileWriter::failWrite(const QString &systemError, int error)
{
    // Asked before the temporary file goes: its blocks still count as used.
    const bool full = diskFull(error, QFileInfo(m_path).absolutePath());
    fail(full ? QStringLiteral("저장 공간이 부족합니다.") : QStringLiteral("파일을 쓰지 못했습니다."),
        systemError);
}

void WholeFileWriter::fail(const QString &reason, const QString &detail)
{
    discard();
    m_done = true;
    throw MaruError(QStringLiteral("%1 (%2: %3)").arg(reason, QDir::toNativeSeparators(m_path), detail));
}

void writeWholeFile(const QString &path, QByteArrayView bytes, WholeFileWriter::Options options)
{
    WholeFileWriter writer(path, options);
    writer.open();
    writer.write(bytes);
    writer.commit();
}

bool renameOver(const QString &from, const QString &to, QString &error)
{
    std::error_code code;
    std::filesystem::rename(fsPath(from), fsPath(to), code);
    if (code)
        error = QString::fromLocal8Bit(code.message());
    return !code;
}
