/*
 * Holds the remark list in memory and mirrors it to one UTF-8 file. load() starts from the starter
 * remarks, then either replaces them with the decoded file or sets m_locked. Every change builds a
 * new list, which commit() writes whole and keeps only after the write succeeds, so a failed write
 * leaves the list as it was. A non-empty m_locked makes commit() refuse every change.
 */
#include "teacher/RemarkBank.h"

#include "manuscript/MarEditLogic.h"
#include "platform/Cp949.h"
#include "platform/MaruError.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The file gets owner read and write; the folder also needs execute so it can be entered.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Words of a text as the search compares them: lower case, without spaces.
QStringList wordsOf(const QString &text)
{
    return text.toCaseFolded().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

RemarkBank::RemarkBank(QString path)
    : m_path(std::move(path))
{
}

QString RemarkBank::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("remarks.txt"));
}

QStringList RemarkBank::starterRemarks()
{
    return {
        QStringLiteral("문단을 시작할 때는 첫 칸을 비우고 쓰세요."),
        QStringLiteral("한 문장이 너무 깁니다. 두 문장으로 나누어 보세요."),
        QStringLiteral("맞춤법을 한 번 더 확인해 보세요."),
        QStringLiteral("띄어쓰기에 주의하세요."),
        QStringLiteral("같은 낱말이 되풀이됩니다. 다른 말로 바꾸어 보세요."),
        QStringLiteral("주어와 서술어가 서로 어울리지 않습니다."),
        QStringLiteral("줄거리보다 읽고 느낀 점을 더 써 보세요."),
        QStringLiteral("인상 깊은 장면을 골라 자세히 써 보세요."),
        QStringLiteral("왜 그렇게 생각했는지 까닭을 함께 쓰면 더 좋습니다."),
        QStringLiteral("문장 부호도 한 칸에 하나씩 씁니다."),
        QStringLiteral("제목과 내용이 잘 어울립니다."),
        QStringLiteral("끝맺음이 좋습니다. 글 전체가 잘 마무리되었습니다."),
    };
}

QString RemarkBank::load()
{
    // Reset first, so that after a failed read the bank shows the starter remarks rather than
    // those of an earlier load.
    m_locked.clear();
    m_remarks = starterRemarks();
    if (m_path.isEmpty()) {
        m_locked = QStringLiteral("문구 모음을 둘 폴더를 찾을 수 없습니다.");
        return m_locked;
    }
    const QFileInfo info(m_path);
    // A missing file is not an error. A dangling symlink fails exists() but is still reported
    // below rather than taken as missing.
    if (!info.exists() && !info.isSymLink())
        return {};
    QString reason;
    QFile file(m_path);
    if (!info.isFile())
        reason = QStringLiteral("보통 파일이 아닙니다.");
    else if (info.size() > kMaxFileSize)
        reason = QStringLiteral("파일이 너무 큽니다. (%1KB까지 읽을 수 있습니다)").arg(kMaxFileSize / 1024);
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (reason.isEmpty()) {
        // Reading one byte past the limit catches a file that grew after its size was checked.
        // Invalid UTF-8 shows up as U+FFFD in the decoded text, and NUL bytes are refused as not
        // text.
        const QByteArray bytes = file.read(kMaxFileSize + 1);
        const QString text = QString::fromUtf8(bytes);
        if (bytes.size() > kMaxFileSize)
            reason = QStringLiteral("파일이 너무 큽니다. (%1KB까지 읽을 수 있습니다)").arg(kMaxFileSize / 1024);
        else if (text.contains(QChar::ReplacementCharacter) || bytes.contains('\0'))
            reason = QStringLiteral("UTF-8 글자 파일이 아닙니다.");
        else
            m_remarks = decode(bytes);
    }
    if (!reason.isEmpty()) {
        m_locked = QStringLiteral("문구 모음 파일을 읽을 수 없어 처음 문구를 보여 줍니다. 파일은 그대로 두고, "
                                  "고친 내용은 저장하지 않습니다. (%1: %2)")
                       .arg(QDir::toNativeSeparators(m_path), reason);
        return m_locked;
    }
    return {};
}

QString RemarkBank::refusal(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("빈 문구는 넣을 수 없습니다.");
    QString unfit;
    // Line breaks may stay in a remark. Every other character must pass isStorableChar, and the
    // first one that fails is named.
    for (char32_t ch : text.toUcs4()) {
        if (ch == U'\n')
            continue;
        // What a comment keeps: a character with a code-page-949 form.
        if (!isStorableChar(ch)) {
            unfit = QString::fromUcs4(&ch, 1);
            break;
        }
    }
    if (!unfit.isEmpty())
        return QStringLiteral("'%1'은(는) 첨삭에 쓸 수 없는 글자입니다. 다른 글자로 바꾸어 주세요.").arg(unfit);
    if (Cp949::byteLength(text) > kMaxBytes)
        return QStringLiteral("문구가 너무 깁니다. (%1바이트까지, 지금 %2바이트)")
            .arg(kMaxBytes)
            .arg(Cp949::byteLength(text));
    return {};
}

