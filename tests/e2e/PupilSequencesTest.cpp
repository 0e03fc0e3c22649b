// A randomized check of the pupil's whole workspace: the real main window with the answer
// editor and its cell editor, offscreen, against the stand-in course server behind a front that
// can refuse or drop a save. Seeded random sequences of what a pupil does (Korean through an
// input method as ibus and fcitx5 deliver it, half-width pairs, marks in the hanging column,
// Backspace, Delete, Enter, Space, arrows, insert and overwrite, clicks on cells, on the title
// box and on the buttons, sheet switches, saves, a crash with the draft restored or not, the
// window closed and the answer opened again).
//
// After every step these agree: the text the pupil sees (every cell as the frame draws it, the
// box over the current cell included), the grid's cells, and the packet the next save would
// send; after a save the server's copy too. A reference model of the text decides what each
// step should give: the text read in cell order with the blanks left out, where the typing
// goes (an offset into that text), whether a half-width character waits for its pair, the
// blank sheet's text, the title, the sheet shown, which questions come and what the server
// holds. Where a step's effect depends on where the cells lie (which cell Backspace removes,
// which cell overwrite replaces), the model reads the cells as they were before the step.
//
//   MARU_SEQ_SECONDS=<s>  runs sequences until s seconds have passed
//   MARU_SEQ_SEED=<seed>  replays one sequence
//   MARU_SEQ_TRACE=1      writes the cursor and the text after every step to stderr
// Without either it runs a fixed number of sequences. It ends by printing
// "sequences: N steps: M". A failing sequence prints its seed and its steps, shortened to the
// fewest steps that still fail.
#include "DemoServerTest.h"
#include "PaintedCells.h"
#include "../manuscript/editor/FakeInputMethod.h"
#include "../net/RawServer.h"

#include "manuscript/AnswerDraft.h"
#include "manuscript/AnswerText.h"
#include "manuscript/FullWidth.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"
#include "platform/ClickableImage.h"
#include "platform/DataPacket.h"
#include "records/AnswerSheet.h"
#include "records/Drafts.h"
#include "records/FieldLists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using G = ManuscriptGrid;

// ---------------------------------------------------------------------------------------------
// Steps: plain data, so that any part of a sequence can be replayed.

enum class Style { Ibus, Fcitx5, Combined };

struct Step {
    enum Kind {
        Start,     // the answer opens: `a` what the server holds (0 nothing, 1 grid, 2 blank, 3 scan)
        Compose,   // syllables through the input method; the last one ends by `then` (or is erased)
        Latin,     // ASCII characters typed as keys
        Key,       // one key (`a` a Qt key)
        ClickCell, // a click on the cell (`a` column, `b` row among those shown)
        TitleEdit, // a click on the title box, End, `text` typed, then a click back on a cell
        Sheet,     // 원고지 (`a` 1) or 백지 (2), answering a question with `yes`
        Save,      // 임시저장, the server answering as `a` says (Serve)
        Print,
        Wheel,      // the wheel turned `a` notches over the box
        DraftPause, // the pupil pauses: the draft is written
        Crash,      // the program is killed and started again; a kept draft is taken back if `yes`
        Reopen,     // the window closed (`a`: 1 예, 0 아니요, -1 Esc) and the answer opened again
        Undo,       // Ctrl+Z (`yes`) or Ctrl+Y in the grid
    };
    enum Serve { Accept, Refuse, Error500, DropBefore, DropAfter };

    Kind kind = Key;
    int a = 0;
    int b = 0;
    bool yes = false;
    Style style = Style::Ibus;
    QString text;
    std::uint32_t seed = 0; // Start: the text of a saved grid answer
    std::shared_ptr<Step> then; // what ends a composition; none: the syllable is erased

    QString describe() const;
};

QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Return: return QStringLiteral("Enter");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_PageUp: return QStringLiteral("PageUp");
    case Qt::Key_PageDown: return QStringLiteral("PageDown");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    default: return QStringLiteral("key %1").arg(key);
    }
}

QString Step::describe() const
{
    static const char *const styles[] = {"ibus", "fcitx5", "one event"};
    static const char *const serves[] = {"accepted", "refused", "HTTP 500", "dropped before", "dropped after storing"};
    static const char *const starts[] = {"nothing saved", "a grid answer", "a blank-sheet answer", "a scanned answer"};
    switch (kind) {
    case Start:
        return QStringLiteral("open (%1%2)").arg(starts[a], b == 2 ? QStringLiteral(", blank sheet chosen") : QString());
    case Compose:
        return QStringLiteral("compose %1 (%2), then %3")
            .arg(text, styles[int(style)], then ? then->describe() : QStringLiteral("erase the last"));
    case Latin: return QStringLiteral("type \"%1\"").arg(text);
    case Key: return keyName(a);
    case ClickCell: return QStringLiteral("click cell %1 of shown row %2").arg(a).arg(b);
    case TitleEdit: return QStringLiteral("title: click, End, \"%1\" (%2), click back").arg(text, styles[int(style)]);
    case Sheet: return QStringLiteral("%1, answering %2").arg(a == 1 ? "원고지" : "백지", yes ? "예" : "아니요");
    case Save: return QStringLiteral("임시저장 (%1)").arg(serves[a]);
    case Print: return QStringLiteral("출력");
    case Wheel: return QStringLiteral("wheel %1").arg(a);
    case DraftPause: return QStringLiteral("pause (draft written)");
    case Crash: return QStringLiteral("crash, start again, %1 the draft").arg(yes ? "take back" : "refuse");
    case Reopen: return QStringLiteral("close (%1), open again").arg(a == 1 ? "예" : a == 0 ? "아니요" : "Esc");
    case Undo:
        return yes ? QStringLiteral("Ctrl+Z") : QStringLiteral("Ctrl+Y");
    }
    return QString();
}

// The steps, made by name.

Step start(int saved, int sheet = 1, std::uint32_t seed = 7)
{
    return {.kind = Step::Start, .a = saved, .b = sheet, .seed = seed};
}
Step latin(const QString &text)
{
    return {.kind = Step::Latin, .text = text};
}
Step key(int k)
{
    return {.kind = Step::Key, .a = k};
}
Step click(int col, int shownRow)
{
    return {.kind = Step::ClickCell, .a = col, .b = shownRow};
}
Step compose(const QString &syllables, Style style, std::optional<Step> then)
{
    return {.kind = Step::Compose,
            .style = style,
            .text = syllables,
            .then = then ? std::make_shared<Step>(*then) : nullptr};
}
Step title(const QString &text, Style style)
{
    return {.kind = Step::TitleEdit, .style = style, .text = text};
}
Step save(Step::Serve how)
{
    return {.kind = Step::Save, .a = how};
}
Step crash(bool restore)
{
    return {.kind = Step::Crash, .yes = restore};
}
Step reopen(int answer)
{
    return {.kind = Step::Reopen, .a = answer};
}
Step sheet(int kind, bool yes)
{
    return {.kind = Step::Sheet, .a = kind, .yes = yes};
}
Step plain(Step::Kind kind, int a = 0)
{
    return {.kind = kind, .a = a};
}

const QString kSyllables = QStringLiteral("가나다라한글끝각똠햏");
const QString kLatin = QStringLiteral("abxyz019AZ.,?!'-~()\\\"");

