#pragma once

#include <QtGlobal>

#include <algorithm>

// When the draft of a workspace is due: kQuietMs after the last change, but never later than
// kMaxWaitMs after the first change not yet written. So a pause is kept soon, and steady typing
// with no pause at all is kept every kMaxWaitMs: a crash at any moment loses at most that much.
// Times are milliseconds of a steady clock, given by the caller.
class DraftDebounce {
public:
    static constexpr qint64 kQuietMs = 3000;
    static constexpr qint64 kMaxWaitMs = 5000;
    static_assert(kQuietMs <= kMaxWaitMs);

    void changed(qint64 now)
    {
        if (!m_pending)
            m_first = now;
        m_pending = true;
        m_last = now;
    }
    // The draft was written (or there is nothing to write any more).
    void written() { m_pending = false; }
    bool pending() const { return m_pending; }
    // When the draft is due; meaningful while pending().
    qint64 dueAt() const { return std::min(m_last + kQuietMs, m_first + kMaxWaitMs); }
    qint64 delay(qint64 now) const { return std::max<qint64>(0, dueAt() - now); }

private:
    bool m_pending = false;
    qint64 m_first = 0;
    qint64 m_last = 0;
};
