#include "CourseStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <stdexcept>

namespace {

struct Statement {
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement &bind(int i, const QByteArray &bytes)
    {
        sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, int value)
    {
        sqlite3_bind_int(stmt, i, value);
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        return false;
    }
    QByteArray blob(int column) const
    {
        const void *p = sqlite3_column_blob(stmt, column);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, column));
    }
    sqlite3_stmt *stmt = nullptr;
};

} // namespace

CourseStore::CourseStore(const QString &path)
{
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot open the course database");
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE IF NOT EXISTS users (number BLOB PRIMARY KEY, salt BLOB NOT NULL, "
         "password_hash BLOB NOT NULL, lecture_key BLOB NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS answers (student_no BLOB PRIMARY KEY, packet BLOB NOT NULL, "
         "title BLOB, saves INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE TABLE IF NOT EXISTS corrections (student_no BLOB PRIMARY KEY, teacher_no BLOB, "
         "packet BLOB NOT NULL, thumbnail BLOB, report_point BLOB, submitted INTEGER NOT NULL)");
}

CourseStore::~CourseStore()
{
    sqlite3_close(m_db);
}

void CourseStore::exec(const char *sql) const
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

QByteArray CourseStore::hashPassword(const QByteArray &salt, const QByteArray &password)
{
    return QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256);
}

void CourseStore::addUser(const QByteArray &number, const QByteArray &password, const QByteArray &lectureKey)
{
    std::lock_guard lock(m_mutex);
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    Statement(m_db, "INSERT OR REPLACE INTO users (number, salt, password_hash, lecture_key) VALUES (?, ?, ?, ?)")
        .bind(1, number)
        .bind(2, salt)
        .bind(3, hashPassword(salt, password))
        .bind(4, lectureKey)
        .step();
}

bool CourseStore::checkPassword(const QByteArray &number, const QByteArray &password) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT salt, password_hash FROM users WHERE number = ?");
    s.bind(1, number);
    if (!s.step())
        return false;
    return hashPassword(s.blob(0), password) == s.blob(1);
}

std::optional<QByteArray> CourseStore::queryBlob(const char *sql, const QByteArray &key) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, sql);
    s.bind(1, key);
    if (!s.step() || sqlite3_column_type(s.stmt, 0) == SQLITE_NULL)
        return std::nullopt;
    return s.blob(0);
}

std::optional<QByteArray> CourseStore::lectureKey(const QByteArray &number) const
{
    return queryBlob("SELECT lecture_key FROM users WHERE number = ?", number);
}

void CourseStore::setLectureKey(const QByteArray &number, const QByteArray &key)
{
    std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE users SET lecture_key = ? WHERE number = ?").bind(1, key).bind(2, number).step();
}

void CourseStore::saveAnswer(const QByteArray &studentNo, const QByteArray &packet, const QByteArray &title)
{
    std::lock_guard lock(m_mutex);
    Statement(m_db, "INSERT INTO answers (student_no, packet, title, saves) VALUES (?, ?, ?, 1) "
                    "ON CONFLICT(student_no) DO UPDATE SET packet = excluded.packet, title = excluded.title, "
                    "saves = saves + 1")
        .bind(1, studentNo)
        .bind(2, packet)
        .bind(3, title)
        .step();
}

std::optional<QByteArray> CourseStore::answer(const QByteArray &studentNo) const
{
    return queryBlob("SELECT packet FROM answers WHERE student_no = ?", studentNo);
}

std::optional<QByteArray> CourseStore::answerTitle(const QByteArray &studentNo) const
{
    return queryBlob("SELECT title FROM answers WHERE student_no = ?", studentNo);
}

int CourseStore::answerSaves(const QByteArray &studentNo) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT saves FROM answers WHERE student_no = ?");
    s.bind(1, studentNo);
    return s.step() ? sqlite3_column_int(s.stmt, 0) : 0;
}

void CourseStore::saveCorrection(const QByteArray &studentNo, const QByteArray &teacherNo, const QByteArray &packet,
                                 const QByteArray &thumbnail, const QByteArray &reportPoint, bool submitted)
{
    std::lock_guard lock(m_mutex);
    Statement(m_db, "INSERT OR REPLACE INTO corrections (student_no, teacher_no, packet, thumbnail, report_point, "
                    "submitted) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, studentNo)
        .bind(2, teacherNo)
        .bind(3, packet)
        .bind(4, thumbnail)
        .bind(5, reportPoint)
        .bind(6, submitted ? 1 : 0)
        .step();
}

std::optional<QByteArray> CourseStore::correction(const QByteArray &studentNo) const
{
    return queryBlob("SELECT packet FROM corrections WHERE student_no = ?", studentNo);
}

std::optional<QByteArray> CourseStore::thumbnail(const QByteArray &studentNo) const
{
    return queryBlob("SELECT thumbnail FROM corrections WHERE student_no = ?", studentNo);
}

std::optional<QByteArray> CourseStore::reportPoint(const QByteArray &studentNo) const
{
    return queryBlob("SELECT report_point FROM corrections WHERE student_no = ?", studentNo);
}
