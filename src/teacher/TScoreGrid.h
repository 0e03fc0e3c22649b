#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRect>

#include <functional>

class QLineEdit;
class ScoreSheet;

// The scoring grid pGrid: three columns by nine rows of the scoring sheet, columns 0 and 1 and
// row 0 fixed, rows 18 pixels high, column 0 300 wide and the others 64, no lines. The fixed
// row stays at the top while the other rows scroll. The editor is always shown on the current
// cell of column 2; what it is given to show and what is typed go to the workspace, which
// keeps the rules (ScoreSheet).
class TScoreGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kColumnWidths[3] = {300, 64, 64};
    static constexpr int kRowCount = 9;
    static constexpr int kFixedRows = 1;
    static constexpr int kFixedColumns = 2;

    explicit TScoreGrid(QWidget *parent = nullptr);

    // Where the texts come from.
    void setSheet(const ScoreSheet *sheet);
    // The sheet changed: repaint, and put the current cell's text into the editor unless the
    // user is typing there.
    void sheetChanged();

    int topRow() const { return m_topRow; }
    void setTopRow(int row);
    int row() const { return m_row; }
    // Makes (2, row) the current cell, for rows 1 to 8.
    void setRow(int row);

    // Off: no editing and no selection (a locked workspace).
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    // The cell's rectangle in the grid's own coordinates; an empty rectangle at top -1 when the
    // row is scrolled out of the view.
    QRect cellRect(int column, int row) const;

    QLineEdit *editor() const { return m_editor; }
    // Draws every cell as the workspace draws them (pGridDrawCell).
    static void drawCell(QPainter &painter, const QRect &rect, int column, int row, const QString &text,
                         const QFont &font);

signals:
    // The text of the cell being edited changed (pGridSetEditText).
    void editTextChanged(int column, int row, const QString &text);
    // The rows scrolled (pGridTopLeftChanged).
    void topLeftChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int visibleScrollingRows() const;
    void updateScrollBar();
    void placeEditor();

    const ScoreSheet *m_sheet = nullptr;
    QLineEdit *m_editor;
    int m_topRow = 1;
    int m_row = 1;
    bool m_editable = true;
    bool m_settingText = false;
};