std::vector<Step> generate(std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    auto someSyllables = [&](int most) {
        QString s;
        for (int n = 1 + pick(most); n > 0; --n)
            s += kSyllables[pick(kSyllables.size())];
        return s;
    };
    auto someLatin = [&](int most) {
        QString s;
        for (int n = 1 + pick(most); n > 0; --n)
            s += kLatin[pick(kLatin.size())];
        return s;
    };
    const int keys[] = {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Space,
                        Qt::Key_Space,     Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down,
                        Qt::Key_PageUp,    Qt::Key_PageDown,  Qt::Key_Insert};
    const Style style = Style(pick(3));

    auto keyStep = [&] { return key(keys[pick(int(std::size(keys)))]); };
    // Draws taken one by one: the order in which arguments are evaluated is not fixed, and a
    // seed must give the same sequence on every build.
    auto clickStep = [&] {
        const int col = 1 + pick(21);
        return click(col, pick(16));
    };
    auto saveStep = [&] {
        const int r = pick(100);
        return save(r < 60 ? Step::Accept
                : r < 70   ? Step::Refuse
                : r < 78   ? Step::Error500
                : r < 89   ? Step::DropBefore
                           : Step::DropAfter);
    };
    auto sheetStep = [&] {
        const int kind = 1 + pick(2);
        return sheet(kind, chance(60));
    };

    std::vector<Step> steps;
    const int r = pick(100);
    const int saved = r < 45 ? 0 : r < 80 ? 1 : r < 92 ? 2 : 3;
    const int sheetField = saved == 0 && chance(20) ? 2 : 1;
    steps.push_back(start(saved, sheetField, std::uint32_t(rng())));

    const int length = 20 + pick(250);
    for (int i = 0; i < length; ++i) {
        const int k = pick(100);
        if (k < 24) {
            const Style st = chance(80) ? style : Style(pick(3));
            const QString text = someSyllables(4);
            const int e = pick(100);
            std::optional<Step> then; // none: the syllable is erased
            if (e < 8)
                then.reset();
            else if (e < 45)
                then = keyStep();
            else if (e < 60)
                then = latin(someLatin(2));
            else if (e < 75)
                then = clickStep();
            else if (e < 82)
                then = title(chance(50) ? someSyllables(2) : someLatin(3), st);
            else if (e < 88)
                then = saveStep();
            else if (e < 94)
                then = sheetStep();
            else
                then = plain(Step::Print);
            steps.push_back(compose(text, st, then));
        } else if (k < 44) {
            steps.push_back(latin(someLatin(4)));
        } else if (k < 66) {
            steps.push_back(keyStep());
        } else if (k < 70) {
            steps.push_back({.kind = Step::Undo, .yes = chance(65)});
        } else if (k < 78) {
            steps.push_back(clickStep());
        } else if (k < 81) {
            steps.push_back(title(chance(50) ? someSyllables(2) : someLatin(3), style));
        } else if (k < 85) {
            steps.push_back(sheetStep());
        } else if (k < 91) {
            steps.push_back(saveStep());
        } else if (k < 92) {
            steps.push_back(plain(Step::Print));
        } else if (k < 95) {
            steps.push_back(plain(Step::Wheel, pick(7) - 3));
        } else if (k < 98) {
            steps.push_back(plain(Step::DraftPause));
        } else if (k < 99) {
            steps.push_back(crash(chance(70)));
        } else {
            steps.push_back(reopen(pick(3) - 1));
        }
    }
    return steps;
}

// ---------------------------------------------------------------------------------------------
// The course server behind a front that refuses or drops the next save when told.

class Front {
public:
    explicit Front(int backendPort)
        : m_backend(backendPort)
        , m_server([this](int fd, int, const std::string &request) { return serve(fd, request); })
    {
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port); }
    void dropNextPost(Step::Serve how) { m_next = how; }

private:
    RawServer::Ending serve(int fd, const std::string &request)
    {
        const bool post = request.rfind("POST", 0) == 0;
        const Step::Serve how = post ? m_next.exchange(Step::Accept) : Step::Accept;
        if (how == Step::DropBefore)
            return RawServer::Ending::Close;
        const std::string reply = forward(request);
        if (how != Step::DropAfter)
            RawServer::send(fd, reply);
        return RawServer::Ending::Close;
    }

    // The request to the course server and its whole reply (head and Content-Length body).
    std::string forward(const std::string &request) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(m_backend));
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            RawServer::send(fd, request);
            char buffer[8192];
            size_t wanted = std::string::npos;
            while (wanted == std::string::npos || reply.size() < wanted) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                reply.append(buffer, size_t(n));
                const size_t headEnd = reply.find("\r\n\r\n");
                if (wanted == std::string::npos && headEnd != std::string::npos) {
                    std::string head = reply.substr(0, headEnd);
                    for (char &c : head)
                        c = char(std::tolower(static_cast<unsigned char>(c)));
                    const size_t at = head.find("content-length:");
                    wanted = headEnd + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
                }
            }
        }
        ::close(fd);
        return reply;
    }

    int m_backend;
    std::atomic<Step::Serve> m_next{Step::Accept};
    RawServer m_server;
};

// ---------------------------------------------------------------------------------------------
// The input method behind Qt, as ibus and fcitx5 deliver their events (see FakeInputMethod.h),
// here to whatever widget has the focus, the way Qt hands them on.

class InputMethod {
public:
    Style style = Style::Ibus;

    static void send(const QString &preedit, const QString &commit = QString())
    {
        QObject *to = QApplication::focusWidget();
        if (!to)
            return;
        QInputMethodEvent e(preedit, {});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(to, &e);
    }

    bool holds() const { return !m_held.isEmpty(); }

    // Types syllables key by key; the last one stays held (composing).
    void type(const QString &syllables)
    {
        for (QChar s : syllables) {
            const int index = s.unicode() - 0xAC00;
            const int initial = index / (21 * 28);
            const QString withFinal = m_held.isEmpty() ? QString() : FakeInputMethod::withFinalConsonant(m_held, initial);
            if (!withFinal.isEmpty()) {
                show(withFinal);
            } else {
                endHeld(QString(FakeInputMethod::initialJamo(initial)));
            }
            const QString open(QChar(char16_t(0xAC00 + index - index % 28)));
            if (!withFinal.isEmpty())
                endHeld(open);
            else
                show(open);
            if (index % 28 != 0)
                show(QString(s));
            m_held = QString(s);
        }
    }

    // A key that is no jamo ends the held syllable before the key reaches the widget.
    void endHeld(const QString &next = QString())
    {
        if (m_held.isEmpty()) {
            if (!next.isEmpty())
                show(next);
            return;
        }
        const QString held = std::exchange(m_held, QString());
        switch (style) {
        case Style::Ibus:
            send(QString());
            send(QString(), held);
            if (!next.isEmpty())
                send(next);
            break;
        case Style::Fcitx5:
            send(QString(), held);
            if (!next.isEmpty())
                send(next);
            break;
        case Style::Combined:
            send(next, held);
            break;
        }
        if (!next.isEmpty())
            m_held = next;
    }
    // Backspace through the jamo of the held syllable until nothing is left.
    void erase()
    {
        if (!std::exchange(m_held, QString()).isEmpty())
            send(QString());
    }
    // Qt's commit of the shown syllable, sent to the widget the focus is about to leave; ibus
    // then hands it over once more a few milliseconds later.
    void focusLeaves()
    {
        const QString held = std::exchange(m_held, QString());
        if (held.isEmpty())
            return;
        send(QString(), held);
        if (style == Style::Ibus)
            m_late = held;
    }
    // The program finished the syllable itself and told the input method to drop it: fcitx5
    // hands it over at once, ibus a few milliseconds later.
    void reset()
    {
        const QString held = std::exchange(m_held, QString());
        if (held.isEmpty())
            return;
        if (style == Style::Ibus)
            m_late = held;
        else
            send(QString(), held);
    }
    // What arrives a few milliseconds later, to whatever has the focus then.
    void later()
    {
        if (m_late.isEmpty())
            return;
        send(QString());
        send(QString(), std::exchange(m_late, QString()));
        send(QString());
    }

private:
    void show(const QString &preedit) { send(preedit); }

    QString m_held;
    QString m_late;
};

// ---------------------------------------------------------------------------------------------
// The reference model.

struct Content {
    int sheet = 1;   // 1 grid, 2 blank, 3 scan
    QString text;    // the grid's text in cell order, blanks left out
    QString blank;   // the blank sheet's text (lines joined by "\n")
    QString title;
    friend bool operator==(const Content &, const Content &) = default;
};

