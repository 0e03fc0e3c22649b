/*
 * Draws the three columns of the score sheet on a scroll area's viewport and edits column 2
 * through one QLineEdit placed over the current row's cell. The grid only reads the ScoreSheet
 * given to setSheet: typed text leaves through editTextChanged, and sheetChanged must be called
 * after the sheet changes so that the editor and the painting catch up. Rows from kFixedRows down
 * scroll: scroll bar value v puts row kFixedRows + v at the top, and m_topRow follows it. cellRect
 * gives a rect with top -1 for any cell not shown, and painting, editor placement and mouse hits
 * all skip such cells. m_settingText silences the signal while the program fills the editor
 * itself.
 */
#include "teacher/TScoreGrid.h"

#include "platform/DrawUnits.h"
#include "platform/Fonts.h"
#include "teacher/ScoreSheet.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

namespace {

// Fixed cells are light yellow: colour value 0xD0FFFF (red 255, green 255, blue 208).
const QColor kFixedColour = fromColorValue(0xD0FFFF);

// A column's left edge is the sum of the widths before it. Column 2, for example, starts at
// kColumnWidths[0] + kColumnWidths[1].
int columnLeft(int column)
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += TScoreGrid::kColumnWidths[c];
    return x;
}

} // namespace

TScoreGrid::TScoreGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pGrid"));
    setFrameShape(QFrame::NoFrame);
    setFont(gulimCheFont(13));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);

    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("pGridEditor"));
    m_editor->setFrame(false);
    m_editor->setFont(font());
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Text the program puts in the editor (m_settingText) and any change while the grid is not
        // editable are not reported.
        if (!m_settingText && m_editable)
            emit editTextChanged(ScoreSheet::kScoreColumn, m_row, text);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { setTopRow(kFixedRows + value); });
    // The grid starts on row 1, which setRow raises to the first scrolling row if kFixedRows is
    // larger.
    setRow(1);
}

void TScoreGrid::setSheet(const ScoreSheet *sheet)
{
    m_sheet = sheet;
    sheetChanged();
}

void TScoreGrid::sheetChanged()
{
    // Text is only set when it differs. An unchanged cell leaves the editor, and the caret the
    // user is typing at, alone.
    if (m_sheet && m_editor->text() != m_sheet->cell(ScoreSheet::kScoreColumn, m_row)) {
        m_settingText = true;
        m_editor->setText(m_sheet->cell(ScoreSheet::kScoreColumn, m_row));
        m_settingText = false;
    }
    viewport()->update();
}

int TScoreGrid::visibleScrollingRows() const
{
    // The count is never below 1, so the scroll range and page step stay positive. For example, a
    // viewport 100 high with rows 20 high and one fixed row gives 4.
    return qMax(1, viewport()->height() / kRowHeight - kFixedRows);
}

void TScoreGrid::updateScrollBar()
{
    const int scrolling = kRowCount - kFixedRows;
    // With 8 scrolling rows and 4 visible, the scroll range is 0 to 4. When every row fits, it is
    // 0 to 0.
    const int maxTop = qMax(0, scrolling - visibleScrollingRows());
    verticalScrollBar()->setRange(0, maxTop);
    verticalScrollBar()->setPageStep(visibleScrollingRows());
    verticalScrollBar()->setSingleStep(1);
}

void TScoreGrid::setTopRow(int row)
{
    const int maxTop = kFixedRows + verticalScrollBar()->maximum();
    row = qBound(kFixedRows, row, qMax(kFixedRows, maxTop));
    if (row == m_topRow)
        return;
    // m_topRow is assigned before setValue. setValue calls back into setTopRow through
    // valueChanged, and that call then returns early instead of recursing.
    m_topRow = row;
    if (verticalScrollBar()->value() != row - kFixedRows)
        verticalScrollBar()->setValue(row - kFixedRows);
    placeEditor();
    viewport()->update();
    emit topLeftChanged();
}

void TScoreGrid::setRow(int row)
{
    row = qBound(kFixedRows, row, kRowCount - 1);
    m_row = row;
    // The current row is kept in view by scrolling just enough, up to it or down until it is the
    // last visible row.
    if (row < m_topRow)
        setTopRow(row);
    else if (row >= m_topRow + visibleScrollingRows())
        setTopRow(row - visibleScrollingRows() + 1);
    // Scores are typed only into the rows of a criterion; the subtotals and the deduction row
    // take no typing.
    m_editor->setReadOnly(!m_editable || !ScoreSheet::acceptsTyping(row));
    if (m_sheet) {
        m_settingText = true;
        m_editor->setText(m_sheet->cell(ScoreSheet::kScoreColumn, row));
        m_settingText = false;
    }
    placeEditor();
    viewport()->update();
}

