#pragma once

#include "manuscript/DraftDebounce.h"
#include "records/Drafts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// What both workspaces do with their draft file: written a few seconds after the last change
// (and every few seconds while the changes go on, DraftDebounce) and at once before a save,
// removed after a save the server accepted, offered once when the same answer or correction
// opens again, and set aside (never deleted) when it cannot be used.
//
// One copy keeps the draft of an answer or correction. At start the workspace claims it:
// another running copy of the program that has it open keeps it (this workspace then opens
// read-only and writes, offers and removes nothing); an earlier workspace of this same program
// on it hands it over (what it had not written yet is written first, so the new workspace
// offers it) and keeps no draft from then on.
//
// The workspace says what a draft holds and what counts as the same as what it loaded.
class DraftKeeper : public QObject {
public:
    struct Texts {
        QString question;      // the restore question
        QString setAside;      // told after a damaged or foreign draft, before where it went
        QString notKept;       // told once after a draft could not be written
        QString openElsewhere; // told when another running copy has it open
    };
    static constexpr int kDelayMs = int(DraftDebounce::kQuietMs);
    static constexpr int kMaxWaitMs = int(DraftDebounce::kMaxWaitMs);
    // Milliseconds of a steady clock; tests give their own.
    using Clock = std::function<qint64()>;

    // build gives the draft to write now, or nothing when the workspace keeps none (locked).
    DraftKeeper(QObject *parent, Texts texts, std::function<DraftIdentity()> identity,
        std::function<std::optional<Draft>()> build, Clock clock = {});
    ~DraftKeeper() override;

    enum class Claim {
        Mine,          // this workspace keeps the draft
        OpenElsewhere, // another running copy does: open read-only, with texts.openElsewhere
        NoDrafts,      // the drafts folder is refused (told): the workspace keeps none
    };
    // At start, before offer(). Later calls give the same answer. Shows the notice of a refused
    // folder; the caller tells texts.openElsewhere (and makes the workspace read-only).
    Claim claim();

    const Texts &texts() const { return m_texts; }
    QTimer *timer() const { return m_timer; }
    // A change: the draft is due kDelayMs after the last one, kMaxWaitMs after the first one
    // not yet written at the latest.
    void schedule();
    // Writes the draft now (what the timer does). A failure is told once, never raised.
    void writeNow();
    // The draft right before a save. A failure is passed over: the save is what keeps the work.
    void keep(const Draft &draft);
    // The save of what keep() kept was accepted: the draft goes, unless there were changes
    // since keep() (typed while the save was on its way), which stay due.
    void saved();
    // The draft goes, whatever it holds.
    void drop();

    // At start: the kept draft, when there is one that differs from what was loaded and the
    // user wants it back. check raises MaruError for a draft that cannot be used (then it is
    // set aside with a notice); same tells whether it equals what was loaded (then it is
    // removed; an error there counts as different). No moves it aside.
    std::optional<Draft> offer(
        const std::function<void(const Draft &)> &check, const std::function<bool(const Draft &)> &same);

private:
    enum class State { Unclaimed, Mine, Elsewhere, NoDrafts, HandedOver };
    bool mine();
    void handOver(DraftKeeper &next);

    Texts m_texts;
    std::function<DraftIdentity()> m_identity;
    std::function<std::optional<Draft>()> m_build;
    Clock m_clock;
    QTimer *m_timer;
    QTimer *m_refresh;
    DraftDebounce m_debounce;
    State m_state = State::Unclaimed;
    QString m_lockPath;
    std::unique_ptr<DraftLock> m_lock;
    quint64 m_changes = 0;
    quint64 m_keptAt = 0;
    bool m_failed = false;
};
