// The mode set-ups that the launch dispatch runs: each sizes the main window for its mode,
// creates the mode's workspace frame, fills it from the launch fields and loads what the
// launch file names.
#include "app/TfrmMain.h"

#include "manuscript/TfmeEditor.h"
#include "net/Transfer.h"
#include "platform/ClickableImage.h"
#include "platform/Dialogs.h"
#include "records/LaunchFile.h"

#include <QBuffer>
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
    if (editor->FLoadSaved && !editor->FAnswerUrl.isEmpty()) {
        QBuffer stream;
        DownloadTo(editor->FAnswerUrl, stream);
        editor->LoadAnswer(stream);
    }
    if (!editor->FEditable) {
        editor->MakeReadOnly();
        txtTitle->setEnabled(false);
    }
    editor->show();
    editor->ShowAnswer();
    StyleCaptionPanel(QString());
    editor->refreshCount();
}

void TfrmMain::SetupCorrectionMode(const QStringList &fields)
{
    setupTeacherMode(LaunchMode::Correction, 1018, fields);
}

void TfrmMain::SetupReviewMode(const QStringList &fields)
{
    setupTeacherMode(LaunchMode::Review, 937, fields);
}

// The steps of the correction and review set-ups that stand without the teacher workspace:
// the window sized for the mode, the workspace panel, the launch fields, the title box.
void TfrmMain::setupTeacherMode(LaunchMode mode, int clientWidth, const QStringList &fields)
{
    beginWorkspace(clientWidth, 758);
    TeacherLaunch launch;
    copyLaunchFields(mode, fields, launch);
    txtTitle->setText(launch.FTitle);
    txtTitle->setEnabled(false);
    if (launch.FAnswerUrl.isEmpty()) {
        ShowNotice(QStringLiteral("답안지가 없습니다."));
        return;
    }
    StyleCaptionPanel(QString());
}
