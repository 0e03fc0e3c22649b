#include "app/TfrmMain.h"
#include "platform/WindowPlace.h"

#include "platform/Dialogs.h"
#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "platform/FormControls.h"
#include "platform/Guard.h"
#include "platform/InstallLayout.h"
#include "platform/MaruError.h"
#include "net/ServerConfig.h"
#include "platform/ClickableImage.h"
#include "manuscript/TfrmTemp.h"
#include "net/Transfer.h"
#include "platform/WorkspaceFrame.h"

#include <QApplication>
#include <QBuffer>
#include <QVBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

namespace {

constexpr int kTopHeight = 34;
constexpr int kSideWidth = 9;
constexpr int kBottomHeight = 9;
constexpr int kMenuHeight = 26;
constexpr int kEdgeGrip = 4; // the top rows of the title picture resize instead of moving
constexpr int kMinHeight = kTopHeight + kMenuHeight + kBottomHeight + 20;

} // namespace

TfrmMain::TfrmMain(const QString &launchPath, QWidget *parent)
    : TfrmMain(Launch::read(launchPath), parent)
{
}

TfrmMain::TfrmMain(const Launch &launch, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("새벽뜰"));
    setMouseTracking(true);

    imgTop = makePicture(this, "imgTop", QStringLiteral(":/assets/frame/top.png"), true);
    imgLeft = makePicture(this, "imgLeft", QStringLiteral(":/assets/frame/left.png"), true);
    imgRight = makePicture(this, "imgRight", QStringLiteral(":/assets/frame/right.png"), true);
    imgBottom = makePicture(this, "imgBottom", QStringLiteral(":/assets/frame/bottom.png"), true);
    Image1 = makePicture(this, "Image1", QStringLiteral(":/assets/frame/logo.png"), false);
    Image2 = makePicture(this, "Image2", QStringLiteral(":/assets/frame/minimize.png"), false);
    Image3 = makePicture(this, "Image3", QStringLiteral(":/assets/frame/close.png"), false);
    Image2->setCursor(Qt::PointingHandCursor);
    Image3->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip(QStringLiteral("최소화"));
    Image3->setToolTip(QStringLiteral("닫기"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(gulimCheFont(16, true));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The title lies on the title picture: dragging it drags the window.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    pnlMenu = new QFrame(Panel1);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    pnlMenu->setFrameShape(QFrame::NoFrame);
    pnlMenu->setAutoFillBackground(true);
    QPalette cream = pnlMenu->palette();
    cream.setColor(QPalette::Window, fromColorValue(13233919));
    pnlMenu->setPalette(cream);
    Image4 = makePicture(pnlMenu, "Image4", QStringLiteral(":/assets/frame/label.png"), false);
    Image4->move(8, 5);
    Image4->adjustSize();
    txtTitle = new QLineEdit(pnlMenu);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setGeometry(48, 4, 573, 20);
    txtTitle->setFont(gulimCheFont(12));
    connect(txtTitle, &QLineEdit::textChanged, this, [this](const QString &t) {
        guarded([&] { txtTitleChange(t); });
    });

    for (QLabel *l : {imgTop, imgBottom, Image2, Image3})
        l->installEventFilter(this);
    imgTop->setMouseTracking(true);
    imgBottom->setCursor(Qt::SizeVerCursor);

    resize(638, 448);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    layoutControls();

    FormCreate(launch);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate(const Launch &launch)
{
    // The system caption is gone (frameless); the client area is the whole window.
    Label1->setText(ServerConfig::loadGlobals());
    Label1->adjustSize();

    // Beside the program, or where an administrator keeps the configuration of an installed one.
    const QString logo = InstallLayout::configFile(QCoreApplication::applicationDirPath(), QStringLiteral("logo.gif"));
    if (QFileInfo::exists(logo)) {
        QPixmap pixmap(logo);
        if (!pixmap.isNull())
            Image1->setPixmap(pixmap);
    }
    Image1->adjustSize();

    // The hidden page renderer exists before any workspace: the answer grid draws through it.
    // Its text boxes lose the width of this style's scroll bar.
    TfrmTemp::instance().setScrollBarExtent(style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    OpenLaunch(launch);
}

void TfrmMain::layoutControls()
{
    const int w = width();
    const int h = height();
    imgTop->setGeometry(0, 0, w, kTopHeight);
    imgBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    imgLeft->setGeometry(0, kTopHeight, kSideWidth, h - kTopHeight - kBottomHeight);
    imgRight->setGeometry(w - kSideWidth, kTopHeight, kSideWidth, h - kTopHeight - kBottomHeight);
    Image1->move(8, 8);
    Label1->move(56, 12);
    Image2->setGeometry(w - 42, 8, 15, 15);
    Image3->setGeometry(w - 26, 8, 15, 15);
    Image1->raise();
    Label1->raise();
    Image2->raise();
    Image3->raise();
    Panel1->setGeometry(kSideWidth, kTopHeight, w - 2 * kSideWidth, h - kTopHeight - kBottomHeight);
    pnlMenu->setGeometry(0, 0, Panel1->width(), kMenuHeight);
    for (QWidget *panel : m_panels)
        panel->setGeometry(0, kMenuHeight, Panel1->width(), Panel1->height() - kMenuHeight);
}

void TfrmMain::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

void TfrmMain::sizeForMode(int clientWidth, int clientHeight)
{
    QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = shown ? shown->availableGeometry() : QRect();
    const QRect placed = placeWindow(QSize(clientWidth, clientHeight), geometry().center(), available);
    resize(placed.size());
    if (!isVisible())
        move(placed.topLeft());
    layoutControls();
}

QWidget *TfrmMain::CreateWorkPanel()
{
    auto *panel = new QWidget(Panel1);
    panel->setObjectName(QStringLiteral("WorkPanel%1").arg(m_panels.size() + 1));
    panel->setAutoFillBackground(true);
    m_panels.append(panel);
    layoutControls();
    panel->raise();
    panel->show();
    return panel;
}

void TfrmMain::StyleCaptionPanel(const QString &text)
{
    pnlMenu->setToolTip(text);
    QFont f = pnlMenu->font();
    f.setPointSize(10);
    f.setBold(true);
    pnlMenu->setFont(f);
    QPalette p = pnlMenu->palette();
    p.setColor(QPalette::WindowText, fromColorValue(0x401560));
    pnlMenu->setPalette(p);
    pnlMenu->setProperty("caption", text);
    // The title box keeps its own font.
    txtTitle->setFont(gulimCheFont(12));
}

void TfrmMain::txtTitleChange(const QString &text)
{
    if (FEditor)
        FEditor->titleEdited(text);
}

void TfrmMain::LoadLaunchFile(const QString &path)
{
    OpenLaunch(Launch::read(path));
}

void TfrmMain::OpenLaunch(const Launch &launch)
{
    guarded([&] {
        switch (launch.state) {
        case Launch::State::Missing:
            ShowNotice(launch.path + QStringLiteral(" 을 찾을 수 없습니다."));
            return;
        case Launch::State::Refused:
            throw MaruError(launch.refusal);
        case Launch::State::Read:
            break;
        }
        switch (launch.mode) {
        case LaunchMode::Answer:
            SetupAnswerMode(launch);
            break;
        case LaunchMode::Correction:
            SetupCorrectionMode(launch);
            break;
        case LaunchMode::Review:
            SetupReviewMode(launch);
            break;
        case LaunchMode::None:
            break; // an unknown code does nothing at all
        }
    });
}

QList<WorkspaceFrame *> TfrmMain::workspaceFrames() const
{
    QList<WorkspaceFrame *> frames;
    for (auto panel = m_panels.crbegin(); panel != m_panels.crend(); ++panel)
        if (auto *frame = (*panel)->findChild<WorkspaceFrame *>(QString(), Qt::FindDirectChildrenOnly))
            frames.append(frame);
    // The newest frames of each kind, wherever they sit.
    for (WorkspaceFrame *frame : {FTeacher.data(), FEditor.data()})
        if (frame && !frames.contains(frame))
            frames.append(frame);
    return frames;
}

bool TfrmMain::FormClose()
{
    // Every workspace that can save and has unsaved changes is asked about, the newest first,
    // with its panel on top while it is asked: a workspace stacked by a later launch never
    // hides the work of one beneath it, and a view-only correction asks nothing. Yes saves;
    // a save that fails keeps the window open (its error box has been shown). No leaves the
    // work unsaved and, once the window really closes, throws its draft away. Esc or the
    // box's close button calls the whole close off.
    const QList<WorkspaceFrame *> frames = workspaceFrames();
    QList<WorkspaceFrame *> discarded;
    bool closes = true;
    for (WorkspaceFrame *frame : frames) {
        if (!frame->canSave() || !frame->isModified())
            continue;
        if (frames.size() > 1 && frame->parentWidget())
            frame->parentWidget()->raise();
        const std::optional<bool> save =
            Dialogs::current().askYesNoOrCancel(QStringLiteral("저장하시겠습니까"), QStringLiteral("확인"));
        if (!save || (*save && !guarded([&] { frame->saveFromClose(); }))) {
            closes = false;
            break;
        }
        if (!*save)
            discarded.append(frame);
    }
    if (!closes) {
        // The newest workspace stays on top.
        if (!m_panels.isEmpty())
            m_panels.last()->raise();
        return false;
    }
    for (WorkspaceFrame *frame : discarded)
        guarded([&] { frame->discardFromClose(); });
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::Image2Click()
{
    showMinimized();
}

void TfrmMain::Image3Click()
{
    close();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (watched == Image2 || watched == Image3) {
        if (type == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->rect().contains(me->position().toPoint()))
                guarded([&] { watched == Image2 ? Image2Click() : Image3Click(); });
            return true;
        }
        return false;
    }
    if (watched == imgTop || watched == imgBottom) {
        switch (type) {
        case QEvent::MouseButtonPress: {
            const auto *me = static_cast<QMouseEvent *>(event);
            const QPoint p = me->position().toPoint();
            if (watched == imgBottom || p.y() < kEdgeGrip) {
                m_resizeEdge = watched == imgBottom ? Edge::Bottom : Edge::Top;
                m_resizeStart = me->globalPosition().toPoint();
                m_resizeGeometry = geometry();
            } else {
                // imgTopMouseDown: any button starts a drag.
                FDragging = true;
                FDragX = p.x();
                FDragY = p.y();
            }
            return true;
        }
        case QEvent::MouseMove: {
            const auto *me = static_cast<QMouseEvent *>(event);
            const QPoint p = me->position().toPoint();
            if (m_resizeEdge != Edge::None) {
                const int dy = me->globalPosition().toPoint().y() - m_resizeStart.y();
                QRect g = m_resizeGeometry;
                if (m_resizeEdge == Edge::Bottom)
                    g.setHeight(qMax(kMinHeight, g.height() + dy));
                else
                    g.setTop(qMin(g.bottom() - kMinHeight, g.top() + dy));
                setGeometry(g);
            } else if (FDragging) {
                // imgTopMouseMove
                move(x() + p.x() - FDragX, y() + p.y() - FDragY);
            } else if (watched == imgTop) {
                imgTop->setCursor(p.y() < kEdgeGrip ? Qt::SizeVerCursor : Qt::ArrowCursor);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            // imgTopMouseUp
            FDragging = false;
            m_resizeEdge = Edge::None;
            return true;
        case QEvent::MouseButtonDblClick:
            return true; // imgTopDblClick: the window neither maximises nor restores
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
