#pragma once

#include "platform/WholeFile.h"

#include <QByteArray>
#include <QFile>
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
    // "UPDATEKEY": the PEM public key whose signature a download must carry. Present whenever
    // the INI has the entry, also when its value is empty or not valid Base64 (then empty): a
    // key that cannot be used refuses every update, it never turns the check off.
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
    KeyUnusable,      // the versions differ but the configured key cannot be used: nothing is
                      // downloaded, an error box says why, the installed program is started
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

// The most each download of the update may hold: the version text, the signature and the
// digest are a few bytes; the program file goes to disk as it arrives, up to its limit.
namespace UpdateLimits {
inline constexpr qint64 kVersionBytes = 4 * 1024;
inline constexpr qint64 kSignatureBytes = 64 * 1024;
inline constexpr qint64 kDigestBytes = 4 * 1024;
inline constexpr qint64 kProgramBytes = 100 * 1024 * 1024;
} // namespace UpdateLimits

// A new program file beside the installed one (same disk, so that it can be moved over it in
// one step), written as the download arrives through the one writer of whole files
// (platform/WholeFile.h). It is removed again unless it was moved into place. Raises MaruError
// when it cannot be made.
class NewProgramFile {
public:
    explicit NewProgramFile(const UpdateSettings &settings);
    ~NewProgramFile();
    NewProgramFile(const NewProgramFile &) = delete;
    NewProgramFile &operator=(const NewProgramFile &) = delete;

    // Appends a piece of the program; false when it could not be kept (writeError() says why).
    bool write(const char *data, qint64 size);
    QString writeError() const { return m_writeError; }
    // Checks and syncs what was written (its errors raised) and maps it for reading: the
    // bytes stay in the file, not in the program's memory.
    QByteArray finish();
    // Lets go of the file (Windows refuses to move a file that is still open).
    void close();
    QString path() const { return m_writer.temporaryPath(); }
    void moved() { m_writer.release(); }

private:
    WholeFileWriter m_writer;
    QFile m_read;
    uchar *m_map = nullptr;
    QString m_writeError;
};

// Closes the new file, copies the old program to "maruclass.bak" (replacing an older backup),
// then moves the new file over the program in one step. Raises MaruError when that fails; the
// old program is then in place (put back from the backup if need be) and the new file is
// removed.
void replaceProgram(const UpdateSettings &settings, NewProgramFile &program, const FileMover &move = moveFileOver);
// The same with the program's bytes, written to a new file first.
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
    void download(const UpdateSettings &settings, NewProgramFile &file);
    void checkSigned(const UpdateSettings &settings, const QByteArray &program);
    void checkWhole(const UpdateSettings &settings, const QByteArray &program, std::optional<qint64> announced);

    HttpTransfer &m_http;
    Launcher m_launcher;
    QString m_detail;
};
