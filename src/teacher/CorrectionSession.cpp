#include "teacher/CorrectionSession.h"

#include "manuscript/TfrmTemp.h"
#include "platform/DataPacket.h"
#include "platform/Fonts.h"
#include "platform/Jpeg.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "teacher/CorrectedPage.h"
#include "teacher/CorrectionPrints.h"
#include "teacher/Palette.h"
#include "teacher/Thumbnail.h"

CorrectionSession::CorrectionSession()
    : cdEditor(FieldLists::answerSheet())
    , cdTempEditor(FieldLists::answerSheet())
    , cdTeacher(CorrectionRecords::newSet())
    , cdTemp(CorrectionRecords::newSet())
    , m_history([this](int page, const QList<MarkRecord> &marks) { applyHistory(page, marks); })
{
}

CorrectionSession::Opened CorrectionSession::open(const Sources &sources, const QString &scoreSheetFlag,
                                                  const std::function<void()> &beforePages)
{
    const auto read = [](const QByteArray &packet, RecordSet &into, SourceError::Source source) {
        try {
            DataPacket::read(packet, into);
        } catch (const MaruError &e) {
            throw SourceError(source, e.message());
        }
    };
    read(sources.answer(), cdEditor, SourceError::Answer);
    if (sources.correction) {
        const QByteArray saved = sources.correction();
        cdTeacher.emptyDataSet();
        read(saved, cdTeacher, SourceError::Correction);
    }
    if (beforePages)
        beforePages();
    return buildPages(scoreSheetFlag);
}

CorrectionSession::Opened CorrectionSession::buildPages(const QString &scoreSheetFlag)
{
    FShownPage = -1;
    m_shown = {};
    cdEditor.first();
    cdTemp.emptyDataSet();
    // The page material: one record per grid row, page line (the blank page wrapped as the
    // renderer's text box wraps it) or scanned page. No answer record counts as kind 0.
    TfrmTemp &renderer = TfrmTemp::instance();
    cdTempEditor = AnswerSheet::rowForm(cdEditor, [&renderer](const QString &text) {
        return renderer.memTempLines(text);
    });

    // With the scoring sheet in use the total shown and sent is always the sheet's.
    m_scores.setTotalSource(ScoreSheet::totalSourceOf(scoreSheetFlag));
    Opened opened;
    if (const auto summary = CorrectionRecords::takeOver(cdTeacher, cdTemp)) {
        opened.summary = true;
        opened.overallComment = summary->overallComment;
        if (summary->overallComment)
            m_overallComment = memoForm(*summary->overallComment);
        opened.notices = m_scores.load(summary->scores);
    }
    if (CorrectionRecords::beginsWithImagePage(cdTeacher)) {
        // A correction of image pages: shown as its pictures; its records stay as they came.
        FMode = 2;
    } else {
        FMode = 1;
        cdTeacher.emptyDataSet();
    }
    return opened;
}

int CorrectionSession::pageCount()
{
    if (FMode == 1) {
        cdTempEditor.first();
        return pageListCount(AnswerSheet::sheetKind(cdTempEditor), cdTempEditor.recordCount());
    }
    if (FMode == 2)
        return cdTeacher.recordCount();
    return 0;
}

QStringList CorrectionSession::pageList()
{
    QStringList entries;
    const int count = pageCount();
    for (int n = 1; n <= count; ++n)
        entries << (FMode == 1 ? QStringLiteral("PAGE") : QStringLiteral("PAGE ")) + QString::number(n);
    return entries;
}

const PageRecords &CorrectionSession::showPage(int index)
{
    storePage();
    m_shown = CorrectionRecords::restorePage(cdTemp, index + 1);
    // A page the renderer cannot draw (an answer of an unknown kind) keeps the picture before.
    TfrmTemp::instance().RenderAnswerPage(cdTempEditor, m_shownPicture, index + 1, shownPixelRatio);
    m_history.pageShown(index, m_shown.marks);
    FShownPage = index;
    return m_shown;
}

void CorrectionSession::setShownMarks(const QList<MarkRecord> &marks)
{
    m_shown.marks = marks;
    if (FShownPage >= 0)
        m_history.pageShown(FShownPage, marks);
}

void CorrectionSession::storePage()
{
    if (FShownPage < 0)
        return;
    if (shownMarksSource)
        m_shown.marks = shownMarksSource();
    CorrectionRecords::storePage(cdTemp, FShownPage, m_shown.marks, m_shown.comment);
}

PageRecords CorrectionSession::page(int index)
{
    if (index == FShownPage) {
        if (shownMarksSource)
            m_shown.marks = shownMarksSource();
        return m_shown;
    }
    return CorrectionRecords::restorePage(cdTemp, index + 1);
}

QImage CorrectionSession::pagePicture(int index)
{
    if (FMode == 2) {
        cdTeacher.moveTo(index);
        return Jpeg::decode(cdTeacher.field(cdTeacher.fieldNo(u"Image")).asBytes());
    }
    if (index == FShownPage && m_shownPicture.devicePixelRatio() == 1)
        return m_shownPicture;
    QImage picture;
    TfrmTemp::instance().RenderAnswerPage(cdTempEditor, picture, index + 1);
    return picture;
}