// What a save or a draft keeps of the content: the sheet shown, not the other one.
Content kept(Content c)
{
    if (c.sheet != 1)
        c.text.clear();
    if (c.sheet != 2)
        c.blank.clear();
    return c;
}

struct Model {
    Content now;
    int at = 0;            // where typing goes in the grid's text
    bool pending = false;  // a half-width character waits for its pair in the current cell
    bool overwrite = false;
    std::optional<Content> server;      // what the server holds (as the model knows it)
    std::optional<AnswerDraft::Shown> serverShown; // and as its cells lie
    QByteArray scan;       // the scanned pages, when the answer is one
    bool keyStale = false; // a reply was lost after the server took the save: later ones are refused
    std::optional<Content> draft;
};

// The cells as they lay before a step, and the moves of the cursor over them.
struct Cells {
    const ManuscriptGrid &g;

    int len(int c, int r) const { return G::isEmpty(g.cell(c, r)) ? 0 : int(g.cell(c, r).size()); }
    int before(int c, int r) const
    {
        int n = 0;
        for (int row = 0; row < r; ++row)
            for (int col = G::FirstColumn; col <= G::HangingColumn; ++col)
                n += len(col, row);
        for (int col = G::FirstColumn; col < c; ++col)
            n += len(col, r);
        return n;
    }
    static QPoint next(QPoint p) { return p.x() >= G::HangingColumn ? QPoint(G::FirstColumn, p.y() + 1) : p + QPoint(1, 0); }
    static QPoint previous(QPoint p)
    {
        if (p.x() > G::FirstColumn)
            return p - QPoint(1, 0);
        return p.y() == 0 ? p : QPoint(G::HangingColumn, p.y() - 1);
    }
    bool hangingEmpty(int r) const { return G::isEmpty(g.cell(G::HangingColumn, r)); }
    QPoint moveNext(QPoint p, bool skip) const
    {
        QPoint n = next(p);
        if (skip && n.x() == G::HangingColumn && hangingEmpty(n.y()))
            n = QPoint(G::FirstColumn, n.y() + 1);
        return n;
    }
    QPoint moveBack(QPoint p, bool skip) const
    {
        QPoint b = previous(p);
        if (skip && b.x() == G::HangingColumn && hangingEmpty(b.y()))
            b.setX(G::LastWritingColumn);
        return b;
    }
    QPoint moveVertically(QPoint p, int dy, bool skip) const
    {
        const QPoint t(std::max(p.x(), int(G::FirstColumn)), std::max(p.y() + dy, 0));
        if (skip && t.x() == G::HangingColumn && hangingEmpty(t.y()))
            return QPoint(G::LastWritingColumn, t.y());
        return t;
    }
};

// ---------------------------------------------------------------------------------------------
// The run of one sequence.

class Sequence {
public:
    struct Env {
        CourseStore &store;
        CourseServer &server;
        Front &front;
        QTemporaryDir &dir;
        int &launches;
    };

    Sequence(Env env, QString pupil)
        : m_env(env)
        , m_pupil(std::move(pupil))
    {
        m_env.store.addUser(m_pupil.toLatin1(), DemoData::kPassword, DemoData::initialLectureKey(m_pupil.toLatin1()));
    }
    ~Sequence() { Drafts().remove(draftId()); }

    // Runs the steps; the first disagreement, or nothing.
    std::optional<QString> play(const std::vector<Step> &steps, int *done = nullptr)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            m_failure.clear();
            perform(steps[i]);
            if (m_trace && editor()) {
                const QPoint c = cursor();
                std::fprintf(stderr, "%s: cursor (%d, %d), waiting \"%s\", text \"%s\"; model: at %d%s\n",
                             qPrintable(steps[i].describe()), c.x(), c.y(), qPrintable(editor()->edt->logic().FPending),
                             qPrintable(editor()->cells().streamText()), m.at, m.pending ? ", waiting" : "");
            }
            if (m_failure.isEmpty())
                check();
            if (done)
                *done = int(i + 1);
            if (!m_failure.isEmpty())
                return QStringLiteral("step %1 (%2): %3").arg(i + 1).arg(steps[i].describe(), m_failure);
        }
        return std::nullopt;
    }

