/*
 * Builds and runs the pupil's answer workspace: a tool strip, a manuscript grid with a floating
 * cell editor, a blank-page text box, a scan notice and a button bar, all placed by layoutControls
 * on every resize. open copies the launch, picks the sheet and loads a saved answer into cdEditor,
 * with cdTemp holding the copy that Cancel restores; ShowAnswer then lays it out and empties
 * cdEditor for grid and blank answers. Edits reach edtGridEdited or contentEdited, which mark the
 * work modified, schedule a draft, refresh the count and start the clock. SaveAnswer packs the
 * sheet shown, keeps it as a draft and posts it. While m_laying is set, edit handling is skipped.
 */
#include "manuscript/TfmeEditor.h"

#include "records/AnswerSheet.h"
#include "manuscript/AnswerPacket.h"
#include "manuscript/AnswerText.h"
#include "platform/ClickableImage.h"
#include "platform/Cp949.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "platform/FormControls.h"
#include "records/FieldLists.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGridView.h"
#include "net/Forms.h"
#include "net/ReplyText.h"
#include "manuscript/TMarEdit.h"
#include "net/TfrmBro.h"
#include "net/Transfer.h"
#include "manuscript/StorableTextEdit.h"

#include <QBuffer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

namespace {

// Makes an image button from the editor's picture folder with the given tag, then moves it to a
// fixed point in its parent; its size is whatever makeButton gives it.
ClickableImage *button(QWidget *parent, const char *name, int tag, const char *picture, QPoint at)
{
    ClickableImage *b = makeButton(parent, name, tag, QStringLiteral(":/assets/editor/") + QString::fromLatin1(picture));
    b->move(at);
    return b;
}

// Colours of the design, given there as 0x00BBGGRR values.
const QColor kStripColour = fromColorValue(9624831);
const QColor kClockColour = fromColorValue(4199776);
const QColor kButtonBarColour = fromColorValue(15724527);

// layoutControls gives the top strip and the bottom bar these fixed heights and the grid the rest,
// behind a left margin of kGridMargin; for example, a 565-high window leaves 565 - 52 - 32 = 481
// for the middle.
constexpr int kTopHeight = 52;
constexpr int kBottomHeight = 32;
constexpr int kGridMargin = 73;

} // namespace

