// Whether a kept answer draft shows anything the answer on screen does not.
#include "TestSupport.h"
#include "manuscript/AnswerDraft.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "records/FieldLists.h"

namespace {

QByteArray gridPacket(const AnswerSheet::GridCells &cells)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendGridSheet(sheet, QStringLiteral("20260001"), cells);
    sheet.mergeChangeLog();
    return DataPacket::write(sheet);
}

QByteArray textPacket(const QString &text)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, QStringLiteral("20260001"), text);
    sheet.mergeChangeLog();
    return DataPacket::write(sheet);
}

AnswerSheet::GridCells cells(int rows, std::initializer_list<std::tuple<int, int, const char *>> filled)
{
    AnswerSheet::GridCells g(rows);
    for (const auto &[row, col, text] : filled)
        g.setCell(row, col, QString::fromUtf8(text));
    return g;
}

} // namespace

TEST(AnswerDraft, ADraftDiffersOnlyByWhatThePupilSees)
{
    const QByteArray loaded = gridPacket(cells(21, {{0, 2, "가"}, {0, 3, "나"}, {5, 21, "."}}));
    struct Case {
        const char *what;
        QByteArray draft;
        bool same;
    };
    const Case cases[] = {
        {"the same", loaded, true},
        {"more empty rows after the text", gridPacket(cells(40, {{0, 2, "가"}, {0, 3, "나"}, {5, 21, "."}})), true},
        {"a blank cell written as a space", gridPacket(cells(21, {{0, 1, " "}, {0, 2, "가"}, {0, 3, "나"}, {5, 21, "."}})), true},
        {"a character changed", gridPacket(cells(21, {{0, 2, "가"}, {0, 3, "다"}, {5, 21, "."}})), false},
        {"the hanging column emptied", gridPacket(cells(21, {{0, 2, "가"}, {0, 3, "나"}})), false},
        {"a character on a later row", gridPacket(cells(40, {{0, 2, "가"}, {0, 3, "나"}, {5, 21, "."}, {30, 1, "끝"}})), false},
        {"the blank page", textPacket(QStringLiteral(" 가나")), false},
    };
    const AnswerDraft::Shown shown = AnswerDraft::shownOf(loaded);
    for (const Case &c : cases)
        EXPECT_EQ(AnswerDraft::shownOf(c.draft) == shown, c.same) << c.what;

    EXPECT_TRUE(AnswerDraft::shownOf(textPacket(QStringLiteral("첫 줄\r\n둘째"))) == AnswerDraft::shownOf(textPacket(QStringLiteral("첫 줄\r\n둘째"))));
    EXPECT_FALSE(AnswerDraft::shownOf(textPacket(QStringLiteral("첫 줄\r\n둘째"))) == AnswerDraft::shownOf(textPacket(QStringLiteral("첫 줄\r\n둘째 "))));
}

TEST(AnswerDraft, WhatTheEditorCannotShowIsRefused)
{
    RecordSet noRecord(FieldLists::answerSheet());
    RecordSet unknownKind(FieldLists::answerSheet());
    unknownKind.append();
    unknownKind.field(u"NType").setInteger(4);
    unknownKind.post();
    unknownKind.mergeChangeLog();
    const QByteArray cases[] = {"", "<DATAPACKET", DataPacket::write(noRecord), DataPacket::write(unknownKind)};
    for (const QByteArray &packet : cases)
        EXPECT_THROW(AnswerDraft::shownOf(packet), MaruError) << packet.left(60).toStdString();
}