private:
    // --- the program ------------------------------------------------------------------------
    DraftIdentity draftId() const
    {
        return {DraftKind::Answer, m_pupil, QString(), m_env.server.baseUrl() + CourseServer::answerPath(m_pupil)};
    }
    TfmeEditor *editor() const { return m_window ? DemoServerTest::editorOf(*m_window) : nullptr; }

    QString launchFile(int sheetField)
    {
        const QByteArray number = m_pupil.toLatin1();
        const bool saved = m_env.store.answer(number).has_value();
        const QString title = saved ? Cp949::decode(m_env.store.answerTitle(number).value_or(QByteArray()))
                                    : QStringLiteral("제목");
        const QStringList fields = {QStringLiteral("S001"), m_pupil, QString::fromLatin1(DemoData::kPassword),
                                    saved ? QStringLiteral("1") : QStringLiteral("0"),
                                    QString::fromLatin1(*m_env.store.lectureKey(number)),
                                    m_env.server.baseUrl() + CourseServer::answerPath(m_pupil), QStringLiteral("1"), title,
                                    QStringLiteral("0"), sheetField == 2 ? QStringLiteral("2") : QStringLiteral("0")};
        const QString path = m_env.dir.filePath(QStringLiteral("seq-%1.txt").arg(++m_env.launches));
        testsupport::writeFile(path, Cp949::encode(fields.join(QChar(0x03))));
        return path;
    }

    // Opens the answer as the course site does; the draft question answered `restore`.
    void open(bool restore, int sheetField = 1)
    {
        m_dialogs.yesNoAnswers = {restore};
        const int asks = m_dialogs.count(QStringLiteral("ask"));
        m_window = std::make_unique<TfrmMain>(launchFile(sheetField));
        ServerConfig::setBaseUrl(m_env.front.baseUrl());
        m_asked = m_dialogs.count(QStringLiteral("ask")) - asks;
        m_dialogs.yesNoAnswers.clear();
        TfmeEditor *e = editor();
        if (!e) {
            fail(QStringLiteral("no answer workspace"));
            return;
        }
        // Drafts are written when the pupil pauses (a step of its own), not by the clock.
        e->draftTimer->setInterval(24 * 3600 * 1000);
        e->showReport = [this](AnswerReport &report) { m_printedRows = report.cdPrint.recordCount(); };
        m_window->show();
        activate();
    }
    void activate()
    {
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        if (!QTest::qWaitForWindowActive(m_window.get()))
            fail(QStringLiteral("the window never became active"));
    }

    // Where the pupil's keys go on the sheet shown: the box, or the end of the blank sheet.
    void focusSheet()
    {
        TfmeEditor *e = editor();
        if (e->Inx() == 2 && QApplication::focusWidget() != e->mem) {
            QTest::mouseClick(e->mem, Qt::LeftButton);
            QTest::keyClick(e->mem, Qt::Key_End, Qt::ControlModifier);
        } else if (e->Inx() == 1 && QApplication::focusWidget() != e->edt) {
            QTest::mouseClick(e->edt, Qt::LeftButton);
        }
    }
    QWidget *focus() const { return QApplication::focusWidget(); }

    void fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
    }

    // --- the model's expectations ----------------------------------------------------------
    QPoint cursor() const { return QPoint(editor()->cells().col(), editor()->cells().row()); }

    // A syllable committed in the grid.
    void modelSyllable(ManuscriptGrid &cells, QPoint &cur, const QString &s)
    {
        const auto noted = qScopeGuard([this] { modelNoteText(); });
        Cells c{cells};
        if (!m.overwrite) {
            m.now.text.insert(m.at, s);
            m.at += int(s.size());
            m.pending = false;
            return;
        }
        QPoint land = m.pending ? Cells::next(cur) : cur;
        if (land.x() == G::HangingColumn)
            land = Cells::next(land);
        const int from = c.before(land.x(), land.y());
        m.now.text.replace(from, c.len(land.x(), land.y()), s);
        cells.growTo(land.y() + 5);
        cells.setCell(land.x(), land.y(), s);
        m.at = from + int(s.size());
        m.pending = false;
        cur = Cells::next(land);
    }

    // An ASCII character typed in the grid.
    void modelLatin(ManuscriptGrid &cells, QPoint &cur, char ch)
    {
        const auto noted = qScopeGuard([this] { modelNoteText(); });
        Cells c{cells};
        const QString fw = ToFullWidth(ch);
        const bool full = fw.at(0).unicode() >= 0x80;
        const bool mark = fw == QLatin1String(".") || fw == QLatin1String(",");
        if (!m.overwrite) {
            m.now.text.insert(m.at, fw);
            m.at += int(fw.size());
            m.pending = !full && !m.pending && !mark;
            return;
        }
        if (m.pending && !full) {
            // the pair completes its cell
            m.now.text.insert(m.at, fw);
            m.at += 1;
            m.pending = false;
            cells.setCell(cur.x(), cur.y(), cells.cell(cur.x(), cur.y()) + fw);
            cur = Cells::next(cur);
            return;
        }
        QPoint land = m.pending ? Cells::next(cur) : cur;
        if (land.x() == G::HangingColumn && !G::IsHangingMark(fw))
            land = Cells::next(land);
        const int from = c.before(land.x(), land.y());
        m.now.text.replace(from, c.len(land.x(), land.y()), fw);
        cells.growTo(land.y() + 5);
        cells.setCell(land.x(), land.y(), fw);
        m.at = from + int(fw.size());
        m.pending = !full && !mark;
        cur = m.pending ? land : Cells::next(land);
    }

    // A key in the grid; the cells as they lay before it.
    void modelKey(const ManuscriptGrid &cells, QPoint cur, int key)
    {
        const auto noted = qScopeGuard([this] { modelNoteText(); });
        Cells c{cells};
        const auto moveTo = [&](QPoint to) {
            if (to == cur)
                return; // the cell stays; so does a waiting half-width character
            m.at = c.before(to.x(), to.y());
            m.pending = false;
        };
        switch (key) {
        case Qt::Key_Backspace:
            if (m.pending) {
                m.now.text.remove(m.at - 1, 1);
                m.at -= 1;
                m.pending = false;
            } else if (cur == QPoint(G::FirstColumn, 0)) {
                m.now.text.remove(0, c.len(cur.x(), cur.y()));
            } else {
                const QPoint s = Cells::previous(cur);
                const int from = c.before(s.x(), s.y());
                m.now.text.remove(from, c.len(s.x(), s.y()));
                m.at = from;
            }
            break;
        case Qt::Key_Delete: {
            const int from = c.before(cur.x(), cur.y());
            m.now.text.remove(from, c.len(cur.x(), cur.y()));
            m.at = from;
            m.pending = false;
            break;
        }
        case Qt::Key_Return:
            m.pending = false;
            break;
        case Qt::Key_Space:
            if (m.overwrite) {
                const int n = m.pending ? 1 : cellBytes(cells.cell(cur.x(), cur.y()).trimmed());
                if (n == 1 && m.pending) {
                    const QPoint nx = Cells::next(cur);
                    m.now.text.remove(c.before(nx.x(), nx.y()), c.len(nx.x(), nx.y()));
                } else {
                    m.now.text.remove(m.at, c.len(cur.x(), cur.y()));
                }
            }
            m.pending = false;
            break;
        case Qt::Key_Left: moveTo(c.moveBack(cur, true)); break;
        case Qt::Key_Right: moveTo(c.moveNext(cur, true)); break;
        case Qt::Key_Up: moveTo(c.moveVertically(cur, -1, true)); break;
        case Qt::Key_Down: moveTo(c.moveVertically(cur, 1, true)); break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The grid moves its current cell by the rows it shows, then one down.
            const int page = editor()->grid->visibleRows();
            const int rows = std::max(cells.rowCount(), cur.y() + 1);
            const int r = key == Qt::Key_PageDown ? std::min(cur.y() + page, rows - 1) : std::max(cur.y() - page, 0);
            const QPoint to = c.moveVertically(QPoint(cur.x(), r), 1, false);
            if (QPoint(cur.x(), r) != cur || to != cur) {
                m.at = c.before(to.x(), to.y());
                m.pending = false;
            }
            break;
        }
        case Qt::Key_Insert:
            m.overwrite = !m.overwrite;
            break;
        default:
            break;
        }
    }

    // Whether a switch from the sheet shown would leave what it holds out of the next save.
    bool switchAsks() const
    {
        switch (m.now.sheet) {
        case 1: return !m.now.text.isEmpty();
        case 2: return !m.now.blank.trimmed().isEmpty();
        default: return !m.scan.isEmpty();
        }
    }
    QString switchQuestion(int to) const
    {
        const QString target = to == 1 ? QStringLiteral("원고지로") : QStringLiteral("백지로");
        if (m.now.sheet == 1)
            return target + QStringLiteral(" 바꾸면 지금 원고지에 쓴 답안은 저장되지 않습니다. 바꾸시겠습니까?");
        if (m.now.sheet == 2)
            return target + QStringLiteral(" 바꾸면 지금 백지에 쓴 답안은 저장되지 않습니다. 바꾸시겠습니까?");
        return target + QStringLiteral(" 바꾸면 지금 스캔한 답안(2쪽)은 저장되지 않고, 임시저장하면 서버의 스캔한 답안이 %1 답안으로 바뀝니다. 바꾸시겠습니까?")
                            .arg(to == 1 ? QStringLiteral("원고지") : QStringLiteral("백지"));
    }

    // The answer as laid out after a load: typing goes where the cursor stands (column 1 of the
    // last row written).
    void modelLaidOut(const Content &content)
    {
        m.now = content;
        m.pending = false;
        m_past = {content.text};
        m_future.clear();
        TfmeEditor *e = editor();
        if (e && e->Inx() == 1) {
            const QPoint cur = cursor();
            m.at = Cells{e->cells()}.before(cur.x(), cur.y());
        } else {
            m.at = 0;
        }
    }

    // The grid's text after a step of typing: Ctrl+Z walks back over these. (The grid also
    // keeps steps that move only blank cells, which leave the text as it was.)
    void modelNoteText()
    {
        if (m.now.text == m_past.back())
            return;
        m_past.push_back(m.now.text);
        m_future.clear();
    }

    // Ctrl+Z or Ctrl+Y (Ctrl+Shift+Z every other time): the text shown must be one typed
    // before (after) and not earlier than the text laid out; the model takes it, and the cursor
    // where the grid put it.
    void undoRedo(bool back)
    {
        TfmeEditor *e = editor();
        // Without a step to take, the key changes nothing (a character waiting for its pair
        // still waits).
        const bool steps = back ? e->edt->canUndo() : e->edt->canRedo();
        if (back)
            QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
        else if (++m_redoKeys % 2)
            QTest::keyClick(focus(), Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        const QString shown = e->cells().streamText();
        if (shown != m_past.back()) {
            // The stack walked: the texts above the one shown go over to the other stack.
            std::vector<QString> &from = back ? m_past : m_future;
            std::vector<QString> &to = back ? m_future : m_past;
            const auto found = std::find(from.rbegin() + (back ? 1 : 0), from.rend(), shown);
            if (found == from.rend())
                return fail(QStringLiteral("%1 showed \"%2\", not a text typed there")
                                .arg(back ? QStringLiteral("Ctrl+Z") : QStringLiteral("Ctrl+Y"), shown));
            const size_t index = size_t(from.rend() - found) - 1;
            const size_t keep = back ? index + 1 : index;
            while (from.size() > keep) {
                to.push_back(from.back());
                from.pop_back();
            }
        }
        if (!steps)
            return;
        m.now.text = shown;
        m.pending = false;
        const QPoint cur = cursor();
        m.at = Cells{e->cells()}.before(cur.x(), cur.y());
    }

    // --- performing a step -----------------------------------------------------------------
    void perform(const Step &s)
    {
        if (s.kind == Step::Start) {
            start(s);
            return;
        }
        TfmeEditor *e = editor();
        if (!e)
            return fail(QStringLiteral("no workspace"));
        // The window manager gives the window back the keyboard when a progress window it
        // showed has gone (offscreen, nobody else does).
        if (QApplication::activeWindow() != m_window.get())
            activate();
        const int errors = m_dialogs.errors().size();
        const int notices = m_dialogs.notices().size();
        m_expectedErrors = 0;
        m_errorsLoose = false;
        act(s);
        m_ime.later();
        QCoreApplication::processEvents();
        const int newErrors = m_dialogs.errors().size() - errors;
        if (!m_errorsLoose && newErrors != m_expectedErrors)
            fail(QStringLiteral("%1 error boxes, expected %2: %3")
                     .arg(newErrors)
                     .arg(m_expectedErrors)
                     .arg(m_dialogs.errors().mid(errors).join(QStringLiteral(" | "))));
        if (m_errorsLoose && newErrors > 1)
            fail(QStringLiteral("%1 error boxes").arg(newErrors));
        if (m_dialogs.notices().size() != notices)
            fail(QStringLiteral("a notice: ") + m_dialogs.notices().mid(notices).join(QStringLiteral(" | ")));
    }

    void start(const Step &s)
    {
        const QByteArray number = m_pupil.toLatin1();
        Content saved;
        saved.title = QStringLiteral("제목");
        switch (s.a) {
        case 1: {
            // A few rows of text, some ending in the hanging column.
            AnswerSheet::GridCells grid(21);
            std::mt19937 rng(s.seed);
            QString text;
            const int rows = 1 + int(rng() % 3);
            for (int r = 0; r < rows; ++r) {
                const int n = 1 + int(rng() % 20);
                for (int col = 1; col <= n; ++col) {
                    const QString cell(kSyllables[int(rng() % kSyllables.size())]);
                    grid.setCell(r, col, cell);
                    text += cell;
                }
                if (n == 20 && rng() % 2) {
                    grid.setCell(r, 21, QStringLiteral("."));
                    text += QStringLiteral(".");
                }
            }
            RecordSet sheet(FieldLists::answerSheet());
            AnswerSheet::appendGridSheet(sheet, m_pupil, grid);
            m_env.store.saveAnswer(number, DataPacket::write(sheet), Cp949::encode(saved.title));
            saved.text = text;
            break;
        }
        case 2: {
            RecordSet sheet(FieldLists::answerSheet());
            AnswerSheet::appendTextSheet(sheet, m_pupil, QStringLiteral("첫 줄\r\n둘째 줄 ab"));
            m_env.store.saveAnswer(number, DataPacket::write(sheet), Cp949::encode(saved.title));
            saved.sheet = 2;
            saved.blank = QStringLiteral("첫 줄\n둘째 줄 ab");
            break;
        }
        case 3:
            m_env.store.saveAnswer(number, DemoData::scanAnswer(number, 2), Cp949::encode(saved.title));
            saved.sheet = 3;
            m.scan = *m_env.store.answer(number);
            break;
        default:
            saved.sheet = s.b;
            break;
        }
        if (s.a != 0) {
            m.server = saved;
            m.serverShown = AnswerDraft::shownOf(*m_env.store.answer(number));
        }
        m_sheetField = s.b;
        open(false, s.b);
        if (!m_failure.isEmpty())
            return;
        if (!m_dialogs.shown.isEmpty())
            return fail(QStringLiteral("opening showed \"%1\"").arg(m_dialogs.shown.first().text));
        modelLaidOut(saved);
    }

    void clickCell(int col, int shownRow)
    {
        TfmeEditor *e = editor();
        const int row = std::min(e->grid->topRow() + shownRow, e->cells().rowCount() - 1);
        const QPoint target(col, row);
        const QPoint at = e->grid->cellRect(col, row).center();
        QWidget *viewport = e->grid->viewport();
        QWidget *hit = viewport->childAt(at);
        if (hit == nullptr && !viewport->rect().contains(at))
            return;
        if (hit) {
            // The box lies over the cell: the click goes to the box, which keeps the cell.
            QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(viewport, at));
        } else {
            if (e->Inx() == 1 && target != cursor()) {
                m.at = Cells{e->cells()}.before(col, row);
                m.pending = false;
            }
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        }
        m_ime.later();
    }

    void act(const Step &s)
    {
        TfmeEditor *e = editor();
        switch (s.kind) {
        case Step::Start:
            break;
        case Step::Compose: {
            if (e->Inx() == 3)
                return;
            focusSheet();
            m_ime.style = s.style;
            QWidget *into = focus();
            const ManuscriptGrid before = e->cells();
            const QPoint cur = cursor();
            m_ime.type(s.text);
            // Backspace goes to the input method, which erases the syllable jamo by jamo.
            if (!s.then || (s.then->kind == Step::Key && s.then->a == Qt::Key_Backspace)) {
                m_ime.erase();
                modelComposed(into, before, cur, s.text.chopped(1));
                // The composition's start completed a half-width character waiting in its cell.
                if (into == e->edt)
                    m.pending = false;
                return;
            }
            // What the step that ends it does first: the input method ends the syllable
            // before a key; Qt commits it before the focus moves; a button finishes it itself.
            const Step &then = *s.then;
            if (then.kind == Step::Key || then.kind == Step::Latin)
                m_ime.endHeld();
            else if (then.kind == Step::ClickCell || then.kind == Step::TitleEdit)
                m_ime.focusLeaves();
            modelComposed(into, before, cur, s.text);
            act(then);
            if (m_ime.holds())
                m_ime.reset();
            return;
        }
        case Step::Latin:
            if (e->Inx() == 3)
                return;
            focusSheet();
            for (QChar ch : s.text) {
                if (focus() == e->edt) {
                    ManuscriptGrid cells = e->cells();
                    QPoint cur = cursor();
                    modelLatin(cells, cur, char(ch.unicode()));
                } else if (focus() == e->mem) {
                    m.now.blank += ch;
                }
                QTest::keyClick(focus(), char(ch.unicode()));
            }
            return;
        case Step::Key:
            if (e->Inx() == 3)
                return;
            focusSheet();
            if (focus() == e->edt) {
                modelKey(e->cells(), cursor(), s.a);
                QTest::keyClick(e->edt, Qt::Key(s.a));
            } else if (focus() == e->mem) {
                // The blank sheet takes only what does not move its cursor.
                if (s.a == Qt::Key_Backspace) {
                    m.now.blank.chop(1);
                } else if (s.a == Qt::Key_Return) {
                    m.now.blank += u'\n';
                } else if (s.a == Qt::Key_Space) {
                    m.now.blank += u' ';
                } else {
                    return;
                }
                QTest::keyClick(e->mem, Qt::Key(s.a), Qt::NoModifier);
            }
            return;
        case Step::ClickCell:
            if (e->Inx() != 1)
                return;
            clickCell(s.a, s.b);
            return;
        case Step::TitleEdit: {
            QTest::mouseClick(m_window->txtTitle, Qt::LeftButton);
            m_ime.later();
            QTest::keyClick(m_window->txtTitle, Qt::Key_End);
            if (s.text.at(0).unicode() >= 0xAC00) {
                m_ime.style = s.style;
                m_ime.type(s.text);
                m_ime.focusLeaves();
            } else {
                for (QChar ch : s.text)
                    QTest::keyClick(m_window->txtTitle, char(ch.unicode()));
            }
            m.now.title += s.text;
            if (e->Inx() == 1)
                clickCell(1 + (s.text.size() * 7) % 21, 2 + s.text.size() % 5);
            else if (e->Inx() == 2)
                focusSheet();
            return;
        }
        case Step::Sheet: {
            if (m.now.sheet == s.a)
                return;
            const bool asks = switchAsks();
            const QString question = asks ? switchQuestion(s.a) : QString();
            m_dialogs.yesNoAnswers = {s.yes};
            const int asked = m_dialogs.count(QStringLiteral("ask"));
            QTest::mouseClick(s.a == 1 ? e->btn1 : e->btn2, Qt::LeftButton);
            if (m_ime.holds())
                m_ime.reset();
            m_dialogs.yesNoAnswers.clear();
            const int asksNow = m_dialogs.count(QStringLiteral("ask")) - asked;
            if (asksNow != (asks ? 1 : 0))
                return fail(QStringLiteral("asked %1 times before the switch, expected %2").arg(asksNow).arg(asks ? 1 : 0));
            if (asks && m_dialogs.shown.last().text != question)
                return fail(QStringLiteral("the switch asked \"%1\"").arg(m_dialogs.shown.last().text));
            if (!asks || s.yes) {
                if (m.now.sheet == 3)
                    m.scan.clear();
                m.now.sheet = s.a;
                if (s.a == 1) {
                    // The box shows the cell under it again: nothing waits for a pair.
                    const QPoint cur = cursor();
                    m.at = Cells{e->cells()}.before(cur.x(), cur.y());
                    m.pending = false;
                }
            }
            return;
        }
        case Step::Save:
            save(Step::Serve(s.a));
            return;
        case Step::Print:
            m_printedRows = -1;
            QTest::mouseClick(e->Image5, Qt::LeftButton);
            if (m_ime.holds())
                m_ime.reset();
            if (m_printedRows < 0)
                fail(QStringLiteral("nothing printed"));
            else if (e->Inx() == 1 && m_printedRows != e->cells().rowCount())
                fail(QStringLiteral("%1 rows printed of %2").arg(m_printedRows).arg(e->cells().rowCount()));
            return;
        case Step::Wheel: {
            if (e->Inx() != 1 || !e->edt->isVisible() || s.a == 0)
                return;
            QWidget *viewport = e->grid->viewport();
            const QPoint at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * s.a), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            return;
        }
        case Step::DraftPause:
            e->writeDraft();
            draftWritten(e->sheetPacket());
            return;
        case Step::Crash:
            crash(s.yes);
            return;
        case Step::Reopen:
            reopen(s.a);
            return;
        case Step::Undo:
            if (e->Inx() != 1)
                return;
            focusSheet();
            undoRedo(s.yes);
            return;
        }
    }

    // Syllables that went into the control they were composed in; the cells and the cursor
    // as they were before.
    void modelComposed(QWidget *into, ManuscriptGrid cells, QPoint cur, const QString &syllables)
    {
        TfmeEditor *e = editor();
        if (into == e->edt) {
            for (QChar s : syllables)
                modelSyllable(cells, cur, QString(s));
        } else if (into == e->mem) {
            m.now.blank += syllables;
        } else if (into == m_window->txtTitle) {
            m.now.title += syllables;
        }
    }

    void save(Step::Serve how)
    {
        TfmeEditor *e = editor();
        const QByteArray number = m_pupil.toLatin1();
        const int savesBefore = m_env.store.answerSaves(number);
        if (how == Step::Refuse)
            m_env.server.setFault(CourseServer::Fault::Refuse);
        else if (how == Step::Error500)
            m_env.server.setFault(CourseServer::Fault::Http500);
        else if (how == Step::DropBefore || how == Step::DropAfter)
            m_env.front.dropNextPost(how);
        QTest::mouseClick(e->btnSave, Qt::LeftButton);
        if (m_ime.holds())
            m_ime.reset();
        // A save leaves the sheet as it was: this is what it sent (and kept as the draft).
        const QByteArray packet = e->sheetPacket();
        m_env.server.setFault(CourseServer::Fault::None);
        m_env.front.dropNextPost(Step::Accept);

        const bool stored = m_env.store.answerSaves(number) != savesBefore;
        if (m_trace)
            std::fprintf(stderr, "save %d: stored %d, told: %s\n", int(how), stored,
                         qPrintable(m_dialogs.errors().value(m_dialogs.errors().size() - 1)));
        const bool accepted = how == Step::Accept && !m.keyStale;
        // The draft is written before the send and removed when the server accepts.
        if (accepted)
            draftGone();
        else
            draftWritten(packet);
        if (how == Step::DropBefore || how == Step::DropAfter) {
            // A lost reply: the pupil is told (or, had the post been sent again, it landed);
            // what the server holds is the answer as it was or as it is now, nothing else.
            m_errorsLoose = true;
            if (stored)
                recordServer();
            m.keyStale = e->FLectureKey.toLatin1() != *m_env.store.lectureKey(number);
        } else if (accepted) {
            if (!stored)
                return fail(QStringLiteral("the accepted save stored nothing"));
            recordServer();
        } else {
            m_expectedErrors = 1;
            if (stored)
                return fail(QStringLiteral("a refused save changed the server's copy"));
        }
    }

    // The server took the answer on screen: what it holds must be the model's text.
    void recordServer()
    {
        const QByteArray number = m_pupil.toLatin1();
        const QByteArray packet = *m_env.store.answer(number);
        Content stored = kept(m.now);
        stored.title = Cp949::decode(m_env.store.answerTitle(number).value_or(QByteArray()));
        try {
            RecordSet sheet = DataPacket::read(packet);
            sheet.first();
            const int kind = AnswerSheet::sheetKind(sheet);
            if (kind != m.now.sheet)
                fail(QStringLiteral("the server holds a sheet of kind %1").arg(kind));
            if (kind == 1) {
                const AnswerSheet::GridCells cells = AnswerSheet::gridFromSheet(sheet);
                QString text;
                for (int r = 0; r < cells.rowCount(); ++r)
                    for (int c = 1; c <= 21; ++c)
                        if (!AnswerSheet::isEmptyCell(cells.cell(r, c)))
                            text += cells.cell(r, c);
                if (text != m.now.text)
                    fail(QStringLiteral("the server holds \"%1\", the model \"%2\"").arg(text, m.now.text));
            } else if (kind == 2) {
                const QString text = sheet.field(u"LText").asText();
                if (text != QString(m.now.blank).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))
                    fail(QStringLiteral("the server holds the blank sheet \"%1\"").arg(text));
            } else if (kind == 3 && DataPacket::write(sheet) != DataPacket::write(DataPacket::read(m.scan))) {
                fail(QStringLiteral("the scanned pages changed on the server"));
            }
            if (stored.title != m.now.title)
                fail(QStringLiteral("the server holds the title \"%1\"").arg(stored.title));
            m.server = stored;
            m.serverShown = AnswerDraft::shownOf(packet);
            if (m.serverShown != AnswerDraft::shownOf(editor()->sheetPacket()))
                fail(QStringLiteral("the server's cells differ from the screen's"));
        } catch (const std::exception &error) {
            fail(QStringLiteral("the server's copy cannot be read: ") + QString::fromUtf8(error.what()));
        }
    }

    // What opening the answer lays out before any draft: the server's copy, or an empty sheet
    // of the kind the launch file names.
    Content openedContent() const
    {
        if (m.server)
            return *m.server;
        Content empty;
        empty.sheet = m_sheetField;
        empty.title = QStringLiteral("제목");
        return empty;
    }
    AnswerDraft::Shown openedShown() const
    {
        if (m.serverShown)
            return *m.serverShown;
        RecordSet sheet(FieldLists::answerSheet());
        if (m_sheetField == 2)
            AnswerSheet::appendTextSheet(sheet, m_pupil, QString());
        else
            AnswerSheet::appendGridSheet(sheet, m_pupil, AnswerSheet::GridCells(21));
        return AnswerDraft::shownOf(DataPacket::write(sheet));
    }
    // A kept draft is offered when it holds anything that opening does not show.
    bool draftOffered() const
    {
        return m.draft && m_draftShown && (m.draft->title != openedContent().title || *m_draftShown != openedShown());
    }
    void draftWritten(const QByteArray &packet)
    {
        m.draft = kept(m.now);
        m_draftShown = AnswerDraft::shownOf(packet);
    }
    void draftGone()
    {
        m.draft.reset();
        m_draftShown.reset();
    }

    // The program started again on the same answer; the draft question answered `restore`.
    void startAgain(bool restore)
    {
        const bool offered = draftOffered();
        m_window.reset();
        m_ime = InputMethod();
        m.keyStale = false;
        open(restore, m_sheetField);
        if (!m_failure.isEmpty())
            return;
        if (m_asked != (offered ? 1 : 0))
            return fail(QStringLiteral("the draft was offered %1 times, expected %2").arg(m_asked).arg(offered ? 1 : 0));
        const bool taken = offered && restore;
        Content shown = openedContent();
        if (taken)
            shown = *m.draft; // on screen, not on the server; the draft stays until a save
        else
            draftGone();
        m.scan = shown.sheet == 3 ? m_env.store.answer(m_pupil.toLatin1()).value_or(QByteArray()) : QByteArray();
        m.overwrite = false;
        modelLaidOut(shown);
    }

    void crash(bool restore)
    {
        m_window.reset(); // killed: nothing of closing runs
        startAgain(restore);
    }

    void reopen(int answer)
    {
        TfmeEditor *e = editor();
        // Work that closing without a question would lose: text on the sheet that opening
        // again would not show, or a title not saved.
        const bool hasText = (m.now.sheet == 1 && !m.now.text.isEmpty()) || (m.now.sheet == 2 && !m.now.blank.trimmed().isEmpty());
        const bool loses = m.now.title != openedContent().title
                           || (hasText && AnswerDraft::shownOf(e->sheetPacket()) != openedShown());
        m_dialogs.cancellableAnswers = {answer == 1 ? std::optional<bool>(true)
                                                    : answer == 0 ? std::optional<bool>(false) : std::nullopt};
        const int asked = m_dialogs.count(QStringLiteral("ask"));
        const QByteArray packet = e->sheetPacket();
        const bool closed = m_window->close();
        m_dialogs.cancellableAnswers.clear();
        const int asks = m_dialogs.count(QStringLiteral("ask")) - asked;
        if (loses && asks != 1)
            return fail(QStringLiteral("closing with unsaved work asked %1 times").arg(asks));
        if (asks == 0 && !closed)
            return fail(QStringLiteral("the window stayed open without a question"));
        if (asks == 1 && answer == -1) {
            if (closed)
                fail(QStringLiteral("Esc closed the window"));
            return;
        }
        if (asks == 1 && answer == 1) {
            if (m.keyStale) {
                // The server refuses a save with the old lecture key: the window stays open.
                m_expectedErrors = 1;
                draftWritten(packet);
                if (closed)
                    fail(QStringLiteral("a refused save at closing closed the window"));
                return;
            }
            recordServer();
            draftGone();
        }
        if (asks == 1 && answer == 0)
            draftGone();
        if (!closed)
            return fail(QStringLiteral("the window did not close"));
        startAgain(false);
    }

    // --- the checks after every step -------------------------------------------------------
    void check()
    {
        TfmeEditor *e = editor();
        if (!e)
            return fail(QStringLiteral("no workspace"));
        if (e->Inx() != m.now.sheet)
            return fail(QStringLiteral("sheet %1 shown, the model has %2").arg(e->Inx()).arg(m.now.sheet));
        if (m_window->txtTitle->text() != m.now.title || e->FTitle != m.now.title)
            return fail(QStringLiteral("title \"%1\" (sent: \"%2\"), the model has \"%3\"")
                            .arg(m_window->txtTitle->text(), e->FTitle, m.now.title));
        if (e->Inx() == 2 && e->mem->toPlainText() != m.now.blank)
            return fail(QStringLiteral("the blank sheet holds \"%1\", the model \"%2\"").arg(e->mem->toPlainText(), m.now.blank));
        if (e->edt->logic().composing())
            return fail(QStringLiteral("still composing"));

        const ManuscriptGrid &cells = e->cells();
        if (e->Inx() == 1) {
            if (cells.streamText() != m.now.text)
                return fail(QStringLiteral("the grid holds \"%1\", the model \"%2\"").arg(cells.streamText(), m.now.text));
            const QPoint cur = cursor();
            const MarEditLogic &logic = e->edt->logic();
            const bool pending = !logic.FPending.isEmpty();
            const int at = Cells{cells}.before(cur.x(), cur.y()) + (pending ? Cells{cells}.len(cur.x(), cur.y()) : 0);
            if (pending != m.pending || at != m.at)
                return fail(QStringLiteral("typing goes to %1%2, the model says %3%4")
                                .arg(at)
                                .arg(pending ? QStringLiteral(" (a character waits)") : QString())
                                .arg(m.at)
                                .arg(m.pending ? QStringLiteral(" (a character waits)") : QString()));
            if (logic.FOverwrite != m.overwrite)
                return fail(QStringLiteral("overwrite is %1").arg(logic.FOverwrite));
            for (int r = 0; r < cells.rowCount(); ++r) {
                const QString &h = cells.cell(G::HangingColumn, r);
                if (!G::isEmpty(h) && !G::IsHangingMark(h))
                    return fail(QStringLiteral("row %1 hangs \"%2\"").arg(r).arg(h));
            }
            checkSeen();
            // Not after every step: a grab of the window costs as much as several steps.
            if (++m_checks % 8 == 0)
                checkWindowPixels();
        }
        checkPacket();
    }

    // What the window holds of the grid (the pixels moved when rows shift, the cells painted
    // anew) is what a whole repaint of the grid and the box over it draws.
    void checkWindowPixels()
    {
        QWidget *viewport = editor()->grid->viewport();
        QApplication::processEvents(); // the paints still pending
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        const QImage held = viewport->screen()
                                ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(),
                                             viewport->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (held.size() != drawn.size())
            return fail(
                QStringLiteral("the window's grid is %1 x %2 pixels").arg(held.width()).arg(held.height()));
        for (int y = 0; y < held.height(); ++y)
            if (std::memcmp(held.constScanLine(y), drawn.constScanLine(y), size_t(held.width()) * 4) != 0)
                return fail(
                    QStringLiteral("the window's grid differs from a repaint in pixel row %1").arg(y));
    }

    // What the pupil sees equals the cells.
    void checkSeen()
    {
        TfmeEditor *e = editor();
        const ManuscriptGrid &cells = e->cells();
        const int top = e->grid->topRow();
        const QPoint cur = cursor();
        const painted::Seen seen = painted::seen(e->grid->viewport(), top, e->edt);
        const int rows = (e->grid->viewport()->height() + 28) / 29;
        for (int r = top; r < std::min(top + rows, cells.rowCount()); ++r) {
            for (int c = G::FirstColumn; c <= G::HangingColumn; ++c) {
                if (QPoint(c, r) == cur)
                    continue;
                const QString shown = seen.cells.value({c, r});
                const QString held = cells.cell(c, r).trimmed();
                if (shown != held)
                    return fail(QStringLiteral("cell (%1, %2) shows \"%3\" and holds \"%4\"").arg(c).arg(r).arg(shown, held));
            }
        }
        const QRect cell = e->grid->cellRect(cur.x(), cur.y());
        if (e->edt->isVisible() && e->grid->viewport()->rect().contains(cell.center())) {
            if (e->edt->pos() != cell.topLeft() + QPoint(5, 6))
                return fail(QStringLiteral("the box is not over the current cell"));
            const QString held = cells.cell(cur.x(), cur.y()).trimmed();
            if (seen.box != held)
                return fail(QStringLiteral("the box over (%1, %2) shows \"%3\", the cell holds \"%4\"")
                                .arg(cur.x())
                                .arg(cur.y())
                                .arg(seen.box, held));
        }
    }

    // The packet the next save would send holds what is on the sheet.
    void checkPacket()
    {
        TfmeEditor *e = editor();
        try {
            RecordSet sheet = DataPacket::read(e->sheetPacket());
            sheet.first();
            const int kind = AnswerSheet::sheetKind(sheet);
            if (kind != e->Inx())
                return fail(QStringLiteral("the packet is of kind %1").arg(kind));
            if (kind == 1) {
                const AnswerSheet::GridCells stored = AnswerSheet::gridFromSheet(sheet);
                const ManuscriptGrid &cells = e->cells();
                for (int r = 0; r < std::max(stored.rowCount(), cells.rowCount()); ++r)
                    for (int c = 1; c <= 21; ++c) {
                        const QString a = r < stored.rowCount() ? stored.cell(r, c).trimmed() : QString();
                        if (a != cells.cell(c, r).trimmed())
                            return fail(QStringLiteral("the packet's cell (%1, %2) holds \"%3\"").arg(c).arg(r).arg(a));
                    }
            } else if (kind == 2) {
                if (sheet.field(u"LText").asText() != e->mem->storedText())
                    return fail(QStringLiteral("the packet's blank sheet differs"));
            } else if (kind == 3) {
                if (DataPacket::write(sheet) != DataPacket::write(DataPacket::read(m.scan)))
                    return fail(QStringLiteral("the scanned pages in the packet changed"));
            }
        } catch (const std::exception &error) {
            fail(QStringLiteral("the packet cannot be read: ") + QString::fromUtf8(error.what()));
        }
    }

    Env m_env;
    QString m_pupil;
    RecordingDialogs m_dialogs;
    std::unique_ptr<TfrmMain> m_window;
    InputMethod m_ime;
    Model m;
    std::optional<AnswerDraft::Shown> m_draftShown;
    QString m_failure;
    int m_checks = 0; // checks made: every few, the window's pixels too
    int m_asked = 0;
    int m_expectedErrors = 0;
    bool m_errorsLoose = false;
    int m_printedRows = -1;
    int m_sheetField = 1;
    // The grid's texts typed since it was laid out (the last is the one shown), and those an
    // undo took back.
    std::vector<QString> m_past{QString()};
    std::vector<QString> m_future;
    int m_redoKeys = 0;
    const bool m_trace = qEnvironmentVariableIsSet("MARU_SEQ_TRACE");
};

