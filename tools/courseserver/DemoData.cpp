/*
 * Builds the demonstration data the course server starts with: a teacher, five pupils assigned to
 * that teacher, saved answers in grid, text and scanned form, and one correction. Each answer
 * builder fills a RecordSet with answer-sheet fields, using the pupil number decoded from code
 * page 949 as the user id, and serializes it with DataPacket::write. gridAnswer first lays the
 * shared book report into manuscript cells through layOut. gridCorrection builds a set of marks,
 * per-page comments and a closing summary record. seed calls these builders and writes the results
 * through CourseStore.
 */
#include "DemoData.h"

#include "CourseStore.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "records/FieldLists.h"
#include "platform/Jpeg.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace DemoData {

// For example, number 20260001 gives LK-START-20260001. After seeding, a pupil's first
// saveAnswerWithKey succeeds only with this key.
QByteArray initialLectureKey(const QByteArray &number)
{
    return "LK-START-" + number;
}

// Six paragraphs shared by all three answer forms: the grid answer uses all of them, the text
// answer the third to fifth, and each scanned page the paragraph matching its page number.
QStringList bookReport()
{
    return {
        QStringLiteral("『어린 왕자』를 처음 읽었을 때는 그저 작은 별에서 온 아이의 신기한 여행 이야기라고만 생각했다. "
                       "그런데 두 번째로 읽으면서 이 책이 어른들에게 보내는 편지라는 것을 알게 되었다. 글쓴이는 첫 장에서 "
                       "코끼리를 삼킨 보아뱀 그림을 보여 주며, 어른들은 언제나 모자라고만 대답한다고 말한다. 나도 처음에는 "
                       "그 그림이 모자처럼 보였기 때문에 조금 부끄러웠다."),
        QStringLiteral("어린 왕자는 자기 별을 떠나 여러 별을 여행한다. 명령만 내리는 왕, 칭찬만 듣고 싶어 하는 허영쟁이, "
                       "부끄러움을 잊으려고 술을 마시는 술꾼, 별을 세기만 하는 사업가, 쉬지 않고 가로등을 켜고 끄는 "
                       "점등인, 책상 앞을 떠나지 않는 지리학자를 만난다. 나는 이 사람들이 모두 우리 주변에 있는 어른들의 "
                       "모습이라고 느꼈다. 특히 별을 자기 것이라고 장부에 적어 두기만 하는 사업가가 가장 안타까웠다. "
                       "가진 것을 세기만 하고 한 번도 바라보지 않는다면 그것이 무슨 소용이 있을까?"),
        QStringLiteral("이 책에서 가장 마음에 남은 장면은 여우와의 만남이다. 여우는 어린 왕자에게 자기를 길들여 달라고 "
                       "부탁한다. 길들인다는 것은 관계를 맺는 것이고, 서로에게 세상에 하나뿐인 존재가 되는 것이라고 "
                       "여우는 말한다. 처음에는 그 말이 어렵게 느껴졌지만, 내가 키우는 강아지를 떠올리자 금방 이해가 "
                       "되었다. 길에서 만나는 다른 강아지들은 귀엽기만 하지만, 우리 집 강아지는 내가 학교에서 돌아올 "
                       "시간을 기다리고 나도 그 아이를 생각하며 서둘러 집에 간다. 그것이 바로 길들인다는 뜻일 것이다."),
        QStringLiteral("여우가 떠나는 어린 왕자에게 알려 준 비밀도 오래 기억하고 싶다. 마음으로 보아야 잘 보인다는 것, "
                       "가장 중요한 것은 눈에 보이지 않는다는 것이다. 어린 왕자가 장미꽃 한 송이를 위해 그토록 애쓴 "
                       "시간이 그 꽃을 특별하게 만들었다는 말을 읽고, 나는 친구들과 보낸 시간을 떠올렸다. 함께 웃고 "
                       "다투고 화해한 시간이 있었기 때문에 지금의 친구들이 나에게 소중한 것이다."),
        QStringLiteral("마지막 장면에서 어린 왕자가 자기 별로 돌아가는 모습은 무척 슬펐다. 하지만 비행사가 밤하늘의 "
                       "별을 보며 웃음소리를 듣게 되었다는 부분에서는 마음이 따뜻해졌다. 떠난 사람도 함께 나눈 추억 "
                       "속에서는 계속 살아 있다는 뜻이라고 생각한다. 할머니가 보고 싶을 때 할머니와 함께 심은 "
                       "나팔꽃을 바라보는 나의 마음과 비슷하다고 느꼈다."),
        QStringLiteral("이 책을 읽고 나는 바쁘다는 핑계로 소중한 것을 놓치고 있지 않은지 돌아보게 되었다. 숙제와 "
                       "학원 때문에 가족과 이야기할 시간이 줄어들었고, 친구의 고민을 제대로 들어 주지 못한 적도 "
                       "있다. 앞으로는 숫자나 점수보다 사람의 마음을 먼저 보는 사람이 되고 싶다. 그리고 어른이 "
                       "되어서도 보아뱀 그림을 알아보는 마음을 잃지 않았으면 좋겠다. 어린 왕자가 내게 길들여 준 "
                       "그 마음을 오래오래 간직하고 싶다."),
    };
}

