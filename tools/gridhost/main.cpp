// gridhost: a manuscript grid with the cell editor floating over the current cell, so that
// typing (keyboard and Korean input method) can be tried and looked at.
//
//   gridhost [--type TEXT] [--compose SYLLABLES] [--shot FILE.png]
// --type types TEXT into the editor through key presses once the window shows ("\n" is
// Enter); --compose then sends SYLLABLES as a Korean input method does (each syllable a
// preedit, committed when the next one starts; the last one stays composing); --shot then
// saves a picture of the window and quits.
#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"

#include <QCommandLineParser>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    registerKoreanFonts();
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("Text to type."), QStringLiteral("text"));
    const QCommandLineOption shotOpt(QStringLiteral("shot"), QStringLiteral("Save a picture and quit."),
                                     QStringLiteral("file"));
    const QCommandLineOption composeOpt(QStringLiteral("compose"), QStringLiteral("Syllables to compose."),
                                        QStringLiteral("syllables"));
    cli.addOptions({typeOpt, composeOpt, shotOpt});
    cli.process(app);

    ManuscriptGrid grid;
    QWidget window;
    window.setWindowTitle(QStringLiteral("gridhost"));
    auto *layout = new QVBoxLayout(&window);
    auto *status = new QLabel(&window);
    auto *view = new ManuscriptGridView(&window);
    view->setMinimumSize(ManuscriptGeometry::gridWidth() + 20, 15 * ManuscriptGeometry::kCellSize);
    view->setGrid(&grid);
    auto *edt = new TMarEdit(view->viewport());
    edt->setGrid(&grid);
    edt->setAutoFillBackground(true);
    layout->addWidget(status);
    layout->addWidget(view, 1);

    // The host's duty on every cell change: keep the row in sight (no more than 13 rows below
    // the top row) and float the box over the cell.
    auto place = [&] {
        if (grid.row() > view->topRow() + 13)
            view->setTopRow(grid.row() - 13);
        else if (grid.row() < view->topRow())
            view->setTopRow(grid.row());
        const QRect cell = view->cellRect(grid.col(), grid.row());
        edt->move(cell.left() + 5, cell.top() + 6);
        edt->logic().pageRows = view->visibleRows();
    };
    QObject::connect(edt, &TMarEdit::cellChanged, &window, place);
    QObject::connect(edt, &TMarEdit::gridEdited, &window, [&] {
        view->gridChanged();
        place();
    });
    QObject::connect(view, &ManuscriptGridView::cellPressed, &window, [&](int col, int row) {
        if (col > 0)
            edt->selectCell(col, row);
        edt->setFocus(Qt::MouseFocusReason);
    });
    QObject::connect(view, &ManuscriptGridView::scrolled, &window, [&] {
        const QRect cell = view->cellRect(grid.col(), grid.row());
        edt->move(cell.left() + 5, cell.top() + 6);
    });
    place();

    auto showStatus = [&] {
        const MarEditLogic &l = edt->logic();
        status->setText(QStringLiteral("열 %1, 행 %2 · %3 · 입력 중: %4")
                            .arg(grid.col())
                            .arg(grid.row() + 1)
                            .arg(l.FOverwrite ? QStringLiteral("겹쳐쓰기") : QStringLiteral("삽입"))
                            .arg(l.preedit()));
    };
    QObject::connect(edt, &TMarEdit::gridEdited, &window, showStatus);
    showStatus();
    window.resize(ManuscriptGeometry::gridWidth() + 40, 16 * ManuscriptGeometry::kCellSize + 40);
    window.show();
    edt->setFocus();

    if (cli.isSet(typeOpt) || cli.isSet(composeOpt) || cli.isSet(shotOpt)) {
        QTimer::singleShot(300, &window, [&] {
            for (QChar ch : cli.value(typeOpt)) {
                const int key = ch == u'\n' ? int(Qt::Key_Return) : ch.toUpper().unicode();
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch == u'\n' ? QString() : QString(ch));
                QCoreApplication::sendEvent(edt, &press);
            }
            const QString syllables = cli.value(composeOpt);
            for (int i = 0; i < syllables.size(); ++i) {
                QInputMethodEvent ime(QString(syllables.at(i)), QList<QInputMethodEvent::Attribute>());
                if (i > 0)
                    ime.setCommitString(QString(syllables[i - 1]));
                QCoreApplication::sendEvent(edt, &ime);
            }
            if (cli.isSet(shotOpt)) {
                window.grab().save(cli.value(shotOpt));
                QCoreApplication::quit();
            }
        });
    }
    return app.exec();
}