// ---------------------------------------------------------------------------------------------

class PupilSequences : public DemoServerTest {
protected:
    PupilSequences()
        : front(server.port())
    {
    }

    // Runs one sequence as a fresh pupil; the failure, if any.
    std::optional<QString> runOnce(const std::vector<Step> &steps, int *done = nullptr)
    {
        Sequence run({store, server, front, dir, launches}, QStringLiteral("3%1").arg(++pupils, 7, 10, QLatin1Char('0')));
        return run.play(steps, done);
    }

    // The fewest steps (in order) of a failing sequence that still fail.
    std::vector<Step> shorten(std::vector<Step> steps)
    {
        for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
            bool removed = true;
            while (removed) {
                removed = false;
                for (size_t from = 1; from + chunk <= steps.size(); from += chunk) {
                    std::vector<Step> fewer(steps.begin(), steps.begin() + long(from));
                    fewer.insert(fewer.end(), steps.begin() + long(from + chunk), steps.end());
                    if (runOnce(fewer)) {
                        steps = std::move(fewer);
                        removed = true;
                        break;
                    }
                }
            }
            if (chunk == 1)
                break;
        }
        return steps;
    }

    static QString listing(const std::vector<Step> &steps)
    {
        QString out;
        for (size_t i = 0; i < steps.size(); ++i)
            out += QStringLiteral("  %1. %2\n").arg(i + 1).arg(steps[i].describe());
        return out;
    }

    Front front;
    int pupils = 0;
};

} // namespace

