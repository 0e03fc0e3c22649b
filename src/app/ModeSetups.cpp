// The mode set-ups that the launch dispatch runs: each sizes the main window for its mode,
// creates the mode's workspace frame and has it open itself from the launch values; the
// window's own title box follows the workspace.
#include "app/TfrmMain.h"

#include "manuscript/TfmeEditor.h"
#include "platform/MaruError.h"
#include "teacher/TfmeTeacher.h"
#include "net/Transfer.h"
#include "records/LaunchFile.h"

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

void TfrmMain::SetupAnswerMode(const Launch &launch)
{
    auto *editor = createFrame<TfmeEditor>(beginWorkspace(818, 628));
    FEditor = editor;
    const QString loadError = editor->open(launch);
    // The title box shows the answer's title, and takes changes while the answer can be saved.
    txtTitle->setText(editor->FTitle);
    txtTitle->setEnabled(!editor->FReadOnly);
    StyleCaptionPanel(QString());
    if (!loadError.isNull())
        throw MaruError(loadError);
}

void TfrmMain::SetupCorrectionMode(const Launch &launch)
{
    setUpTeacher(launch, 1018);
}

void TfrmMain::SetupReviewMode(const Launch &launch)
{
    setUpTeacher(launch, 937);
}

void TfrmMain::setUpTeacher(const Launch &launch, int clientWidth)
{
    auto *teacher = createFrame<TfmeTeacher>(beginWorkspace(clientWidth, 758));
    FTeacher = teacher;
    if (launch.fieldError.isEmpty()) {
        txtTitle->setText(launch.teacher.FTitle);
        txtTitle->setEnabled(false);
    }
    // The answer and the saved correction are downloaded, each held to its limit as it arrives.
    if (teacher->open(launch,
                      [](const QString &url, qint64 maxBytes) { return DownloadBytes(url, maxBytes); }))
        StyleCaptionPanel(QString());
}
