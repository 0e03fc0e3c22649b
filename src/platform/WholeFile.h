#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>

// Writing a file so that the path holds either the old file, untouched, or the new bytes,
// whole and on disk: never an empty or cut file. Every file the programs write goes through
// it (drafts, the command-line tool's outputs, PDF exports, the updater's program file).
//
// Why not QSaveFile: on a full disk a small write only fills Qt's buffer and succeeds; the
// no-space error comes when the buffer is flushed, and commit() still renames the empty file
// over the old one.
//
// In one call, for bytes already in memory:
//
//     writeWholeFile(path, bytes);                     // raises MaruError, the old file kept
//
// As the bytes arrive (a download streamed to disk):
//
//     WholeFileWriter out(path, {.permissions = ..., .expectedSize = contentLength});
//     out.open();                // a new temporary file beside `path`; `path` is not touched
//     out.write(chunk);          // as often as needed; every write is checked at once
//     out.commit();              // checked, synced, then renamed over `path` in one step
//
// commit() replaces `path` only after: every write succeeded; the file was flushed without
// error; the file on disk has exactly the size written (and the expected size, when given);
// and the file was synced to the disk. The rename is one step (a reader sees the old file or
// the new one), and on Unix the folder is synced after it so the rename survives a power cut.
//
// A caller that moves the file itself (e.g. keeps a backup of the old one first) calls
// finish() (every check and the sync, no rename), moves temporaryPath() where it belongs and
// then release(), so that the writer no longer removes it.
//
// Errors: any failure raises MaruError and removes the temporary file; `path` stays as it
// was. The message is the reason in Korean ("저장 공간이 부족합니다." for a full disk) with
// the system's text in brackets; callers put it in context (what was being written).
// A writer destroyed before commit() or release() removes its temporary file.
//
// The temporary file is "<path>.<8 hex digits>.part", created new (never an existing file
// followed), with the permissions asked for from its first byte on.
class WholeFileWriter {
public:
    struct Options {
        // The new file's permissions. Nothing: those of the file it replaces, or the system's
        // default for a new file when there is none.
        std::optional<QFile::Permissions> permissions;
        // The size the file must have when it is committed (a download's announced length).
        std::optional<qint64> expectedSize;
    };

    explicit WholeFileWriter(QString path);
    WholeFileWriter(QString path, Options options);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    void open();
    void write(QByteArrayView bytes);
    void finish();
    void commit();
    void release();

    const QString &path() const { return m_path; }
    QString temporaryPath() const { return m_file.fileName(); }
    qint64 written() const { return m_written; }

private:
    [[noreturn]] void failWrite(const QString &systemError, int error);
    [[noreturn]] void fail(const QString &reason, const QString &detail);
    void discard();

    QString m_path;
    Options m_options;
    QFile m_file;
    qint64 m_written = 0;
    bool m_finished = false;
    bool m_done = false;
};

// Writes bytes to path whole (see above). Raises MaruError; the old file then stays.
void writeWholeFile(const QString &path, QByteArrayView bytes, WholeFileWriter::Options options = {});

// Moves the file `from` over `to` in one step (a reader sees the old file or the new one).
// False with the system's reason in `error` when it could not; `to` is then as it was.
bool renameOver(const QString &from, const QString &to, QString &error);
