// The teacher's drafts: the upload set and the point box, kept on disk while the correction
// has unsaved changes, and offered again when the same correction opens after a crash.
#include "teacher/TfmeTeacher.h"

#include "platform/DataPacket.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"
#include "teacher/CorrectionDraft.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

QString memoOf(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// A draft that cannot be used is never deleted: it is renamed beside the others, and the
// teacher is told where it went.
void setAside(const Drafts &drafts, const DraftIdentity &identity, const QString &why)
{
    QString where;
    try {
        where = drafts.moveAside(identity);
    } catch (const MaruError &e) {
        where = e.message();
    }
    ShowNotice(why + QStringLiteral("\n저장된 첨삭을 엽니다. 읽지 못한 파일은 다음 이름으로 옮겨 두었습니다.\n") + where);
}

} // namespace

void TfmeTeacher::setUpDrafts()
{
    draftTimer = new QTimer(this);
    draftTimer->setSingleShot(true);
    draftTimer->setInterval(kDraftDelayMs);
    connect(draftTimer, &QTimer::timeout, this, [this] { guarded([&] { writeDraft(); }); });
}

DraftIdentity TfmeTeacher::draftIdentity() const
{
    return {DraftKind::Correction, FStudentNo, FTeacherNo, FAnswerUrl};
}

void TfmeTeacher::scheduleDraft()
{
    if (!FReadOnly && !FViewOnly)
        draftTimer->start();
}

void TfmeTeacher::writeDraft()
{
    draftTimer->stop();
    if (FReadOnly || FViewOnly || FMode == 0)
        return;
    try {
        QByteArray packet;
        if (FMode == 1) {
            // The upload set as the save builds it, from the working set with the page shown.
            StorePage();
            RecordSet upload = CorrectionRecords::newSet();
            CorrectionRecords::buildUploadSet(cdTemp, upload, memoOf(Memo1), m_scores.values());
            upload.mergeChangeLog();
            packet = DataPacket::write(upload);
        } else {
            cdTeacher.mergeChangeLog();
            packet = DataPacket::write(cdTeacher);
        }
        Drafts().write({draftIdentity(), QDateTime::currentDateTimeUtc(), packet, QString(), ComboBox1->currentText()});
        m_draftFailed = false;
    } catch (const MaruError &e) {
        // Told once, not at every pause; the correction on screen is untouched.
        if (!m_draftFailed)
            ShowNotice(e.message() + QStringLiteral("\n첨삭은 화면에 그대로 있습니다. [저장]으로 서버에 저장해 주세요."));
        m_draftFailed = true;
    }
}

void TfmeTeacher::keepDraft(const QByteArray &packet)
{
    draftTimer->stop();
    if (FReadOnly || FViewOnly)
        return;
    try {
        Drafts().write({draftIdentity(), QDateTime::currentDateTimeUtc(), packet, QString(), ComboBox1->currentText()});
    } catch (const MaruError &) {
        // The upload goes on: it is what keeps the correction.
    }
}

void TfmeTeacher::dropDraft()
{
    draftTimer->stop();
    Drafts().remove(draftIdentity());
}

bool TfmeTeacher::offerDraft()
{
    if (FReadOnly || FViewOnly)
        return false;
    const Drafts drafts;
    const DraftIdentity identity = draftIdentity();
    std::optional<Draft> draft;
    RecordSet kept;
    CorrectionDraft::View keptView;
    try {
        draft = drafts.read(identity);
        if (!draft)
            return false;
        kept = DataPacket::read(draft->packet);
        keptView = CorrectionDraft::viewOf(kept);
    } catch (const MaruError &e) {
        setAside(drafts, identity, e.message());
        return false;
    }

    bool same = false;
    try {
        same = CorrectionDraft::pointAfterOpening(cdTeacher, ComboBox1->currentText()) == draft->reportPoint
               && CorrectionDraft::viewOf(cdTeacher) == keptView;
    } catch (const MaruError &) {
        // The download cannot be read back: the draft is offered.
    }
    if (same) {
        drafts.remove(identity);
        return false;
    }
    if (!Dialogs::current().askYesNo(QStringLiteral("저장하지 않은 첨삭이 있습니다. 불러오시겠습니까?"), QStringLiteral("확인"))) {
        try {
            drafts.moveAside(identity);
        } catch (const MaruError &) {
            // It stays where it is and is offered again next time; nothing is lost.
        }
        return false;
    }
    cdTeacher = std::move(kept);
    m_draftPoint = draft->reportPoint;
    setReportPoint(m_draftPoint);
    return true;
}

void TfmeTeacher::draftRestored()
{
    // Taking the scores over may have recalculated the point box; the draft's text is what the
    // teacher saw.
    setReportPoint(m_draftPoint);
    // Not on the server yet: closing asks to save it, and the next save sends it all.
    m_contentChanged = true;
    FModified = true;
}
