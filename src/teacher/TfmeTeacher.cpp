/*
 * The teacher's correction workspace: it builds the widgets (top bar, scrolling tool palette, page
 * list, board with its marks, page comment, overall comment and score tabs, point box, save and
 * print bar) and lays them out from fixed sizes on every resize. open fetches the answer and any
 * saved correction through CorrectionSession, which holds the pages, marks, comments, scores and
 * undo history. The form shows what the session hands back (EnterMode, cmbListChange, RestorePage)
 * and reports each edit back to it (contentChanged, marksChanged, undo, redo), each followed by
 * scheduleDraft. Mode 1 shows board pages with marks and the palette, and any other mode is turned
 * into 2, image pages only. MakeReadOnly and MakeViewOnly lock the form, and contentChanged,
 * marksChanged, UndoMarks and RedoMarks return early once FReadOnly is set.
 */
#include "teacher/TfmeTeacher.h"

#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "manuscript/StorableTextEdit.h"
#include "manuscript/TfrmTemp.h"
#include "net/TfrmBro.h"
#include "platform/ClickableImage.h"
#include "platform/Dialogs.h"
#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "platform/FormControls.h"
#include "platform/Guard.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "teacher/Palette.h"
#include "teacher/TScoreGrid.h"
#include "teacher/RemarkBank.h"
#include "teacher/RemarkList.h"
#include "teacher/TfrmText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QValidator>

namespace {

// Colour of the top bar, colour value 9624831.
constexpr std::int32_t kTopBarColour = 9624831;
// Fixed layout sizes in pixels, read by layoutControls: the top bar, palette column, paging row,
// comment column and bottom panels keep these sizes, and the board area takes whatever width and
// height remain.
constexpr int kTopHeight = 48;
constexpr int kLeftWidth = 81;
constexpr int kPagingHeight = 25;
constexpr int kRightWidth = 222;
constexpr int kCommentWidth = 220; // Memo2; the thumbnail is widened by this + 6
constexpr int kBottomPanelHeight = 130;
constexpr int kBottomBarHeight = 32;
constexpr int kTabHeight = 20;
constexpr int kPointWidth = 168;
// Memo2KeyPress refuses a key once Memo2 already shows more than this many wrapped lines;
// backspace is never refused.
constexpr int kPageCommentLines = 55;
constexpr int kNudgeCell = 29; // Shift+arrow moves a mark by one cell of the sheet

// Path of a picture in the teacher's resource folder; the name is read as Latin-1.
QString teacherAsset(const char *name)
{
    return QStringLiteral(":/assets/teacher/") + QString::fromLatin1(name);
}

// A palette button's picture: the mark the tool draws, by the mark drawing code itself, so
// the palette always shows what the board will draw. The selection arrow has no mark.
// A palette button's picture, 21 × 21 points, with `ratio` pixels to each point.
QPixmap toolPicture(TDrawTool tool, qreal ratio)
{
    // At ratio 1.5 the image is qRound(31.5) = 32 pixels square; setting the device pixel ratio
    // lets the painter keep working in 21-point coordinates, so the same drawing code serves every
    // ratio.
    QImage image(qRound(21 * ratio), qRound(21 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (tool == TDrawTool::dtSelect) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        const QPolygon arrow({QPoint(6, 2), QPoint(6, 17), QPoint(10, 13), QPoint(13, 19), QPoint(15, 18),
                              QPoint(12, 12), QPoint(17, 12)});
        p.drawPolygon(arrow);
    } else {
        // A throwaway board item in the box (2, 3)–(19, 18) of the 21-point square; the text and
        // number tools get a short text because their marks draw it.
        TBoardItem item;
        item.SetDrawTool(tool);
        item.SetBounds(2, 3, 19, 18);
        if (tool == TDrawTool::dtText)
            item.SetText(QStringLiteral("가"));
        else if (tool == TDrawTool::dtNumber)
            item.SetText(QStringLiteral("1"));
        item.Draw(p);
    }
    p.end();
    return QPixmap::fromImage(image);
}

// Drawn for screens at 100 %, 150 % and 200 %: each shows its own, not one blown up.
QIcon toolIcon(TDrawTool tool)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 1.5, 2.0})
        icon.addPixmap(toolPicture(tool, ratio));
    return icon;
}

// The point box's line edit takes a change only when it leaves digits alone.
class DigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    // Only Acceptable or Invalid: an Invalid change is refused outright and the line edit keeps
    // its previous text, so there is no half-typed state.
    State validate(QString &input, int &) const override
    {
        return ScoreSheet::totalAcceptsText(input) ? Acceptable : Invalid;
    }
};

qint32 tickCount()
{
    // The system's millisecond tick counter, as a 32-bit value that wraps.
    QElapsedTimer timer;
    // msecsSinceReference counts from the clock's reference point; going through quint32 keeps the
    // low 32 bits, so the value turns negative after 2^31 ms (about 24.9 days) and wraps after
    // 2^32 ms (about 49.7 days).
    timer.start();
    return static_cast<qint32>(static_cast<quint32>(timer.msecsSinceReference()));
}

} // namespace

