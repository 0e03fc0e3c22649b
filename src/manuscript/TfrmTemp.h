#pragma once

#include "platform/Drawing.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QStringList>

#include <optional>

class RecordSet;

// The page renderer: makes the page pictures of an answer off screen. The teacher's workspace
// lays them under the correction board, the correction upload uses the text-block picture.
// One instance lives as long as the program (instance()); nothing of it is ever shown.
//
// The renderers take the page rows of an answer (one manuscript row of 21 cells, one text line,
// or one JPEG page per entry) and a caller's bitmap, which is resized and painted.
class TfrmTemp {
public:
    // Sizes of the pictures.
    static constexpr int kGridPageWidth = 650;
    static constexpr int kGridPageHeight = 880;
    static constexpr int kGridOffset = 10;        // grid drawn at (10, 10)
    static constexpr int kScanBand = 10;          // white band above and below a scanned page
    static constexpr int kTextPageLines = 30;     // text lines of a blank-page answer per page
    static constexpr int kMemTempOuterWidth = 700;
    static constexpr int kMemo2Width = 183;
    static constexpr int kTextOffset = 10;
    static constexpr int kMemoMargin = 2;         // blank inside a text box, left and right

    // The width of a vertical scroll bar in the style the program shows its windows with: memTemp
    // and Memo2 lose it from their text width. The renderer needs no window; the widget side
    // hands it the style's own value (setScrollBarExtent), the tools take the default.
    explicit TfrmTemp(int scrollBarExtent = defaultScrollBarExtent());
    // The extent of the program's style where no style is at hand: the Windows style's 17
    // there, Fusion's 14 elsewhere.
    static int defaultScrollBarExtent();
    int scrollBarExtent() const { return m_scrollBarExtent; }
    void setScrollBarExtent(int extent) { m_scrollBarExtent = extent; }

    // The program's one renderer, made on first use.
    static TfrmTemp &instance();

    // The form's font (굴림체, 19 pixels) and its line height, measured on "Ag".
    QFont font() const { return m_font; }
    int lineHeight() const;

    // Page `page` (from 1) of a manuscript answer: rows are the answer's grid rows, each with
    // the cells of columns 1 … 21. 650 × 880, the page's 30 rows drawn at (10, 10).
    // Every page picture takes a pixel ratio: at 2 it has twice the pixels each way, drawn
    // in the same coordinates (a screen at 200 % shows it sharp); prints and thumbnails use 1.
    void RenderGridPage(const QList<QStringList> &rows, QImage &bitmap, int page, qreal ratio = 1);
    // Page `page` of a scanned answer: the JPEG of pages[page − 1] on a white picture 20 pixels
    // higher, drawn 10 pixels down. Throws for a missing page or bad JPEG data.
    void RenderScanPage(const QList<QByteArray> &pages, QImage &bitmap, int page, qreal ratio = 1);
    // Page `page` of a blank-page answer in lines: 30 lines, each followed by a blank line.
    void RenderTextPage(const QStringList &lines, QImage &bitmap, int page, qreal ratio = 1);
    // A picture of a block of text, 183 pixels wide.
    void RenderTextBlock(const QString &text, QImage &bitmap);

    // The same pictures from an answer in row form (one record per grid row, text line or
    // scanned page; fields L1 … L21, LText, LImage found by name). The current record moves.
    void RenderGridPage(RecordSet &records, QImage &bitmap, int page, qreal ratio = 1);
    void RenderScanPage(RecordSet &records, QImage &bitmap, int page, qreal ratio = 1);
    void RenderTextPage(RecordSet &records, QImage &bitmap, int page, qreal ratio = 1);

    // The page picture by the sheet kind of the first record (NType): kinds 0 and 1 grid,
    // 2 blank page, 3 scanned. Returns false, leaving bitmap alone, for any other kind.
    bool RenderAnswerPage(RecordSet &records, QImage &bitmap, int page, qreal ratio = 1);
    // The same page and the text block as drawings, for a picture that holds more than them:
    // what the renderers above paint on a white picture of their own. No page drawing for an
    // unknown kind; the errors are the renderers'.
    std::optional<Drawing> answerPageDrawing(RecordSet &records, int page);
    Drawing textBlockDrawing(const QString &text);
    // Pages of an answer in row form: 30 grid rows or text lines a page, or one per scan
    // (at least 1 for the grid and text kinds, 0 for other kinds).
    static int pageCount(RecordSet &records);

    // memTemp: the text box the blank-page pictures are drawn with. memTempLines gives the
    // lines it shows for `text` (line breaks kept, long lines wrapped at its width); the
    // teacher's workspace cuts a blank-page answer into page lines with it.
    int memTempWidth() const;
    QFont memTempFont() const { return m_font; }
    QStringList memTempLines(const QString &text) const;

    // The lines memTemp shows for page `page` of a blank-page answer: lines 30 (page − 1) + 1
    // to 30 page, each wrapped at memTemp's width and followed by a line holding one space.
    QStringList textPageLines(const QStringList &lines, int page) const;

    // Memo2: the text box of RenderTextBlock (굴림체, 12 pixels, 183 wide).
    QFont memo2Font() const { return m_memo2Font; }
    QStringList memo2Lines(const QString &text) const;

    // The last grid page rendered: its rows and its top row (the renderers leave it filled).
    const QList<QStringList> &gridRows() const { return m_gridRows; }
    int gridTopRow() const { return m_gridTopRow; }

private:
    Drawing gridDrawing(const QList<QStringList> &rows, int page);
    Drawing scanDrawing(const QByteArray &jpeg);
    Drawing textDrawing(const QStringList &lines, int page);
    static QByteArray scanOf(RecordSet &records, int page);

    QFont m_font;
    QFont m_memo2Font;
    int m_scrollBarExtent;
    QList<QStringList> m_gridRows;
    int m_gridTopRow = 0;
};

// Breaks text into the lines a word-wrapping text box of `width` pixels shows: every CR LF,
// CR or LF ends a line; a longer line breaks at a word boundary, or anywhere when a word is
// wider than the box. Lines are counted as a text box counts them: an empty text has no
// lines, and a final line break opens no further line ("a\r\n" is one line, "a\r\n\r\n" two).
QStringList WrapTextLines(const QString &text, const QFont &font, int width);
