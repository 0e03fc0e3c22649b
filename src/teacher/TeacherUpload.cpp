// The three buttons that end a teacher's work: the save (T002 with its thumbnail) and the two
// prints.
#include "teacher/TfmeTeacher.h"

#include "board/TMarBoard.h"
#include "net/Forms.h"
#include "net/ReplyText.h"
#include "net/Transfer.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/MaruError.h"
#include "platform/ReportPreview.h"
#include "teacher/Thumbnail.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

QImage TfmeTeacher::ThumbnailPicture()
{
    QImage page;
    if (FMode == 1 && FShownPage >= 0) {
        // The page shown as the board shows it, marks included.
        page = m_session.correctedPage(FShownPage);
    } else if (FMode == 1) {
        // No page to show: the empty board.
        page = QImage(Board->size(), QImage::Format_RGB32);
        page.fill(Qt::white);
    } else if (cmbList->currentIndex() >= 0) {
        // Pages of image pages: the picture of the page shown.
        page = m_session.pagePicture(cmbList->currentIndex());
    }
    return CorrectionSession::thumbnailOf(page, Memo2->storedText(), Memo2->width());
}

QImage TfmeTeacher::MakeThumbnail()
{
    QImage picture = ThumbnailPicture();
    Thumbnail::drawWatermark(picture, Thumbnail::watermarkText());
    return picture;
}

void TfmeTeacher::UploadCorrection(const QString &submit)
{
    // A workspace that shows no answer (none was given, or it could not be opened) has
    // nothing to send: an empty correction must never replace the stored one.
    if (FMode == 0)
        throw MaruError(QStringLiteral("답안지가 없어 첨삭을 저장할 수 없습니다."));
    const bool boardPages = FMode == 1 && cmbList->count() > 0;
    const QByteArray packet = m_session.packet();
    // Board pages: the thumbnail shows page 1, and so does the workspace after a save.
    const QByteArray jpeg = boardPages ? m_session.saveThumbnail(Memo2->width())
                                       : Thumbnail::encode(MakeThumbnail());
    if (boardPages) {
        cmbList->setCurrentIndex(0);
        cmbListChange();
    }

    FReportPoint = ComboBox1->currentText();
    keepDraft(packet);
    const MultipartForm form = Forms::correctionSave(
        {FTeacherNo, FPassword, FLectureKey, FStudentNo, packet, jpeg, FReportPoint, submit});
    showStatus(WorkStatus::Saving);
    bool accepted = false;
    const auto ended = qScopeGuard([&] { saveEnded(accepted); });
    const ReplyText reply = ReplyText::parse(PostForm(form));
    accepted = reply.accepted();
    if (!accepted) {
        // Not stored: the correction stays marked as changed, so closing still asks, and the
        // teacher reads why in the error box.
        const QString why = reply.message.trimmed();
        throw MaruError(QStringLiteral("첨삭을 저장하지 못했습니다.") + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }
    draftSaved();
    // The message up to the first 0x03. A reply that carries none (no 0x03, or nothing before
    // it) still says that the correction was taken: an empty box would leave the teacher
    // guessing whether it was.
    QString shown = reply.shownMessage();
    if (shown.trimmed().isEmpty())
        shown = submit == QLatin1String("Y") ? QStringLiteral("첨삭을 제출했습니다.") : QStringLiteral("첨삭을 저장했습니다.");
    ShowNotice(shown);
    markSaved();
}

void TfmeTeacher::FillAnswerPrint()
{
    Prints.FillAnswerPrint(cdEditor);
}

void TfmeTeacher::FillCorrectionPrint()
{
    m_session.fillCorrectionPrint(Prints, ComboBox1->currentText());
    // The workspace shows the last page after a print, as it always has.
    if (cmbList->count() > 0) {
        cmbList->setCurrentIndex(cmbList->count() - 1);
        cmbListChange();
    }
}

void TfmeTeacher::PrintStudentAnswer()
{
    const bool review = FViewOnly;
    if (review)
        FillCorrectionPrint();
    else
        FillAnswerPrint();
    const Report::BandReport &report = review ? Prints.Report2 : Prints.Report;
    if (showReport)
        showReport(report);
    else
        ReportPreview::show(report, window());
}

void TfmeTeacher::PrintCorrection()
{
    FillCorrectionPrint();
    if (showReport)
        showReport(Prints.Report2);
    else
        ReportPreview::show(Prints.Report2, window());
}
