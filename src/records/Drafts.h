#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Drafts that survive a crash: while an answer or a correction has unsaved changes, the
// workspace keeps what its save would send in a file of the user's own, so that work lost to
// a crash, a power cut or a killed program comes back the next time the same answer or
// correction opens. One file per answer or correction; a successful save removes it.
//
// A draft holds the record packet the save would send and what identifies it, never the
// password. Files are written atomically (a temporary file, flushed, then renamed over the
// old one) and readable by their owner only (0600, in a folder of mode 0700).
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

class Drafts {
public:
    // The program keeps its drafts in <application data>/drafts; tests give a folder.
    explicit Drafts(QString folder = defaultFolder());
    static QString defaultFolder();

    const QString &folder() const { return m_folder; }
    QString pathOf(const DraftIdentity &identity) const;

    // Writes (or replaces) the draft of its identity. Raises MaruError when the file cannot be
    // written; the draft written before, if any, then stays as it was.
    void write(const Draft &draft) const;
    // The draft of `identity`; nothing when there is none. Raises MaruError with a message for
    // the user when the file is damaged or belongs to another answer or correction.
    std::optional<Draft> read(const DraftIdentity &identity) const;
    // Removes the draft; true when there was one.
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