// Both record sets start with the answer sheet's field list: cdEditor holds what was loaded, and
// cdTemp holds what Cancel copies back into it.
TfmeEditor::TfmeEditor(QWidget *parent)
    : WorkspaceFrame(parent)
    , cdEditor(FieldLists::answerSheet())
    , cdTemp(FieldLists::answerSheet())
{
    setObjectName(QStringLiteral("fmeEditor"));
    resize(820, 565);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(gulimCheFont(12));

    // Tool strip.
    Panel2 = makePanel(this, "Panel2", Qt::white);
    Panel3 = makePanel(Panel2, "Panel3", kStripColour);
    // The buttons (29 high) end above the notice line at 36, whatever the screen's scale.
    btn1 = button(Panel3, "btn1", TagGrid, "btn_grid.png", {16, 4});
    btn2 = button(Panel3, "btn2", TagBlank, "btn_blank.png", {88, 4});
    btnAG = button(Panel3, "btnAG", TagDiscussion, "btn_discussion.png", {150, 4});
    btnAG->hide();
    Image2 = new QLabel(Panel3);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(loadPicture(QStringLiteral(":/assets/editor/clock.png")));
    Image2->move(244, 12);
    Image2->adjustSize();
    const QFont infoFont = gulimCheFont(13, true);
    lblTime = makeLabel(Panel3, "lblTime", QStringLiteral("0"), infoFont, kClockColour);
    lblTime->move(264, 12);
    lblCount = makeLabel(Panel3, "lblCount", QStringLiteral("0"), infoFont, kClockColour);
    lblCount->move(356, 12);
    Label5 = makeLabel(Panel3, "Label5", QStringLiteral("[주의]"), gulimCheFont(13), Qt::red);
    Label5->move(16, 36);
    Label6 = makeLabel(Panel3, "Label6",
                   QStringLiteral("감상문의 분량이 제시한 규정(1,500자 +- 150자)을 충족하지 못할 경우 감점(20점)합니다."),
                   gulimCheFont(13), Qt::black);
    Label6->move(60, 36);

    // The manuscript sheet.
    pnlGrid = makePanel(this, "pnlGrid", Qt::white);
    grid = new ManuscriptGridView(this);
    // The view paints the same m_cells that the cell editor writes into; the gridEdited signal is
    // what tells the view to repaint.
    grid->setGrid(&m_cells);
    // As a child of the grid's viewport, the cell editor is clipped to the visible cells, and
    // placeEditor positions it in the viewport's coordinates.
    edt = new TMarEdit(grid->viewport());
    edt->setObjectName(QStringLiteral("edt"));
    edt->setGrid(&m_cells);
    edt->setAutoFillBackground(true);
    // eventFilter below sees this editor's key releases, which refresh the count, and its wheel
    // turns, which scroll the grid.
    edt->installEventFilter(this);

    // The blank sheet, framed by white labels.
    Panel7 = makePanel(this, "Panel7", Qt::white);
    mem = new StorableTextEdit(Panel7);
    mem->setObjectName(QStringLiteral("mem"));
    mem->setFont(gulimCheFont(13));
    mem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Key releases in the blank sheet refresh the count too, through the same eventFilter.
    mem->installEventFilter(this);
    Label1 = makeLabel(Panel7, "Label1", QString(), font(), Qt::white);
    Label2 = makeLabel(Panel7, "Label2", QString(), font(), Qt::white);
    Label3 = makeLabel(Panel7, "Label3", QString(), font(), Qt::white);
    Label4 = makeLabel(Panel7, "Label4", QString(), font(), Qt::white);

    lblScan = makeLabel(this, "lblScan", QStringLiteral("스캔한 답안입니다. [출력] 버튼을 누르면 볼 수 있습니다."), gulimCheFont(13),
                    kClockColour);
    lblScan->setAlignment(Qt::AlignCenter);

    // Button bar.
    Panel1 = makePanel(this, "Panel1", kButtonBarColour);
    placeStatusLine(Panel1, {8, 8, 190, 16});
    Image5 = button(Panel1, "Image5", TagPrint, "btn_print.png", {208, 7});
    btnSave = button(Panel1, "btnSave", TagSave, "btn_save.png", {256, 7});
    btnCancel = button(Panel1, "btnCancel", TagCancel, "btn_cancel.png", {326, 7});
    btnCancel->hide();

    // Each click runs BtnClick inside guarded, and the button's Tag picks the action in clickTag.
    for (ClickableImage *b : {btn1, btn2, btnAG, Image5, btnSave, btnCancel})
        connect(b, &ClickableImage::clicked, this, [this](ClickableImage *sender) {
            guarded([&] { BtnClick(sender); });
        });

    // The clock ticks once a second, but only after contentEdited starts it on the first edit.
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { guarded([&] { TimerTimer(); }); });

    // The cell editor and its host.
    connect(edt, &TMarEdit::cellChanged, this, [this](int col, int row) { gridSelectCell(col, row); });
    // The order matters: the view repaints first, then the editor moves over its possibly new
    // cell, and last the change is judged as an edit.
    connect(edt, &TMarEdit::gridEdited, this, [this] {
        grid->gridChanged();
        placeEditor();
        edtGridEdited();
    });
    // Pressing selects the pressed cell; the selection stays put while the button is held.
    connect(grid, &ManuscriptGridView::cellPressed, this, [this](int col, int row) {
        // Column 0 is never selected, and gridSelectCell also stops early for it; focus goes to
        // the editor only on a writable sheet.
        if (m_selecting)
            return;
        m_selecting = true;
        if (col > 0)
            edt->selectCell(col, row);
        if (!FReadOnly && col > 0)
            edt->setFocus(Qt::MouseFocusReason);
    });
    connect(grid, &ManuscriptGridView::mouseReleased, this, [this] { m_selecting = false; });
    connect(grid, &ManuscriptGridView::scrolled, this, [this] { placeEditor(); });
    // Page Up and Page Down move by the rows shown, known once the grid has its size.
    connect(grid, &ManuscriptGridView::resized, this, [this] { edt->logic().pageRows = grid->visibleRows(); });
    connect(mem, &QPlainTextEdit::textChanged, this, [this] { contentEdited(); });

    // Until open picks a kind, m_inx is 0, so only the tool strip, the grid area and the button
    // bar are laid out.
    Panel7->hide();
    lblScan->hide();
    setUpDrafts();
    layoutControls();
}

TfmeEditor::~TfmeEditor() = default;

void TfmeEditor::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

