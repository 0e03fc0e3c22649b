#pragma once

#include "board/TDrawTool.h"
#include "platform/RecordSet.h"
#include "manuscript/StorableTextEdit.h"
#include "platform/WorkspaceFrame.h"
#include "records/Drafts.h"
#include "records/LaunchFile.h"
#include "teacher/CorrectionPrints.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/CorrectionSession.h"
#include "teacher/MarkHistory.h"
#include "teacher/ScoreSheet.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>

#include <array>
#include <functional>

class ClickableImage;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;

class QScrollArea;
class DraftKeeper;
class QTimer;
class QToolButton;
class TBoardItem;
class TMarBoard;
class TScoreGrid;

// The teacher's workspace: the pupil's answer page by page as the background of the
// correction board, a palette of proofreading-mark tools, a comment for each page and an
// overall comment, the scoring sheet, and the buttons that save and print the correction.
// The correction itself (records, pages, scores, mark history, what is unsaved) is a
// CorrectionSession; this frame lays out the controls, shows one page of the session at a time
// and forwards what the teacher does to it.
class TfmeTeacher : public WorkspaceFrame, public TeacherLaunch {
    Q_OBJECT
    // First of all members: the names below refer into it.
    CorrectionSession m_session;

public:
    // Tags of the clickable pictures (btnClick).
    enum Tag {
        TagBoard = 1,      // btn1: board mode
        TagDiscussion = 2, // btnAG (and the hidden btn2)
        TagPrintAnswer = 3,
        TagSave = 4,
        TagSubmit = 5,     // no control carries it
        TagPrintCorrection = 6,
    };

    explicit TfmeTeacher(QWidget *parent = nullptr);
    ~TfmeTeacher() override;

    // The launch members (FTeacherNo … FScoreSheet) come from TeacherLaunch.

    // The session and its state under the names the workspace uses.
    CorrectionSession &session() { return m_session; }
    int &FMode = m_session.FMode;           // 0 before a mode, 1 board mode, 2 image pages
    int &FShownPage = m_session.FShownPage; // 0-based page whose marks are on the board; -1 none
    bool &FModified = m_session.FModified;
    bool FViewOnly = false;
    bool &FReadOnly = m_session.FReadOnly;

    // --- opening ---------------------------------------------------------------------------------
    // Brings the packet at a URL, refused beyond `maxBytes` as it arrives.
    using Fetch = std::function<QByteArray(const QString &url, qint64 maxBytes)>;
    // Opens the workspace on a correction or review launch (launch.mode): the launch members
    // and the controls they decide, then the correction's own order (CorrectionSession::open)
    // with the answer and the saved correction brought by `fetch`, a kept draft offered when
    // the correction may be saved, page 1 shown; a review ends view-only. False when the launch
    // names no answer (a notice says so). Raises the launch's missing field before any control
    // changes; after a failed download, or an answer that came but cannot be read, the
    // workspace is locked first: a save would otherwise replace the stored correction (and its
    // thumbnail) with one built on missing data.
    bool open(const Launch &launch, const Fetch &fetch);
    // The correction's own order (CorrectionSession::open) on this workspace, then page 1
    // shown: what open() does once the controls are set; the tests and the tools open a
    // workspace on given packets so.
    void openSession(const CorrectionSession::Sources &sources,
                     const std::function<void()> &beforePages = {});
    void MakeReadOnly();
    void MakeViewOnly();
    // Builds the page material from the answer (cdEditor), takes the downloaded correction
    // over (cdTeacher) and shows page 1.
    void BuildPages();
    // Writes the fixed texts of the scoring sheet (both set-ups do it when the workspace opens).
    void WriteScoreSheetTexts();
    // Places the deduction box beside row 8 of the scoring grid (its scroll handler).
    void pGridTopLeftChanged();

    // --- the click handler and the actions it dispatches ---------------------------------
    void btnClick(int tag);
    // The syllable being composed in a comment lands before a button reads the comments.
    void finishTyping();
    void EnterMode(int m);
    void cmbListChange();
    void StorePage();
    void RestorePage();
    void SpeedButton1Click(TDrawTool tool);
    void EditMarkText();
    // Saves (submit "N") or submits ("Y") the whole correction to the server.
    void UploadCorrection(const QString &submit);
    void PrintStudentAnswer();
    void PrintCorrection();
    // The print data of the two prints.
    void FillAnswerPrint();
    void FillCorrectionPrint();
    // The thumbnail: the board (marks included) or, with pages of image pages, the picture
    // shown, with the page comment's picture beside it; MakeThumbnail adds the watermark.
    QImage ThumbnailPicture();
    QImage MakeThumbnail();
    // Undo and redo of the marks of the page shown (Ctrl+Z, Ctrl+Y / Ctrl+Shift+Z on the board).
    void UndoMarks();
    void RedoMarks();
    MarkHistory &history() { return m_session.history(); }
    // The correction was stored: the present state is the saved one.
    void markSaved();

    // --- the scoring sheet --------------------------------------------------------------------
    ScoreSheet &scores() { return m_session.scores(); }
    void CheckBox1Click();
    void Image6Click();
    void Image8Click();
    // Shows the sheet's state in the grid, the box and the point box.
    void showScores();
    // The point box's text as the launch file gives it.
    void setReportPoint(const QString &point);

    // --- WorkspaceFrame -------------------------------------------------------------------
    bool isModified() const override { return FModified; }
    // A locked workspace has no save button, and one without pages has nothing to save, so
    // closing never saves them.
    bool canSave() const override { return !FViewOnly && !FReadOnly && FMode != 0; }
    void saveFromClose() override { btnClick(TagSave); }
    void discardFromClose() override { dropDraft(); }

