#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The teacher's own remarks, typed once and inserted into any comment by a key. One bank per
// user, in a plain file beside the drafts (owner-only) that can be copied to another machine:
// UTF-8, one remark a line, a line break inside a remark written as \n and a backslash as \\.
//
// Every change is written at once, whole (the old file stays when the disk is full). A file
// that cannot be read (too large, not text) is never overwritten: the bank then shows the
// starter remarks and refuses changes, with the reason.
//
// Errors are returned as the Korean text to show (empty: done); nothing here raises.
class RemarkBank {
public:
    // Longest remark, in code-page-949 bytes: what a mark's text may hold.
    static constexpr int kMaxBytes = 255;
    // Most remarks a bank keeps.
    static constexpr int kMaxRemarks = 500;
    // Largest file read.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // The bank of the file at path (not read yet).
    explicit RemarkBank(QString path);

    // The file of the current user: "remarks.txt" in the application's data folder.
    static QString defaultPath();
    // The remarks a new bank starts with.
    static QStringList starterRemarks();

    // Reads the file; a missing file gives the starter remarks (written at the first change).
    // Returns the reason when the file is there but cannot be used.
    QString load();

    const QStringList &remarks() const { return m_remarks; }
    QString path() const { return m_path; }
    // Why changes are refused (a file that could not be read); empty when they are taken.
    QString locked() const { return m_locked; }

    // Why text cannot be a remark (empty: it can): empty, too long, or a character that
    // code page 949 or a comment cannot hold.
    static QString refusal(const QString &text);

    // Each change checks, writes the file and returns the reason when it refused or could not
    // write (the bank then stays as it was).
    QString add(const QString &text);
    QString replace(int index, const QString &text);
    QString remove(int index);
    QString move(int from, int to);

    // Positions of the remarks that hold every word of the query (case and spacing aside),
    // in the bank's order; all of them for an empty query.
    QList<int> matching(const QString &query) const;

    // The file's bytes for a list of remarks, and the remarks a file's bytes hold.
    static QByteArray encode(const QStringList &remarks);
    static QStringList decode(const QByteArray &bytes);

private:
    QString commit(const QStringList &next);

    QString m_path;
    QStringList m_remarks;
    QString m_locked;
};
