// The three buttons that end a teacher's work: the save (T002 with its thumbnail) and the two
// prints.
#include "teacher/TfmeTeacher.h"

#include "board/TMarBoard.h"
#include "manuscript/TfrmTemp.h"
#include "net/Forms.h"
#include "net/ReplyText.h"
#include "net/Transfer.h"
#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/MaruError.h"
#include "platform/ReportPreview.h"
#include "teacher/Thumbnail.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>

QImage TfmeTeacher::ThumbnailPicture()
{
    QImage base;
    if (FMode == 1) {
        // The board as it stands, marks included, as wide and high as the board.
        base = QImage(Board->size(), QImage::Format_RGB32);
        base.fill(Qt::white);
        Board->DrawToBitmap(base);
    } else {
        // Pages of image pages: the picture of the page shown.
        base = Image->pixmap().toImage();
    }
    QImage comment;
    TfrmTemp::instance().RenderTextBlock(Memo2->storedText(), comment);
    return Thumbnail::compose(base, comment, Memo2->width());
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
    const bool boardMode = FMode == 1;
    // The upload set goes in every case, also when the post failed; the working set is only
    // read, so the teacher can go on and save again. Pages of image pages are sent as they came
    // and stay.
    const auto emptyUploadSet = qScopeGuard([&] {
        if (boardMode)
            cdTeacher.emptyDataSet();
    });
    if (boardMode) {
        // The page left is stored first; the thumbnail shows page 1.
        StorePage();
        if (cmbList->count() > 0) {
            cmbList->setCurrentIndex(0);
            cmbListChange();
        }
    }
    QImage thumbnail = ThumbnailPicture();
    if (boardMode)
        CorrectionRecords::buildUploadSet(cdTemp, cdTeacher, Memo1->storedText(), m_scores.values());
    Thumbnail::drawWatermark(thumbnail, Thumbnail::watermarkText());
    const QByteArray jpeg = Thumbnail::encode(thumbnail);
    cdTeacher.mergeChangeLog();
    const QByteArray packet = DataPacket::write(cdTeacher);

    FReportPoint = ComboBox1->currentText();
    keepDraft(packet);
    const MultipartForm form = Forms::correctionSave(
        {FTeacherNo, FPassword, FLectureKey, FStudentNo, packet, jpeg, FReportPoint, submit});
    const ReplyText reply = ReplyText::parse(PostForm(form));
    if (!reply.accepted()) {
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
    Prints.clearCorrection();
    if (FMode == 1) {
        for (int i = 0; i < cmbList->count(); ++i) {
            cmbList->setCurrentIndex(i);
            cmbListChange();
            QImage page;
            Board->CopyToBitmap(page);
            Prints.addCorrectedPage(page, Memo2->storedText());
        }
    } else {
        for (int i = 0; i < cmbList->count(); ++i) {
            cmbList->setCurrentIndex(i);
            cmbListChange();
            Prints.addCorrectedPage(Image->pixmap().toImage(), QString());
        }
    }
    // The overall comment line by line, broken where the hidden 680-pixel memo breaks it.
    Memo3->setPlainText(Memo1->toPlainText());
    Prints.setOverallCommentLines(
        WrapTextLines(Memo3->storedText(), Memo3->font(), Memo3->width() - 2 * TfrmTemp::kMemoMargin));
    Prints.setScores(m_scores.values(), ComboBox1->currentText());
    Prints.showImagePages(FMode != 1);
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