// Widgets are created first, then connected; setUpDrafts and layoutControls run last because
// scheduleDraft dereferences m_drafts and layoutControls reads nearly every widget made here.
TfmeTeacher::TfmeTeacher(QWidget *parent)
    : WorkspaceFrame(parent)
{
    setObjectName(QStringLiteral("fmeTeacher"));
    resize(737, 508);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(gulimCheFont(12));
    // The dialog that edits a mark's text opens through the Dialogs seam.
    WidgetDialogs::setMarkTextDialog(&TfrmText::Execute);
    // The remark dialog gets the current selection and the shared remark bank.
    WidgetDialogs::setRemarkDialog([](const QString &selection) {
        return TfrmRemarks::Execute(sharedRemarkBank(), selection);
    });
    // The page renderer's text boxes lose the width of this style's scroll bar.
    TfrmTemp::instance().setScrollBarExtent(style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    // Top bar.
    pnlTop = makePanel(this, "pnlTop", fromColorValue(kTopBarColour));
    // The number passed to makeButton is the Tag that btnClick switches on.
    btn1 = makeButton(pnlTop, "btn1", TagBoard, teacherAsset("btn_board.png"));
    btn1->move(16, 6);
    btn2 = makeButton(pnlTop, "btn2", TagDiscussion, teacherAsset("btn_handwritten.png"));
    btn2->move(100, 6);
    // btn2 and btnAG share the spot (100, 6); open shows btnAG only when FDiscussionUrl is not
    // blank.
    btn2->hide();
    // The bar's own size of button: the notice line runs under it.
    btnAG = makeButton(pnlTop, "btnAG", TagDiscussion, teacherAsset("btn_discussion.png"));
    btnAG->move(100, 6);
    btnAG->hide();
    // Label13 and Label14 stay hidden until open shows them, which it does only when FScoreSheet
    // is "Y".
    Label13 = new QLabel(QStringLiteral("[주의]"), pnlTop);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setFont(gulimCheFont(13));
    QPalette red = Label13->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label13->setPalette(red);
    Label13->move(16, 30);
    Label13->adjustSize();
    Label13->hide();
    Label14 = new QLabel(
        QStringLiteral("감상문의 분량이 제시한 규정(1,500자 +- 150자)을 충족하지 못할 경우 감점(20점)합니다."), pnlTop);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setFont(gulimCheFont(13));
    Label14->move(60, 30);
    Label14->adjustSize();
    Label14->hide();

    // Tool palette.
    // Tool palette: it scrolls when the window is too short to show it whole.
    pnlLeft = makePanel(this, "pnlLeft", Qt::white);
    paletteScroll = new QScrollArea(pnlLeft);
    paletteScroll->setObjectName(QStringLiteral("paletteScroll"));
    paletteScroll->setFrameShape(QFrame::NoFrame);
    paletteScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paletteScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paletteScroll->setFocusPolicy(Qt::NoFocus);
    // paletteContent has no parent until setWidget hands it to the scroll area.
    paletteContent = makePanel(nullptr, "paletteContent", Qt::white);
    auto *paletteBack = makePicture(paletteContent, "imgPalette", teacherAsset("palette_bg.png"));
    paletteBack->move(0, 0);
    buildPalette();
    // The content is as tall as the background picture or the last palette row plus a button and 4
    // pixels, whichever is larger, so the scroll area can scroll over the whole palette.
    paletteContent->setFixedSize(kLeftWidth,
                                 std::max(paletteBack->height(),
                                          kPaletteRowTop.back() + kPaletteButtonSize + 4));
    paletteScroll->setWidget(paletteContent);

    // Paging.
    Panel2 = makePanel(this, "Panel2", Qt::white);
    // activated is emitted only for the user's choice, not for setCurrentIndex, which is why the
    // code calls cmbListChange itself after each setCurrentIndex.
    cmbList = new QComboBox(Panel2);
    cmbList->setObjectName(QStringLiteral("cmbList"));
    cmbList->setEditable(false);
    cmbList->setGeometry(4, 2, 110, 21);
    Label5 = new QLabel(Panel2);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->move(124, 5);
    // Image3 and Image4 are kept hidden by EnterMode for image pages as well as board pages.
    Image3 = makeButton(Panel2, "Image3", 1, teacherAsset("btn_add.png"));
    Image3->move(124, 2);
    Image3->hide();
    Image4 = makeButton(Panel2, "Image4", 2, teacherAsset("btn_delete.png"));
    Image4->move(172, 2);
    Image4->hide();

    // The page with its marks.
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The content keeps the size RestorePage or showImagePage gives it, so the scroll bars follow
    // the page's size, not the view's.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    scrollContent = new QWidget;
    scrollContent->setObjectName(QStringLiteral("ScrollContent"));
    Board = new TMarBoard(scrollContent);
    Board->setObjectName(QStringLiteral("Board"));
    Board->setFocusPolicy(Qt::StrongFocus);
    Image = new QLabel(scrollContent);
    Image->setObjectName(QStringLiteral("Image"));
    Image->hide();
    ScrollBox1->setWidget(scrollContent);
    // The viewport filter turns wheel turns into line steps; the Image filter moves the focus to
    // the scroll area on a press.
    ScrollBox1->viewport()->installEventFilter(this);
    Image->installEventFilter(this);

    // Comment of the page shown.
    pnlRight = makePanel(this, "pnlRight", Qt::white);
    commentHeader = makePicture(pnlRight, "imgCommentHeader", teacherAsset("header_comment.png"));
    Memo2 = new StorableTextEdit(pnlRight);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setFont(gulimCheFont(12));
    // With the bar always on, the viewport width that Memo2Lines wraps against stays the same
    // whether or not the text overflows.
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Filtered for the 55-line limit, Esc to the board, and contentChanged on typing.
    Memo2->installEventFilter(this);

    // Overall comment and scores.
    Panel3 = makePanel(this, "Panel3", Qt::white);
    // The two tabs have their own click handlers, so their Tag of 0 is not used by btnClick; open
    // shows Image6 only with a score sheet.
    Image8 = makeButton(Panel3, "Image8", 0, teacherAsset("tab_overall_on.png"));
    Image6 = makeButton(Panel3, "Image6", 0, teacherAsset("tab_score_off.png"));
    Image6->hide();
    tabRule = new QFrame(Panel3);
    tabRule->setObjectName(QStringLiteral("tabRule"));
    tabRule->setFrameShape(QFrame::HLine);
    tabRule->setStyleSheet(QStringLiteral("color: #601540;"));
    Panel4 = makePanel(Panel3, "Panel4", Qt::white);
    Memo1 = new StorableTextEdit(Panel4);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(gulimCheFont(13));
    Memo1->installEventFilter(this);
    pGrid = new TScoreGrid(Panel4);
    pGrid->setSheet(&m_session.scores());
    pGrid->hide();
    CheckBox1 = new QCheckBox(Panel4);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->hide();
    pointHeader = makePicture(Panel3, "imgPointHeader", teacherAsset("header_point.png"));
    ComboBox1 = new QComboBox(Panel3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The big font is set on both the combo and its line edit; fitPointBox later shrinks only the
    // line edit's font.
    QFont pointFont = gulimCheFont(123, true);
    ComboBox1->setFont(pointFont);
    ComboBox1->lineEdit()->setFont(pointFont);
    ComboBox1->installEventFilter(this);
    // Both are filtered: typed keys reach the combo box first, as the filter itself explains.
    ComboBox1->lineEdit()->installEventFilter(this);
    // The teacher's remarks in both comment boxes (F2, Ctrl+1 … Ctrl+9); a remark counts as
    // typed text, the page comment's line limit included.
    auto *remarkKeys = new RemarkKeys(
        sharedRemarkBank(), [this](StorableTextEdit *edit) { return Memo2KeyPress(edit, QString(), false); }, this);
    remarkKeys->attach(Memo1);
    remarkKeys->attach(Memo2);
    // What comes in without a key of its own (a paste, a drop, an input method's text) is held
    // to digits by the line edit itself.
    ComboBox1->lineEdit()->setValidator(new DigitsOnly(ComboBox1->lineEdit()));
    // Three digits do not fit the box at the full size: the text is set smaller to fit.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { fitPointBox(); });
    // Disabled until open decides: it is enabled only outside a review and only when FScoreSheet
    // is "N".
    ComboBox1->setEnabled(false);

    // Save and print.
    pnlBottom = makePanel(this, "pnlBottom", fromColorValue(15724527));
    btnSave = makeButton(pnlBottom, "btnSave", TagSave, QStringLiteral(":/assets/editor/btn_save.png"));
    Image7 = makeButton(pnlBottom, "Image7", TagPrintAnswer, teacherAsset("btn_print_answer.png"));
    Image2 = makeButton(pnlBottom, "Image2", TagPrintCorrection, teacherAsset("btn_print_correction.png"));
    btnCancel = makeButton(pnlBottom, "btnCancel", TagPrintCorrection, QStringLiteral(":/assets/editor/btn_cancel.png"));
    btnCancel->hide();

    // The hidden memo the correction print wraps the overall comment with.
    Memo3 = new StorableTextEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setFont(CorrectionSession::overallPrintFont());
    Memo3->setGeometry(0, 0, CorrectionSession::kOverallPrintWidth, 100);
    Memo3->hide();

    // Every bottom and top bar button goes through btnClick with its Tag, inside guarded.
    for (ClickableImage *b : {btn1, btn2, btnAG, btnSave, btnCancel, Image2, Image7})
        connect(b, &ClickableImage::clicked, this, [this](ClickableImage *sender) {
            guarded([&] { btnClick(sender->Tag); });
        });
    connect(Image8, &ClickableImage::clicked, this, [this] { guarded([&] { Image8Click(); }); });
    connect(Image6, &ClickableImage::clicked, this, [this] { guarded([&] { Image6Click(); }); });
    connect(cmbList, &QComboBox::activated, this, [this] { guarded([&] { cmbListChange(); }); });

    // OnItemSelected keeps the mark's bounds at the press so BoardItemMoveSized can tell a real
    // move from a plain click.
    Board->OnItemAdd = [this](QObject *, TBoardItem *item) { guarded([&] { BoardItemAdd(item); }); };
    Board->OnItemSelected = [this](QObject *, TBoardItem *item) {
        m_pressedBounds = {item->Left(), item->Top(), item->Right(), item->Bottom()};
    };
    Board->OnItemMoveSized = [this](QObject *, TBoardItem *item) { BoardItemMoveSized(item); };
    Board->OnDblClick = [this](QObject *) { guarded([&] { EditMarkText(); }); };
    // key is passed by reference: BoardKeyDown sets it to 0 to tell the board the key was used.
    Board->OnKeyDown = [this](QObject *, int &key, TShiftState shift) { guarded([&] { BoardKeyDown(key, shift); }); };
    Board->OnMouseDown = [this](QObject *, Qt::MouseButton, TShiftState, int, int) { BoardMouseDown(); };

    // A grid edit goes to the score sheet, which may answer with notices; showScores then
    // refreshes the grid, the deduction box and the point box from the sheet.
    connect(pGrid, &TScoreGrid::editTextChanged, this, [this](int column, int row, const QString &text) {
        guarded([&] {
            const QStringList notices = scores().setEditText(column, row, text);
            contentChanged();
            showScores();
            for (const QString &n : notices)
                ShowNotice(n);
        });
    });
    connect(pGrid, &TScoreGrid::topLeftChanged, this, [this] { pGridTopLeftChanged(); });
    // clicked is emitted only for the user's click, not for setChecked, so showScores setting the
    // box does not come back here.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] {
        guarded([&] {
            contentChanged();
            CheckBox1Click();
        });
    });
    // textEdited, unlike editTextChanged, is not emitted by setEditText, so showScores rewriting
    // the point box does not loop back into totalEdited.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        guarded([&] {
            contentChanged();
            const QStringList notices = scores().totalEdited(text);
            for (const QString &n : notices)
                ShowNotice(n);
            showScores();
        });
    });

    // The session reads the marks of the page shown from the board, hands back the marks an undo
    // or a redo gives, and keeps the comments as their memos hold them.
    m_session.shownMarksSource = [this] { return marksOnBoard(); };
    m_session.onMarksShown = [this](const QList<MarkRecord> &marks) { showMarks(marks); };
    // textChanged fires for setPlainText too, so every text RestorePage or showOpened puts into a
    // memo is handed to the session as well.
    connect(Memo2, &QPlainTextEdit::textChanged, this,
            [this] { m_session.setShownComment(Memo2->storedText()); });
    connect(Memo1, &QPlainTextEdit::textChanged, this,
            [this] { m_session.setOverallComment(Memo1->storedText()); });

    setUpDrafts();
    layoutControls();
}

