#pragma once

#include "manuscript/AnswerPacket.h"
#include "manuscript/AnswerReport.h"
#include "manuscript/ManuscriptGrid.h"
#include "platform/RecordSet.h"
#include "manuscript/StorableTextEdit.h"
#include "platform/WorkspaceFrame.h"
#include "records/Drafts.h"
#include "records/LaunchFile.h"

#include <QDateTime>
#include <functional>

class ClickableImage;
class ManuscriptGridView;
class QBuffer;
class QFrame;
class QLabel;
class QPlainTextEdit;

class DraftKeeper;
class QTimer;
class TMarEdit;

// The pupil's workspace in answer mode: the manuscript grid (원고지) with the cell editor, the
// blank page (백지), or a scanned answer (스캔, seen only in print); the letter count, the
// writing clock, saving to the server (S002), printing and the discussion page.
class TfmeEditor : public WorkspaceFrame, public AnswerLaunch {
    Q_OBJECT
public:
    enum Tag { TagGrid = 1, TagBlank = 2, TagScan = 3, TagSave = 4, TagCancel = 6, TagPrint = 7, TagDiscussion = 8 };

    explicit TfmeEditor(QWidget *parent = nullptr);
    ~TfmeEditor() override;

    // The launch members (FStudentNo … FDiscussionUrl) come from AnswerLaunch, filled by the
    // answer mode set-up.

    bool FReadOnly = false;
    bool FModified = false;
    QDateTime FStartTime;
    bool FSkipFocus = false;

    // Current sheet kind: 1 grid, 2 blank page, 3 scanned (0 before the first choice).
    int Inx() const { return m_inx; }
    void setInx(int kind);

    // Controls.
    QFrame *Panel2;
    QFrame *Panel3;
    ClickableImage *btn1;
    ClickableImage *btn2;
    ClickableImage *btnAG;
    QLabel *Image2;
    QLabel *lblTime;
    QLabel *lblCount;
    QLabel *Label5;
    QLabel *Label6;
    QFrame *pnlGrid;
    ManuscriptGridView *grid;
    QFrame *Panel7;
    StorableTextEdit *mem;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *lblScan;
    TMarEdit *edt;
    QFrame *Panel1;
    ClickableImage *Image5;
    ClickableImage *btnSave;
    ClickableImage *btnCancel;
    QTimer *Timer;

    RecordSet cdEditor;
    RecordSet cdTemp;
    AnswerReport Report; // holds cdPrint

    // The cells of the manuscript sheet.
    ManuscriptGrid &cells() { return m_cells; }

    // Opens the workspace on an answer launch: the launch members and the controls they
    // decide, the sheet kind asked for, the saved answer downloaded when the launch asks for
    // it, a kept draft offered, the letter count. Raises the launch's missing field before any
    // control changes. A saved answer that cannot be loaded leaves the workspace read-only (a
    // sheet that does not show it must never be saved over it): the message to show is
    // returned, a null text when all went well.
    QString open(const Launch &launch);

    void BtnClick(ClickableImage *sender);
    void clickTag(int tag);
    void LoadAnswer(QBuffer &stream);
    void ShowAnswer();
    void MakeReadOnly();
    int CountLetters() const;
    QString GridText() const;
    // Sends the answer (S002). Returns whether the server accepted it ("200"). Transfer
    // failures raise; the sheet on screen is never touched.
    bool SaveAnswer();
    void FillPrintData();
    void PrintAnswer();
    // The grid's cell selection (host of the cell editor).
    void gridSelectCell(int col, int row);
    // Refreshes lblCount.
    void refreshCount();
    // Scrolls the grid one line per wheel notch (negative delta: down).
    void edtMouseWheel(int angleDelta);

    // WorkspaceFrame
    bool isModified() const override { return FModified; }
    bool canSave() const override { return !FReadOnly; }
    // The save of the save button and of the close question: a save the server refuses
    // raises with the server's message (the error box shows it; closing stays open).
    void saveFromClose() override;
    void discardFromClose() override { dropDraft(); }
    // The title is part of the answer: a change is unsaved work like a change on the sheet.
    void titleEdited(const QString &title) override;

    // Shows the prepared answer report; the preview window unless replaced (tests).
    std::function<void(AnswerReport &)> showReport;

    // --- drafts that survive a crash (EditorDrafts.cpp) ----------------------------------
    // A change is kept in the pupil's draft file a few seconds after the last change, and at
    // once before every save; a save the server accepts removes it. Read-only sheets keep none.
    QTimer *draftTimer;
    DraftIdentity draftIdentity() const;
    // The answer packet of the sheet on screen, as SaveAnswer sends it.
    QByteArray sheetPacket() const;
    // Writes the draft now (what the timer does). A failure is told once, never raised.
    void writeDraft();
    // After the answer is laid out at start: a kept draft that differs from it is offered
    // ("저장하지 않은 답안이 있습니다. 불러오시겠습니까?"); Yes lays it out, marked modified,
    // No moves it aside. One equal to the answer is removed; a damaged one is reported and
    // moved aside. Returns whether the draft was laid out.
    bool offerDraft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutControls();
    void edtKeyUp();
    void TimerTimer();
    void edtGridEdited();
    void contentEdited();
    void placeEditor();
    void setUpDrafts();
    void scheduleDraft();
    void keepDraft(const QByteArray &packet);
    void dropDraft();
    void draftSaved();
    // What the sheet on screen shows, for the answer packet.
    AnswerPacket::Sheet shownSheet() const;
    bool switchLosesNothing(int kind);

    ManuscriptGrid m_cells;
    quint64 m_editedRevision = 0;            // the grid's revision as last laid out or edited
    quint64 m_countedRevision = ~quint64(0); // the grid's revision the count was taken at
    int m_gridCount = 0;
    int m_shownCount = -1; // the count the label shows
    QString m_lastReply;
    int m_inx = 0;
    bool m_laying = false;
    bool m_selecting = false;
    DraftKeeper *m_drafts = nullptr;
};
