#pragma once

#include "records/Drafts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

// What both workspaces do with their draft file: written a few seconds after the last change
// and at once before a save, removed after a save the server accepted, offered once when the
// same answer or correction opens again, and set aside (never deleted) when it cannot be used.
// The workspace says what a draft holds and what counts as the same as what it loaded.
class DraftKeeper : public QObject {
public:
    struct Texts {
        QString question;  // the restore question
        QString setAside;  // told after a damaged or foreign draft, before where it went
        QString notKept;   // told once after a draft could not be written
    };
    static constexpr int kDelayMs = 3000;

    // build gives the draft to write now, or nothing when the workspace keeps none (locked).
    DraftKeeper(QObject *parent, Texts texts, std::function<DraftIdentity()> identity,
                std::function<std::optional<Draft>()> build);

    QTimer *timer() const { return m_timer; }
    // A change: the draft is written kDelayMs after the last one.
    void schedule();
    // Writes the draft now (what the timer does). A failure is told once, never raised.
    void writeNow();
    // The draft right before a save. A failure is passed over: the save is what keeps the work.
    void keep(const Draft &draft);
    // The save was accepted.
    void drop();

    // At start: the kept draft, when there is one that differs from what was loaded and the
    // user wants it back. check raises MaruError for a draft that cannot be used (then it is
    // set aside with a notice); same tells whether it equals what was loaded (then it is
    // removed; an error there counts as different). No moves it aside.
    std::optional<Draft> offer(const std::function<void(const Draft &)> &check,
                               const std::function<bool(const Draft &)> &same);

private:
    Texts m_texts;
    std::function<DraftIdentity()> m_identity;
    std::function<std::optional<Draft>()> m_build;
    QTimer *m_timer;
    bool m_failed = false;
};