TfmeTeacher::~TfmeTeacher() = default;

void TfmeTeacher::buildPalette()
{
    // Exclusive, and keyed by the tool's ordinal, so SpeedButton1Click can find and check the
    // button of any tool.
    paletteGroup = new QButtonGroup(this);
    paletteGroup->setExclusive(true);
    for (const PaletteButton &b : kPalette) {
        auto *tb = new QToolButton(paletteContent);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setCheckable(true);
        tb->setAutoRaise(true);
        tb->setFocusPolicy(Qt::NoFocus);
        // kPalette's columns and rows count from 1, hence the minus one.
        tb->setGeometry(kPaletteColumnLeft[size_t(b.column - 1)], kPaletteRowTop[size_t(b.row - 1)],
                        kPaletteButtonSize, kPaletteButtonSize);
        tb->setIcon(toolIcon(b.tool));
        tb->setIconSize(QSize(21, 21));
        tb->setToolTip(paletteHint(b.tool));
        tb->setProperty("Tag", toOrdinal(b.tool));
        paletteGroup->addButton(tb, toOrdinal(b.tool));
        toolButtons.append(tb);
        const TDrawTool tool = b.tool;
        connect(tb, &QToolButton::clicked, this, [this, tool] { guarded([&] { SpeedButton1Click(tool); }); });
        // btnCursor must be found here: EnterMode and BoardItemAdd call it without a check.
        if (b.tool == TDrawTool::dtSelect)
            btnCursor = tb;
    }
}

