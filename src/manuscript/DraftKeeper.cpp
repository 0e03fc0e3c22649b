#include "manuscript/DraftKeeper.h"

#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"

#include <QHash>
#include <QTimer>

#include <chrono>

namespace {

// The workspaces of this program that keep a draft, by the path of its lock: a later workspace
// on the same answer or correction takes the draft over from an earlier one.
QHash<QString, DraftKeeper *> &keepers()
{
    static QHash<QString, DraftKeeper *> map;
    return map;
}

qint64 steadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

DraftKeeper::DraftKeeper(QObject *parent, Texts texts, std::function<DraftIdentity()> identity,
    std::function<std::optional<Draft>()> build, Clock clock)
    : QObject(parent)
    , m_texts(std::move(texts))
    , m_identity(std::move(identity))
    , m_build(std::move(build))
    , m_clock(clock ? std::move(clock) : Clock(steadyNow))
    , m_timer(new QTimer(this))
    , m_refresh(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { guarded([&] { writeNow(); }); });
    m_refresh->setInterval(DraftLock::kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (m_lock)
            m_lock->refresh();
    });
}

DraftKeeper::~DraftKeeper()
{
    if (!m_lockPath.isEmpty() && keepers().value(m_lockPath) == this)
        keepers().remove(m_lockPath);
}

DraftKeeper::Claim DraftKeeper::claim()
{
    switch (m_state) {
    case State::Mine:
        return Claim::Mine;
    case State::Elsewhere:
    case State::HandedOver:
        return Claim::OpenElsewhere;
    case State::NoDrafts:
        return Claim::NoDrafts;
    case State::Unclaimed:
        break;
    }
    const Drafts drafts;
    try {
        drafts.prepareFolder();
    } catch (const DraftsFolderError &e) {
        m_state = State::NoDrafts;
        m_failed = true;
        ShowNotice(e.message() + QLatin1Char('\n') + m_texts.notKept);
        return Claim::NoDrafts;
    } catch (const MaruError &) {
        // No folder yet (a full disk, say): the lock cannot be made, and the writes will try
        // again and tell.
    }
    if (drafts.folder().isEmpty()) {
        // No place for drafts on this system: the first write says so.
        m_state = State::Mine;
        return Claim::Mine;
    }
    m_lockPath = drafts.lockPathOf(m_identity());
    if (DraftKeeper *earlier = keepers().value(m_lockPath)) {
        earlier->handOver(*this);
    } else {
        auto lock = std::make_unique<DraftLock>(m_lockPath);
        switch (lock->tryLock()) {
        case DraftLock::Result::Held:
            m_lock = std::move(lock);
            break;
        case DraftLock::Result::HeldElsewhere:
            m_state = State::Elsewhere;
            return Claim::OpenElsewhere;
        case DraftLock::Result::NotPossible:
            // Nothing to go by (no room even for the lock): a kept draft must still be offered.
            break;
        }
    }
    keepers().insert(m_lockPath, this);
    m_state = State::Mine;
    m_refresh->start();
    return Claim::Mine;
}

void DraftKeeper::handOver(DraftKeeper &next)
{
    // What this workspace has not written yet goes into the draft first: the new workspace
    // offers it.
    if (m_debounce.pending())
        writeNow();
    m_timer->stop();
    m_refresh->stop();
    next.m_lock = std::move(m_lock);
    m_state = State::HandedOver;
    keepers().remove(m_lockPath);
}

bool DraftKeeper::mine()
{
    if (m_state == State::Unclaimed)
        claim();
    return m_state == State::Mine;
}

void DraftKeeper::schedule()
{
    ++m_changes;
    const qint64 now = m_clock();
    m_debounce.changed(now);
    m_timer->start(int(m_debounce.delay(now)));
}

void DraftKeeper::writeNow()
{
    m_timer->stop();
    m_debounce.written();
    try {
        // A locked workspace keeps none, and claims none.
        const std::optional<Draft> draft = m_build();
        if (!draft || !mine())
            return;
        Drafts().write(*draft);
        m_failed = false;
    } catch (const MaruError &e) {
        // Told once, not at every change; the draft written before stays as it was, and the
        // work on screen is untouched.
        if (!m_failed)
            ShowNotice(e.message() + QLatin1Char('\n') + m_texts.notKept);
        m_failed = true;
    }
}

void DraftKeeper::keep(const Draft &draft)
{
    m_timer->stop();
    m_debounce.written();
    m_keptAt = m_changes;
    if (!mine())
        return;
    try {
        Drafts().write(draft);
    } catch (const MaruError &) {
        // The save goes on: it is what keeps the work.
    }
}

void DraftKeeper::saved()
{
    // Changes typed while the save was on its way are not on the server: they stay due.
    if (m_changes == m_keptAt)
        drop();
}

void DraftKeeper::drop()
{
    m_timer->stop();
    m_debounce.written();
    if (mine())
        Drafts().remove(m_identity());
}

std::optional<Draft> DraftKeeper::offer(
    const std::function<void(const Draft &)> &check, const std::function<bool(const Draft &)> &same)
{
    if (!mine())
        return std::nullopt;
    const Drafts drafts;
    const DraftIdentity identity = m_identity();
    std::optional<Draft> draft;
    try {
        draft = drafts.read(identity);
        if (!draft)
            return std::nullopt;
        check(*draft);
    } catch (const MaruError &e) {
        // A draft that cannot be used is never deleted: it is renamed beside the others, and
        // the user is told where it went.
        QString where;
        try {
            where = drafts.moveAside(identity);
        } catch (const MaruError &aside) {
            where = aside.message();
        }
        ShowNotice(e.message() + QLatin1Char('\n') + m_texts.setAside + QLatin1Char('\n') + where);
        return std::nullopt;
    }

    bool equal = false;
    try {
        equal = same(*draft);
    } catch (const MaruError &) {
        // What was loaded cannot be read back: the draft is offered.
    }
    if (equal) {
        drafts.remove(identity);
        return std::nullopt;
    }
    if (!Dialogs::current().askYesNo(m_texts.question, QStringLiteral("확인"))) {
        try {
            drafts.moveAside(identity);
        } catch (const MaruError &) {
            // It stays where it is and is offered again next time; nothing is lost.
        }
        return std::nullopt;
    }
    return draft;
}
