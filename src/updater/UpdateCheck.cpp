/*
 * Decides at start-up whether the program beside the updater needs a newer copy from the server,
 * fetches and vets that copy, swaps it in, and then launches the program on the launch file.
 * UpdateSettings comes from the INI file and carries the addresses and key. UpdateCheck::run
 * drives the steps in order: version request, key and folder checks, download, verification,
 * replacement, start. Every request goes through the one HttpTransfer, so each sets its own body
 * limit first. NewProgramFile holds the download on disk beside the program, and replaceProgram
 * closes it before moving it over the old file. m_detail keeps the reason for the last run's
 * result.
 */
#include "updater/UpdateCheck.h"

#include "platform/Base64.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "updater/ExecutableFormat.h"
#include "updater/FileVersion.h"
#include "platform/Guard.h"
#include "net/HttpTransfer.h"
#include "platform/IniFile.h"
#include "platform/InstallLayout.h"
#include "platform/MaruError.h"
#include "updater/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>

namespace {

// The one INI section that fromIni reads all keys from.
constexpr const char *kSection = "CONFIG";

// Every failure to create, write or move the new program file goes through this, so the message
// names the path in native separators, followed by the underlying reason.
MaruError cannotCreate(const QString &path, const QString &reason)
{
    return MaruError(QStringLiteral("프로그램 파일을 만들 수 없습니다.\n%1\n%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QString UpdateSettings::backupPath() const
{
    return QDir(dir).filePath(QString::fromLatin1(UpdateFiles::kBackup));
}

QString UpdateSettings::whyNotReplaceable() const
{
    // canonicalFilePath is empty when the folder cannot be resolved, for example when it does not
    // exist; the cleaned absolute path then keeps the /usr test working on the text alone.
    QString folder = QFileInfo(dir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(dir).absolutePath());
#if defined(Q_OS_UNIX)
    // Example: "/usr" and "/usr/bin" count as packaged, "/usr/local/bin" does not, and "/usrx"
    // does not because it neither equals "/usr" nor starts with "/usr/".
    const bool packaged = (folder == QLatin1String("/usr") || folder.startsWith(QLatin1String("/usr/")))
        && folder != QLatin1String("/usr/local") && !folder.startsWith(QLatin1String("/usr/local/"));
    if (packaged)
        return QStringLiteral("이 컴퓨터의 프로그램은 시스템 패키지로 설치되어 있어(%1) 업데이트 프로그램이 바꿀 수 없습니다.")
            .arg(QDir::toNativeSeparators(folder));
#endif
    // Whether a new program file could be put beside the old one, as the replacement does.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("maruclass.XXXXXX.probe")));
    // The probe file is removed again when probe goes out of scope, since QTemporaryFile removes
    // its file by default.
    if (!probe.open())
        return QStringLiteral("프로그램 폴더(%1)에 쓸 수 없어 업데이트 프로그램이 프로그램을 바꿀 수 없습니다.")
            .arg(QDir::toNativeSeparators(folder));
    // An empty string means the program can be replaced; run tests it with isEmpty.
    return QString();
}

UpdateSettings UpdateSettings::read(const QString &dir)
{
    // read only finds and loads the file; fromIni does all the interpreting, so it can be given an
    // IniFile directly.
    return fromIni(dir, IniFile::load(InstallLayout::configFile(dir, QString::fromLatin1(UpdateFiles::kIni))));
}

UpdateSettings UpdateSettings::fromIni(const QString &dir, const IniFile &ini)
{
    const QString section = QString::fromLatin1(kSection);
    UpdateSettings s;
    s.dir = dir;
    // exePath is always dir plus the fixed program name and never comes from the INI file.
    s.exePath = QDir(dir).filePath(QString::fromLatin1(UpdateFiles::kProgram));
    // A missing key has no address to fall back on: the update is then skipped.
    s.updateUrl = ini.base64Text(section, QStringLiteral("UPDATE"), QString());
    s.exeUrl = ini.base64Text(section, QStringLiteral("EXE"), QString());
    // The optional is filled whenever the key is present: a value that fails to decode becomes an
    // empty array, which isUsableKey later rejects, so the signature check stays on.
    if (const auto key = ini.value(section, QStringLiteral("UPDATEKEY")))
        s.publicKeyPem = Base64::decode(key->trimmed()).value_or(QByteArray());
    return s;
}

bool closesWindow(UpdateOutcome outcome)
{
    // Only these two error outcomes keep the window open; every other outcome, StartFailed
    // included, closes it.
    return outcome != UpdateOutcome::CheckFailed && outcome != UpdateOutcome::ReplaceFailed;
}

// Only a reference to http is kept, so the HttpTransfer must outlive this object.
UpdateCheck::UpdateCheck(HttpTransfer &http, Launcher launcher, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_launcher(std::move(launcher))
{
}

bool UpdateCheck::startProgram(const QString &program, const QStringList &arguments)
{
    // The child is detached, so it goes on running after the updater exits.
    return QProcess::startDetached(program, arguments);
}

UpdateOutcome UpdateCheck::run(const UpdateSettings &settings, const QString &launchPath)
{
    // Cleared so that detail() reports only this run.
    m_detail.clear();
    // With either address missing, nothing is requested; the installed program starts and detail()
    // still says why.
    if (settings.updateUrl.isEmpty() || settings.exeUrl.isEmpty()) {
        m_detail = QStringLiteral("업데이트 주소가 설정되어 있지 않습니다.");
        return start(settings, launchPath, UpdateOutcome::StartedInstalled);
    }

    QString latest;
    try {
        // The limit is set before every request because the same transfer serves all of them with
        // different caps.
        m_http.setMaxBodySize(UpdateLimits::kVersionBytes);
        // The comparison is on exact text: a server answer of "1.2.3\n" against an installed
        // "1.2.3" counts as different and leads on to a download.
        latest = Cp949::decode(m_http.get(settings.updateUrl));
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        Dialogs::current().error(m_detail);
        return UpdateOutcome::CheckFailed;
    }
    const QString installed = FileVersion::ofFile(settings.exePath);
    if (latest == installed)
        return start(settings, launchPath, UpdateOutcome::StartedInstalled);

    // Only a key entry that is present but unusable lands here; with no entry at all, the length
    // or digest checks apply instead.
    if (settings.publicKeyPem && !UpdateSignature::isUsableKey(*settings.publicKeyPem)) {
        // Fail closed: with a key configured, no program replaces the installed one unless
        // that key vouches for it.
        m_detail = QStringLiteral("업데이트 서명 키(UPDATEKEY)가 비어 있거나 읽을 수 없어 새 프로그램으로 바꾸지 "
                                  "않았습니다. 설치된 프로그램을 실행합니다. maruclass.ini의 UPDATEKEY를 확인해 주세요.");
        const UpdateOutcome outcome = start(settings, launchPath, UpdateOutcome::KeyUnusable);
        // If the launch fails, start shows its own box with this reason appended, so the key box
        // is shown only when the launch succeeded, which avoids two boxes.
        if (outcome == UpdateOutcome::KeyUnusable)
            Dialogs::current().error(m_detail);
        return outcome;
    }

    // Nothing is downloaded that could not take the old program's place.
    if (const QString why = settings.whyNotReplaceable(); !why.isEmpty()) {
        // The server's text is cut to 40 characters before it is shown in the notice.
        const QString offered = latest.trimmed().left(40);
        m_detail = why;
        Dialogs::current().notice(
            QStringLiteral("%1\n\n새 버전(%2)은 컴퓨터 관리자가 설치해야 합니다. 지금은 설치된 프로그램(%3)으로 시작합니다.")
                .arg(why, offered, installed.isEmpty() ? QStringLiteral("버전 정보 없음") : installed),
            QStringLiteral("안내"));
        return start(settings, launchPath, UpdateOutcome::NotReplaceable);
    }

    // Emitted only after the version, key and folder checks have all passed.
    emit downloadStarting();
    // Held in an optional so it can be built inside its own try and destroyed explicitly before
    // the launch.
    std::optional<NewProgramFile> program;
    try {
        // Constructing it opens the new file beside the program; if that fails, nothing has been
        // downloaded.
        program.emplace(settings);
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        Dialogs::current().error(m_detail);
        return UpdateOutcome::ReplaceFailed;
    }
    try {
        download(settings, *program);
    } catch (...) {
        // The installed program is untouched: the pupil goes on with it while the server
        // offers a file that cannot be used.
        m_detail = errorMessage(std::current_exception());
        // Destroys the new file's object, with its mapping and read handle, before the installed
        // program is started.
        program.reset();
        // No error box here: the reason is shown only if the launch itself then fails.
        return start(settings, launchPath, UpdateOutcome::DownloadRejected);
    }

    try {
        // From here on the checks have passed, and the file on disk is what gets moved into place.
        replaceProgram(settings, *program);
    } catch (...) {
        m_detail = errorMessage(std::current_exception());
        Dialogs::current().error(m_detail);
        return UpdateOutcome::ReplaceFailed;
    }
    return start(settings, launchPath, UpdateOutcome::StartedUpdated);
}

UpdateOutcome UpdateCheck::start(const UpdateSettings &settings, const QString &launchPath, UpdateOutcome outcome)
{
    // The launch-file path is passed as the one and only argument.
    if (m_launcher(settings.exePath, {launchPath}))
        return outcome;
    QString message = QStringLiteral("프로그램을 실행할 수 없습니다.\n%1").arg(QDir::toNativeSeparators(settings.exePath));
    // Only these two outcomes add the earlier reason, because in them a newer version was
    // available and was not installed.
    if ((outcome == UpdateOutcome::DownloadRejected || outcome == UpdateOutcome::KeyUnusable) && !m_detail.isEmpty())
        message += QStringLiteral("\n\n") + m_detail; // why no new program took its place
    m_detail = message;
    Dialogs::current().error(m_detail);
    return UpdateOutcome::StartFailed;
}

void UpdateCheck::download(const UpdateSettings &settings, NewProgramFile &file)
{
    // Written to the new file as it arrives, never held whole in memory.
    m_http.setMaxBodySize(UpdateLimits::kProgramBytes);
    try {
        // The callback passes on write's false when a piece could not be written to disk.
        m_http.getTo(settings.exeUrl, [&file](const char *data, qint64 size) { return file.write(data, size); });
    } catch (const MaruError &) {
        // A full disk says so, not only that the download stopped.
        if (!file.writeError().isEmpty())
            throw cannotCreate(settings.exePath, file.writeError());
        // Any other transfer error is passed on unchanged.
        throw;
    }
    // The returned array is a view on the mapped file and stays valid only until the file is
    // closed.
    const QByteArray program = file.finish();
    // The length the server announced for the bytes as they were sent. A body without one ends
    // where the connection ends, also when it breaks off; a compressed body's length is not
    // that of the program.
    std::optional<qint64> announced;
    bool ok = false;
    // The headers come from the last reply, which is the program download, because no other
    // request has run since.
    const qint64 length = m_http.lastReplyHeader("Content-Length").trimmed().toLongLong(&ok);
    const QByteArray encoding = m_http.lastReplyHeader("Content-Encoding").trimmed();
    // Example: "Content-Length: 1048576" with no encoding, or with "identity", gives announced =
    // 1048576; with "gzip", no length is used.
    if (ok && (encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0))
        announced = length;

    if (program.isEmpty())
        throw MaruError(QStringLiteral("받은 프로그램 파일이 비어 있습니다."));
    // This refuses a download that is not an executable for this computer's platform before any
    // signature or length check runs.
    if (!isExecutableFor(program, ExecutablePlatform::host()))
        throw MaruError(QStringLiteral("받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아닙니다."));
    // With a key configured, the signature is the only check; the length and digest are not
    // consulted.
    if (settings.publicKeyPem)
        checkSigned(settings, program);
    else
        checkWhole(settings, program, announced);
}

void UpdateCheck::checkSigned(const UpdateSettings &settings, const QByteArray &program)
{
    // The signature covers every byte, so it also shows the file arrived whole.
    m_http.setMaxBodySize(UpdateLimits::kSignatureBytes);
    // A failed request throws here, and run treats that as a rejected download.
    const QByteArray signature = m_http.get(settings.signatureUrl());
    if (!UpdateSignature::verify(*settings.publicKeyPem, program, signature))
        throw MaruError(QStringLiteral("받은 프로그램 파일의 서명이 올바르지 않습니다."));
    // The version inside the signed bytes is signed with them: an older signed build must
    // not come back in place of a newer one.
    const auto offered = FileVersion::fromImage(program);
    if (!offered)
        throw MaruError(QStringLiteral("받은 프로그램 파일에 버전 정보가 없습니다."));
    // When the installed program's version cannot be read, for example because the file is
    // missing, any signed version is accepted.
    const auto installed = FileVersion::numbersOfFile(settings.exePath);
    // An equal version passes; only a strictly older one is refused.
    if (installed && *offered < *installed)
        throw MaruError(QStringLiteral("받은 프로그램(%1)이 설치된 프로그램(%2)보다 오래된 버전입니다.")
                            .arg(FileVersion::text(*offered), FileVersion::text(*installed)));
}

void UpdateCheck::checkWhole(const UpdateSettings &settings, const QByteArray &program, std::optional<qint64> announced)
{
    // An exact match with the announced length is enough on its own.
    if (announced && program.size() == *announced)
        return;
    // No length to go by (or one that does not match): only a digest the server announces
    // shows whether these are the bytes it meant to send.
    QByteArray digest;
    try {
        // "<64 hex digits>  <file name>", as sha256sum writes it.
        m_http.setMaxBodySize(UpdateLimits::kDigestBytes);
        // simplified collapses runs of whitespace, and the first token is the hex; with no space
        // at all, the whole body is taken.
        const QByteArray hex = m_http.get(settings.digestUrl()).simplified().split(' ').value(0);
        // The cast to uchar keeps isxdigit defined for bytes above 127.
        const bool isHex = std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); });
        // Anything other than exactly 64 hex digits is treated as if no digest had been announced.
        if (hex.size() == 64 && isHex)
            digest = QByteArray::fromHex(hex);
    } catch (...) {
        // Any failure to fetch the digest counts as no digest, not as an error of its own.
        digest.clear(); // no digest announced
    }
    // Example: 900 bytes received against an announced 1000 gives "(900 / 1000 바이트)"; with no
    // announced length, the second message is used.
    if (digest.isEmpty()) {
        if (announced)
            throw MaruError(QStringLiteral("프로그램 파일을 끝까지 받지 못했습니다. (%1 / %2 바이트)")
                                .arg(program.size())
                                .arg(*announced));
        throw MaruError(QStringLiteral("프로그램 파일을 끝까지 받았는지 확인할 수 없습니다. (길이가 알려지지 않았습니다)"));
    }
    // Both sides are the raw 32-byte SHA-256 values, after fromHex.
    if (QCryptographicHash::hash(program, QCryptographicHash::Sha256) != digest)
        throw MaruError(QStringLiteral("받은 프로그램 파일이 서버가 알린 내용과 다릅니다. (%1 바이트)").arg(program.size()));
}

bool moveFileOver(const QString &from, const QString &to, QString &error)
{
    // Delegates to renameOver, so a caller can swap in another mover through FileMover.
    return renameOver(from, to, error);
}

namespace {

QFile::Permissions programPermissions(const QString &exePath)
{
    // For a first install, the permissions are rwxr-xr-x.
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (QFileInfo(exePath).isFile())
        permissions = QFile::permissions(exePath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return permissions;
}

} // namespace

NewProgramFile::NewProgramFile(const UpdateSettings &settings)
    : m_writer(settings.exePath, {.permissions = programPermissions(settings.exePath)})
{
    try {
        m_writer.open();
    } catch (const MaruError &e) {
        // Opening errors are reworded to name the program path.
        throw cannotCreate(settings.exePath, e.message());
    }
}

NewProgramFile::~NewProgramFile()
{
    // This releases the mapping and the read handle; m_writer is destroyed after this body runs.
    close();
}

bool NewProgramFile::write(const char *data, qint64 size)
{
    try {
        // Errors are stored rather than thrown, because this runs inside the download callback,
        // which can only return a bool.
        m_writer.write(QByteArrayView(data, size));
        return true;
    } catch (const MaruError &e) {
        m_writeError = e.message();
        return false;
    }
}

QByteArray NewProgramFile::finish()
{
    try {
        m_writer.finish();
    } catch (const MaruError &e) {
        // Errors from checking and syncing what was written surface here, before anything is read
        // back.
        throw cannotCreate(m_writer.path(), e.message());
    }
    // The file is read back from the temporary path, because it has not been moved yet.
    m_read.setFileName(m_writer.temporaryPath());
    if (!m_read.open(QIODevice::ReadOnly))
        throw cannotCreate(m_read.fileName(), m_read.errorString());
    const qint64 size = m_read.size();
    // An empty file gives an empty array without a mapping, and download then refuses it as empty.
    if (size == 0)
        return QByteArray();
    m_map = m_read.map(0, size);
    if (!m_map)
        throw cannotCreate(m_read.fileName(), m_read.errorString());
    // fromRawData does not copy, so the array points into the mapping and must not be used after
    // close.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_map), qsizetype(size));
}

void NewProgramFile::close()
{
    if (m_map) {
        m_read.unmap(m_map);
        m_map = nullptr;
    }
    m_read.close();
}

void replaceProgram(const UpdateSettings &settings, const QByteArray &program, const FileMover &move)
{
    NewProgramFile file(settings);
    // This overload writes the whole array as a single piece.
    if (!file.write(program.constData(), program.size()))
        throw cannotCreate(settings.exePath, file.writeError());
    // The mapping that finish returns is not needed here; the call is made for its checks and
    // sync.
    file.finish();
    replaceProgram(settings, file, move);
}

void replaceProgram(const UpdateSettings &settings, NewProgramFile &program, const FileMover &move)
{
    const QString exePath = settings.exePath;
    const QString backup = settings.backupPath();
    // Whether an old program existed decides both the backup and any restore.
    const bool hadOld = QFileInfo(exePath).isFile();
    // Closing first is required because Windows will not move an open file; any array returned by
    // finish is invalid from here on.
    program.close();

    if (hadOld) {
        // QFile::copy does not overwrite an existing file, so an older backup is removed first.
        QFile::remove(backup);
        if (!QFile::copy(exePath, backup))
            throw MaruError(QStringLiteral("이전 프로그램을 보관할 수 없습니다.\n%1").arg(QDir::toNativeSeparators(backup)));
    }

    // One step from the old program to the new one; a failure leaves the old file in place.
    QString error;
    if (!move(program.path(), exePath, error)) {
        // The backup is copied back only when the failed move left no program at exePath.
        if (hadOld && !QFileInfo::exists(exePath))
            QFile::copy(backup, exePath);
        throw cannotCreate(exePath, error);
    }
    // Marks the file as moved into place, so it is not removed afterwards.
    program.moved();
}
