// gridhost: a manuscript grid with the cell editor floating over the current cell, so that
// typing (keyboard and Korean input method) can be tried and looked at.
//
//   gridhost [--editor] [--report] [--trace] [--type TEXT] [--compose SYLLABLES] [--shot FILE.png]
// --type types TEXT into the editor through key presses once the window shows ("\n" is
// Enter); --compose then sends SYLLABLES as a Korean input method does (each syllable a
// preedit, committed when the next one starts; the last one stays composing); --shot then
// saves a picture of the window and quits.
//
// --editor hosts the whole answer editor instead of the bare grid, under a title box like the
// main window's, saving to a stand-in course server that runs inside gridhost.
// --report writes what a script needs to stdout, one line each: "at NAME X Y" (screen points
// to click: cell = cell (5, 3), title, save, print, blank, grid, memo = the blank sheet's text
// box), "ready", "grid TEXT" on every
// change of the grid's text (its cells in stream order), "composing TEXT" on every change of
// the syllable being composed, "title TEXT" on every change of the title box, "blank TEXT" on
// every change of the blank sheet's text, "saved TEXT"
// after every save (what the server stored), "printed TEXT" for every print, "error TEXT" for
// an error box, and "final TEXT" when ended by SIGTERM. It reads commands from stdin, one a
// line: "reset" starts a fresh answer and answers "reset", "dump" answers "dump TEXT".
// --teacher hosts the teacher's workspace on the demo answer instead, with one text mark on the
// board; with --report its places are "at overall" (총평), "at page" (첨삭지도) and "at mark"
// (the mark: a double click opens its text dialog, whose places "at marktext" and "at markok"
// (저장) are reported when it opens); "overall TEXT", "page TEXT" and "mark TEXT" follow every
// change, "composing TEXT" the syllable composed in the focused text box; "reset" empties the
// comments and sets the mark's text to "표시", "dump" answers "dump OVERALL|PAGE|MARK".
// --trace writes every input-method event and focus change to stderr, with milliseconds.
#include "EditorHost.h"

#include <QCommandLineParser>

int main(int argc, char **argv)
{
    MaruApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("Text to type."), QStringLiteral("text"));
    const QCommandLineOption shotOpt(QStringLiteral("shot"), QStringLiteral("Save a picture and quit."),
                                     QStringLiteral("file"));
    const QCommandLineOption composeOpt(QStringLiteral("compose"), QStringLiteral("Syllables to compose."),
                                        QStringLiteral("syllables"));
    const QCommandLineOption editorOpt(QStringLiteral("editor"), QStringLiteral("Host the whole answer editor."));
    const QCommandLineOption teacherOpt(QStringLiteral("teacher"), QStringLiteral("Host the teacher's workspace."));
    const QCommandLineOption reportOpt(QStringLiteral("report"), QStringLiteral("Report grid, saves and places on stdout."));
    const QCommandLineOption traceOpt(QStringLiteral("trace"), QStringLiteral("Trace input-method events on stderr."));
    cli.addOptions({typeOpt, composeOpt, shotOpt, editorOpt, teacherOpt, reportOpt, traceOpt});
    cli.process(app);

    HostOptions options;
    options.editor = cli.isSet(editorOpt);
    options.teacher = cli.isSet(teacherOpt);
    options.report = cli.isSet(reportOpt);
    options.trace = cli.isSet(traceOpt);
    options.type = cli.value(typeOpt);
    options.compose = cli.value(composeOpt);
    options.shot = cli.value(shotOpt);
    return runHost(app, options);
}