void TfmeTeacher::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

void TfmeTeacher::layoutControls()
{
    // At 737 × 508 the bottom bar starts at 476, Panel3 at 346, the middle is 346 - 48 = 298 high
    // and the board area 298 - 25 = 273 high and 737 - 81 - 222 = 434 wide.
    const int w = width();
    const int h = height();
    pnlTop->setGeometry(0, 0, w, kTopHeight);
    pnlBottom->setGeometry(0, h - kBottomBarHeight, w, kBottomBarHeight);
    const int bottomTop = h - kBottomBarHeight - kBottomPanelHeight;
    Panel3->setGeometry(0, bottomTop, w, kBottomPanelHeight);
    const int middle = qMax(0, bottomTop - kTopHeight);
    const bool board = FMode != 2;
    // isVisibleTo(this) is used so the layout works while the form itself is hidden; a hidden side
    // panel gives its width to the board area.
    const int left = pnlLeft->isVisibleTo(this) ? kLeftWidth : 0;
    const int right = pnlRight->isVisibleTo(this) ? kRightWidth : 0;
    pnlLeft->setGeometry(0, kTopHeight, kLeftWidth, middle);
    paletteScroll->setGeometry(0, 0, kLeftWidth, middle);
    pnlRight->setGeometry(w - kRightWidth, kTopHeight, kRightWidth, middle);
    Panel2->setGeometry(left, kTopHeight, w - left - right, kPagingHeight);
    ScrollBox1->setGeometry(left, kTopHeight + kPagingHeight, w - left - right, qMax(0, middle - kPagingHeight));
    Q_UNUSED(board);

    commentHeader->move(0, 0);
    // Memo2 is 220 wide at x = 1 inside the 222-wide panel, under the header picture.
    Memo2->setGeometry(1, commentHeader->height(), kCommentWidth, qMax(0, middle - commentHeader->height()));

    // Bottom panel: tabs over the comment or the sheet on the left, the point box on the right.
    const int contentWidth = w - kPointWidth;
    Image8->move(4, 0);
    Image6->move(4 + Image8->width() + 2, 0);
    tabRule->setGeometry(0, kTabHeight - 1, contentWidth, 2);
    // Panel4 sits under the tab row and its rule: 130 - 20 - 1 = 109 pixels high.
    Panel4->setGeometry(0, kTabHeight + 1, contentWidth, kBottomPanelHeight - kTabHeight - 1);
    Memo1->setGeometry(0, 0, Panel4->width(), Panel4->height());
    pGrid->setGeometry(0, 0, Panel4->width(), Panel4->height());
    CheckBox1->resize(CheckBox1->sizeHint());
    pointHeader->move(contentWidth, 0);
    ComboBox1->setGeometry(contentWidth, pointHeader->height(), kPointWidth,
                           kBottomPanelHeight - pointHeader->height());
    fitPointBox();
    // The grid's size changes where its rows fall, so the deduction check box is moved again.
    pGridTopLeftChanged();

    // Status line on the left half; the four buttons sit 74 pixels apart around the middle: at
    // width 737 they start at 258, 332, 406 and 480.
    placeStatusLine(pnlBottom, {8, 9, qMax(0, w / 2 - 130), 16});
    btnSave->move(w / 2 - 110, 6);
    Image7->move(w / 2 - 36, 6);
    Image2->move(w / 2 + 38, 6);
    btnCancel->move(w / 2 + 112, 6);
}

// ---------------------------------------------------------------------------------------
// Pages

