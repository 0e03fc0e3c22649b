#pragma once

#include "platform/Drawing.h"
#include "platform/MaruError.h"
#include "platform/RecordSet.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/MarkHistory.h"
#include "teacher/ScoreSheet.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CorrectionPrints;

// One teacher's correction of one answer, without a window: the answer and its page material,
// the downloaded correction, the working records, the page shown with its marks and comment,
// the overall comment, the scores, the mark history of every page and what is unsaved.
//
// The workspace frame shows one page of it at a time and forwards what the teacher does: the
// marks after each change of the board (marksChanged), the comment and the overall comment as
// their memos hold them, a change of page. Everything that reads the working set (a page, the
// packet, the prints) takes the page shown from here, so nothing has to store it first.
class CorrectionSession {
public:
    CorrectionSession();
    CorrectionSession(const CorrectionSession &) = delete;
    CorrectionSession &operator=(const CorrectionSession &) = delete;

    // --- the records ---------------------------------------------------------------------
    RecordSet cdEditor;     // the pupil's answer (answer sheet record)
    RecordSet cdTempEditor; // the page material: the answer in row form
    RecordSet cdTeacher;    // the downloaded correction (kept only for pages of image pages)
    RecordSet cdTemp;       // the working set

    int FMode = 0;          // 0 before the pages are built, 1 board pages, 2 image pages
    int FShownPage = -1;    // 0-based board page shown; -1 none
    bool FModified = false; // something is not saved
    bool FReadOnly = false; // nothing the teacher does changes the correction

    ScoreSheet &scores() { return m_scores; }
    const ScoreSheet &scores() const { return m_scores; }
    MarkHistory &history() { return m_history; }

    // --- opening ---------------------------------------------------------------------------
    // Builds the page material from the answer (cdEditor, first record) and takes the downloaded
    // correction (cdTeacher) over: board pages (mode 1; cdTeacher is emptied) unless it begins
    // with an image page (mode 2; its records stay as they came). No page is shown yet.
    // Raises MaruError as CorrectionRecords::takeOver does, before anything changes.
    struct Opened {
        bool summary = false;                  // a summary record was found: scores loaded
        std::optional<QString> overallComment; // the stored overall comment, when one was found
        QStringList notices;                   // of the scoring sheet, to show in order
    };
    Opened buildPages(const QString &scoreSheetFlag);

    // Where a correction opens from, each fetched when its turn comes: the pupil's answer
    // packet and, when one is to be loaded, the saved correction's packet.
    struct Sources {
        std::function<QByteArray()> answer;
        std::function<QByteArray()> correction; // unset: no saved correction
    };
    // A packet of the sources that cannot be read: which one, and why.
    class SourceError : public MaruError {
    public:
        enum Source { Answer, Correction };
        SourceError(Source from, const QString &message)
            : MaruError(message)
            , source(from)
        {
        }
        Source source;
    };
    // The one order every opening of a correction follows: the answer fetched and read, the
    // saved correction fetched and read in place of any before it, then `beforePages` (where a
    // workspace takes a kept draft in instead), then the pages built (buildPages). A packet
    // that cannot be read raises SourceError; what a fetch raises goes through as it is.
    Opened open(const Sources &sources, const QString &scoreSheetFlag,
                const std::function<void()> &beforePages = {});

    // The entries of the page list: "PAGE1" … for board pages, "PAGE 1" … for image pages.
    QStringList pageList();
    int pageCount();

