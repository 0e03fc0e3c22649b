/*
 * Keeps the course server's users, teacher–pupil links, answers and corrections in one SQLite
 * connection. Every query and write takes m_mutex, either directly or through queryBlob, so calls
 * from several threads run one at a time. The constructor opens the file, switches to WAL, creates
 * the four tables and adds the role column to an older users table. Statement wraps one prepared
 * statement: bound values are copied in, each step yields a row, finishes or throws, and the
 * statement is finalized when the object goes out of scope. The key-checked answer save is the
 * only write that runs inside a Transaction.
 */
#include "CourseStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Used either as a named local or as a temporary whose bind calls chain into step(); a temporary
// is finalized at the end of its full expression.
struct Statement {
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    // Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the
    // argument may be a temporary such as the result of hashPassword().
    Statement &bind(int i, const QByteArray &bytes)
    {
        sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, const char *text)
    {
        sqlite3_bind_text(stmt, i, text, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, int value)
    {
        sqlite3_bind_int(stmt, i, value);
        return *this;
    }
    // Returns true while a row is ready and false once the statement has finished. Any other
    // result, such as a constraint failure or a database still busy after the timeout, throws.
    bool step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        return false;
    }
    // Reads any column as raw bytes, including text columns. The size is taken after the pointer,
    // so it measures that same representation.
    QByteArray blob(int column) const
    {
        const void *p = sqlite3_column_blob(stmt, column);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, column));
    }
    sqlite3_stmt *stmt = nullptr;
};

const char *roleName(CourseStore::Role role)
{
    return role == CourseStore::Role::Teacher ? "teacher" : "pupil";
}