// The blank sheet's text box sits between a left label 85 wide and a right label 103 wide, with
// 17-high labels above and below it; for example, at 820 × 565 it is 632 × 447.
void TfmeEditor::layoutControls()
{
    const int w = width();
    const int h = height();
    Panel2->setGeometry(0, 0, w, kTopHeight);
    Panel3->setGeometry(0, 0, w, kTopHeight + 1);
    Panel1->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    const int middle = h - kTopHeight - kBottomHeight;
    pnlGrid->setGeometry(0, kTopHeight, kGridMargin, middle);
    grid->setGeometry(kGridMargin, kTopHeight, w - kGridMargin, middle);
    Panel7->setGeometry(0, kTopHeight, w, middle);
    Label1->setGeometry(0, 0, 85, middle);
    Label2->setGeometry(w - 103, 0, 103, middle);
    Label3->setGeometry(85, 0, w - 85 - 103, 17);
    Label4->setGeometry(85, middle - 17, w - 85 - 103, 17);
    mem->setGeometry(85, 17, w - 85 - 103, middle - 34);
    lblScan->setGeometry(0, kTopHeight, w, middle);
    // Taken again here because the number of visible rows depends on the grid's new height.
    edt->logic().pageRows = grid->visibleRows();
    placeEditor();
}

// Repeating the current kind returns at once, so the box is not refilled; a kind outside 1 to 3
// hides all three sheets.
void TfmeEditor::setInx(int kind)
{
    if (kind == m_inx)
        return;
    m_inx = kind;
    grid->setVisible(kind == 1);
    pnlGrid->setVisible(kind == 1);
    Panel7->setVisible(kind == 2);
    lblScan->setVisible(kind == 3);
    // The cell editor is shown only on the grid, and never on a read-only sheet.
    edt->setVisible(kind == 1 && !FReadOnly);
    // The box shows the cell under it again, whatever it showed when the grid was left.
    if (kind == 1)
        edt->takeCell(m_cells.col(), m_cells.row());
    // The count depends on the kind, so it is taken again.
    refreshCount();
}

// Assigning to the AnswerLaunch base copies the launch members only; requireFields raises before
// any control changes.
QString TfmeEditor::open(const Launch &launch)
{
    static_cast<AnswerLaunch &>(*this) = launch.answer;
    launch.requireFields();

    btnAG->setVisible(!FDiscussionUrl.trimmed().isEmpty());
    // While m_inx is still 0, switchLosesNothing finds nothing to lose, so the kind the launch
    // asks for is always set here.
    clickTag(FGridSheet ? TagGrid : TagBlank);
    // On a fixed sheet, only the button of the chosen kind stays visible, so the pupil cannot
    // switch.
    if (FFixSheet) {
        btn1->setVisible(FGridSheet);
        btn2->setVisible(!FGridSheet);
    }
    QString loadError;
    if (FLoadSaved && !FAnswerUrl.isEmpty()) {
        try {
            QBuffer stream;
            // An answer larger than the program opens is not taken in whole first.
            DownloadTo(FAnswerUrl, stream, AnswerSheet::kMaxAnswerBytes);
            LoadAnswer(stream);
        } catch (...) {
            loadError = errorMessage(std::current_exception());
        }
    }
    if (!FEditable || !loadError.isNull())
        MakeReadOnly();
    show();
    // ShowAnswer raises for an unknown answer kind; that error leaves open to its caller.
    ShowAnswer();
    // Work that a crash kept from the server comes back when the pupil wants it.
    offerDraft();
    refreshCount();
    if (loadError.isNull())
        return QString();
    return QStringLiteral("저장해 둔 답안을 불러오지 못했습니다. 답안이 지워지지 않도록 지금은 쓰거나 "
                          "저장할 수 없습니다. 창을 닫고 다시 열어 주세요.\n(%1)")
        .arg(loadError);
}

void TfmeEditor::BtnClick(ClickableImage *sender)
{
    clickTag(sender->Tag);
}

// Grid and blank-sheet kinds go through the same switch; choosing the kind already shown calls
// setInx, which does nothing for it.
void TfmeEditor::clickTag(int tag)
{
    // The syllable being composed lands before any button acts (or hides the cell editor).
    if (m_inx == 1)
        edt->finishComposition();
    else
        mem->finishComposition();
    switch (tag) {
    case TagGrid:
    case TagBlank:
    case TagScan:
        if (tag == m_inx || switchLosesNothing(tag))
            setInx(tag);
        break;
    case TagSave:
        saveFromClose();
        break;
    case TagCancel:
        // Cancel brings back the answer as last loaded or accepted by the server, then lays it out
        // afresh.
        cdEditor.copyFrom(cdTemp);
        ShowAnswer();
        break;
    case TagPrint:
        PrintAnswer();
        break;
    case TagDiscussion:
        ShowDiscussion(FDiscussionUrl);
        break;
    default:
        break;
    }
}

