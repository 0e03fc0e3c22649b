/*
 * Hosts one of three things in a window so that typing into it can be scripted and watched: the
 * bare manuscript grid with its floating cell editor, the whole answer editor, or the teacher's
 * workspace. runHost picks the mode from HostOptions and can install the Tracer on the
 * application. In editor mode it first starts an in-memory CourseStore and a CourseServer, and
 * points ServerConfig at that server so the editor's saves land there. With report on, a 200 ms
 * single shot prints the screen points to click, readCommands turns stdin lines into dump and
 * reset, and a 10 ms timer prints every change it sees. The signal handlers only set g_stop; the
 * timer quits the event loop on its next tick.
 */
#include "EditorHost.h"

#include "manuscript/AnswerReport.h"
#include "records/AnswerSheet.h"
#include "platform/ClickableImage.h"
#include "CourseServer.h"
#include "CourseStore.h"
#include "platform/DataPacket.h"
#include "DemoData.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGridView.h"
#include "net/ServerConfig.h"
#include "manuscript/TMarEdit.h"
#include "manuscript/StorableTextEdit.h"
#include "manuscript/TfmeEditor.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "teacher/TfmeTeacher.h"
#include "teacher/TfrmText.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

// Written only by onStop, which runs as a signal handler, and polled by the 10 ms report timers; a
// handler may only set such a flag, so quitting is left to the event loop.
volatile std::sig_atomic_t g_stop = 0;
void onStop(int)
{
    g_stop = 1;
}

// Each report line is flushed at once, so a script reading the pipe gets it when it happens rather
// than when the buffer fills.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Names an object for the trace: its objectName when it has one, else its class name, and "-" for
// null.
QString where(const QObject *o)
{
    if (!o)
        return QStringLiteral("-");
    const QString name = o->objectName();
    return name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name;
}