// One transaction; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3 *db)
        : m_db(db)
    {
        // IMMEDIATE: the write lock is taken at the start, so no other connection can change
        // what this transaction checked before it writes.
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // Reached by any return or exception before commit(), so a failed key check or a throwing step
    // leaves the database unchanged.
    ~Transaction()
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // m_done is set only after COMMIT succeeds, so if COMMIT throws, the destructor still rolls
    // back.
    void commit()
    {
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

} // namespace

// Throws when the file cannot be opened or a set-up statement fails. The tables are created with
// IF NOT EXISTS, so an existing database keeps its data.
CourseStore::CourseStore(const QString &path)
{
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot open the course database");
    // A statement waits up to 10000 ms while another connection holds the lock before it fails as
    // busy.
    sqlite3_busy_timeout(m_db, 10000);
    // WAL with NORMAL syncing: a commit is in the log before the call returns, so a server
    // process that is killed loses no acknowledged save (only a crash of the whole machine
    // could lose the last ones).
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS users (number BLOB PRIMARY KEY, salt BLOB NOT NULL, "
         "password_hash BLOB NOT NULL, lecture_key BLOB NOT NULL, "
         "role TEXT NOT NULL DEFAULT 'pupil' CHECK (role IN ('pupil', 'teacher')))");
    // A database made before users had roles.
    bool hasRole = false;
    {
        // Column 1 of each table_info row holds the column name.
        Statement columns(m_db, "PRAGMA table_info(users)");
        while (columns.step())
            hasRole = hasRole || columns.blob(1) == "role";
    }
    // The added column has a default, so existing users become pupils.
    if (!hasRole)
        exec("ALTER TABLE users ADD COLUMN role TEXT NOT NULL DEFAULT 'pupil' CHECK (role IN ('pupil', 'teacher'))");
    exec("CREATE TABLE IF NOT EXISTS teacher_pupils (teacher_no BLOB NOT NULL, student_no BLOB NOT NULL, "
         "PRIMARY KEY (teacher_no, student_no))");
    exec("CREATE TABLE IF NOT EXISTS answers (student_no BLOB PRIMARY KEY, packet BLOB NOT NULL, "
         "title BLOB, saves INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE TABLE IF NOT EXISTS corrections (student_no BLOB PRIMARY KEY, teacher_no BLOB, "
         "packet BLOB NOT NULL, thumbnail BLOB, report_point BLOB, submitted INTEGER NOT NULL)");
}

CourseStore::~CourseStore()
{
    sqlite3_close(m_db);
}

// The message is copied out before sqlite3_free releases SQLite's buffer.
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

void CourseStore::addUser(const QByteArray &number, const QByteArray &password, const QByteArray &lectureKey, Role role)
{
    std::lock_guard lock(m_mutex);
    // Four random 32-bit words fill the 16 salt bytes. A new salt is drawn on every call, so
    // replacing a user also changes the stored hash.
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    // INSERT OR REPLACE keyed on number: adding an existing number overwrites its password,
    // lecture key and role.
    Statement(m_db, "INSERT OR REPLACE INTO users (number, salt, password_hash, lecture_key, role) "
                    "VALUES (?, ?, ?, ?, ?)")
        .bind(1, number)
        .bind(2, salt)
        .bind(3, hashPassword(salt, password))
        .bind(4, lectureKey)
        .bind(5, roleName(role))
        .step();
}

std::optional<CourseStore::Role> CourseStore::role(const QByteArray &number) const
{
    // The role is cast to a blob so that queryBlob can return it. Any stored value other than
    // teacher maps to Pupil, and an unknown number gives nullopt.
    const auto name = queryBlob("SELECT CAST(role AS BLOB) FROM users WHERE number = ?", number);
    if (!name)
        return std::nullopt;
    return *name == "teacher" ? Role::Teacher : Role::Pupil;
}

void CourseStore::assignPupil(const QByteArray &teacherNo, const QByteArray &studentNo)
{
    std::lock_guard lock(m_mutex);
    // OR IGNORE makes a repeated pair a no-op. Whether both users exist with the right roles is
    // checked when reading, by teaches().
    Statement(m_db, "INSERT OR IGNORE INTO teacher_pupils (teacher_no, student_no) VALUES (?, ?)")
        .bind(1, teacherNo)
        .bind(2, studentNo)
        .step();
}

bool CourseStore::teaches(const QByteArray &teacherNo, const QByteArray &studentNo) const
{
    std::lock_guard lock(m_mutex);
    // The joins demand role teacher on one side and pupil on the other. A link whose user is
    // missing or was replaced with another role stays in the table but no longer counts.
    Statement s(m_db, "SELECT 1 FROM teacher_pupils t JOIN users a ON a.number = t.teacher_no AND a.role = 'teacher' "
                      "JOIN users b ON b.number = t.student_no AND b.role = 'pupil' "
                      "WHERE t.teacher_no = ? AND t.student_no = ?");
    s.bind(1, teacherNo).bind(2, studentNo);
    return s.step();
}

bool CourseStore::saveAnswerWithKey(const QByteArray &studentNo, const QByteArray &key, const QByteArray &newKey,
                                    const QByteArray &packet, const QByteArray &title)
{
    std::lock_guard lock(m_mutex);
    Transaction transaction(m_db);
    // The check and the rotation are one statement: the key is used up by whoever changes it.
    Statement(m_db, "UPDATE users SET lecture_key = ? WHERE number = ? AND lecture_key = ? AND role = 'pupil'")
        .bind(1, newKey)
        .bind(2, studentNo)
        .bind(3, key)
        .step();
    // number is the primary key, so the count is 0 or 1. It is 0 for an unknown number, a
    // non-pupil or a stale key, and returning here rolls back through the Transaction's
    // destructor.
    if (sqlite3_changes(m_db) != 1)
        return false;
    // On the first save this inserts a row with saves 1. Later saves replace the packet and title
    // and add one to saves.
    Statement(m_db, "INSERT INTO answers (student_no, packet, title, saves) VALUES (?, ?, ?, 1) "
                    "ON CONFLICT(student_no) DO UPDATE SET packet = excluded.packet, title = excluded.title, "
                    "saves = saves + 1")
        .bind(1, studentNo)
        .bind(2, packet)
        .bind(3, title)
        .step();
    transaction.commit();
    return true;
}

QString CourseStore::integrityCheck() const
{
    std::lock_guard lock(m_mutex);
    // Each result row becomes one line; a whole database gives the single line ok.
    Statement s(m_db, "PRAGMA integrity_check");
    QStringList lines;
    while (s.step())
        lines << QString::fromUtf8(s.blob(0));
    return lines.join(QLatin1Char('\n'));
}

bool CourseStore::checkPassword(const QByteArray &number, const QByteArray &password) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT salt, password_hash FROM users WHERE number = ?");
    s.bind(1, number);
    // An unknown number reads as a wrong password.
    if (!s.step())
        return false;
    return hashPassword(s.blob(0), password) == s.blob(1);
}

// Shared by the single-column getters, which take no lock themselves. Calling it while already
// holding m_mutex would deadlock, since std::mutex is not recursive.
std::optional<QByteArray> CourseStore::queryBlob(const char *sql, const QByteArray &key) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, sql);
    s.bind(1, key);
    // A missing row and a NULL value both give nullopt, so callers cannot tell the two apart.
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
    // An unknown number changes no row and raises no error. Unlike saveAnswerWithKey, this sets
    // the key without checking the old one.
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
    // A pupil with no answer row reads as 0 saves.
    return s.step() ? sqlite3_column_int(s.stmt, 0) : 0;
}

void CourseStore::saveCorrection(const QByteArray &studentNo, const QByteArray &teacherNo, const QByteArray &packet,
                                 const QByteArray &thumbnail, const QByteArray &reportPoint, bool submitted)
{
    std::lock_guard lock(m_mutex);
    // student_no is the primary key, so a new correction replaces the whole earlier row, including
    // its teacher and thumbnail.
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

std::optional<bool> CourseStore::correctionSubmitted(const QByteArray &studentNo) const
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT submitted FROM corrections WHERE student_no = ?");
    s.bind(1, studentNo);
    // Returns nullopt when the pupil has no correction; otherwise gives the 0 or 1 written by
    // saveCorrection.
    if (!s.step())
        return std::nullopt;
    return sqlite3_column_int(s.stmt, 0) != 0;
}
