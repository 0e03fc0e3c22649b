#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QString>

#include "platform/MaruError.h"

#include <optional>

// Drafts that survive a crash: while an answer or a correction has unsaved changes, the
// workspace keeps what its save would send in a file of the user's own, so that work lost to
// a crash, a power cut or a killed program comes back the next time the same answer or
// correction opens. One file per answer or correction; a successful save removes it.
//
// A draft holds the record packet the save would send and what identifies it, never the
// password. Files are written whole (platform/WholeFile.h: a new draft replaces the old one
// only once it is on disk, so a full disk keeps the old one) and readable by their owner only
// (0600). The program makes the folder with mode 0700 when it is not there; a folder that is
// there already is used as it is (its mode is never changed), and a drafts folder that is a
// symbolic link is refused. Only regular files are read, never waiting on one (a FIFO).
//
// One running copy of the program keeps the draft of an answer or correction: the one that
// holds its lock (DraftLock, "<file name>.lock" beside the draft).
//
// File layout: the line "MARUCLASS-DRAFT 1", one line of JSON (identity, time, the title or
// point text, the packet's size and SHA-1) and then the packet's bytes exactly as they are.
enum class DraftKind { Answer, Correction };

struct DraftIdentity {
    DraftKind kind = DraftKind::Answer;
    QString studentNo;
    QString teacherNo; // empty for a pupil's answer
    QString answerUrl;

    // The draft's file name: the SHA-1 (hex) of kind, numbers and address, then ".draft".
    QString fileName() const;

    friend bool operator==(const DraftIdentity &, const DraftIdentity &) = default;
};

struct Draft {
    DraftIdentity identity;
    QDateTime written;    // UTC; write() stamps the current time when it is not set
    QByteArray packet;    // the XML data packet the save would send
    QString title;        // answer: the title sent with it
    QString reportPoint;  // correction: the text of the point box
};

// The drafts folder cannot be used: it is a symbolic link or not a folder. Nothing is kept.
class DraftsFolderError : public MaruError {
public:
    using MaruError::MaruError;
};

class Drafts {
public:
    // The program keeps its drafts in <application data>/drafts; tests give a folder.
    explicit Drafts(QString folder = defaultFolder());
    static QString defaultFolder();

    const QString &folder() const { return m_folder; }
    QString pathOf(const DraftIdentity &identity) const;
    QString lockPathOf(const DraftIdentity &identity) const;

    // Makes the folder when it is not there (mode 0700). Raises DraftsFolderError for a folder
    // that is a symbolic link or no folder, MaruError when it cannot be made.
    void prepareFolder() const;

    // Writes (or replaces) the draft of its identity. Raises MaruError when the file cannot be
    // written whole (a full disk); the draft written before, if any, then stays as it was.
    void write(const Draft &draft) const;
    // The draft of `identity`; nothing when there is none. Raises MaruError with a message for
    // the user when the file is damaged, is no regular file, or belongs to another answer or
    // correction; DraftsFolderError when the folder is refused.
    std::optional<Draft> read(const DraftIdentity &identity) const;
    // Removes the draft; true when there was one. Nothing is removed from a refused folder.
    bool remove(const DraftIdentity &identity) const;
    // Renames the draft to "<name>.rejected-<time>" beside it (never deletes it). Returns the
    // new path, or an empty text when there was no draft. Raises MaruError when the rename fails.
    QString moveAside(const DraftIdentity &identity) const;

    // The file's bytes and back; decode raises as read() does.
    static QByteArray encode(const Draft &draft);
    static Draft decode(const QByteArray &bytes, const DraftIdentity &expected);

private:
    QString m_folder;
};

// Which running copy of the program keeps the draft of an answer or correction. The lock names
// the process that holds it; a lock whose process is gone (a crash, a killed program, a
// restart of the machine) is taken over at once. A lock that is not refreshed for kStaleMs
// (one of another machine sharing the folder, or of a process number taken by another program)
// is taken over too: its holder refreshes it every kRefreshMs.
class DraftLock {
public:
    enum class Result {
        Held,          // this copy keeps the draft
        HeldElsewhere, // another running copy keeps it
        NotPossible,   // no lock could be made (a full disk, no rights): nothing to go by
    };
    static constexpr int kStaleMs = 10 * 60 * 1000;
    static constexpr int kRefreshMs = 60 * 1000;

    explicit DraftLock(const QString &path);
    Result tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    // Marks the lock as still held (its time of change).
    void refresh();

private:
    bool holderIsGone() const;

    QLockFile m_lock;
};