// Columns run from 1 to 20, with 21 as an overhang cell. A paragraph starts in column 2 on a fresh
// row, and rows are added as the text reaches them.
AnswerSheet::GridCells layOut(const QStringList &paragraphs)
{
    AnswerSheet::GridCells grid;
    int row = 0;
    auto ensureRow = [&](int r) {
        if (r >= grid.rowCount())
            grid.setRowCount(r + 1);
    };
    for (const QString &paragraph : paragraphs) {
        int column = 2; // one empty cell opens a paragraph
        ensureRow(row);
        for (const QChar ch : paragraph) {
            const QString cell(ch);
            // Past column 20, a full stop or comma still goes into cell 21 of the current row
            // instead of wrapping. It leaves column at 22, so the next character starts a new row.
            if (column > 20) {
                if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
                    grid.setCell(row, 21, cell);
                    column = 22;
                    continue;
                }
                ++row;
                column = 1;
                ensureRow(row);
                if (ch == QLatin1Char(' '))
                    continue; // a row never starts with a space
            }
            grid.setCell(row, column++, cell);
        }
        // Each paragraph closes its row, so the next one starts on a new row even when this one
        // stopped part-way.
        ++row;
    }
    // Short text is padded to AnswerSheet::kMinRows rows.
    if (grid.rowCount() < AnswerSheet::kMinRows)
        grid.setRowCount(AnswerSheet::kMinRows);
    return grid;
}

QByteArray gridAnswer(const QByteArray &studentNo)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendGridSheet(sheet, Cp949::decode(studentNo), layOut(bookReport()));
    return DataPacket::write(sheet);
}

QByteArray blankAnswer(const QByteArray &studentNo)
{
    // mid(2, 3) takes the paragraphs at index 2, 3 and 4, joined by a blank line in CRLF form.
    const QStringList paragraphs = bookReport().mid(2, 3);
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::appendTextSheet(sheet, Cp949::decode(studentNo), paragraphs.join(QStringLiteral("\r\n\r\n")));
    return DataPacket::write(sheet);
}

QByteArray scanAnswer(const QByteArray &studentNo, int pages)
{
    RecordSet sheet(FieldLists::answerSheet());
    for (int page = 1; page <= pages; ++page) {
        // Each page is a 600 by 800 picture with a heading, the page's paragraph and ruled lines
        // every 28 pixels from y 80 to 752.
        QImage image(600, 800, QImage::Format_RGB32);
        image.fill(QColor(250, 248, 240));
        QPainter p(&image);
        p.setPen(QColor(120, 170, 120));
        for (int y = 80; y < 760; y += 28)
            p.drawLine(40, y, 560, y);
        p.setPen(QColor(30, 30, 90));
        QFont f(QStringLiteral("굴림"));
        f.setPixelSize(18);
        p.setFont(f);
        p.drawText(QRect(40, 20, 520, 40), Qt::AlignCenter, QStringLiteral("스캔 답안 %1쪽").arg(page));
        // value() gives an empty string for a page past the sixth paragraph, so such a page
        // carries only the heading and rules.
        const QStringList lines = bookReport().value(page - 1).split(QLatin1Char(' '));
        QString line;
        int y = 76;
        for (const QString &word : lines) {
            // Words are packed greedily: the line is drawn once adding the next word would pass 26
            // characters, and the baseline then drops by one 28-pixel rule.
            if ((line + word).size() > 26) {
                p.drawText(48, y, line);
                y += 28;
                line.clear();
            }
            line += word + QLatin1Char(' ');
        }
        p.drawText(48, y, line);
        p.end();
        // Each page becomes one record, with its picture stored as JPEG at quality 85.
        sheet.append();
        sheet.field(AnswerField::USER_ID).setText(Cp949::decode(studentNo));
        sheet.field(AnswerField::NType).setInteger(AnswerSheet::Scan);
        sheet.field(AnswerField::LImage).setBytes(Jpeg::encode(image, 85));
        sheet.field(AnswerField::LImageType).setText(QStringLiteral("jpg"));
        sheet.post();
    }
    return DataPacket::write(sheet);
}

