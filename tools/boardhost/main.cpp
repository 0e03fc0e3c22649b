// boardhost: the correction board in a plain window with a tool list and an event log.
//   boardhost [--tool dt16] [--select] [--demo]
// --demo places a few marks of every kind so that selection and grips can be tried at once.
// The log line shows every board event as it happens; Delete removes the selected mark.

#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

QImage demoPage(int w, int h)
{
    // A plain manuscript-like grid to draw on.
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 240));
    QPainter p(&page);
    p.setPen(QColor(120, 170, 120));
    for (int x = 20; x + 29 <= w; x += 29)
        for (int y = 20; y + 29 <= h; y += 29)
            p.drawRect(x, y, 29, 29);
    return page;
}

void addDemoMarks(TMarBoard &board)
{
    int i = 0;
    for (int k = 2; k < kDrawToolCount; ++k) {
        TDrawTool tool{};
        drawToolFromOrdinal(k, tool);
        auto item = std::make_unique<TBoardItem>();
        const int x = 30 + (i % 5) * 120, y = 30 + (i / 5) * 120;
        item->SetBounds(x, y, x + 90, y + 60);
        item->SetDrawTool(tool);
        board.Items().Add(std::move(item));
        ++i;
    }
}

} // namespace

int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    registerKoreanFonts();
    const QStringList args = app.arguments();

    QWidget window;
    window.setWindowTitle(QStringLiteral("boardhost"));
    auto *layout = new QVBoxLayout(&window);
    auto *top = new QHBoxLayout;
    auto *tools = new QComboBox;
    for (const TDrawToolInfo &info : drawToolTable())
        tools->addItem(QStringLiteral("%1 %2").arg(QString::fromLatin1(info.name),
                                                   info.hint ? QString::fromUtf8(info.hint) : QString()));
    auto *status = new QLabel;
    top->addWidget(tools);
    top->addWidget(status, 1);
    layout->addLayout(top);

    auto *scroll = new QScrollArea;
    auto *board = new TMarBoard;
    board->Background = demoPage(650, 880);
    board->resize(650, 880);
    scroll->setWidget(board);
    layout->addWidget(scroll, 1);
    auto *log = new QPlainTextEdit;
    log->setReadOnly(true);
    log->setMaximumHeight(120);
    layout->addWidget(log);

    auto note = [log](const QString &s) {
        log->appendPlainText(s);
        std::printf("%s\n", s.toUtf8().constData());
        std::fflush(stdout);
    };
    auto describe = [](TBoardItem *it) {
        return QStringLiteral("%1 (%2,%3,%4,%5)")
            .arg(QString::fromLatin1(drawToolInfo(it->DrawTool()).name))
            .arg(it->Left()).arg(it->Top()).arg(it->Right()).arg(it->Bottom());
    };
    board->OnItemAdd = [=](QObject *, TBoardItem *it) { note(QStringLiteral("OnItemAdd ") + describe(it)); };
    board->OnItemSelected = [=](QObject *, TBoardItem *it) { note(QStringLiteral("OnItemSelected ") + describe(it)); };
    board->OnItemMoveSized = [=](QObject *, TBoardItem *it) { note(QStringLiteral("OnItemMoveSized ") + describe(it)); };
    board->OnItemDelete = [=](QObject *, TBoardItem *it, bool &) { note(QStringLiteral("OnItemDelete ") + describe(it)); };
    board->OnItemClear = [=](QObject *, bool &) { note(QStringLiteral("OnItemClear")); };
    board->OnMouseDown = [=](QObject *, Qt::MouseButton, TShiftState s, int x, int y) {
        board->setFocus();
        note(QStringLiteral("OnMouseDown %1,%2%3").arg(x).arg(y).arg((s & ssDouble) ? QStringLiteral(" double") : QString()));
    };
    board->OnMouseUp = [=](QObject *, Qt::MouseButton, TShiftState, int x, int y) {
        note(QStringLiteral("OnMouseUp %1,%2").arg(x).arg(y));
    };
    board->OnClick = [=](QObject *) { note(QStringLiteral("OnClick")); };
    board->OnDblClick = [=](QObject *) { note(QStringLiteral("OnDblClick")); };
    board->OnKeyDown = [=](QObject *, int &key, TShiftState) {
        note(QStringLiteral("OnKeyDown 0x%1").arg(key, 0, 16));
        if (key == Qt::Key_Delete && board->Selected() >= 0)
            board->Items().Delete(board->Selected());
        // A few tools on keys, so that a script can switch them: S select, T text,
        // 1 dt16, 2 dt21, 3 dt44, 4 dtNumber.
        static const std::pair<int, TDrawTool> kKeys[] = {
            {Qt::Key_S, TDrawTool::dtSelect}, {Qt::Key_T, TDrawTool::dtText}, {Qt::Key_1, TDrawTool::dt16},
            {Qt::Key_2, TDrawTool::dt21},     {Qt::Key_3, TDrawTool::dt44},   {Qt::Key_4, TDrawTool::dtNumber},
        };
        for (const auto &[k, tool] : kKeys)
            if (key == k)
                tools->setCurrentIndex(toOrdinal(tool));
    };

    QObject::connect(tools, &QComboBox::currentIndexChanged, board, [=](int index) {
        TDrawTool tool{};
        if (drawToolFromOrdinal(index, tool))
            board->SetDrawTool(tool);
        status->setText(QStringLiteral("tool %1").arg(QString::fromLatin1(drawToolInfo(board->DrawTool()).name)));
    });

    TDrawTool start = TDrawTool::dtSelect;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--tool") && i + 1 < args.size()) {
            const QString name = args[++i];
            for (const TDrawToolInfo &info : drawToolTable())
                if (name == QLatin1String(info.name))
                    start = info.tool;
        } else if (args[i] == QLatin1String("--select")) {
            start = TDrawTool::dtSelect;
        } else if (args[i] == QLatin1String("--demo")) {
            addDemoMarks(*board);
        }
    }
    board->RedrawBoard();
    tools->setCurrentIndex(toOrdinal(start));
    board->SetDrawTool(start);
    status->setText(QStringLiteral("tool %1").arg(QString::fromLatin1(drawToolInfo(start).name)));

    window.resize(760, 900);
    window.show();
    QTimer::singleShot(300, board, [=] {
        const QPoint origin = board->mapToGlobal(QPoint(0, 0));
        std::printf("board at %d,%d\n", origin.x(), origin.y());
        std::fflush(stdout);
    });
    return app.exec();
}
