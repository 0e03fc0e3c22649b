// The mode set-ups that the launch dispatch runs: each sizes the main window for its mode,
// creates the mode's workspace frame, fills it from the launch fields and loads what the
// launch file names.
#include "app/TfrmMain.h"

#include "manuscript/TfmeEditor.h"
#include "platform/DataPacket.h"
#include "platform/MaruError.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/TfmeTeacher.h"
#include "net/Transfer.h"
#include "platform/ClickableImage.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "records/LaunchFile.h"

#include <QBuffer>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The frame fills its workspace panel.
template <typename Frame>
Frame *createFrame(QWidget *panel)
{
    auto *frame = new Frame(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    return frame;
}

} // namespace

QWidget *TfrmMain::beginWorkspace(int clientWidth, int clientHeight)
{
    sizeForMode(clientWidth, clientHeight);
    return CreateWorkPanel();
}

void TfrmMain::SetupAnswerMode(const QStringList &fields)
{
    auto *editor = createFrame<TfmeEditor>(beginWorkspace(818, 628));
    FEditor = editor;

    copyLaunchFields(fields, *editor);

    editor->btnAG->setVisible(!editor->FDiscussionUrl.trimmed().isEmpty());
    txtTitle->setText(editor->FTitle);
    txtTitle->setEnabled(true);
    editor->clickTag(editor->FGridSheet ? TfmeEditor::TagGrid : TfmeEditor::TagBlank);
    if (editor->FFixSheet) {
        editor->btn1->setVisible(editor->FGridSheet);
        editor->btn2->setVisible(!editor->FGridSheet);
    }
    QString loadError;
    if (editor->FLoadSaved && !editor->FAnswerUrl.isEmpty()) {
        try {
            QBuffer stream;
            // An answer larger than the program opens is not taken in whole first.
            DownloadTo(editor->FAnswerUrl, stream, AnswerSheet::kMaxAnswerBytes);
            editor->LoadAnswer(stream);
        } catch (...) {
            loadError = errorMessage(std::current_exception());
        }
    }
    // A sheet that does not show the saved answer must never be saved over it: after a failed
    // load the workspace is read-only, whatever the launch file allowed.
    if (!editor->FEditable || !loadError.isNull()) {
        editor->MakeReadOnly();
        txtTitle->setEnabled(false);
    }
    editor->show();
    editor->ShowAnswer();
    // Work that a crash kept from the server comes back when the pupil wants it.
    if (editor->offerDraft())
        txtTitle->setText(editor->FTitle);
    // The answer open in another copy of the program is read-only here.
    if (editor->FReadOnly)
        txtTitle->setEnabled(false);
    StyleCaptionPanel(QString());
    editor->refreshCount();
    if (!loadError.isNull())
        throw MaruError(QStringLiteral("저장해 둔 답안을 불러오지 못했습니다. 답안이 지워지지 않도록 지금은 쓰거나 "
                                       "저장할 수 없습니다. 창을 닫고 다시 열어 주세요.\n(%1)")
                            .arg(loadError));
}

void TfrmMain::SetupCorrectionMode(const QStringList &fields)
{
    auto *teacher = createFrame<TfmeTeacher>(beginWorkspace(1018, 758));
    FTeacher = teacher;
    teacher->WriteScoreSheetTexts();

    copyLaunchFields(LaunchMode::Correction, fields, *teacher);

    const bool scoreSheet = teacher->FScoreSheet == QLatin1String("Y");
    teacher->Image6->setVisible(scoreSheet);
    teacher->btnAG->setVisible(!teacher->FDiscussionUrl.trimmed().isEmpty());
    teacher->setReportPoint(teacher->FReportPoint);
    teacher->ComboBox1->setEnabled(teacher->FScoreSheet == QLatin1String("N"));
    teacher->Label13->setVisible(scoreSheet);
    teacher->Label14->setVisible(scoreSheet);
    txtTitle->setText(teacher->FTitle);
    txtTitle->setEnabled(false);

    if (teacher->FAnswerUrl.isEmpty()) {
        ShowNotice(QStringLiteral("답안지가 없습니다."));
        return;
    }
    loadTeacherData(*teacher, /*loadCorrectionAsAsked=*/true);
    if (!teacher->FEditable)
        teacher->MakeReadOnly();
    // A kept draft goes in as if it had been downloaded, when the teacher wants it.
    const bool draftRestored = teacher->offerDraft();
    teacher->BuildPages();
    if (draftRestored)
        teacher->draftRestored();
    StyleCaptionPanel(QString());
    teacher->pGridTopLeftChanged();
}

void TfrmMain::SetupReviewMode(const QStringList &fields)
{
    auto *teacher = createFrame<TfmeTeacher>(beginWorkspace(937, 758));
    FTeacher = teacher;

    copyLaunchFields(LaunchMode::Review, fields, *teacher);

    const bool scoreSheet = teacher->FScoreSheet == QLatin1String("Y");
    teacher->Image6->setVisible(scoreSheet);
    teacher->btnAG->setVisible(!teacher->FDiscussionUrl.trimmed().isEmpty());
    teacher->ComboBox1->setEnabled(false);
    teacher->CheckBox1->setEnabled(false);
    teacher->Label13->setVisible(scoreSheet);
    teacher->Label14->setVisible(scoreSheet);
    teacher->setReportPoint(teacher->FReportPoint);
    txtTitle->setText(teacher->FTitle);
    txtTitle->setEnabled(false);
    teacher->WriteScoreSheetTexts();

    if (teacher->FAnswerUrl.isEmpty()) {
        ShowNotice(QStringLiteral("답안지가 없습니다."));
        return;
    }
    loadTeacherData(*teacher, /*loadCorrectionAsAsked=*/false);
    teacher->BuildPages();
    teacher->MakeViewOnly();
    StyleCaptionPanel(QString());
    teacher->pGridTopLeftChanged();
}

// Downloads the pupil's answer and the saved correction into the teacher's workspace, each
// held to its limit as it arrives. After a failed download, and after an answer that came but
// cannot be read, the workspace is locked: a save would otherwise replace the stored
// correction (and its thumbnail) with one built on missing data.
void TfrmMain::loadTeacherData(TfmeTeacher &teacher, bool loadCorrectionAsAsked)
{
    try {
        const QByteArray answer = DownloadBytes(teacher.FAnswerUrl, AnswerSheet::kMaxAnswerBytes);
        try {
            AnswerSheet::readAnswer(answer, teacher.cdEditor);
        } catch (const MaruError &e) {
            throw MaruError(QStringLiteral("답안을 읽을 수 없습니다. 첨삭이 잘못 저장되지 않도록 지금은 저장할 수 "
                                           "없습니다.\n(%1)")
                                .arg(e.message()));
        }
        const bool correction = loadCorrectionAsAsked ? teacher.FLoadCorrection && !teacher.FCorrectionUrl.isEmpty()
                                                      : !teacher.FCorrectionUrl.isEmpty();
        if (correction) {
            const QByteArray saved = DownloadBytes(teacher.FCorrectionUrl, CorrectionRecords::kMaxCorrectionBytes);
            teacher.cdTeacher.emptyDataSet();
            DataPacket::read(saved, teacher.cdTeacher);
        }
    } catch (...) {
        teacher.MakeReadOnly();
        throw;
    }
}