// A save sends the sheet shown only. Before a switch would leave what the sheet shown holds out
// of the next save (or replace a scanned answer on the server with the new sheet), the pupil
// is asked; No keeps the sheet as it is. What the other sheet holds stays on it until a save.
bool TfmeEditor::switchLosesNothing(int kind)
{
    QString lost;
    // A scanned answer is judged by cdEditor's records, because ShowAnswer empties cdEditor for
    // grid and blank answers only.
    if (m_inx == 1 && !m_cells.streamText().isEmpty())
        lost = QStringLiteral("지금 원고지에 쓴 답안은 저장되지 않습니다.");
    else if (m_inx == 2 && !mem->toPlainText().trimmed().isEmpty())
        lost = QStringLiteral("지금 백지에 쓴 답안은 저장되지 않습니다.");
    else if (m_inx == 3 && !cdEditor.isEmpty())
        lost = QStringLiteral("지금 스캔한 답안(%1쪽)은 저장되지 않고, 임시저장하면 서버의 스캔한 답안이 %2 답안으로 바뀝니다.")
                   .arg(cdEditor.recordCount())
                   .arg(kind == 1 ? QStringLiteral("원고지") : QStringLiteral("백지"));
    if (lost.isEmpty())
        return true;
    // The target word names the kind asked for, and it is put in front of the loss message in the
    // question.
    const QString target = kind == 1 ? QStringLiteral("원고지로") : kind == 2 ? QStringLiteral("백지로") : QStringLiteral("스캔으로");
    return Dialogs::current().askYesNo(target + QStringLiteral(" 바꾸면 ") + lost + QStringLiteral(" 바꾸시겠습니까?"),
                                       QStringLiteral("확인"));
}

// The copy in cdTemp is what Cancel later restores.
void TfmeEditor::LoadAnswer(QBuffer &stream)
{
    AnswerSheet::readAnswer(stream.data(), cdEditor);
    cdTemp.copyFrom(cdEditor);
}

void TfmeEditor::ShowAnswer()
{
    // Clearing the text box fires textChanged, and the view's refreshes follow too; m_laying keeps
    // contentEdited and edtGridEdited from counting these as the pupil's edits.
    m_laying = true;
    // A syllable still being composed belongs to the text being replaced.
    edt->finishComposition();
    FModified = false;
    mem->clear();
    m_cells.clear();
    // The grid never has fewer than the default rows, even for an empty answer.
    if (m_cells.rowCount() < ManuscriptGrid::DefaultRows)
        m_cells.setRowCount(ManuscriptGrid::DefaultRows);

    if (!cdEditor.isEmpty()) {
        const int kind = AnswerSheet::sheetKind(cdEditor);
        if (kind < 1 || kind > 3) {
            // m_laying is reset by hand because nothing else resets it when the raise leaves
            // early.
            m_laying = false;
            // No sheet shows it; keep it from being overwritten by an empty one.
            MakeReadOnly();
            throw MaruError(QStringLiteral("알 수 없는 종류의 답안입니다. (NType %1)").arg(kind));
        }
        // The sheet kind is set before the text is loaded; records of a scanned answer (kind 3)
        // stay in cdEditor for printing and for the check on switching.
        setInx(kind);
        cdEditor.first();
        if (kind == 1) {
            m_cells.load(AnswerSheet::gridFromSheet(cdEditor));
            cdEditor.emptyDataSet();
        } else if (kind == 2) {
            mem->setPlainText(cdEditor.field(AnswerField::LText).asText());
            cdEditor.emptyDataSet();
        }
    }
    grid->gridChanged();

    QPalette p = edt->palette();
    p.setColor(QPalette::Window, Qt::white);
    edt->setPalette(p);

    // On the blank or scan sheets, the editor is parked on the first column of row 0.
    QPoint cursor(ManuscriptGrid::FirstColumn, 0);
    if (m_inx == 1) {
        // On the grid, the cursor goes just after the text, and the grid grows so that the
        // cursor's row exists.
        cursor = AnswerText::cursorAfterText(m_cells);
        m_cells.growTo(cursor.y() + 1);
        grid->gridChanged();
    }
    // FSkipFocus keeps gridSelectCell from taking focus during this placement, and it is cleared
    // afterwards in any case.
    FSkipFocus = true;
    edt->takeCell(cursor.x(), cursor.y());
    edt->resetHistory();
    FSkipFocus = false;
    m_laying = false;
    FModified = false;
    // The revision laid out here is the baseline that later edits are compared with.
    m_editedRevision = m_cells.revision();
    refreshCount();
}

