/*
 * Builds a comparable view of a correction set. takeOver splits off the summary, which gives the
 * overall comment and the scores, and leaves a working set. The working set's page keys and image
 * page records are gathered from it. Each page is then restored, its marks are redrawn once, and
 * the page is kept only if it has marks or a comment.
 */
#include "teacher/CorrectionDraft.h"

#include "board/TBoardItem.h"
#include "teacher/ScoreSheet.h"

#include <QImage>
#include <QPainter>
#include <QSet>

namespace CorrectionDraft {

bool operator==(const View &a, const View &b)
{
    // Unequal key sets differ at once, so in the loop below every key of a is also in b.
    if (a.pages.keys() != b.pages.keys())
        return false;
    for (auto it = a.pages.cbegin(); it != a.pages.cend(); ++it) {
        const PageRecords &other = b.pages[it.key()];
        if (it->marks != other.marks || it->comment != other.comment)
            return false;
    }
    return a.overallComment == b.overallComment && a.scores == b.scores && a.imagePages == b.imagePages;
}

View viewOf(const RecordSet &set)
{
    View view;
    RecordSet working;
    if (const auto summary = CorrectionRecords::takeOver(set, working)) {
        view.overallComment = CorrectionRecords::memoText(summary->overallComment.value_or(QString()));
        view.scores = summary->scores;
    }
    const int page = working.fieldIndex(u"PAGE");
    const int kind = working.fieldIndex(u"NType");
    const int image = working.fieldIndex(u"Image");
    QSet<int> numbers;
    for (working.first(); !working.eof(); working.next()) {
        if (page >= 0) {
            const QString key = working.field(page).asText();
            bool ok = false;
            const int n = key.startsWith(QLatin1String("PAGE")) ? key.mid(4).toInt(&ok) : 0;
            // A key counts only when pageKey(n) gives it back exactly, so other spellings of the
            // same number are skipped. The set keeps each number once even when several records
            // carry it.
            if (ok && n > 0 && CorrectionRecords::pageKey(n) == key)
                numbers.insert(n);
        }
        if (kind >= 0 && image >= 0 && !working.field(kind).isNull()
            && working.field(kind).asText().trimmed() == QString::number(CorrectionRecords::ImagePageRecord))
            view.imagePages.append(working.field(image).asBytes());
    }
    for (const int n : numbers) {
        PageRecords records = CorrectionRecords::restorePage(working, n);
        // A mark as the board holds it once drawn (drawing gives some kinds their text).
        for (MarkRecord &mark : records.marks) {
            if (const auto item = CorrectionRecords::itemOf(mark)) {
                // Draw needs a paint device; a 1x1 surface is enough because only the item's state
                // after drawing is kept.
                QImage surface(1, 1, QImage::Format_RGB32);
                QPainter p(&surface);
                item->Draw(p);
                p.end();
                mark = CorrectionRecords::markOf(*item);
            }
        }
        records.comment = CorrectionRecords::memoText(records.comment);
        if (!records.marks.isEmpty() || !records.comment.isEmpty())
            view.pages.insert(n, std::move(records));
    }
    return view;
}

QString pointAfterOpening(const RecordSet &set, const QString &point, ScoreSheet::TotalSource source)
{
    ScoreSheet sheet;
    sheet.setTotalSource(source);
    // The launch's point is set first, so with no summary it stays as the total; otherwise loading
    // the summary's scores may change it, depending on the total source.
    sheet.setTotal(point);
    RecordSet working;
    if (const auto summary = CorrectionRecords::takeOver(set, working))
        sheet.load(summary->scores);
    return sheet.total();
}

} // namespace CorrectionDraft