bool TfmeTeacher::open(const Launch &launch, const Fetch &fetch)
{
    const bool review = launch.mode == LaunchMode::Review;
    if (!review)
        WriteScoreSheetTexts();
    // Copies the launch's teacher fields (FScoreSheet, FAnswerUrl and the rest) into this form's
    // TeacherLaunch base; requireFields runs after the copy.
    static_cast<TeacherLaunch &>(*this) = launch.teacher;
    launch.requireFields();

    // Only "Y" shows the score tab and the notice labels; the point box is enabled only for "N",
    // so any other value leaves it locked too.
    const bool scoreSheet = FScoreSheet == QLatin1String("Y");
    Image6->setVisible(scoreSheet);
    btnAG->setVisible(!FDiscussionUrl.trimmed().isEmpty());
    Label13->setVisible(scoreSheet);
    Label14->setVisible(scoreSheet);
    if (review) {
        ComboBox1->setEnabled(false);
        CheckBox1->setEnabled(false);
        setReportPoint(FReportPoint);
        WriteScoreSheetTexts();
    } else {
        setReportPoint(FReportPoint);
        ComboBox1->setEnabled(FScoreSheet == QLatin1String("N"));
    }
    // No answer: a notice, false, and FMode is left as it was.
    if (FAnswerUrl.isEmpty()) {
        ShowNotice(QStringLiteral("답안지가 없습니다."));
        return false;
    }

    CorrectionSession::Sources sources;
    sources.answer = [&] { return fetch(FAnswerUrl, AnswerSheet::kMaxAnswerBytes); };
    // A review shows the saved correction whenever there is one.
    if (!FCorrectionUrl.isEmpty() && (review || FLoadCorrection))
        sources.correction = [&] { return fetch(FCorrectionUrl, CorrectionRecords::kMaxCorrectionBytes); };
    bool fetched = false;
    bool draftTaken = false;
    try {
        // Runs after the sources are fetched and before the pages are built: a non-editable
        // correction is locked first, and since offerDraft returns false once FReadOnly is set, it
        // never offers a draft.
        openSession(sources, [&] {
            fetched = true;
            if (review)
                return;
            if (!FEditable)
                MakeReadOnly();
            // A kept draft goes in as if it had been downloaded, when the teacher wants it.
            draftTaken = offerDraft();
        });
    } catch (const CorrectionSession::SourceError &e) {
        // Any source that fails locks the form; an unreadable answer becomes a MaruError with its
        // message, other sources are rethrown as they are.
        MakeReadOnly();
        if (e.source == CorrectionSession::SourceError::Answer)
            throw MaruError(
                QStringLiteral("답안을 읽을 수 없습니다. 첨삭이 잘못 저장되지 않도록 지금은 저장할 수 "
                               "없습니다.\n(%1)")
                    .arg(e.message()));
        throw;
    } catch (...) {
        // Other errors lock the form only when they came before the fetch finished.
        if (!fetched)
            MakeReadOnly();
        throw;
    }
    // A review is locked after the pages are shown; a taken draft is finished only after
    // showOpened, which may have reset the point box.
    if (review)
        MakeViewOnly();
    else if (draftTaken)
        draftRestored();
    pGridTopLeftChanged();
    return true;
}

void TfmeTeacher::openSession(const CorrectionSession::Sources &sources,
                              const std::function<void()> &beforePages)
{
    showOpened(m_session.open(sources, FScoreSheet, beforePages));
}

void TfmeTeacher::BuildPages()
{
    showOpened(m_session.buildPages(FScoreSheet));
}

void TfmeTeacher::showOpened(const CorrectionSession::Opened &opened)
{
    // Without a summary only the board is reset and the mode entered; with one, the overall
    // comment, the scores and the session's notices are shown first.
    if (opened.summary) {
        if (opened.overallComment)
            Memo1->setPlainText(CorrectionSession::shownComment(*opened.overallComment));
        showScores();
        for (const QString &n : opened.notices)
            ShowNotice(n);
    }

    Board->SetDrawTool(TDrawTool::dtNone);
    Board->RedrawBoard();
    EnterMode(FMode);
}

QStringList TfmeTeacher::pageList() const
{
    QStringList entries;
    for (int i = 0; i < cmbList->count(); ++i)
        entries << cmbList->itemText(i);
    return entries;
}

void TfmeTeacher::EnterMode(int m)
{
    // Any mode but 1 becomes 2: EnterMode(0) leaves FMode at 2.
    if (m != 1)
        m = 2;
    Image->move(0, 0);
    pnlLeft->setVisible(m == 1 && !FViewOnly);
    pnlRight->setVisible(m == 1);
    // The overall comment shows only on board pages and only while the score tab is not open.
    Memo1->setVisible(m == 1 && !pGrid->isVisible());
    tabRule->setVisible(m == 1);
    Board->SetDrawTool(TDrawTool::dtSelect);
    btnCursor->setChecked(true);
    Board->setVisible(m == 1);
    Image->setVisible(m == 2);
    // Pages of image pages are only shown here: no way to add or delete them.
    Image3->setVisible(false);
    Image4->setVisible(false);
    FMode = m;

    // The list is refilled from the session and the first page shown through cmbListChange, since
    // setCurrentIndex alone shows nothing.
    cmbList->clear();
    cmbList->addItems(m_session.pageList());
    if (cmbList->count() > 0) {
        cmbList->setCurrentIndex(0);
        cmbListChange();
    }
    Label5->setText(QStringLiteral("총 ") + QString::number(cmbList->count()) + QStringLiteral("페이지 입니다."));
    Label5->adjustSize();
    Label5->setVisible(m == 1);
    // Panel visibility changed above, so the board area is laid out again.
    layoutControls();
}

void TfmeTeacher::cmbListChange()
{
    const int index = cmbList->currentIndex();
    // An empty list gives -1 and nothing is shown.
    if (index < 0)
        return;
    if (FMode == 1) {
        // The board's pixel ratio goes to the session before the page is shown and drawn on the
        // board.
        m_session.shownPixelRatio = Board->pixelRatio();
        m_session.showPage(index);
        RestorePage();
    } else {
        showImagePage(index);
    }
}

void TfmeTeacher::StorePage()
{
    m_session.storePage();
}

void TfmeTeacher::RestorePage()
{
    // A copy: the memo hands its text back to the session as it is set.
    const PageRecords page = m_session.shownPage();
    Board->Background = m_session.shownPicture();
    ScrollBox1->verticalScrollBar()->setValue(0);
    Board->move(0, 0);
    // The picture's device-independent size: at ratio 2 a 1000-pixel-wide picture gives a 500-wide
    // board.
    const QSize pageSize = Board->Background.deviceIndependentSize().toSize();
    Board->resize(pageSize);
    scrollContent->resize(pageSize);

    // Cleared first, so a page with no comment does not keep the previous page's text.
    Memo2->clear();
    showMarks(page.marks);
    if (!page.comment.isEmpty())
        Memo2->setPlainText(CorrectionSession::shownComment(page.comment));
    // Drawn once, a mark may have filled in its default text: the board's marks are the page's.
    m_session.setShownMarks(marksOnBoard());
}