void TScoreGrid::setEditable(bool on)
{
    m_editable = on;
    m_editor->setVisible(on);
    m_editor->setReadOnly(!on || !ScoreSheet::acceptsTyping(m_row));
    placeEditor();
    viewport()->update();
}

QRect TScoreGrid::cellRect(int column, int row) const
{
    // QRect(0, -1, 0, 0) marks a cell that is out of range or scrolled out of view. Callers test
    // top() < 0.
    if (column < 0 || column > 2 || row < 0 || row >= kRowCount)
        return QRect(0, -1, 0, 0);
    int y;
    if (row < kFixedRows) {
        y = row * kRowHeight;
    } else {
        if (row < m_topRow || row >= m_topRow + visibleScrollingRows())
            return QRect(0, -1, 0, 0);
        y = (kFixedRows + row - m_topRow) * kRowHeight;
    }
    // Rects are in scroll-area coordinates, so painting and editor placement translate them back
    // by the viewport's position.
    return QRect(columnLeft(column), y, kColumnWidths[column], kRowHeight).translated(viewport()->pos());
}

void TScoreGrid::placeEditor()
{
    const QRect r = cellRect(ScoreSheet::kScoreColumn, m_row);
    if (!m_editable || r.top() < 0) {
        m_editor->hide();
        return;
    }
    // The editor sits one pixel inside the cell on every side.
    m_editor->setGeometry(r.translated(-viewport()->pos()).adjusted(1, 1, -1, -1));
    m_editor->show();
}

void TScoreGrid::drawCell(QPainter &painter, const QRect &rect, int column, int row, const QString &text,
                          const QFont &font)
{
    const bool fixed = column < kFixedColumns || row < kFixedRows;
    painter.fillRect(rect, fixed ? kFixedColour : QColor(Qt::white));
    QFont f = font;
    f.setBold(fixed);
    painter.setFont(f);
    painter.setPen(Qt::black);
    // Criterion names (column 0, from row 1) are left-aligned; every other cell is centred.
    const Qt::Alignment across = column == 0 && row >= 1 ? Qt::AlignLeft : Qt::AlignHCenter;
    painter.drawText(rect.adjusted(2, 0, -2, 0), int(across | Qt::AlignVCenter | Qt::TextSingleLine), text);
    // The canvas is left with a white brush and a regular font.
    painter.setBrush(Qt::white);
    painter.setFont(font);
}

void TScoreGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const QPoint origin = viewport()->pos();
    for (int row = 0; row < kRowCount; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect r = cellRect(column, row);
            if (r.top() < 0)
                continue;
            const QString text = m_sheet ? m_sheet->cell(column, row) : QString();
            drawCell(p, r.translated(-origin), column, row, text, font());
        }
    }
}

void TScoreGrid::mousePressEvent(QMouseEvent *event)
{
    if (!m_editable)
        return;
    // Viewport coordinates are shifted into the scroll-area coordinates that cellRect uses.
    const QPoint pos = event->position().toPoint() + viewport()->pos();
    for (int row = kFixedRows; row < kRowCount; ++row) {
        if (cellRect(ScoreSheet::kScoreColumn, row).contains(pos)) {
            setRow(row);
            m_editor->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

void TScoreGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    placeEditor();
    emit topLeftChanged();
}

// This override is empty so that the base class does not shift the viewport's pixels; only
// setTopRow moves rows.
void TScoreGrid::scrollContentsBy(int, int)
{
    // Rows scroll through setTopRow, driven by the scroll bar's value.
}

void TScoreGrid::wheelEvent(QWheelEvent *event)
{
    // A standard notch is 120 units. One notch up (y = 120) moves the top row up by one, and a
    // delta under 120, as touchpads send, moves nothing.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setTopRow(m_topRow - steps);
    event->accept();
}

bool TScoreGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Up goes to the row above; Down, Return and Enter go to the row below. The key is consumed
    // even at the first or last row.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Up:
            if (m_row > kFixedRows)
                setRow(m_row - 1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_row < kRowCount - 1)
                setRow(m_row + 1);
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