TEST_F(PupilSequences, EveryStepShowsSendsAndKeepsTheSameText)
{
    const QByteArray seconds = qgetenv("MARU_SEQ_SECONDS");
    const QByteArray oneSeed = qgetenv("MARU_SEQ_SEED");
    QElapsedTimer clock;
    clock.start();
    std::mt19937_64 seeds(std::random_device{}());
    long long sequences = 0, steps = 0;
    int failures = 0;
    for (int i = 0;; ++i) {
        std::uint64_t seed;
        if (!oneSeed.isEmpty()) {
            if (i > 0)
                break;
            seed = oneSeed.toULongLong();
        } else if (!seconds.isEmpty()) {
            if (clock.elapsed() >= seconds.toLongLong() * 1000)
                break;
            seed = seeds();
        } else {
            if (i >= 6)
                break;
            seed = std::uint64_t(i + 1);
        }
        const std::vector<Step> sequence = generate(seed);
        int done = 0;
        const std::optional<QString> failure = runOnce(sequence, &done);
        ++sequences;
        steps += done;
        if (!failure)
            continue;
        ++failures;
        const std::vector<Step> shortest = shorten(sequence);
        const std::optional<QString> again = runOnce(shortest);
        ADD_FAILURE() << "MARU_SEQ_SEED=" << seed << "\n"
                      << failure->toStdString() << "\nshortest sequence that fails ("
                      << (again ? again->toStdString() : std::string("it passes alone")) << "):\n"
                      << listing(shortest).toStdString();
        if (failures >= 3)
            break;
    }
    std::printf("sequences: %lld steps: %lld\n", sequences, steps);
    std::fflush(stdout);
}