void TfmeEditor::MakeReadOnly()
{
    // Read-only hides and disables the cell editor, locks the text box, and disables both sheet
    // buttons and the save and cancel buttons.
    edt->hide();
    edt->setEnabled(false);
    FReadOnly = true;
    mem->setReadOnly(true);
    for (ClickableImage *b : {btn1, btn2, btnSave, btnCancel})
        b->setEnabled(false);
}

QString TfmeEditor::GridText() const
{
    return AnswerText::GridText(m_cells);
}

int TfmeEditor::CountLetters() const
{
    return AnswerText::CountLetters(m_inx, m_cells, mem->storedText());
}

// m_countedRevision starts at ~0 and m_shownCount at -1, so the first call always counts and
// always sets the label.
void TfmeEditor::refreshCount()
{
    // The grid is counted again only after what its cells hold changed.
    int count = 0;
    if (m_inx == 1) {
        if (m_countedRevision != m_cells.revision()) {
            m_gridCount = CountLetters();
            m_countedRevision = m_cells.revision();
        }
        count = m_gridCount;
    } else {
        count = CountLetters();
    }
    if (count == m_shownCount)
        return; // the label shows it already
    m_shownCount = count;
    const QString text = AnswerText::formatCount(count);
    lblCount->setText(text);
    // Wide enough for every count so far: it grows when a count needs more room.
    if (lblCount->fontMetrics().horizontalAdvance(text) > lblCount->width())
        lblCount->adjustSize();
    // Outside the course's 1,500 ± 150 letters the count takes the warning colour.
    const bool outside = AnswerText::outsideRequiredLength(count);
    const QColor colour = outside ? QColor(Qt::red) : kClockColour;
    if (lblCount->palette().color(QPalette::WindowText) != colour) {
        QPalette pal = lblCount->palette();
        pal.setColor(QPalette::WindowText, colour);
        lblCount->setPalette(pal);
    }
    lblCount->setToolTip(outside ? AnswerText::requiredLengthTip(count) : QString());
}

// A scanned sheet carries only its kind and the student number; a grid sheet points at the live
// cells instead of copying them.
AnswerPacket::Sheet TfmeEditor::shownSheet() const
{
    AnswerPacket::Sheet sheet{m_inx, FStudentNo};
    if (m_inx == 1)
        sheet.grid = &m_cells;
    else if (m_inx == 2)
        sheet.text = mem->storedText();
    return sheet;
}

QByteArray TfmeEditor::sheetPacket() const
{
    return AnswerPacket::build(cdEditor, shownSheet());
}

bool TfmeEditor::SaveAnswer()
{
    // The syllable being composed belongs to the answer.
    if (m_inx == 1)
        edt->finishComposition();
    RecordSet sheet = AnswerPacket::records(cdEditor, shownSheet());
    const QByteArray packet = DataPacket::write(sheet);
    // The draft is kept before posting, so it survives a post that fails or raises.
    keepDraft(packet);

    bool accepted = false;
    showStatus(WorkStatus::Saving);
    // saveEnded runs even when PostForm raises, and accepted is still false then.
    const auto ended = qScopeGuard([&] { saveEnded(accepted); });
    const QString text = PostForm(
        Forms::answerSave({FStudentNo, FPassword, FLectureKey, QStringLiteral("N"), FTitle, packet}));
    const ReplyText reply = ReplyText::parse(text);
    accepted = reply.accepted();
    if (accepted) {
        // What the server now holds is what a cancel brings back.
        cdTemp = std::move(sheet);
        draftSaved();
    }
    // The lecture key is taken from the reply whether or not it was accepted.
    FLectureKey = reply.nextLectureKey(FLectureKey);
    // saveFromClose reads the server's message from this reply.
    m_lastReply = text;
    return accepted;
}

void TfmeEditor::saveFromClose()
{
    // The raise carries the server's message on a second line, and only when that message is not
    // blank.
    if (!SaveAnswer()) {
        const QString message = ReplyText::parse(m_lastReply).message.trimmed();
        throw MaruError(QStringLiteral("답안을 저장하지 못했습니다.") + (message.isEmpty() ? QString() : QStringLiteral("\n") + message));
    }
}

