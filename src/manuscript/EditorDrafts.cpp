// The pupil's drafts: what the save would send, kept on disk while the answer has unsaved
// changes, and offered again when the same answer opens after a crash.
#include "manuscript/TfmeEditor.h"

#include "manuscript/AnswerDraft.h"
#include "manuscript/DraftKeeper.h"
#include "platform/Dialogs.h"

void TfmeEditor::setUpDrafts()
{
    m_drafts = new DraftKeeper(
        this,
        {QStringLiteral("저장하지 않은 답안이 있습니다. 불러오시겠습니까?"),
         QStringLiteral("저장된 답안을 엽니다. 읽지 못한 파일은 다음 이름으로 옮겨 두었습니다."),
         QStringLiteral("쓰는 답안은 화면에 그대로 있습니다. [임시저장]으로 서버에 저장해 주세요."),
         QStringLiteral("이 답안은 다른 창에서 열려 있어 여기서는 읽기만 할 수 있습니다. 답안은 먼저 연 창에서 "
                        "써 주세요.")},
        [this] { return draftIdentity(); },
        [this]() -> std::optional<Draft> {
            if (FReadOnly)
                return std::nullopt;
            return Draft{draftIdentity(), QDateTime::currentDateTimeUtc(), sheetPacket(), FTitle, QString()};
        });
    draftTimer = m_drafts->timer();
}

DraftIdentity TfmeEditor::draftIdentity() const
{
    return {DraftKind::Answer, FStudentNo, QString(), FAnswerUrl};
}

void TfmeEditor::scheduleDraft()
{
    if (!FReadOnly)
        m_drafts->schedule();
}

void TfmeEditor::writeDraft()
{
    m_drafts->writeNow();
}

void TfmeEditor::keepDraft(const QByteArray &packet)
{
    if (!FReadOnly)
        m_drafts->keep({draftIdentity(), QDateTime::currentDateTimeUtc(), packet, FTitle, QString()});
}

void TfmeEditor::dropDraft()
{
    m_drafts->drop();
}

void TfmeEditor::draftSaved()
{
    m_drafts->saved();
}

bool TfmeEditor::offerDraft()
{
    if (FReadOnly)
        return false;
    if (m_drafts->claim() == DraftKeeper::Claim::OpenElsewhere) {
        // Two copies writing one answer would save over each other and share one draft.
        MakeReadOnly();
        ShowNotice(m_drafts->texts().openElsewhere);
        return false;
    }
    AnswerDraft::Shown kept;
    const std::optional<Draft> draft = m_drafts->offer(
        [&](const Draft &d) { kept = AnswerDraft::shownOf(d.packet); },
        [&](const Draft &d) { return d.title == FTitle && AnswerDraft::shownOf(sheetPacket()) == kept; });
    if (!draft)
        return false;
    AnswerSheet::readAnswer(draft->packet, cdEditor);
    ShowAnswer();
    FTitle = draft->title;
    // Not on the server yet: closing asks to save it.
    FModified = true;
    return true;
}
