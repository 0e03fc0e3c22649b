// The teacher's drafts: the upload set and the point box, kept on disk while the correction
// has unsaved changes, and offered again when the same correction opens after a crash.
#include "teacher/TfmeTeacher.h"

#include "platform/DataPacket.h"
#include "manuscript/DraftKeeper.h"
#include "platform/Dialogs.h"
#include "teacher/CorrectionDraft.h"

#include <QComboBox>
#include <QTimer>

void TfmeTeacher::setUpDrafts()
{
    m_drafts = new DraftKeeper(
        this,
        {QStringLiteral("저장하지 않은 첨삭이 있습니다. 불러오시겠습니까?"),
         QStringLiteral("저장된 첨삭을 엽니다. 읽지 못한 파일은 다음 이름으로 옮겨 두었습니다."),
         QStringLiteral("첨삭은 화면에 그대로 있습니다. [임시저장]으로 서버에 저장해 주세요."),
         QStringLiteral("이 첨삭은 다른 창에서 열려 있어 여기서는 읽기만 할 수 있습니다. 첨삭은 먼저 연 창에서 "
                        "해 주세요.")},
        [this] { return draftIdentity(); },
        [this]() -> std::optional<Draft> {
            if (FReadOnly || FViewOnly || FMode == 0)
                return std::nullopt;
            // The packet a save would send now.
            return Draft{draftIdentity(), QDateTime::currentDateTimeUtc(), m_session.packet(), QString(),
                         ComboBox1->currentText()};
        });
    draftTimer = m_drafts->timer();
    m_drafts->setOnWritten([this] { showStatus(WorkStatus::DraftKept); });
}

DraftIdentity TfmeTeacher::draftIdentity() const
{
    return {DraftKind::Correction, FStudentNo, FTeacherNo, FAnswerUrl};
}

void TfmeTeacher::scheduleDraft()
{
    if (!FReadOnly && !FViewOnly)
        m_drafts->schedule();
}

void TfmeTeacher::writeDraft()
{
    m_drafts->writeNow();
}

void TfmeTeacher::keepDraft(const QByteArray &packet)
{
    if (FReadOnly || FViewOnly) {
        draftTimer->stop();
        return;
    }
    m_drafts->keep({draftIdentity(), QDateTime::currentDateTimeUtc(), packet, QString(), ComboBox1->currentText()});
}

void TfmeTeacher::dropDraft()
{
    m_drafts->drop();
}

void TfmeTeacher::draftSaved()
{
    m_drafts->saved();
}

bool TfmeTeacher::offerDraft()
{
    if (FReadOnly || FViewOnly)
        return false;
    if (m_drafts->claim() == DraftKeeper::Claim::OpenElsewhere) {
        // Two copies correcting one answer would save over each other and share one draft.
        MakeReadOnly();
        ShowNotice(m_drafts->texts().openElsewhere);
        return false;
    }
    RecordSet kept;
    CorrectionDraft::View keptView;
    const std::optional<Draft> draft = m_drafts->offer(
        [&](const Draft &d) {
            kept = DataPacket::read(d.packet);
            keptView = CorrectionDraft::viewOf(kept);
        },
        [&](const Draft &d) {
            const QString opened = CorrectionDraft::pointAfterOpening(cdTeacher, ComboBox1->currentText(),
                                                                      scores().totalSource());
            return opened == d.reportPoint && CorrectionDraft::viewOf(cdTeacher) == keptView;
        });
    if (!draft)
        return false;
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
    m_session.draftTakenIn();
}