void TfmeEditor::FillPrintData()
{
    // For scanned pages, each record gives one page of LImage bytes, and the loop leaves cdEditor
    // at its end.
    cdEditor.first();
    switch (m_inx) {
    case 1:
        Report.fillGrid(m_cells.storedCells());
        break;
    case 2:
        Report.fillText(AnswerSheet::splitLines(mem->storedText()));
        break;
    case 3: {
        QList<QByteArray> pages;
        const int image = cdEditor.fieldNo(u"LImage");
        for (cdEditor.first(); !cdEditor.eof(); cdEditor.next())
            pages.append(cdEditor.field(image).asBytes());
        Report.fillScans(pages);
        break;
    }
    default:
        break;
    }
}

void TfmeEditor::PrintAnswer()
{
    if (m_inx == 1)
        edt->finishComposition();
    FillPrintData();
    Report.showBand(m_inx);
    // Tests replace showReport; without it, a preview opens over this window.
    if (showReport)
        showReport(Report);
    else
        Report.preview(window());
}

// For example, with the top row at 0, selecting row 20 makes row 7 the top; with the top row at
// 10, selecting row 5 makes row 5 the top.
void TfmeEditor::gridSelectCell(int col, int row)
{
    // Scroll so that the cursor row stays within 13 rows of the top (and on screen).
    if (row > grid->topRow() + 13)
        grid->setTopRow(row - 13);
    else if (row < grid->topRow())
        grid->setTopRow(row);
    if (col == 0)
        return;
    placeEditor();
    if (!FReadOnly) {
        if (!FSkipFocus && edt->isVisible())
            edt->setFocus(Qt::OtherFocusReason);
        // FSkipFocus is used once: it is cleared here even when focus was not given because the
        // editor was hidden.
        FSkipFocus = false;
    }
}

void TfmeEditor::placeEditor()
{
    const QRect cell = grid->cellRect(m_cells.col(), m_cells.row());
    // The box sits 5 pixels right and 6 down from the cell's corner, and it is raised above the
    // viewport's other children.
    edt->move(cell.left() + 5, cell.top() + 6);
    edt->raise();
}

void TfmeEditor::edtMouseWheel(int angleDelta)
{
    // One line per wheel event, whatever the size of the delta.
    grid->scrollLines(angleDelta < 0 ? 1 : -1);
}

void TfmeEditor::edtKeyUp()
{
    refreshCount();
}

void TfmeEditor::TimerTimer()
{
    // The writing clock shows the seconds since FStartTime, which contentEdited sets on the first
    // edit.
    lblTime->setText(AnswerText::formatElapsed(FStartTime.secsTo(QDateTime::currentDateTime())));
    lblTime->adjustSize();
}

void TfmeEditor::edtGridEdited()
{
    // The cell editor reports every key and every move; only a change of what stands in the
    // cells (the grid's revision moved), or a syllable being composed, is an edit.
    if (m_laying || FReadOnly)
        return;
    // A syllable being composed counts as an edit even before the grid's revision moves.
    const bool composing = edt->logic().composing();
    if (!composing && m_cells.revision() == m_editedRevision)
        return;
    m_editedRevision = m_cells.revision();
    contentEdited();
}

void TfmeEditor::titleEdited(const QString &title)
{
    // FTitle follows the title even while laying out or read-only, but only other changes mark the
    // work modified.
    if (title == FTitle)
        return;
    FTitle = title;
    if (m_laying || FReadOnly)
        return;
    FModified = true;
    scheduleDraft();
}

void TfmeEditor::contentEdited()
{
    if (m_laying || FReadOnly)
        return;
    // What the pupil changed is unsaved at once: a close straight after it still asks.
    FModified = true;
    scheduleDraft();
    refreshCount();
    // The clock starts on the first real edit and is not stopped here.
    if (!Timer->isActive()) {
        FStartTime = QDateTime::currentDateTime();
        Timer->start();
    }
}

bool TfmeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt || watched == mem) {
        if (event->type() == QEvent::KeyRelease)
            guarded([&] { edtKeyUp(); });
        else if (watched == edt && event->type() == QEvent::Wheel) {
            // The wheel event is consumed so that it scrolls the grid and reaches the editor no
            // further; all other events go to the base filter.
            guarded([&] { edtMouseWheel(static_cast<QWheelEvent *>(event)->angleDelta().y()); });
            return true;
        }
    }
    return WorkspaceFrame::eventFilter(watched, event);
}
