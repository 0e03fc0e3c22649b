#include "teacher/ScoreSheet.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The whole number a text holds: blanks (spaces, tabs) around it, an optional sign and at
// least one digit 0 to 9, nothing else. Numbers beyond the range of int are taken as the
// nearest int, so a long row of digits is still "above 100" and never wraps around.
std::optional<int> wholeNumber(const QString &text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == n)
        return std::nullopt;
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min(value * 10 + (c - u'0'), kLimit);
    }
    if (negative)
        value = -value;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString outOfRangeNotice(int largest)
{
    return QStringLiteral("0 부터 ") + QString::number(largest) + QStringLiteral(" 이하의 값만 들어갈수 있습니다.");
}

} // namespace

int ScoreSheet::intOf(const QString &text)
{
    return wholeNumber(text).value_or(0);
}

QString ScoreSheet::cell(int column, int row) const
{
    if (row < 0 || row >= kRows)
        return QString();
    switch (column) {
    case 0:
        return QString::fromUtf8(kScoreRows[size_t(row)].criterion);
    case 1:
        return QString::fromUtf8(kScoreRows[size_t(row)].points);
    case kScoreColumn:
        if (row == 0)
            return QStringLiteral("점수");
        return row == kDeductionRow ? QString() : m_scores[size_t(row)];
    default:
        return QString();
    }
}

bool ScoreSheet::accepts(int row, const QString &text)
{
    if (row < 0 || row >= kRows || kScoreRows[size_t(row)].kind != ScoreRowKind::Score)
        return false;
    if (text.isEmpty())
        return true;
    const std::optional<int> n = wholeNumber(text);
    return n && *n >= 0 && *n <= kScoreRows[size_t(row)].largest;
}

bool ScoreSheet::acceptsTyping(int row)
{
    return row >= 0 && row < kRows && kScoreRows[size_t(row)].kind == ScoreRowKind::Score;
}

QStringList ScoreSheet::setEditText(int column, int row, const QString &text)
{
    if (column != kScoreColumn || row < 1 || row >= kDeductionRow)
        return {};
    m_scores[size_t(row)] = text;
    return recalcScores(row);
}

QStringList ScoreSheet::recalcScores(int row)
{
    QStringList notices;
    if (row < 0 || row >= kRows || kScoreRows[size_t(row)].kind != ScoreRowKind::Score)
        return notices;
    if (!accepts(row, m_scores[size_t(row)])) {
        notices << outOfRangeNotice(kScoreRows[size_t(row)].largest);
        return notices;
    }

    // A cell holding a refused text (a score above its row's largest value) counts nothing.
    auto score = [this](int r) {
        const QString &t = m_scores[size_t(r)];
        return accepts(r, t) ? qint64(intOf(t)) : qint64(0);
    };
    m_scores[1] = QString::number(score(2) + score(3));
    m_scores[4] = QString::number(score(5) + score(6) + score(7));
    notices << applyTotal();
    return notices;
}

QStringList ScoreSheet::applyTotal()
{
    QStringList notices;
    const qint64 sum = qint64(intOf(m_scores[1])) + intOf(m_scores[4]);
    if (m_deduction && sum - kDeductionPoints < 0) {
        // The tick is refused, not the scores: the total stays the sum the sheet shows.
        notices << QStringLiteral("총점이 0점 미만입니다.");
        notices << setDeduction(false);
    }
    m_total = sheetTotal();
    return notices;
}

QString ScoreSheet::sheetTotal() const
{
    qint64 total = qint64(intOf(m_scores[1])) + intOf(m_scores[4]);
    if (m_deduction)
        total -= kDeductionPoints;
    return QString::number(std::max<qint64>(total, 0));
}

ScoreSheet::TotalSource ScoreSheet::totalSourceOf(const QString &scoreSheetFlag)
{
    if (scoreSheetFlag == QLatin1String("Y"))
        return TotalSource::Sheet;
    if (scoreSheetFlag == QLatin1String("N"))
        return TotalSource::Typed;
    return TotalSource::Launch;
}

void ScoreSheet::setTotalSource(TotalSource source)
{
    m_source = source;
    if (m_source == TotalSource::Sheet)
        m_total = sheetTotal();
}

void ScoreSheet::setTotal(const QString &text)
{
    m_total = m_source == TotalSource::Sheet ? sheetTotal() : text;
}

QStringList ScoreSheet::setDeduction(bool ticked)
{
    if (ticked == m_deduction)
        return {};
    m_deduction = ticked;
    QStringList notices = recalcScores(2);
    // Row 2 holding a refused text recalculates nothing; the box's state still counts.
    if (!accepts(2, m_scores[2]))
        notices << applyTotal();
    return notices;
}

bool ScoreSheet::totalAcceptsKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (key == Qt::Key_Backspace)
        return false;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    if (text.isEmpty())
        return true;
    // A control character (Enter, Tab, Esc, Delete) types nothing into the box.
    if (text.size() == 1 && (text.at(0) < u' ' || text.at(0) == u'\x7f'))
        return true;
    return totalAcceptsText(text);
}

bool ScoreSheet::totalAcceptsText(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QStringList ScoreSheet::totalEdited(const QString &text)
{
    m_total = text;
    const int n = intOf(text);
    if (n < 0 || n > 100) {
        m_total = QStringLiteral("100");
        return {QStringLiteral("0 부터 100 점까지만 입력하실 수 있습니다.")};
    }
    return {};
}

QStringList ScoreSheet::load(const ScoreValues &values)
{
    // The sheet comes back as it was saved, subtotals included: recalculating them here gave
    // another sheet, and another total, than the one the teacher had saved.
    for (int i = 0; i < 7; ++i)
        m_scores[size_t(i + 1)] = values.p[size_t(i)];
    m_deduction = values.deduction;
    if (m_source == TotalSource::Typed || (m_source == TotalSource::Launch && !m_deduction))
        return {};
    return applyTotal();
}

ScoreValues ScoreSheet::values() const
{
    ScoreValues v;
    for (int i = 0; i < 7; ++i)
        v.p[size_t(i)] = m_scores[size_t(i + 1)];
    v.deduction = m_deduction;
    return v;
}
