// The pupil's drafts: what the save would send, kept on disk while the answer has unsaved
// changes, and offered again when the same answer opens after a crash.
#include "manuscript/TfmeEditor.h"

#include "manuscript/AnswerDraft.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"

#include <QTimer>

namespace {

// A draft that cannot be used is never deleted: it is renamed beside the others, and the
// pupil is told where it went.
void setAside(const Drafts &drafts, const DraftIdentity &identity, const QString &why)
{
    QString where;
    try {
        where = drafts.moveAside(identity);
    } catch (const MaruError &e) {
        where = e.message();
    }
    ShowNotice(why + QStringLiteral("\n저장된 답안을 엽니다. 읽지 못한 파일은 다음 이름으로 옮겨 두었습니다.\n") + where);
}

} // namespace

void TfmeEditor::setUpDrafts()
{
    draftTimer = new QTimer(this);
    draftTimer->setSingleShot(true);
    draftTimer->setInterval(kDraftDelayMs);
    connect(draftTimer, &QTimer::timeout, this, [this] { guarded([&] { writeDraft(); }); });
}

DraftIdentity TfmeEditor::draftIdentity() const
{
    return {DraftKind::Answer, FStudentNo, QString(), FAnswerUrl};
}

void TfmeEditor::scheduleDraft()
{
    if (!FReadOnly)
        draftTimer->start();
}

void TfmeEditor::writeDraft()
{
    if (FReadOnly)
        return;
    draftTimer->stop();
    try {
        Drafts().write({draftIdentity(), QDateTime::currentDateTimeUtc(), sheetPacket(), FTitle, QString()});
        m_draftFailed = false;
    } catch (const MaruError &e) {
        // Told once, not at every pause in typing; the answer on screen is untouched.
        if (!m_draftFailed)
            ShowNotice(e.message() + QStringLiteral("\n쓰는 답안은 화면에 그대로 있습니다. [임시저장]으로 서버에 저장해 주세요."));
        m_draftFailed = true;
    }
}

void TfmeEditor::keepDraft(const QByteArray &packet)
{
    if (FReadOnly)
        return;
    draftTimer->stop();
    try {
        Drafts().write({draftIdentity(), QDateTime::currentDateTimeUtc(), packet, FTitle, QString()});
    } catch (const MaruError &) {
        // The save goes on: it is what keeps the answer.
    }
}

void TfmeEditor::dropDraft()
{
    draftTimer->stop();
    Drafts().remove(draftIdentity());
}

bool TfmeEditor::offerDraft()
{
    if (FReadOnly)
        return false;
    const Drafts drafts;
    const DraftIdentity identity = draftIdentity();
    std::optional<Draft> draft;
    AnswerDraft::Shown kept;
    try {
        draft = drafts.read(identity);
        if (!draft)
            return false;
        kept = AnswerDraft::shownOf(draft->packet);
    } catch (const MaruError &e) {
        setAside(drafts, identity, e.message());
        return false;
    }

    bool same = false;
    try {
        same = draft->title == FTitle && AnswerDraft::shownOf(sheetPacket()) == kept;
    } catch (const MaruError &) {
        // What is on screen cannot be read back: the draft is offered.
    }
    if (same) {
        drafts.remove(identity);
        return false;
    }
    if (!Dialogs::current().askYesNo(QStringLiteral("저장하지 않은 답안이 있습니다. 불러오시겠습니까?"), QStringLiteral("확인"))) {
        try {
            drafts.moveAside(identity);
        } catch (const MaruError &) {
            // It stays where it is and is offered again next time; nothing is lost.
        }
        return false;
    }
    AnswerSheet::readAnswer(draft->packet, cdEditor);
    ShowAnswer();
    FTitle = draft->title;
    // Not on the server yet: closing asks to save it.
    FModified = true;
    return true;
}