QList<MarkRecord> TfmeTeacher::marksOnBoard() const
{
    QList<MarkRecord> marks;
    const TBoardItems &items = Board->Items();
    for (int i = 0; i < items.Count(); ++i)
        marks.append(CorrectionRecords::markOf(*items.Item(i)));
    return marks;
}

void TfmeTeacher::showMarks(const QList<MarkRecord> &marks)
{
    {
        // The marks come back without the add event (no tool change, no new key).
        m_restoring = true;
        const auto reattach = qScopeGuard([this] { m_restoring = false; });
        Board->Items().Clear();
        for (const MarkRecord &mark : marks)
            if (auto item = CorrectionRecords::itemOf(mark))
                Board->Items().Add(std::move(item));
    }
    Board->RedrawBoard();
}

void TfmeTeacher::showImagePage(int index)
{
    const QImage picture = m_session.pagePicture(index);
    Image->setPixmap(QPixmap::fromImage(picture));
    Image->adjustSize();
    scrollContent->resize(Image->size());
}

// ---------------------------------------------------------------------------------------
// Buttons

void TfmeTeacher::finishTyping()
{
    Memo1->finishComposition();
    Memo2->finishComposition();
}

void TfmeTeacher::btnClick(int tag)
{
    // The comment memos are settled before any button acts, so a save or print sees what they
    // show.
    finishTyping();
    // Save sends "N", submit "Y"; an unknown tag does nothing.
    switch (tag) {
    case TagBoard:
        EnterMode(1);
        break;
    case TagDiscussion:
        ShowDiscussion(FDiscussionUrl);
        break;
    case TagPrintAnswer:
        PrintStudentAnswer();
        break;
    case TagSave:
        UploadCorrection(QStringLiteral("N"));
        break;
    case TagSubmit:
        UploadCorrection(QStringLiteral("Y"));
        break;
    case TagPrintCorrection:
        PrintCorrection();
        break;
    default:
        break;
    }
}

void TfmeTeacher::SpeedButton1Click(TDrawTool tool)
{
    // The matching palette button is checked too, so a tool picked by key shows in the palette.
    Board->SetDrawTool(tool);
    if (QAbstractButton *b = paletteGroup->button(toOrdinal(tool)))
        b->setChecked(true);
    setModified();
}

// ---------------------------------------------------------------------------------------
// Board events

void TfmeTeacher::BoardItemAdd(TBoardItem *item)
{
    // Marks put back by showMarks are not new marks.
    if (m_restoring)
        return;
    btnCursor->setChecked(true);
    SpeedButton1Click(TDrawTool::dtSelect);
    if (item->GetDrawTool() == TDrawTool::dtNumber) {
        // The comment for the number is written behind it: its line reads "(n) " and the caret
        // stands after the space (inside the parentheses, remarks read "(1 문장을 짧게)").
        const QString line = item->Text() + QLatin1Char(' ');
        // An empty memo gets the line alone; otherwise the stored text is split into lines and the
        // new line joined after them with "\n", so a memo "(1) a" and a mark "(2)" give "(1)
        // a\n(2) ".
        if (Memo2->toPlainText().isEmpty()) {
            Memo2->setPlainText(line);
        } else {
            QStringList lines = AnswerSheet::splitLines(Memo2->storedText());
            lines.append(line);
            Memo2->setPlainText(lines.join(QLatin1Char('\n')));
        }
        Memo2->moveCursor(QTextCursor::End);
        Memo2->setFocus(Qt::OtherFocusReason);
    }
    // The mark's Key is the millisecond tick at its add.
    item->Key = tickCount();
    marksChanged(QStringLiteral("표시 넣기"));
}

void TfmeTeacher::BoardItemMoveSized(TBoardItem *item)
{
    // A press on a mark that did not move or resize it changes nothing.
    const std::array<qint32, 4> bounds{item->Left(), item->Top(), item->Right(), item->Bottom()};
    // All four sides are compared: a one-pixel move of any side counts.
    if (bounds != m_pressedBounds)
        marksChanged(QStringLiteral("표시 옮기기"));
}

void TfmeTeacher::EditMarkText()
{
    // Nothing to edit on a locked board or when no mark is selected (-1).
    if (Board->ViewOnly || Board->Selected() < 0)
        return;
    TBoardItem *item = Board->Items().Item(Board->Selected());
    // An empty answer means the dialog was cancelled and the mark stays as it was.
    const auto answer = Dialogs::current().editMarkText(item->Text(), item->ReportPoint());
    if (!answer)
        return;
    const QString text = CorrectionRecords::memoText(answer->text);
    item->SetText(text);
    item->SetReportPoint(answer->point);
    // When the tool sizes its box to its text, the top-left corner stays and the box grows or
    // shrinks to the right and down.
    if (const auto size = CorrectionRecords::textMarkSize(item->GetDrawTool(), text))
        item->SetBounds(item->Left(), item->Top(), item->Left() + size->width(),
                        item->Top() + size->height());
    Board->RedrawBoard();
    marksChanged(QStringLiteral("글 고치기"));
}

