#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

// The stand-in server's storage: pupils and teachers with hashed passwords and their current
// lecture keys, saved answers and saved corrections. SQLite with bound parameters only.
class CourseStore {
public:
    // ":memory:" for a store that lives as long as the object.
    explicit CourseStore(const QString &path);
    ~CourseStore();
    CourseStore(const CourseStore &) = delete;
    CourseStore &operator=(const CourseStore &) = delete;

    // Users are keyed by their number as the launch file carries it (code-page-949 bytes).
    void addUser(const QByteArray &number, const QByteArray &password, const QByteArray &lectureKey);
    bool checkPassword(const QByteArray &number, const QByteArray &password) const;
    std::optional<QByteArray> lectureKey(const QByteArray &number) const;
    void setLectureKey(const QByteArray &number, const QByteArray &key);

    void saveAnswer(const QByteArray &studentNo, const QByteArray &packet, const QByteArray &title);
    std::optional<QByteArray> answer(const QByteArray &studentNo) const;
    std::optional<QByteArray> answerTitle(const QByteArray &studentNo) const;
    int answerSaves(const QByteArray &studentNo) const;

    void saveCorrection(const QByteArray &studentNo, const QByteArray &teacherNo, const QByteArray &packet,
                        const QByteArray &thumbnail, const QByteArray &reportPoint, bool submitted);
    std::optional<QByteArray> correction(const QByteArray &studentNo) const;
    std::optional<QByteArray> thumbnail(const QByteArray &studentNo) const;
    std::optional<QByteArray> reportPoint(const QByteArray &studentNo) const;

private:
    void exec(const char *sql) const;
    std::optional<QByteArray> queryBlob(const char *sql, const QByteArray &key) const;
    static QByteArray hashPassword(const QByteArray &salt, const QByteArray &password);

    sqlite3 *m_db = nullptr;
    mutable std::mutex m_mutex;
};
