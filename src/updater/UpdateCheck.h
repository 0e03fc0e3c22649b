#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class HttpTransfer;
class IniFile;

// The files of the update, all in the updater's own folder.
namespace UpdateFiles {
#if defined(Q_OS_WIN)
inline constexpr const char *kProgram = "maruclass.exe";
#else
inline constexpr const char *kProgram = "maruclass";
#endif
inline constexpr const char *kBackup = "maruclass.bak";
inline constexpr const char *kIni = "maruclass.ini";
} // namespace UpdateFiles

// What the updater works with: its folder and "maruclass.ini" read from there.
struct UpdateSettings {
    QString dir;       // the updater's folder
    QString exePath;   // the main program in it
    QString updateUrl; // "UPDATE": the version text; empty when not configured
    QString exeUrl;    // "EXE": the program file; empty when not configured
    // "UPDATEKEY": the PEM public key whose signature a download must carry. Present (possibly
    // empty, when the value is not valid Base64) whenever the INI names a key.
    std::optional<QByteArray> publicKeyPem;

    // Where the server may announce what a download must hold: the detached signature and
    // the SHA-256 digest of the program file.
    QString signatureUrl() const { return exeUrl + QStringLiteral(".sig"); }
    QString digestUrl() const { return exeUrl + QStringLiteral(".sha256"); }

    QString backupPath() const;

    // Why the program in dir cannot be replaced by this user, or nothing when it can: a
    // program installed by the system's package manager (below /usr, /usr/local aside) is
    // brought up to date by packages only, and a folder the user cannot write to (a
    // system-wide install) by its administrator.
    QString whyNotReplaceable() const;

    // Reads section "CONFIG" of dir/maruclass.ini; every value is Base64.
    static UpdateSettings read(const QString &dir);
    static UpdateSettings fromIni(const QString &dir, const IniFile &ini);
};

enum class UpdateOutcome {
    StartedInstalled, // the versions were equal (or no update is configured): program started
    StartedUpdated,   // the program was replaced and the new one started
    CheckFailed,      // the version request failed: error box, nothing touched or started
    DownloadRejected, // the download failed or was refused: installed program kept and started
    NotReplaceable,   // a new version exists, but this user cannot replace the program (a
                      // system-wide install): notice, installed program started
    ReplaceFailed,    // the program file could not be replaced: error box, old program kept
    StartFailed,      // the program could not be started: error box
};

// Whether the updater window closes after this outcome (it stays open after an error box
// about the version request or the program file, so the user sees where it stopped).
bool closesWindow(UpdateOutcome outcome);

// The update check, without a window:
//   1. GET the version text; on failure an error box and nothing else.
//   2. Equal to the installed program's file version (exact text, a trailing line break
//      included): start the program. Different, but the program cannot be replaced here
//      (UpdateSettings::whyNotReplaceable): a notice says so, and the program is started.
//   3. Otherwise download the program file. It replaces the installed one only when it is an
//      executable of this platform and something shows that it arrived whole and unchanged:
//      - with a key configured: a valid detached signature at the program address + ".sig",
//        and the version inside the signed file is not older than the installed one (so an
//        old signed build cannot be brought back);
//      - without a key: its length as the server announced it, or, when the transfer gave no
//        length (chunked, compressed, cut off), a SHA-256 digest at the program address +
//        ".sha256" (hex, as sha256sum writes it) that matches.
//      Anything else replaces nothing, and the installed program is started as it is.
//   4. Replace the program (replaceProgram below).
//   5. Start the program with the launch-file path as its one argument.

// Moves the file from over the file to in one step, replacing it; false with a reason when
// that is not possible.
using FileMover = std::function<bool(const QString &from, const QString &to, QString &error)>;
bool moveFileOver(const QString &from, const QString &to, QString &error);

// Writes program to a new file beside the installed one, flushed to disk and closed (Windows
// refuses to move a file that is still open), copies the old program to "maruclass.bak"
// (replacing an older backup), then moves the new file over the program in one step. Raises
// MaruError when that fails; the old program is then in place (put back from the backup if
// need be) and no new file is left behind.
void replaceProgram(const UpdateSettings &settings, const QByteArray &program, const FileMover &move = moveFileOver);

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // Starts program with arguments, without a shell; false when it could not be started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    UpdateCheck(HttpTransfer &http, Launcher launcher, QObject *parent = nullptr);

    UpdateOutcome run(const UpdateSettings &settings, const QString &launchPath);

    // Why the last run did not update (also for outcomes that show no message).
    const QString &detail() const { return m_detail; }

    // The real launcher: QProcess::startDetached, no working folder.
    static bool startProgram(const QString &program, const QStringList &arguments);

signals:
    // The versions differ and the program download begins.
    void downloadStarting();

private:
    UpdateOutcome start(const UpdateSettings &settings, const QString &launchPath, UpdateOutcome outcome);
    QByteArray download(const UpdateSettings &settings);
    void checkSigned(const UpdateSettings &settings, const QByteArray &program);
    void checkWhole(const UpdateSettings &settings, const QByteArray &program, std::optional<qint64> announced);

    HttpTransfer &m_http;
    Launcher m_launcher;
    QString m_detail;
};