void TfmeTeacher::BoardKeyDown(int &key, unsigned shift)
{
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    const bool ctrl = shift & ssCtrl;
    const bool locked = Board->ViewOnly;
    // Ctrl+Z undoes, Ctrl+Y or Ctrl+Shift+Z redoes; any Alt combination and a locked board skip
    // these.
    if (!locked && ctrl && !(shift & ssAlt)) {
        if (key == Qt::Key_Z && !(shift & ssShift)) {
            UndoMarks();
            key = 0;
            return;
        }
        if (key == Qt::Key_Y || (key == Qt::Key_Z && (shift & ssShift))) {
            RedoMarks();
            key = 0;
            return;
        }
    }
    if (!locked && !ctrl && !(shift & ssAlt)) {
        // A key per tool; Esc back to the selection arrow.
        if (key == Qt::Key_Escape) {
            SpeedButton1Click(TDrawTool::dtSelect);
            key = 0;
            return;
        }
        // The first matching entry of kPaletteKeys wins.
        for (const PaletteKey &k : kPaletteKeys) {
            if (key == int(k.key)) {
                SpeedButton1Click(k.tool);
                key = 0;
                return;
            }
        }
    }
    // Arrow keys move the selected mark: one pixel, or 29 with Shift.
    if (!locked && !ctrl && !(shift & ssAlt) && nudgeSelectedMark(key, shift & ssShift)) {
        key = 0;
        return;
    }
    // Page Up and Page Down scroll the page by a screen; at its top or bottom they go on to the
    // page before or after, as a reader of pages expects.
    const int page = cmbList->currentIndex();
    switch (key) {
    case Qt::Key_PageUp:
        // At the top of page 3, Page Up shows page 2 scrolled to its bottom; on the first page, or
        // away from the top, it only scrolls up a screen.
        if (bar->value() > bar->minimum() || page <= 0) {
            bar->setValue(bar->value() - bar->pageStep());
        } else {
            cmbList->setCurrentIndex(page - 1);
            cmbListChange();
            bar->setValue(bar->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // A page list with no current page (-1) or the last page only scrolls.
        if (bar->value() < bar->maximum() || page < 0 || page + 1 >= cmbList->count()) {
            bar->setValue(bar->value() + bar->pageStep());
        } else {
            cmbList->setCurrentIndex(page + 1);
            cmbListChange();
            bar->setValue(bar->minimum());
        }
        break;
    case Qt::Key_Delete:
        // The key is zeroed only when a mark was deleted; otherwise it stays for the board.
        if (!Board->ViewOnly && Board->Selected() >= 0) {
            Board->Items().Delete(Board->Selected());
            marksChanged(QStringLiteral("표시 지우기"));
            key = 0;
        }
        break;
    default:
        break;
    }
}

bool TfmeTeacher::nudgeSelectedMark(int key, bool byCell)
{
    int dx = 0;
    int dy = 0;
    const int step = byCell ? kNudgeCell : 1;
    switch (key) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: return false;
    }
    const int selected = Board->Selected();
    // An index the item list does not hold is treated as no selection, and the arrow is left to
    // the caller.
    if (selected < 0 || selected >= Board->Items().Count())
        return false;
    TBoardItem *item = Board->Items().Item(selected);
    // Kept on the page: a mark never leaves the board.
    dx = qBound(-item->Left(), dx, Board->width() - 1 - item->Right());
    dy = qBound(-item->Top(), dy, Board->height() - 1 - item->Bottom());
    // At the edge the key is still used, so it does not fall through to scrolling.
    if (dx == 0 && dy == 0)
        return true;
    item->SetLeft(item->Left() + dx);
    item->SetRight(item->Right() + dx);
    item->SetTop(item->Top() + dy);
    item->SetBottom(item->Bottom() + dy);
    Board->update();
    // Presses of one burst (the same mark, none more than a second after the last) are one
    // undo step.
    if (!m_nudgeClock.isValid() || m_nudgeClock.elapsed() > 1000 || selected != m_nudgeItem || FShownPage != m_nudgePage)
        ++m_nudgeBurst;
    m_nudgeClock.start();
    m_nudgeItem = selected;
    m_nudgePage = FShownPage;
    // Locked or no page shown: the mark moves on screen but nothing is recorded or drafted.
    if (FReadOnly || FShownPage < 0)
        return true;
    m_session.marksChanged(marksOnBoard(), QStringLiteral("표시 옮기기"), m_nudgeBurst);
    scheduleDraft();
    return true;
}

void TfmeTeacher::BoardMouseDown()
{
    // The board takes the focus without letting the view jump.
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    const int top = bar->value();
    Board->setFocus(Qt::MouseFocusReason);
    bar->setValue(top);
}

// ---------------------------------------------------------------------------------------
// Comments

void TfmeTeacher::contentChanged()
{
    // A locked form records no change and writes no draft.
    if (FReadOnly)
        return;
    m_session.contentChanged();
    scheduleDraft();
}

void TfmeTeacher::marksChanged(const QString &what)
{
    // Marks belong to a page: with none shown (-1) nothing is recorded.
    if (FReadOnly || FShownPage < 0)
        return;
    m_session.marksChanged(marksOnBoard(), what);
    scheduleDraft();
}

void TfmeTeacher::UndoMarks()
{
    if (FReadOnly || FShownPage < 0)
        return;
    m_session.undo();
    scheduleDraft();
}

void TfmeTeacher::RedoMarks()
{
    if (FReadOnly || FShownPage < 0)
        return;
    m_session.redo();
    scheduleDraft();
}

void TfmeTeacher::markSaved()
{
    m_session.markSaved();
}

int TfmeTeacher::shownLineCount(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    // A text ending in a line break has an open line the caret stands on, counted as one more:
    // "ab\n" counts the wrapped lines of the text plus one.
    const bool openLine = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
    return int(WrapTextLines(text, font, width).size()) + (openLine ? 1 : 0);
}

int TfmeTeacher::Memo2Lines() const
{
    // The text's width is the viewport minus the document margin on both sides: a 200-wide
    // viewport with margin 4 wraps at 192.
    const int margin = qRound(Memo2->document()->documentMargin());
    return shownLineCount(Memo2->toPlainText(), Memo2->font(), Memo2->viewport()->width() - 2 * margin);
}

bool TfmeTeacher::Memo2KeyPress(QObject *memo, const QString &, bool backspace)
{
    // Only Memo2 is limited; false refuses the key, which eventFilter then swallows.
    if (memo == Memo2 && !backspace && Memo2Lines() > kPageCommentLines) {
        ShowNotice(QStringLiteral("더이상 추가 하실 수 없습니다.\r\n55라인까지만 입력가능합니다."));
        return false;
    }
    contentChanged();
    return true;
}

bool TfmeTeacher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == Memo1 || watched == Memo2) {
        if (type == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // Esc leaves the comment for the board, where the next key picks a tool.
            if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier && Board->isEnabled()
                && !FViewOnly) {
                Board->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
            const bool backspace = ke->key() == Qt::Key_Backspace;
            const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
            // Only keys that type something count (as a key press of the memo does).
            if (!ke->text().isEmpty() || backspace || enter) {
                // A read-only memo gets the key unmarked, with no change recorded.
                if (static_cast<QPlainTextEdit *>(watched)->isReadOnly())
                    return false;
                return !Memo2KeyPress(watched, ke->text(), backspace);
            }
        } else if (type == QEvent::InputMethod) {
            auto *ie = static_cast<QInputMethodEvent *>(event);
            // A committed input method string counts like typed text; text still being composed
            // does not.
            if (!ie->commitString().isEmpty() && !static_cast<QPlainTextEdit *>(watched)->isReadOnly())
                return !Memo2KeyPress(watched, ie->commitString(), false);
        }
        return false;
    }
    // Keys typed into the point box reach the combo box, which has the focus and hands them to
    // its line edit directly, past any filter of the line edit: they are looked at here.
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && type == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // The key is swallowed when the score sheet refuses it for the total.
        return !ScoreSheet::totalAcceptsKey(ke->key(), ke->modifiers(), ke->text());
    }
    if (watched == ScrollBox1->viewport() && type == QEvent::Wheel) {
        // One line per turn of the wheel, up for a forward turn.
        auto *we = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = ScrollBox1->verticalScrollBar();
        const int delta = we->angleDelta().y();
        // Each turn moves one single step whatever its size; the event is always consumed, so the
        // scroll area never also scrolls it, and a turn with no vertical part (delta 0) does
        // nothing.
        if (delta != 0)
            bar->setValue(bar->value() + (delta > 0 ? -bar->singleStep() : bar->singleStep()));
        return true;
    }
    if (watched == Image && type == QEvent::MouseButtonPress) {
        // Image pages have no board, so the scroll area takes the keys and scrolls the picture;
        // the press itself still goes on.
        ScrollBox1->setFocus(Qt::MouseFocusReason);
        return false;
    }
    return WorkspaceFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Locking