    // --- the page shown --------------------------------------------------------------------
    // Shows board page `index` (0-based): the page left is stored, the page's marks and
    // comment and its picture come back.
    const PageRecords &showPage(int index);
    const PageRecords &shownPage() const { return m_shown; }
    const QImage &shownPicture() const { return m_shownPicture; }
    // Pixels to each point of the shown page's picture: the board's screen at 150 % or 200 %
    // shows it sharp. Every other picture (prints, the thumbnail) is drawn at 1.
    qreal shownPixelRatio = 1;
    // Writes the page shown into the working set (nothing when none is shown).
    void storePage();
    // The marks of the page shown as the board holds them once shown (a mark drawn for the first
    // time may fill in its default text): they are the page's marks from now on.
    void setShownMarks(const QList<MarkRecord> &marks);
    // Where the marks of the page shown are edited: while a board is attached, the marks of the
    // page shown are read from it whenever the session stores the page.
    std::function<QList<MarkRecord>()> shownMarksSource;
    // The comment of the page shown as its memo holds it (lines separated by CR LF).
    void setShownComment(const QString &comment) { m_shown.comment = comment; }
    // The overall comment as its memo holds it (buildPages sets the stored one so).
    void setOverallComment(const QString &comment) { m_overallComment = comment; }
    const QString &overallComment() const { return m_overallComment; }

    // Any board page's marks and comment (the page shown as it stands).
    PageRecords page(int index);
    // The picture under a board page's marks, or an image page's picture.
    QImage pagePicture(int index);

    // --- changes -----------------------------------------------------------------------------
    // The marks of the page shown changed on the board: one step of its history.
    // Changes of one burst (the same positive number) are one step.
    void marksChanged(const QList<MarkRecord> &marks, const QString &what, int burst = -1);
    // A comment or a score changed (not a mark: those are in the history).
    void contentChanged();
    // Undo and redo on the page shown; the marks come back through onMarksShown.
    void undo();
    void redo();
    // Called with the marks of the page shown after an undo or a redo.
    std::function<void(const QList<MarkRecord> &)> onMarksShown;
    // The correction was stored: the present state is the saved one.
    void markSaved();
    // A taken-over draft: not on the server yet, so it counts as changed.
    void draftTakenIn();

    // --- what leaves ---------------------------------------------------------------------
    // The one packet a save sends and a draft keeps: board pages as the upload set (every
    // page with the page shown as it stands, the summary record last), image pages as they came.
    QByteArray packet();

    // A corrected page as the board shows it (board pages; image pages: their picture).
    QImage correctedPage(int index);
    // The thumbnail's picture before its watermark: a corrected page with `comment` in a column
    // `commentColumnWidth` wide beside it.
    static QImage thumbnailOf(const QImage &correctedPage, const QString &comment, int commentColumnWidth);
    // The thumbnail a save sends (board pages): page 1 as stored, marks included, with its
    // comment as its memo shows it when the page comes back, and the watermark. The page, its
    // marks and the comment are drawn straight into one picture, which the session keeps for
    // the next save: what is returned holds until then.
    const QImage &saveThumbnailPicture(int commentColumnWidth);
    // That picture as the JPEG a save sends.
    QByteArray saveThumbnail(int commentColumnWidth);

    // The correction print's data: every page as the board shows it with its comment (image
    // pages without), the overall comment's lines as the hidden 680-pixel memo breaks them,
    // the scores and `reportPoint` beside them.
    void fillCorrectionPrint(CorrectionPrints &prints, const QString &reportPoint);
    // A stored comment as its memo shows it: the line break that ends its last line is not shown
    // as an empty line under it (storing adds it back, so the record stays the same). When the
    // last line is itself empty the break stays, or that line would be lost at the next store.
    static QString shownComment(const QString &stored);
    // What the memo then holds, as it is stored (lines separated by CR LF).
    static QString memoForm(const QString &stored);
    // A page comment as its memo holds it after the page was stored and shown again.
    static QString commentAsShown(const QString &comment);

    // The hidden memo the overall comment is broken with for the print.
    static constexpr int kOverallPrintWidth = 680;
    static QFont overallPrintFont();

private:
    void applyHistory(int page, const QList<MarkRecord> &marks);
    // A page's picture as a drawing: the shown one or an image page as it is, any other drawn
    // when asked to.
    Drawing pageDrawing(int index);

    ScoreSheet m_scores;
    MarkHistory m_history;
    PageRecords m_shown;
    QImage m_shownPicture;
    QImage m_thumbnail; // the last save's thumbnail, drawn over by the next
    QString m_overallComment;
    bool m_contentChanged = false; // comments or scores changed since the last save
};