QImage CorrectionSession::correctedPage(int index)
{
    if (FMode == 2)
        return pagePicture(index);
    return renderCorrectedPage(pagePicture(index), page(index).marks);
}

QImage CorrectionSession::thumbnailOf(const QImage &correctedPage, const QString &comment,
                                      int commentColumnWidth)
{
    QImage picture;
    Thumbnail::draw(picture, Drawing::of(correctedPage), TfrmTemp::instance().textBlockDrawing(comment),
                    commentColumnWidth);
    return picture;
}

Drawing CorrectionSession::pageDrawing(int index)
{
    if (FMode == 2 || (index == FShownPage && m_shownPicture.devicePixelRatio() == 1))
        return Drawing::of(pagePicture(index));
    if (std::optional<Drawing> drawing = TfrmTemp::instance().answerPageDrawing(cdTempEditor, index + 1))
        return *std::move(drawing);
    return Drawing::of(QImage());
}

const QImage &CorrectionSession::saveThumbnailPicture(int commentColumnWidth)
{
    storePage();
    const PageRecords first = CorrectionRecords::restorePage(cdTemp, 1);
    // One white paper under page and comment: the board's colour under a page is white too.
    static_assert(kCorrectionBoardColor == 0xFFFFFF);
    const Drawing page = pageDrawing(0);
    const Drawing corrected{page.size, [&](QPainter &painter) {
                                painter.save();
                                page.paint(painter);
                                painter.restore();
                                paintMarks(painter, first.marks);
                            }};
    Thumbnail::draw(m_thumbnail, corrected,
                    TfrmTemp::instance().textBlockDrawing(commentAsShown(first.comment)), commentColumnWidth);
    Thumbnail::drawWatermark(m_thumbnail, Thumbnail::watermarkText());
    return m_thumbnail;
}

QByteArray CorrectionSession::saveThumbnail(int commentColumnWidth)
{
    return Thumbnail::encode(saveThumbnailPicture(commentColumnWidth));
}

void CorrectionSession::marksChanged(const QList<MarkRecord> &marks, const QString &what, int burst)
{
    if (FReadOnly || FShownPage < 0)
        return;
    m_shown.marks = marks;
    m_history.changed(FShownPage, marks, what, burst);
    FModified = true;
}

void CorrectionSession::contentChanged()
{
    if (FReadOnly)
        return;
    m_contentChanged = true;
    FModified = true;
}

void CorrectionSession::applyHistory(int page, const QList<MarkRecord> &marks)
{
    if (page != FShownPage)
        return;
    m_shown.marks = marks;
    if (onMarksShown)
        onMarksShown(marks);
}

void CorrectionSession::undo()
{
    if (FReadOnly || FShownPage < 0)
        return;
    m_history.undo(FShownPage);
    // Back at the saved state nothing is left to save; any other step leaves something.
    FModified = m_contentChanged || !m_history.isClean();
}

void CorrectionSession::redo()
{
    if (FReadOnly || FShownPage < 0)
        return;
    m_history.redo(FShownPage);
    FModified = m_contentChanged || !m_history.isClean();
}

void CorrectionSession::markSaved()
{
    m_contentChanged = false;
    m_history.setClean();
    FModified = false;
}

void CorrectionSession::draftTakenIn()
{
    m_contentChanged = true;
    FModified = true;
}

QByteArray CorrectionSession::packet()
{
    if (FMode == 1) {
        // The upload set: the working set with the page shown as it stands, the summary last.
        storePage();
        RecordSet upload = CorrectionRecords::newSet();
        CorrectionRecords::buildUploadSet(cdTemp, upload, m_overallComment, m_scores.values());
        upload.mergeChangeLog();
        return DataPacket::write(upload);
    }
    // Pages of image pages are sent as they came.
    cdTeacher.mergeChangeLog();
    return DataPacket::write(cdTeacher);
}

QString CorrectionSession::shownComment(const QString &stored)
{
    QString shown = stored;
    if (shown.endsWith(QLatin1String("\r\n")))
        shown.chop(2);
    else if (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    // A text that ends in an empty line, or is one empty line, shows that line: the memo's
    // text is what was stored, line for line.
    if (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')) || (shown.isEmpty() && !stored.isEmpty()))
        return stored;
    return shown;
}

QString CorrectionSession::memoForm(const QString &stored)
{
    // A memo ends a line at CR LF, CR, LF and the Unicode line and paragraph separators.
    QString text = shownComment(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(c, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString CorrectionSession::commentAsShown(const QString &comment)
{
    return memoForm(CorrectionRecords::memoText(comment));
}

QFont CorrectionSession::overallPrintFont()
{
    return gulimCheFont(13);
}

void CorrectionSession::fillCorrectionPrint(CorrectionPrints &prints, const QString &reportPoint)
{
    prints.clearCorrection();
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        if (FMode == 1)
            prints.addCorrectedPage(correctedPage(i), commentAsShown(page(i).comment));
        else
            prints.addCorrectedPage(pagePicture(i), QString());
    }
    // The overall comment line by line, broken where the hidden 680-pixel memo breaks it.
    prints.setOverallCommentLines(
        WrapTextLines(m_overallComment, overallPrintFont(), kOverallPrintWidth - 2 * TfrmTemp::kMemoMargin));
    prints.setScores(m_scores.values(), reportPoint);
    prints.showImagePages(FMode != 1);
}