// Sequences the check found faults with, shortened; each stays a plain test.
TEST_F(PupilSequences, SequencesThatFoundFaultsStayFixed)
{
    const struct {
        const char *fault;
        std::vector<Step> steps;
    } cases[] = {
        {"Delete on a waiting half-width character left it waiting, to come back with the next one",
         {start(1), latin("x"), key(Qt::Key_Delete), latin("b")}},
        {"a syllable typed after moving back from a waiting character went one cell too far",
         {start(0), latin(",z"), key(Qt::Key_Left), compose("글똠", Style::Fcitx5, key(Qt::Key_Left))}},
        {"Page Up moved one row: the page was taken before the grid had its size",
         {start(0), click(3, 14), latin(",x"), key(Qt::Key_PageUp)}},
        {"a title typed and not saved was not asked about at closing",
         {start(2), title("글", Style::Fcitx5), reopen(0)}},
    };
    for (const auto &c : cases) {
        const std::optional<QString> failure = runOnce(c.steps);
        EXPECT_FALSE(failure.has_value()) << c.fault << "\n"
                                          << failure.value_or(QString()).toStdString() << "\n"
                                          << listing(c.steps).toStdString();
    }
}

// Replies lost on the way back, before and after the server stored the save: the pupil is told,
// the sheet keeps everything, and once the server's lecture key has moved on, saves are
// refused (and said to be), at closing too, which keeps the window open; opened again with
// the draft taken back, the answer saves.
TEST_F(PupilSequences, LostRepliesLoseNothing)
{
    const std::vector<Step> steps = {start(0),
                                     latin("ab"),
                                     save(Step::DropBefore),
                                     save(Step::DropAfter),
                                     compose("가나", Style::Ibus, key(Qt::Key_Space)),
                                     save(Step::Accept),
                                     reopen(1),
                                     crash(true),
                                     latin("c"),
                                     save(Step::Accept)};
    const std::optional<QString> failure = runOnce(steps);
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString() << "\n"
                                      << listing(steps).toStdString();
}