// Every input-method event and focus change, as the platform's input method delivers them.
class Tracer : public QObject {
public:
    using QObject::QObject;

protected:
    // Always returns false, so every event still reaches its target. Other event kinds, and focus,
    // mouse and key events on non-widget objects, return before a line is made.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QString line;
        switch (event->type()) {
        case QEvent::InputMethod: {
            auto *e = static_cast<QInputMethodEvent *>(event);
            line = QStringLiteral("ime %1 preedit=\"%2\" commit=\"%3\"")
                       .arg(where(watched), e->preeditString(), e->commitString());
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // The filter sits on the application, so it sees these events for every object; only
            // widgets are reported.
            if (!watched->isWidgetType())
                return false;
            line = QStringLiteral("%1 %2 reason %3")
                       .arg(event->type() == QEvent::FocusIn ? QStringLiteral("focus-in") : QStringLiteral("focus-out"),
                            where(watched))
                       .arg(int(static_cast<QFocusEvent *>(event)->reason()));
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // Activation is reported for top-level widgets only, so each window change prints one
            // line.
            if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
                return false;
            line = QStringLiteral("%1 %2").arg(
                event->type() == QEvent::WindowActivate ? QStringLiteral("activate") : QStringLiteral("deactivate"),
                where(watched));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (!watched->isWidgetType())
                return false;
            line = QStringLiteral("%1 %2").arg(
                event->type() == QEvent::MouseButtonPress ? QStringLiteral("press") : QStringLiteral("release"),
                where(watched));
            break;
        case QEvent::KeyPress: {
            if (!watched->isWidgetType())
                return false;
            auto *e = static_cast<QKeyEvent *>(event);
            // The key code is printed in hex, e.g. Qt::Key_A prints as 0x41.
            line = QStringLiteral("key %1 key=0x%2 text=\"%3\"").arg(where(watched)).arg(e->key(), 0, 16).arg(e->text());
            break;
        }
        default:
            return false;
        }
        // Times are milliseconds since the tracer was built, padded to six places.
        std::fprintf(stderr, "[%6lld ms] %s\n", static_cast<long long>(m_clock.elapsed()), line.toUtf8().constData());
        std::fflush(stderr);
        return false;
    }

private:
    // Started by an immediately invoked lambda, so the clock already runs when runHost creates the
    // tracer.
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// The text of stored grid cells in stream order, blanks left out.
QString streamText(const AnswerSheet::GridCells &cells)
{
    // Copies the stored cells into a ManuscriptGrid with the same number of rows, covering every
    // column from FirstColumn through HangingColumn, so that the grid's own streamText orders
    // them.
    ManuscriptGrid grid(cells.rowCount());
    for (int r = 0; r < cells.rowCount(); ++r)
        for (int c = ManuscriptGrid::FirstColumn; c <= ManuscriptGrid::HangingColumn; ++c)
            grid.setCell(c, r, cells.cell(r, c));
    return grid.streamText();
}

// Errors of the program's actions as report lines; nothing modal blocks a script.
class ReportingDialogs : public RecordingDialogs {
public:
    void error(const QString &text) override
    {
        // The line goes out first; RecordingDialogs then records the text as it would without
        // reporting.
        say(QStringLiteral("error ") + text);
        RecordingDialogs::error(text);
    }
    void notice(const QString &text, const QString &caption) override
    {
        say(QStringLiteral("notice ") + text);
        RecordingDialogs::notice(text, caption);
    }
    // The mark's text dialog is the real one: it is what is tried.
    std::optional<MarkText> editMarkText(const QString &text, const QString &point) override
    {
        // The real dialog opens modally; runTeacher's watch timer finds it through
        // activeModalWidget and reports where to click in it.
        return WidgetDialogs().editMarkText(text, point);
    }
};

// The host's duties for the bare grid: keep the row in sight (no more than 13 rows below the
// top row) and float the box over the cell.
QWidget *bareGrid(QWidget &window, ManuscriptGrid &grid, TMarEdit *&edt, ManuscriptGridView *&view)
{
    auto *layout = new QVBoxLayout(&window);
    auto *status = new QLabel(&window);
    // TMarEdit becomes a child of the view's viewport, so moving it to a cellRect places it over
    // that cell in viewport coordinates.
    view = new ManuscriptGridView(&window);
    // Room for the full grid width plus 20, and 15 cells of height.
    view->setMinimumSize(ManuscriptGeometry::gridWidth() + 20, 15 * ManuscriptGeometry::kCellSize);
    view->setGrid(&grid);
    edt = new TMarEdit(view->viewport());
    edt->setObjectName(QStringLiteral("edt"));
    edt->setGrid(&grid);
    edt->setAutoFillBackground(true);
    layout->addWidget(status);
    layout->addWidget(view, 1);

    // Scrolls only as far as needed. For example, with topRow 0 and the cursor on row 15, the top
    // row becomes 2. The box then sits 5 and 6 pixels inside the cell, and the logic learns how
    // many rows show so it can page.
    auto place = [&grid, view, edt] {
        if (grid.row() > view->topRow() + 13)
            view->setTopRow(grid.row() - 13);
        else if (grid.row() < view->topRow())
            view->setTopRow(grid.row());
        const QRect cell = view->cellRect(grid.col(), grid.row());
        edt->move(cell.left() + 5, cell.top() + 6);
        edt->logic().pageRows = view->visibleRows();
    };
    QObject::connect(edt, &TMarEdit::cellChanged, &window, place);
    // The view repaints before the box is placed, since an edit can move the cursor to another
    // cell.
    QObject::connect(edt, &TMarEdit::gridEdited, &window, [view, place] {
        view->gridChanged();
        place();
    });
    QObject::connect(view, &ManuscriptGridView::cellPressed, &window, [edt](int col, int row) {
        // A press in column 0 or lower does not move the cursor; it only gives focus back to the
        // editor.
        if (col > 0)
            edt->selectCell(col, row);
        edt->setFocus(Qt::MouseFocusReason);
    });
    // Only the box follows a scroll; calling place here would scroll back to the cursor's row.
    QObject::connect(view, &ManuscriptGridView::scrolled, &window, [&grid, view, edt] {
        const QRect cell = view->cellRect(grid.col(), grid.row());
        edt->move(cell.left() + 5, cell.top() + 6);
    });
    place();

    // Shows column, 1-based row, overwrite or insert mode and the syllable being composed. It
    // refreshes on gridEdited only.
    auto showStatus = [&grid, edt, status] {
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
    return edt;
}

QString place(const char *name, const QWidget *w, QPoint local)
{
    // Reported as screen coordinates, so a script can click there whatever the window's position.
    const QPoint p = w->mapToGlobal(local);
    return QStringLiteral("at %1 %2 %3").arg(QString::fromLatin1(name)).arg(p.x()).arg(p.y());
}

QString centre(const char *name, const QWidget *w)
{
    return place(name, w, w->rect().center());
}

// Commands on stdin, one a line, each handed to `run` as it arrives.
void readCommands(QObject *parent, std::function<void(const QByteArray &)> run)
{
    // A read-notifier on stdin drives everything; the callback reads at most 256 bytes at a time.
    auto *commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, parent);
    // Shared so the by-value lambda captures one mutable buffer that lasts across activations.
    auto input = std::make_shared<QByteArray>();
    QObject::connect(commands, &QSocketNotifier::activated, parent, [=] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error turns the notifier off, so a closed stdin stops firing.
        if (n <= 0) {
            commands->setEnabled(false);
            return;
        }
        input->append(buffer, int(n));
        // Runs every complete line and keeps any partial one. For example, chunks "du" then
        // "mp\nreset\n" run "dump" and then "reset".
        for (qsizetype end = input->indexOf('\n'); end >= 0; end = input->indexOf('\n')) {
            const QByteArray line = input->left(end).trimmed();
            input->remove(0, end + 1);
            run(line);
        }
    });
}

