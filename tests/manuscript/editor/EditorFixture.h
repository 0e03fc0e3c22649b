#pragma once

#include "MarEditLogic.h"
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
