#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

// The stand-in server's storage, in SQLite (bound parameters only; WAL journal, so a server
// killed in the middle of a write leaves the database whole with every committed save).
//
//   users           number, salted password hash, current lecture key, role (pupil/teacher)
//   teacher_pupils  which teacher corrects which pupil's answers
//   answers         one saved answer packet per pupil, with its title and a count of saves
//   corrections     one correction per pupil: packet, thumbnail (JPEG), score, the teacher
//                   who filed it and whether it was submitted
//
// Numbers are the bytes the launch file carries (code page 949). Every method is safe to call
// from several threads.
//
// Typical set-up (as DemoData::seed does):
//   store.addUser("T100", "pw", "LK-T", CourseStore::Role::Teacher);
//   store.addUser("20260001", "pw", "LK-1");            // a pupil
//   store.assignPupil("T100", "20260001");
class CourseStore {
public:
    enum class Role { Pupil, Teacher };

    // ":memory:" for a store that lives as long as the object.
    explicit CourseStore(const QString &path);
    ~CourseStore();
    CourseStore(const CourseStore &) = delete;
    CourseStore &operator=(const CourseStore &) = delete;

    // Adds or replaces a user.
    void addUser(const QByteArray &number, const QByteArray &password, const QByteArray &lectureKey,
                 Role role = Role::Pupil);
    bool checkPassword(const QByteArray &number, const QByteArray &password) const;
    std::optional<Role> role(const QByteArray &number) const;
    std::optional<QByteArray> lectureKey(const QByteArray &number) const;
    void setLectureKey(const QByteArray &number, const QByteArray &key);

    // The teacher corrects the pupil's answers (both must exist with these roles).
    void assignPupil(const QByteArray &teacherNo, const QByteArray &studentNo);
    bool teaches(const QByteArray &teacherNo, const QByteArray &studentNo) const;

    // One save of a pupil with a lecture key, in one transaction: when key is the pupil's
    // current lecture key, the answer is stored and newKey becomes the lecture key; otherwise
    // nothing changes and false is returned. Of several saves with the same key exactly one
    // goes through.
    bool saveAnswerWithKey(const QByteArray &studentNo, const QByteArray &key, const QByteArray &newKey,
                           const QByteArray &packet, const QByteArray &title);
    // Stores an answer unconditionally (seeding).
    void saveAnswer(const QByteArray &studentNo, const QByteArray &packet, const QByteArray &title);
    std::optional<QByteArray> answer(const QByteArray &studentNo) const;
    std::optional<QByteArray> answerTitle(const QByteArray &studentNo) const;
    int answerSaves(const QByteArray &studentNo) const;

    // The correction of a pupil's answer, replacing an earlier one.
    void saveCorrection(const QByteArray &studentNo, const QByteArray &teacherNo, const QByteArray &packet,
                        const QByteArray &thumbnail, const QByteArray &reportPoint, bool submitted);
    std::optional<QByteArray> correction(const QByteArray &studentNo) const;
    std::optional<QByteArray> thumbnail(const QByteArray &studentNo) const;
    std::optional<QByteArray> reportPoint(const QByteArray &studentNo) const;
    // Whether the stored correction came as a final submission (submit "Y") or a save ("N").
    std::optional<bool> correctionSubmitted(const QByteArray &studentNo) const;

    // SQLite's own check of the database file: "ok" when it is whole.
    QString integrityCheck() const;

private:
    void exec(const char *sql) const;
    std::optional<QByteArray> queryBlob(const char *sql, const QByteArray &key) const;
    static QByteArray hashPassword(const QByteArray &salt, const QByteArray &password);

    sqlite3 *m_db = nullptr;
    mutable std::mutex m_mutex;
};