// The teacher's workspace on the demo answer, with one text mark on page 1, and its report.
int runTeacher(MaruApplication &app, const HostOptions &options)
{
    // Without report it only shows the workspace and runs the loop; with report it adds places,
    // stdin commands and a change watcher.
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(QStringLiteral("gridhost"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *teacher = new TfmeTeacher(&window);
    layout->addWidget(teacher);
    teacher->openSession({[] { return DemoData::gridAnswer(DemoData::kGridPupil); }, {}});
    // The mark's box, and the point a double click opens it at (inside however small the
    // text dialog makes the box).
    const QRect markBox(100, 100, 60, 20);
    // Six pixels inside the box's corner, so a double click still hits the mark after the text
    // dialog shrinks it.
    const QPoint markAt = markBox.topLeft() + QPoint(6, 6);
    TBoardItem *mark = teacher->Board->Items().AddByTool(TDrawTool::dtText, markBox.topLeft(), markBox.bottomRight());
    mark->SetText(QStringLiteral("표시"));
    teacher->Board->RedrawBoard();
    window.resize(1018, 730);
    window.show();
    teacher->Memo1->setFocus();
    if (!options.report)
        return app.exec();

    // Delayed 200 ms so the window is on screen before local points are mapped to global ones.
    QTimer::singleShot(200, &window, [=] {
        say(centre("overall", teacher->Memo1));
        say(centre("page", teacher->Memo2));
        say(place("mark", teacher->Board, markAt));
        say(QStringLiteral("ready"));
    });
    // Stored "\r\n" pairs are dropped so the mark's text stays on one report line.
    auto markText = [mark] { return QString(mark->Text()).remove(QStringLiteral("\r\n")); };
    readCommands(&window, [=](const QByteArray &line) {
        if (line == "dump") {
            say(QStringLiteral("dump %1|%2|%3").arg(teacher->Memo1->toPlainText(), teacher->Memo2->toPlainText(), markText()));
        } else if (line == "reset") {
            teacher->Memo1->clear();
            teacher->Memo2->clear();
            mark->SetText(QStringLiteral("표시"));
            // The bounds are restored too, since the text dialog can resize the mark.
            mark->SetBounds(markBox.left(), markBox.top(), markBox.right(), markBox.bottom());
            teacher->Board->RedrawBoard();
            teacher->Memo1->setFocus();
            say(QStringLiteral("reset"));
        }
    });
    // The init-captures and mutable let the last reported values persist between ticks; each value
    // prints only when it differs from the last.
    auto *watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window,
                     [=, lastOverall = QString(), lastPage = QString(), lastMark = QString(), lastShown = QString(),
                      dialog = QPointer<QWidget>()]() mutable {
        auto report = [](const char *what, QString now, QString &last) {
            if (now != last) {
                last = now;
                say(QString::fromLatin1(what) + u' ' + now);
            }
        };
        report("overall", teacher->Memo1->toPlainText(), lastOverall);
        report("page", teacher->Memo2->toPlainText(), lastPage);
        report("mark", markText(), lastMark);
        auto *box = dynamic_cast<StorableTextEdit *>(QApplication::focusWidget());
        // Reports the syllable being composed in whichever StorableTextEdit has focus, and an
        // empty string when focus is elsewhere.
        report("composing", box ? box->composing() : QString(), lastShown);
        auto *text = qobject_cast<TfrmText *>(QApplication::activeModalWidget());
        // The QPointer becomes null when a dialog is destroyed, so each newly opened TfrmText
        // reports its places once, even at a reused address.
        if (text && text != dialog) {
            dialog = text;
            say(centre("marktext", text->memText));
            say(centre("markok", text->btnOk));
            say(QStringLiteral("dialog"));
        }
        if (g_stop)
            QCoreApplication::quit();
    });
    watch->start(10);
    return app.exec();
}

} // namespace

