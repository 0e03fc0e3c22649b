#include "updater/UpdateCheck.h"

#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "updater/ExecutableFormat.h"
#include "updater/FileVersion.h"
#include "platform/Guard.h"
#include "net/HttpTransfer.h"
#include "platform/IniFile.h"
#include "platform/MaruError.h"
#include "updater/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#  include <unistd.h>
#endif

namespace {

constexpr const char *kSection = "CONFIG";

std::filesystem::path fsPath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

MaruError cannotCreate(const QString &path, const QString &reason)
{
    return MaruError(QStringLiteral("프로그램 파일을 만들 수 없습니다.\n%1\n%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QString UpdateSettings::backupPath() const
{
    return QDir(dir).filePath(QString::fromLatin1(UpdateFiles::kBackup));
}

UpdateSettings UpdateSettings::read(const QString &dir)
{
    return fromIni(dir, IniFile::load(QDir(dir).filePath(QString::fromLatin1(UpdateFiles::kIni))));
}

UpdateSettings UpdateSettings::fromIni(const QString &dir, const IniFile &ini)
{
    const QString section = QString::fromLatin1(kSection);
    UpdateSettings s;
    s.dir = dir;
    s.exePath = QDir(dir).filePath(QString::fromLatin1(UpdateFiles::kProgram));
    // A missing key has no address to fall back on: the update is then skipped.
    s.updateUrl = ini.base64Text(section, QStringLiteral("UPDATE"), QString());
    s.exeUrl = ini.base64Text(section, QStringLiteral("EXE"), QString());
    const auto key = ini.value(section, QStringLiteral("UPDATEKEY"));
    if (key && !key->isEmpty())
        s.publicKeyPem = Base64::decode(*key).value_or(QByteArray());
    return s;
}

bool closesWindow(UpdateOutcome outcome)
{
    return outcome != UpdateOutcome::CheckFailed && outcome != UpdateOutcome::ReplaceFailed;
}

UpdateCheck::UpdateCheck(HttpTransfer &http, Launcher launcher, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_launcher(std::move(launcher))
{
}

bool UpdateCheck::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

UpdateOutcome UpdateCheck::run(const UpdateSettings &settings, const QString &launchPath)
{
    m_detail.clear();
    if (settings.updateUrl.isEmpty() || settings.exeUrl.isEmpty()) {
        m_detail = QStringLiteral("업데이트 주소가 설정되어 있지 않습니다.");
        return start(settings, launchPath, UpdateOutcome::StartedInstalled);
    }

    QString latest;
    try {
        latest = Cp949::decode(m_http.get(settings.updateUrl));
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        Dialogs::current().error(m_detail);
        return UpdateOutcome::CheckFailed;
    }
    if (latest == FileVersion::ofFile(settings.exePath))
        return start(settings, launchPath, UpdateOutcome::StartedInstalled);

    emit downloadStarting();
    QByteArray program;
    try {
        program = download(settings);
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        return UpdateOutcome::DownloadRejected;
    }

    try {
        install(settings, program);
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        Dialogs::current().error(m_detail);
        return UpdateOutcome::ReplaceFailed;
    }
    return start(settings, launchPath, UpdateOutcome::StartedUpdated);
}

UpdateOutcome UpdateCheck::start(const UpdateSettings &settings, const QString &launchPath, UpdateOutcome outcome)
{
    if (m_launcher(settings.exePath, {launchPath}))
        return outcome;
    m_detail = QStringLiteral("프로그램을 실행할 수 없습니다.\n%1").arg(QDir::toNativeSeparators(settings.exePath));
    Dialogs::current().error(m_detail);
    return UpdateOutcome::StartFailed;
}

QByteArray UpdateCheck::download(const UpdateSettings &settings)
{
    qint64 announced = 0;
    const auto watch = connect(&m_http, &HttpTransfer::workBegin, this, [&announced](qint64 total) { announced = total; });
    QByteArray program;
    try {
        program = m_http.get(settings.exeUrl);
    } catch (...) {
        disconnect(watch);
        throw;
    }
    disconnect(watch);

    if (program.isEmpty())
        throw MaruError(QStringLiteral("받은 프로그램 파일이 비어 있습니다."));
    if (announced > 0 && program.size() != announced)
        throw MaruError(QStringLiteral("프로그램 파일을 끝까지 받지 못했습니다. (%1 / %2 바이트)")
                            .arg(program.size())
                            .arg(announced));
    if (!isExecutableFor(program, ExecutablePlatform::host()))
        throw MaruError(QStringLiteral("받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아닙니다."));
    if (settings.publicKeyPem) {
        const QByteArray signature = m_http.get(settings.exeUrl + QStringLiteral(".sig"));
        if (!UpdateSignature::verify(*settings.publicKeyPem, program, signature))
            throw MaruError(QStringLiteral("받은 프로그램 파일의 서명이 올바르지 않습니다."));
    }
    return program;
}

void UpdateCheck::install(const UpdateSettings &settings, const QByteArray &program)
{
    const QString exePath = settings.exePath;
    const QString backup = settings.backupPath();
    const bool hadOld = QFileInfo(exePath).isFile();

    // The new program goes to a file of its own first: the old one stays untouched until
    // the new one is completely on disk.
    QTemporaryFile temp(QDir(settings.dir).filePath(QStringLiteral("maruclass.XXXXXX.new")));
    if (!temp.open())
        throw cannotCreate(exePath, temp.errorString());
    if (temp.write(program) != program.size() || !temp.flush())
        throw cannotCreate(exePath, temp.errorString());
#if defined(Q_OS_UNIX)
    if (::fsync(temp.handle()) != 0)
        throw cannotCreate(exePath, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (hadOld)
        permissions = QFile::permissions(exePath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    temp.setPermissions(permissions);
    temp.close();

    if (hadOld) {
        QFile::remove(backup);
        if (!QFile::copy(exePath, backup))
            throw MaruError(QStringLiteral("이전 프로그램을 보관할 수 없습니다.\n%1").arg(QDir::toNativeSeparators(backup)));
    }

    // One step from the old program to the new one; a failure leaves the old file in place.
    std::error_code error;
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(exePath), error);
    if (error) {
        if (hadOld && !QFileInfo::exists(exePath))
            QFile::copy(backup, exePath);
        throw cannotCreate(exePath, QString::fromLocal8Bit(error.message()));
    }
    temp.setAutoRemove(false);
}