void TfmeTeacher::MakeReadOnly()
{
    // The correction print (Image2) stays; the answer print and save go. FModified is cleared so
    // nothing counts as unsaved in a locked form.
    btnSave->hide();
    Image7->hide();
    Image3->hide();
    Image4->hide();
    btnCancel->setEnabled(false);
    Board->SetDrawTool(TDrawTool::dtNone);
    Memo1->setReadOnly(true);
    Memo2->setReadOnly(true);
    Board->ViewOnly = true;
    ComboBox1->setEnabled(false);
    for (QToolButton *b : toolButtons)
        b->setEnabled(false);
    pGrid->setEditable(false);
    FReadOnly = true;
    FModified = false;
}

void TfmeTeacher::MakeViewOnly()
{
    // The board button and palette go as well; the layout is redone so the board area takes the
    // palette's width.
    btn1->hide();
    pnlLeft->hide();
    MakeReadOnly();
    FViewOnly = true;
    layoutControls();
}

// ---------------------------------------------------------------------------------------
// Scoring sheet

void TfmeTeacher::WriteScoreSheetTexts()
{
    // The fixed texts come from the sheet's one table; the score column starts empty.
    pGrid->sheetChanged();
}

void TfmeTeacher::showScores()
{
    pGrid->sheetChanged();
    // Each box is set only when it differs: rewriting the point box's unchanged text would move
    // the caret of a teacher typing in it.
    if (CheckBox1->isChecked() != scores().deduction())
        CheckBox1->setChecked(scores().deduction());
    if (ComboBox1->currentText() != scores().total())
        ComboBox1->setEditText(scores().total());
}

void TfmeTeacher::setReportPoint(const QString &point)
{
    // The sheet's source of the total is set before the total itself.
    scores().setTotalSource(ScoreSheet::totalSourceOf(FScoreSheet));
    scores().setTotal(point);
    showScores();
}

void TfmeTeacher::fitPointBox()
{
    // The line edit keeps 2 pixels blank on either side of its text and 1 for the caret.
    QLineEdit *box = ComboBox1->lineEdit();
    // A contents width of 120 leaves 115 for the text.
    const int width = box->contentsRect().width() - 2 * 2 - 1;
    const QFont font = fittedFont(ComboBox1->font(), box->text(), width);
    // The font is set only when it changes.
    if (font != box->font())
        box->setFont(font);
}

void TfmeTeacher::CheckBox1Click()
{
    const QStringList notices = scores().setDeduction(CheckBox1->isChecked());
    showScores();
    for (const QString &n : notices)
        ShowNotice(n);
}

void TfmeTeacher::pGridTopLeftChanged()
{
    // The check box follows the deduction row's score cell, at x = 300 + 64 = 364; when the row is
    // scrolled out (top -1) it goes to y = 500, below the 130-high panel and out of sight.
    const QRect cell = pGrid->cellRect(ScoreSheet::kScoreColumn, ScoreSheet::kDeductionRow);
    const int left = TScoreGrid::kColumnWidths[0] + TScoreGrid::kColumnWidths[1];
    if (cell.top() > 0)
        CheckBox1->move(left, cell.top() + pGrid->y());
    else
        CheckBox1->move(left, 500);
}

void TfmeTeacher::Image8Click()
{
    // The overall comment tab: the pictures swap and the grid with its check box is hidden.
    Image8->setPicture(teacherAsset("tab_overall_on.png"));
    Image6->setPicture(teacherAsset("tab_score_off.png"));
    Memo1->show();
    pGrid->hide();
    CheckBox1->hide();
}

void TfmeTeacher::Image6Click()
{
    Image8->setPicture(teacherAsset("tab_overall_off.png"));
    Image6->setPicture(teacherAsset("tab_score_on.png"));
    Memo1->hide();
    pGrid->show();
    CheckBox1->show();
    // Raised so it draws over the grid it sits on.
    CheckBox1->raise();
    pGridTopLeftChanged();
}