namespace {

// A mark over manuscript cells: the page picture draws cell (column, row) of a page at
// (10 + 29 column, 10 + 29 row).
struct DemoMark {
    int drawTool;  // ordinal of the mark kind
    int column, row, columns, rows;
    const char *text;
    const char *point;
};

// For example, the mark {7, 5, 2, 4, 1} gives Left 155, Top 68, Right 271 and Bottom 97.
void appendMark(RecordSet &set, const QString &page, const DemoMark &m, int key)
{
    const int left = 10 + 29 * m.column, top = 10 + 29 * m.row;
    set.append();
    set.field(u"NType").setInteger(1);
    set.field(u"PAGE").setText(page);
    set.field(u"Left").setInteger(left);
    set.field(u"Top").setInteger(top);
    set.field(u"Right").setInteger(left + 29 * m.columns);
    set.field(u"Bottom").setInteger(top + 29 * m.rows);
    set.field(u"FontSize").setInteger(0);
    set.field(u"FontName").setText(QString());
    set.field(u"FontColor").setInteger(0);
    set.field(u"Strings").setText(QString::fromUtf8(m.text));
    set.field(u"DrawTool").setInteger(m.drawTool);
    set.field(u"Key").setInteger(key);
    set.field(u"reportPoint").setText(QString::fromUtf8(m.point));
    set.post();
}

// A record with only PAGE and M2 set carries one page's comment.
void appendPageRecord(RecordSet &set, const QString &page, const QString &comment)
{
    set.append();
    set.field(u"PAGE").setText(page);
    set.field(u"M2").setText(comment);
    set.post();
}

} // namespace

QByteArray gridCorrection()
{
    // Kinds by ordinal: 2 띄움표, 7 지움표, 13 자리바꿈표, 25 생각표, 26 칭찬표, 28 글입력, 29 번호.
    static const DemoMark kPage1[] = {
        {7, 5, 2, 4, 1, "", ""},
        {2, 11, 4, 1, 1, "", ""},
        {29, 15, 5, 2, 1, "(1)", "-2"},
        {26, 3, 8, 5, 2, "", ""},
        {28, 8, 12, 6, 1, "좋은 표현이에요\r\n", ""},
    };
    static const DemoMark kPage3[] = {
        {25, 2, 3, 5, 2, "?", "-1"},
        {13, 9, 6, 3, 1, "", ""},
        {29, 4, 10, 2, 1, "(1)", ""},
    };
    RecordSet set(FieldLists::correction());
    // key rises by 137 before each mark, so page 1's marks get 5137 to 5685 and page 3's get 5822,
    // 5959 and 6096.
    int key = 5000;
    for (const DemoMark &m : kPage1)
        appendMark(set, QStringLiteral("PAGE1"), m, key += 137);
    appendPageRecord(set, QStringLiteral("PAGE1"),
                     QStringLiteral("(1) 문장이 너무 길어요. 두 문장으로 나누어 보세요.\r\n"
                                    "책을 처음 읽었을 때와 다시 읽었을 때를 견준 점이 좋아요.\r\n"));
    // PAGE2 has no marks and an empty comment but still gets its page record.
    appendPageRecord(set, QStringLiteral("PAGE2"), QString());
    for (const DemoMark &m : kPage3)
        appendMark(set, QStringLiteral("PAGE3"), m, key += 137);
    appendPageRecord(set, QStringLiteral("PAGE3"),
                     QStringLiteral("(1) 이 문단의 생각을 한 가지 예로 더 보여 주면 좋겠어요.\r\n"));
    // The summary record comes last.
    set.append();
    set.field(u"M1").setText(QStringLiteral("어린 왕자의 여행을 차례대로 잘 정리했어요.\r\n"
                                            "다음에는 내 생각을 조금 더 길게 써 보세요.\r\n"));
    // p1 to p7 carry the scores as text, and p8 holds the text TRUE.
    const char *scores[] = {"55", "40", "15", "24", "8", "7", "9"};
    for (int i = 0; i < 7; ++i)
        set.field(QStringLiteral("p%1").arg(i + 1)).setText(QString::fromLatin1(scores[i]));
    set.field(u"p8").setText(QStringLiteral("TRUE"));
    set.post();
    set.mergeChangeLog();
    return DataPacket::write(set);
}

void seed(CourseStore &store)
{
    // addUser replaces existing rows, so running seed again resets these users' passwords, roles
    // and lecture keys and adds one to each seeded answer's save count.
    store.addUser(kTeacher, kPassword, initialLectureKey(kTeacher), CourseStore::Role::Teacher);
    // Every pupil is assigned to the one teacher. kNewPupil gets no answer, and only kGridPupil
    // gets a correction.
    for (const char *n : {kGridPupil, kBlankPupil, kScanPupil, kNewPupil, kReadOnlyPupil}) {
        store.addUser(n, kPassword, initialLectureKey(n));
        store.assignPupil(kTeacher, n);
    }
    const QByteArray title = Cp949::encode(QStringLiteral("『어린 왕자』를 읽고"));
    store.saveAnswer(kGridPupil, gridAnswer(kGridPupil), title);
    store.saveAnswer(kBlankPupil, blankAnswer(kBlankPupil), title);
    store.saveAnswer(kScanPupil, scanAnswer(kScanPupil, 2), title);
    store.saveAnswer(kReadOnlyPupil, gridAnswer(kReadOnlyPupil), title);
    // The correction is stored as saved rather than submitted, with an empty thumbnail and
    // kGridCorrectionPoint as its report point.
    store.saveCorrection(kGridPupil, kTeacher, gridCorrection(), QByteArray(), kGridCorrectionPoint, false);
}

} // namespace DemoData