    // The page list's entries.
    QStringList pageList() const;
    // The lines the page comment memo shows: its lines wrapped at its width, the empty line
    // after a final line break included (the 55-line rule counts these).
    int Memo2Lines() const;
    // The lines a memo shows for `text` when it wraps at `width` pixels in `font`.
    static int shownLineCount(const QString &text, const QFont &font, int width);

    // --- controls, named as the layout names them ------------------------------------------
    QFrame *pnlTop;
    ClickableImage *btn1;
    ClickableImage *btn2;
    ClickableImage *btnAG;
    QLabel *Label13;
    QLabel *Label14;
    QFrame *pnlLeft;
    QScrollArea *paletteScroll;
    QFrame *paletteContent; // the palette's picture and buttons, inside paletteScroll
    QButtonGroup *paletteGroup;
    QList<QToolButton *> toolButtons; // in palette table order
    QToolButton *btnCursor;
    QFrame *Panel2;
    QComboBox *cmbList;
    QLabel *Label5;
    ClickableImage *Image3;
    ClickableImage *Image4;
    QScrollArea *ScrollBox1;
    QWidget *scrollContent;
    TMarBoard *Board;
    QLabel *Image;
    QFrame *pnlRight;
    QLabel *commentHeader;
    StorableTextEdit *Memo2;
    QFrame *Panel3;
    ClickableImage *Image8;
    ClickableImage *Image6;
    QFrame *tabRule;
    QFrame *Panel4;
    StorableTextEdit *Memo1;
    TScoreGrid *pGrid;
    QCheckBox *CheckBox1;
    QLabel *pointHeader;
    QComboBox *ComboBox1;
    QFrame *pnlBottom;
    ClickableImage *btnSave;
    ClickableImage *Image7;
    ClickableImage *Image2;
    ClickableImage *btnCancel;
    // The hidden memo (680 wide) whose width and font the correction print breaks the overall
    // comment with.
    StorableTextEdit *Memo3;

    // --- record sets (the session's) -----------------------------------------------------
    RecordSet &cdEditor = m_session.cdEditor;         // the pupil's answer (answer sheet record)
    RecordSet &cdTempEditor = m_session.cdTempEditor; // the page material: the answer in row form
    RecordSet &cdTeacher = m_session.cdTeacher;       // the downloaded correction
    RecordSet &cdTemp = m_session.cdTemp;             // the working set
    // cdPrint, cdPrint2 and the reports Report (the answer) and Report2 (the correction).
    CorrectionPrints Prints;

    // Where the prints go; the preview window when unset (tests look at the report instead).
    std::function<void(const Report::BandReport &)> showReport;

    // --- drafts that survive a crash (TeacherDrafts.cpp) ---------------------------------
    // A change is kept in the teacher's draft file a few seconds after the last change, and at
    // once before every upload: the upload set as the save builds it and the point box. An
    // upload the server accepts removes it. Locked workspaces keep none.
    QTimer *draftTimer;
    DraftIdentity draftIdentity() const;
    // Writes the draft now (what the timer does). A failure is told once, never raised.
    void writeDraft();
    // Before BuildPages: a kept draft that differs from the downloaded correction is offered
    // ("저장하지 않은 첨삭이 있습니다. 불러오시겠습니까?"); Yes puts it into cdTeacher as if
    // downloaded, No moves it aside. One equal to the download is removed; a damaged one is
    // reported and moved aside. Returns whether the draft went in; then draftRestored() after
    // BuildPages gives back its point box and marks the correction modified.
    bool offerDraft();
    void draftRestored();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPalette();
    // Shows what the opening of the session found (the stored overall comment, the scores and
    // their notices) and page 1.
    void showOpened(const CorrectionSession::Opened &opened);
    void layoutControls();
    void BoardItemAdd(TBoardItem *item);
    void BoardItemMoveSized(TBoardItem *item);
    // An arrow key moves the selected mark by a pixel, with Shift by a cell; false for any
    // other key or with no mark selected.
    bool nudgeSelectedMark(int key, bool byCell);
    void BoardKeyDown(int &key, unsigned shift);
    void BoardMouseDown();
    bool Memo2KeyPress(QObject *memo, const QString &typed, bool backspace);
    void showImagePage(int index);
    // Sets the point box's text as large as fits the box, up to its font's 123 pixels.
    void fitPointBox();
    void setModified()
    {
        if (!FReadOnly) {
            FModified = true;
            scheduleDraft();
        }
    }
    // A comment or a score changed (not a mark: those are in the history).
    void contentChanged();
    // The marks on the board changed: one step of the page's history.
    void marksChanged(const QString &what);
    QList<MarkRecord> marksOnBoard() const;
    void showMarks(const QList<MarkRecord> &marks);
    void setUpDrafts();
    void scheduleDraft();
    void keepDraft(const QByteArray &packet);
    void dropDraft();
    void draftSaved();

    bool m_restoring = false;
    std::array<qint32, 4> m_pressedBounds{}; // the mark's rectangle when it was pressed
    QString m_draftPoint;   // the point box of a draft taken in at start
    DraftKeeper *m_drafts = nullptr;
    // The arrow-key burst in progress (one undo step).
    int m_nudgeBurst = 0;
    int m_nudgeItem = -1;
    int m_nudgePage = -1;
    QElapsedTimer m_nudgeClock;
};
