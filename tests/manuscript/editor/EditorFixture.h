#pragma once

#include "manuscript/MarEditLogic.h"
#include "TestSupport.h"

#include <QStringList>

// A grid described row by row: each row is a list of (column, text) pairs written into it.
// Text is given by stream helpers so that expectations read like the grid on paper.
struct CellText {
    int col;
    int row;
    QString text;
};

inline ManuscriptGrid makeGrid(std::initializer_list<CellText> cells, int rows = ManuscriptGrid::DefaultRows)
{
    ManuscriptGrid g(rows);
    for (const CellText &c : cells)
        g.setCell(c.col, c.row, c.text);
    return g;
}

// Fills a row's writing cells from `first` on with the characters of `text`, one per cell.
inline void fillRow(ManuscriptGrid &g, int row, const QString &text, int first = 1)
{
    for (int i = 0; i < text.size(); ++i)
        g.setCell(first + i, row, QString(text[i]));
}

// The cells of a row from column 1 to 21, empty cells as "_", separated by "|", trailing
// empty cells left off: "가|나|_|ab".
inline QString rowText(const ManuscriptGrid &g, int row)
{
    QStringList cells;
    for (int c = 1; c <= ManuscriptGrid::HangingColumn; ++c) {
        const QString &t = g.cell(c, row);
        cells << (ManuscriptGrid::isEmpty(t) ? QStringLiteral("_") : t);
    }
    while (!cells.isEmpty() && cells.last() == QLatin1String("_"))
        cells.removeLast();
    return cells.join(u'|');
}

// An editor over its own grid, driven like the box: keys, characters and IME events.
struct Editor {
    ManuscriptGrid grid;
    MarEditLogic edit;

    explicit Editor(ManuscriptGrid g = ManuscriptGrid())
        : grid(std::move(g)), edit(&grid) {}
    Editor(const Editor &) = delete;

    void at(int col, int row) { edit.selectCell(col, row); }
    // Types ASCII text; "\b" is Backspace and "\r" Enter.
    void type(const QString &text)
    {
        for (QChar ch : text)
            edit.typeChar(ch.unicode());
    }
    void key(MarEditLogic::Key k) { edit.keyDown(k); }
    void ime(const QString &preedit, const QString &commit = QString()) { edit.imeEvent(preedit, commit); }
    QString row(int r) const { return rowText(grid, r); }
    std::pair<int, int> cursor() const { return {grid.col(), grid.row()}; }
};

// Composes Hangul syllables as a Korean input method sends them: the first syllable starts
// with a preedit, each further one arrives as the commit of the previous syllable together
// with its own preedit, and the last one is committed when the composition ends.
inline void composeKorean(MarEditLogic &edit, const QString &syllables, bool commitLast = true)
{
    for (int i = 0; i < syllables.size(); ++i) {
        const QString s(syllables[i]);
        if (i == 0)
            edit.imeEvent(s, QString());
        else
            edit.imeEvent(s, QString(syllables[i - 1]));
        edit.imeEvent(s, QString()); // a later stroke of the same syllable
    }
    if (commitLast && !syllables.isEmpty())
        edit.imeEvent(QString(), QString(syllables.back()));
}

// Runs a script on the editor: plain characters are typed; "{Left}", "{Right}", "{Up}",
// "{Down}", "{PgUp}", "{PgDn}", "{Ins}", "{Del}", "{BS}" and "{Enter}" are keys; "<가나>"
// composes Hangul through the input method.
inline void runScript(Editor &e, const QString &script)
{
    using K = MarEditLogic::Key;
    static const std::pair<const char *, K> keys[] = {
        {"Left", K::Left}, {"Right", K::Right}, {"Up", K::Up}, {"Down", K::Down},
        {"PgUp", K::PageUp}, {"PgDn", K::PageDown}, {"Ins", K::Insert}, {"Del", K::Delete},
    };
    for (int i = 0; i < script.size(); ++i) {
        const QChar ch = script[i];
        if (ch == u'{') {
            const int end = script.indexOf(u'}', i);
            const QString name = script.mid(i + 1, end - i - 1);
            i = end;
            if (name == QLatin1String("BS")) {
                e.edit.typeChar(8);
            } else if (name == QLatin1String("Enter")) {
                e.edit.typeChar(13);
            } else {
                bool found = false;
                for (const auto &[n, k] : keys)
                    if (name == QLatin1String(n)) {
                        e.edit.keyDown(k);
                        found = true;
                    }
                EXPECT_TRUE(found) << "unknown key " << name.toStdString();
            }
        } else if (ch == u'<') {
            const int end = script.indexOf(u'>', i);
            composeKorean(e.edit, script.mid(i + 1, end - i - 1));
            i = end;
        } else {
            e.edit.typeChar(ch.unicode());
        }
    }
}