int runHost(MaruApplication &app, const HostOptions &options)
{
    registerKoreanFonts();
    std::unique_ptr<ReportingDialogs> dialogs;
    // Signal handlers are installed only in report mode; otherwise SIGTERM and SIGINT keep their
    // default action.
    if (options.report) {
        dialogs = std::make_unique<ReportingDialogs>();
        std::signal(SIGTERM, onStop);
        std::signal(SIGINT, onStop);
    }
    Tracer tracer;
    // Installed on the application, so it sees events bound for every object, including the
    // TfrmText dialog.
    if (options.trace)
        app.installEventFilter(&tracer);
    if (options.teacher)
        return runTeacher(app, options);

    // The answer editor saves to a stand-in course server running on a thread of its own.
    std::unique_ptr<CourseStore> store;
    std::unique_ptr<CourseServer> server;
    // kNewPupil has nothing saved yet, so a "saved" line shows only what this session stored.
    const QByteArray pupil = DemoData::kNewPupil;

    ManuscriptGrid bare;
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(QStringLiteral("gridhost"));
    TMarEdit *edt = nullptr;
    ManuscriptGridView *view = nullptr;
    // Defaults to the bare grid; editor mode replaces it with the editor's cells, so the report
    // and typing code serve both modes.
    ManuscriptGrid *grid = &bare;
    TfmeEditor *editor = nullptr;
    QLineEdit *title = nullptr;
    if (options.editor) {
        store = std::make_unique<CourseStore>(QStringLiteral(":memory:"));
        store->addUser(pupil, DemoData::kPassword, DemoData::initialLectureKey(pupil));
        server = std::make_unique<CourseServer>(*store);
        server->start();
        ServerConfig::setBaseUrl(server->baseUrl());

        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        title = new QLineEdit(QStringLiteral("제목"), &window);
        title->setObjectName(QStringLiteral("txtTitle"));
        title->setFont(gulimCheFont(12));
        editor = new TfmeEditor(&window);
        // Uses the same number, password and lecture key that addUser registered with the server.
        editor->FStudentNo = QString::fromLatin1(pupil);
        editor->FPassword = QString::fromLatin1(DemoData::kPassword);
        editor->FLectureKey = QString::fromLatin1(DemoData::initialLectureKey(pupil));
        editor->FTitle = title->text();
        // Keeps FTitle in step with the box, including when reset puts the default title back.
        QObject::connect(title, &QLineEdit::textChanged, editor, [editor](const QString &t) { editor->FTitle = t; });
        editor->clickTag(TfmeEditor::TagGrid);
        editor->ShowAnswer();
        // Printing is replaced with a report line of the editor's grid text in stream order.
        editor->showReport = [editor](AnswerReport &) { say(QStringLiteral("printed ") + editor->cells().streamText()); };
        // Runs after the frame's own click handler, that is after the save.
        QObject::connect(editor->btnSave, &ClickableImage::clicked, editor, [&store, pupil] {
            // The store is captured by reference and outlives the event loop. The first record of
            // the stored packet is read back into grid cells.
            const std::optional<QByteArray> packet = store->answer(pupil);
            if (!packet) {
                say(QStringLiteral("saved nothing"));
                return;
            }
            RecordSet sheet = DataPacket::read(*packet);
            sheet.first();
            say(QStringLiteral("saved ") + streamText(AnswerSheet::gridFromSheet(sheet)));
        });
        layout->addWidget(title);
        layout->addWidget(editor, 1);
        window.resize(820, 600);
        edt = editor->edt;
        view = editor->grid;
        grid = &editor->cells();
    } else {
        bareGrid(window, bare, edt, view);
    }

    window.show();
    edt->setFocus();

    if (options.report) {
        // The places a script clicks, once the window has its place on the screen.
        QTimer::singleShot(200, &window, [=] {
            const QRect cell = view->cellRect(5, 3);
            say(place("cell", view->viewport(), cell.center()));
            if (editor) {
                say(centre("title", title));
                say(centre("save", editor->btnSave));
                say(centre("print", editor->Image5));
                say(centre("blank", editor->btn2));
                say(centre("grid", editor->btn1));
                say(centre("memo", editor->mem));
            }
            say(QStringLiteral("ready"));
        });
        // Commands on stdin, one a line: "reset" starts a fresh answer (empty grid, the title
        // "제목", the cell editor focused) and answers "reset"; "dump" answers "dump TEXT".
        readCommands(&window, [=, &bare](const QByteArray &line) {
            if (line == "dump") {
                say(QStringLiteral("dump ") + grid->streamText());
            } else if (line == "reset") {
                if (editor) {
                    // Empties the editor's dataset and blank-sheet text, then shows a fresh grid
                    // answer. The title box goes back to its default, which also updates FTitle
                    // through textChanged.
                    editor->cdEditor.emptyDataSet();
                    editor->mem->clear();
                    editor->setInx(TfmeEditor::TagGrid);
                    editor->ShowAnswer();
                    title->setText(QStringLiteral("제목"));
                } else {
                    bare.clear();
                    // The bare grid is cleared and the cursor returns to the first column of row
                    // 0.
                    edt->selectCell(ManuscriptGrid::FirstColumn, 0);
                }
                edt->setFocus();
                say(QStringLiteral("reset"));
            }
        });
        auto *watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window,
                         [grid, title, edt, editor, last = QString(), lastTitle = QString(), lastShown = QString(),
                          lastBlank = QString()]() mutable {
            if (edt->logic().preedit() != lastShown) {
                lastShown = edt->logic().preedit();
                say(QStringLiteral("composing ") + lastShown);
            }
            if (title && title->text() != lastTitle) {
                lastTitle = title->text();
                say(QStringLiteral("title ") + lastTitle);
            }
            if (editor && editor->mem->toPlainText() != lastBlank) {
                lastBlank = editor->mem->toPlainText();
                say(QStringLiteral("blank ") + lastBlank);
            }
            // The grid text is read every tick, so a SIGTERM reports the text as it is at that
            // moment in the "final" line.
            const QString now = grid->streamText();
            if (now != last) {
                last = now;
                say(QStringLiteral("grid ") + now);
            }
            if (g_stop) {
                say(QStringLiteral("final ") + now);
                QCoreApplication::quit();
            }
        });
        watch->start(10);
    }

    if (!options.type.isEmpty() || !options.compose.isEmpty() || !options.shot.isEmpty()) {
        // Runs after the 200 ms place report. Every event is sent synchronously to edt, so the
        // grid has changed before the shot is taken.
        QTimer::singleShot(300, &window, [&] {
            for (QChar ch : options.type) {
                // Newline becomes Key_Return with no text. Any other character gives its
                // upper-cased code with its own text, e.g. 'a' gives key 0x41 (Key_A) with text
                // "a".
                const int key = ch == u'\n' ? int(Qt::Key_Return) : ch.toUpper().unicode();
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch == u'\n' ? QString() : QString(ch));
                QCoreApplication::sendEvent(edt, &press);
            }
            const QString &syllables = options.compose;
            for (int i = 0; i < syllables.size(); ++i) {
                // Each syllable is a preedit, and each one after the first commits the one before.
                // For example, "가나" sends preedit 가, then preedit 나 with commit 가, and 나 stays
                // composing.
                QInputMethodEvent ime(QString(syllables.at(i)), QList<QInputMethodEvent::Attribute>());
                if (i > 0)
                    ime.setCommitString(QString(syllables[i - 1]));
                QCoreApplication::sendEvent(edt, &ime);
            }
            if (!options.shot.isEmpty()) {
                window.grab().save(options.shot);
                QCoreApplication::quit();
            }
        });
    }
    const int rc = app.exec();
    // The server is stopped once the loop ends, before it and the store are destroyed.
    if (server)
        server->stop();
    return rc;
}
