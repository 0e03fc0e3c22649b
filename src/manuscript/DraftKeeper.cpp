#include "manuscript/DraftKeeper.h"

#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/MaruError.h"

#include <QTimer>

DraftKeeper::DraftKeeper(QObject *parent, Texts texts, std::function<DraftIdentity()> identity,
                         std::function<std::optional<Draft>()> build)
    : QObject(parent)
    , m_texts(std::move(texts))
    , m_identity(std::move(identity))
    , m_build(std::move(build))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { guarded([&] { writeNow(); }); });
}

void DraftKeeper::schedule()
{
    m_timer->start();
}

void DraftKeeper::writeNow()
{
    m_timer->stop();
    try {
        const std::optional<Draft> draft = m_build();
        if (!draft)
            return;
        Drafts().write(*draft);
        m_failed = false;
    } catch (const MaruError &e) {
        // Told once, not at every pause; the work on screen is untouched.
        if (!m_failed)
            ShowNotice(e.message() + QLatin1Char('\n') + m_texts.notKept);
        m_failed = true;
    }
}

void DraftKeeper::keep(const Draft &draft)
{
    m_timer->stop();
    try {
        Drafts().write(draft);
    } catch (const MaruError &) {
        // The save goes on: it is what keeps the work.
    }
}

void DraftKeeper::drop()
{
    m_timer->stop();
    Drafts().remove(m_identity());
}

std::optional<Draft> DraftKeeper::offer(const std::function<void(const Draft &)> &check,
                                        const std::function<bool(const Draft &)> &same)
{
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
