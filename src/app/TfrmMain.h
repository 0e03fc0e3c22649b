#pragma once

#include "records/LaunchFile.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QFrame;
class TfmeTeacher;
class WorkspaceFrame;

// The program's only top-level window. It draws its own frame: a title picture to drag,
// minimise and close pictures, side and bottom borders; below the title a caption strip with
// the answer's title box; the rest holds the workspaces that launch files open, newest on top.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up sequence (FormCreate) with the launch file as the start read it.
    explicit TfrmMain(const Launch &launch, QWidget *parent = nullptr);
    // The same with the launch file read from its path.
    explicit TfrmMain(const QString &launchPath, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Reads a launch file and opens it (OpenLaunch).
    void LoadLaunchFile(const QString &path);
    // Dispatches on the launch's mode code. Failures are shown in the error box; the window
    // stays usable.
    void OpenLaunch(const Launch &launch);

    void SetupAnswerMode(const Launch &launch);
    void SetupCorrectionMode(const Launch &launch);
    void SetupReviewMode(const Launch &launch);

    QWidget *CreateWorkPanel();
    void StyleCaptionPanel(const QString &text);

    // The closing questions; false when the window must stay open (a save failed, or the
    // question was called off).
    bool FormClose();
    // The workspace frames of all launches, the newest first.
    QList<WorkspaceFrame *> workspaceFrames() const;

    // Sizes the client area for a mode and places the minimise and close pictures 42 and 26
    // pixels left of the client width.
    void sizeForMode(int clientWidth, int clientHeight);

    // Controls, named as the layout names them.
    QLabel *imgTop;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *Image2;
    QLabel *Image3;
    QLabel *imgLeft;
    QLabel *imgRight;
    QLabel *imgBottom;
    QFrame *Panel1;
    QFrame *pnlMenu;
    QLabel *Image4;
    QLineEdit *txtTitle;

    QPointer<WorkspaceFrame> FTeacher;
    QPointer<WorkspaceFrame> FEditor;
    bool FDragging = false;
    int FDragX = 0;
    int FDragY = 0;

    QList<QWidget *> workPanels() const { return m_panels; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void FormCreate(const Launch &launch);
    void layoutControls();
    void txtTitleChange(const QString &text);
    void Image2Click();
    void Image3Click();
    // Sizes the window for a mode and returns the new workspace panel.
    QWidget *beginWorkspace(int clientWidth, int clientHeight);
    void setUpTeacher(const Launch &launch, int clientWidth);

    QList<QWidget *> m_panels;
    // Resizing by the top or bottom edge only.
    enum class Edge { None, Top, Bottom } m_resizeEdge = Edge::None;
    QPoint m_resizeStart;
    QRect m_resizeGeometry;
};