QString RemarkBank::commit(const QStringList &next)
{
    if (!m_locked.isEmpty())
        return m_locked;
    try {
        const QFileInfo info(m_path);
        const QString folder = info.absolutePath();
        // Only the last folder level is made with owner-only permissions; mkpath makes its
        // parents.
        if (!QFileInfo(folder).isDir() && !(QDir().mkpath(QFileInfo(folder).absolutePath()) && QDir().mkdir(folder, kOwnerFolder)))
            throw MaruError(QStringLiteral("폴더를 만들지 못했습니다. (%1)").arg(QDir::toNativeSeparators(folder)));
        writeWholeFile(m_path, encode(next), {.permissions = kOwnerFile, .expectedSize = {}});
    } catch (const MaruError &e) {
        return QStringLiteral("문구 모음을 저장하지 못했습니다. %1").arg(e.message());
    }
    m_remarks = next;
    return {};
}

QString RemarkBank::add(const QString &text)
{
    if (const QString why = refusal(text); !why.isEmpty())
        return why;
    // Exact duplicates are refused here, in line with decode, which also drops repeated lines.
    if (m_remarks.contains(text))
        return QStringLiteral("이미 있는 문구입니다.");
    if (m_remarks.size() >= kMaxRemarks)
        return QStringLiteral("문구는 %1개까지 둘 수 있습니다.").arg(kMaxRemarks);
    QStringList next = m_remarks;
    next << text;
    return commit(next);
}

QString RemarkBank::replace(int index, const QString &text)
{
    if (index < 0 || index >= m_remarks.size())
        return QStringLiteral("고칠 문구를 골라 주세요.");
    if (const QString why = refusal(text); !why.isEmpty())
        return why;
    QStringList next = m_remarks;
    next[index] = text;
    return commit(next);
}

QString RemarkBank::remove(int index)
{
    if (index < 0 || index >= m_remarks.size())
        return QStringLiteral("지울 문구를 골라 주세요.");
    QStringList next = m_remarks;
    next.removeAt(index);
    return commit(next);
}

QString RemarkBank::move(int from, int to)
{
    if (from < 0 || from >= m_remarks.size() || to < 0 || to >= m_remarks.size())
        return QStringLiteral("옮길 자리가 없습니다.");
    // Moving a remark to its own place changes nothing, so nothing is written.
    if (from == to)
        return {};
    QStringList next = m_remarks;
    // QList::move puts the remark at index to, so moving 0 to 2 in [a,b,c] gives [b,c,a].
    next.move(from, to);
    return commit(next);
}

QList<int> RemarkBank::matching(const QString &query) const
{
    const QStringList words = wordsOf(query);
    QList<int> found;
    for (int i = 0; i < m_remarks.size(); ++i) {
        // Spaces are removed from the remark, but the query's words are matched separately. The
        // query "띄어 쓰기" matches "띄어쓰기에 주의하세요." because "띄어쓰기에주의하세요." holds both words. An empty
        // query has no words, so every remark matches.
        const QString remark = m_remarks[i].toCaseFolded().remove(QRegularExpression(QStringLiteral("\\s+")));
        bool all = true;
        for (const QString &w : words)
            all = all && remark.contains(w);
        if (all)
            found << i;
    }
    return found;
}

QByteArray RemarkBank::encode(const QStringList &remarks)
{
    QByteArray out;
    for (QString r : remarks) {
        // Backslashes are doubled before line breaks become backslash-n, so that escape is not
        // doubled too. CR LF counts as one break, and each remark ends with a bare LF.
        r.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        r.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        out += r.toUtf8() + '\n';
    }
    return out;
}

QStringList RemarkBank::decode(const QByteArray &bytes)
{
    QStringList remarks;
    const QString text = QString::fromUtf8(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Lines ending in CR LF read the same as lines ending in LF, and blank or space-only lines
        // hold no remark.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QString r;
        r.reserve(line.size());
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Backslash-n gives a line break, and a backslash before any other character gives
            // that character, so a doubled backslash gives one. A backslash at the end of a line
            // stays as it is.
            if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
                const QChar next = line[++i];
                r += next == QLatin1Char('n') ? QChar(u'\n') : next;
            } else {
                r += line[i];
            }
        }
        // As in add, at most kMaxRemarks are kept, and of repeated remarks only the first.
        if (remarks.size() < kMaxRemarks && !remarks.contains(r))
            remarks << r;
    }
    return remarks;
}
