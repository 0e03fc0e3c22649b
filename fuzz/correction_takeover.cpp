// A correction downloaded from the server is taken over and opened page by page: any packet
// either reads and opens, or is refused with MaruError. Opening and storing a page keeps its
// number of marks and every record of the other pages, and storing what a page gave back
// gives back the same again.
#include "board/TBoardItem.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "teacher/CorrectionRecords.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool samePage(const PageRecords &a, const PageRecords &b)
{
    return a.marks == b.marks && a.comment == b.comment;
}

// The records of every page but `key`, in stored order, as written bytes.
QList<QByteArray> otherRecords(const RecordSet &set, int pageField, const QByteArray &key)
{
    QList<QByteArray> out;
    for (int r = 0; r < set.storedCount(); ++r) {
        const auto &values = set.storedRecord(r).values;
        const auto *page = std::get_if<QByteArray>(&values[size_t(pageField)]);
        if (page && *page == key)
            continue;
        QByteArray row;
        for (const RecordSet::Value &v : values) {
            if (const auto *i = std::get_if<qint64>(&v))
                row += QByteArray::number(*i);
            else if (const auto *b = std::get_if<QByteArray>(&v))
                row += b->toHex();
            row += '|';
        }
        out.append(row);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RecordSet downloaded;
    try {
        downloaded = DataPacket::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const MaruError &) {
        return 0;
    }
    RecordSet working = CorrectionRecords::newSet();
    try {
        (void)CorrectionRecords::takeOver(downloaded, working);
    } catch (const MaruError &) {
        return 0;
    }
    check(working.storedCount() == downloaded.storedCount());
    const int pageField = working.fieldIndex(u"PAGE");
    if (pageField < 0)
        return 0;

    std::set<int> pages;
    for (int r = 0; r < working.storedCount() && pages.size() < 16; ++r) {
        const auto *page = std::get_if<QByteArray>(&working.storedRecord(r).values[size_t(pageField)]);
        if (page && page->startsWith("PAGE")) {
            bool ok = false;
            const int n = page->sliced(4).toInt(&ok);
            if (ok && n >= 1 && n <= 200 && CorrectionRecords::pageKey(n).toLatin1() == *page)
                pages.insert(n);
        }
    }
    for (int n : pages) {
        const QByteArray key = CorrectionRecords::pageKey(n).toLatin1();
        PageRecords first;
        try {
            first = CorrectionRecords::restorePage(working, n);
        } catch (const MaruError &) {
            return 0; // a field of the page records is missing from the downloaded definition
        }
        for (const MarkRecord &m : first.marks) {
            const auto item = CorrectionRecords::itemOf(m);
            check(item != nullptr);
            check(CorrectionRecords::markOf(*item) == m);
        }
        const QList<QByteArray> others = otherRecords(working, pageField, key);
        try {
            CorrectionRecords::storePage(working, n - 1, first.marks, first.comment);
        } catch (const MaruError &) {
            return 0; // a definition that cannot hold what a page stores (e.g. a text PAGE too short)
        }
        check(otherRecords(working, pageField, key) == others);
        const PageRecords second = CorrectionRecords::restorePage(working, n);
        check(second.marks.size() == first.marks.size());
        for (qsizetype i = 0; i < first.marks.size(); ++i) {
            const MarkRecord &a = first.marks[i], &b = second.marks[i];
            check(a.Top == b.Top && a.Left == b.Left && a.Right == b.Right && a.Bottom == b.Bottom
                  && a.DrawTool == b.DrawTool && a.Key == b.Key && a.FontColor == b.FontColor
                  && a.FontSize == b.FontSize);
        }
        CorrectionRecords::storePage(working, n - 1, second.marks, second.comment);
        check(samePage(CorrectionRecords::restorePage(working, n), second));
    }
    return 0;
}
