// When a workspace writes its draft, what it tells the user when it cannot, and which of two
// workspaces on one answer keeps it. The keeper runs on a clock the test sets.
#include "manuscript/DraftKeeper.h"
#include "TestSupport.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

TEST(DraftDebounce, DueAfterAPauseOrAfterTheLongestWait)
{
    using D = DraftDebounce;
    struct Case {
        const char *what;
        QList<qint64> changes; // times of the changes, none written in between
        qint64 due;
    };
    QList<qint64> steady; // a key every 150 ms for 8 s: no pause at all
    for (qint64 t = 0; t <= 8000; t += 150)
        steady << t;
    const Case cases[] = {
        {"one change", {1000}, 1000 + D::kQuietMs},
        {"two changes, then a pause", {0, 1000}, 1000 + D::kQuietMs},
        {"steady typing", steady, D::kMaxWaitMs},
        {"a change just before the longest wait", {0, D::kMaxWaitMs - 1}, D::kMaxWaitMs},
    };
    for (const Case &c : cases) {
        DraftDebounce d;
        for (const qint64 t : c.changes)
            d.changed(t);
        EXPECT_TRUE(d.pending()) << c.what;
        EXPECT_EQ(d.dueAt(), c.due) << c.what;
    }

    // Once written, the longest wait counts from the next change.
    DraftDebounce d;
    for (qint64 t = 0; t <= 5000; t += 150)
        d.changed(t);
    d.written();
    EXPECT_FALSE(d.pending());
    for (qint64 t = 5100; t <= 9000; t += 950)
        d.changed(t);
    EXPECT_EQ(d.dueAt(), 5100 + D::kMaxWaitMs);
    EXPECT_EQ(d.delay(12000), 0) << "never a negative wait";
}

class DraftKeeperTest : public ::testing::Test {
protected:
    DraftKeeperTest()
    {
        identity
            = {DraftKind::Answer, QStringLiteral("20260001"), QString(), QStringLiteral("http://x/a.xml")};
    }

    // A keeper whose draft holds `text` (what the workspace shows) and whose clock is `now`.
    std::unique_ptr<DraftKeeper> keeper(QString *text)
    {
        return std::make_unique<DraftKeeper>(
            nullptr,
            DraftKeeper::Texts{QStringLiteral("불러오시겠습니까?"), QStringLiteral("옮겨 두었습니다."),
                QStringLiteral("화면에 그대로 있습니다."), QStringLiteral("다른 창에서 열려 있습니다.")},
            [this] { return identity; },
            [this, text]() -> std::optional<Draft> {
                return Draft{identity, {}, text->toUtf8(), QString(), QString()};
            },
            [this] { return now; });
    }
    QByteArray kept() const
    {
        const auto d = Drafts().read(identity);
        return d ? d->packet : QByteArray("(none)");
    }

    DraftIdentity identity;
    qint64 now = 0;
    RecordingDialogs dialogs;
};

} // namespace

TEST_F(DraftKeeperTest, SteadyChangesAreWrittenWithinTheLongestWait)
{
    QString text;
    auto k = keeper(&text);
    // A key every 150 ms: the timer must come due by the longest wait, however often it is
    // started again.
    for (now = 0; now < DraftKeeper::kMaxWaitMs; now += 150) {
        k->schedule();
        ASSERT_TRUE(k->timer()->isActive());
        EXPECT_LE(now + k->timer()->interval(), DraftKeeper::kMaxWaitMs) << "at " << now << " ms";
    }
    // After a pause the quiet delay is enough.
    k->writeNow();
    now += 60000;
    k->schedule();
    EXPECT_EQ(k->timer()->interval(), DraftKeeper::kDelayMs);
}

// A draft that cannot be written keeps the one before it, and the user hears of it once, not at
// every pause; after a write that works, a new failure is told again.
TEST_F(DraftKeeperTest, AFullDiskIsToldOnceAndKeepsThePreviousDraft)
{
    testsupport::SmallDisk disk(Drafts::defaultFolder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system to fill: " << disk.why().toStdString();
    QString text = QStringLiteral("쓴 글");
    auto k = keeper(&text);
    ASSERT_EQ(k->claim(), DraftKeeper::Claim::Mine);
    k->writeNow();
    disk.fill();

    for (const char *typed : {"쓴 글 하나", "쓴 글 하나 둘", "쓴 글 하나 둘 셋"}) {
        text = QString::fromUtf8(typed);
        now += 1000;
        k->schedule();
        k->writeNow();
        EXPECT_EQ(kept(), QStringLiteral("쓴 글").toUtf8()) << typed;
    }
    ASSERT_EQ(dialogs.notices().size(), 1) << dialogs.notices().join('|').toStdString();
    EXPECT_TRUE(dialogs.notices().value(0).contains(QStringLiteral("저장 공간이 부족합니다")));
    EXPECT_TRUE(dialogs.notices().value(0).endsWith(QStringLiteral("화면에 그대로 있습니다.")));

    disk.empty();
    k->writeNow();
    EXPECT_EQ(kept(), text.toUtf8());
    disk.fill();
    text += QStringLiteral(" 넷");
    k->writeNow();
    EXPECT_EQ(dialogs.notices().size(), 2);
}

TEST_F(DraftKeeperTest, OnlyASaveOfEverythingRemovesTheDraft)
{
    QString text = QStringLiteral("보낸 글");
    auto k = keeper(&text);
    k->keep({identity, {}, text.toUtf8(), QString(), QString()});
    // Typed while the save was on its way.
    text += QStringLiteral(" 더");
    k->schedule();
    k->saved();
    EXPECT_EQ(kept(), QStringLiteral("보낸 글").toUtf8()) << "what the server lacks stays on disk";
    EXPECT_TRUE(k->timer()->isActive()) << "and the newer text is still due";
    k->writeNow();
    EXPECT_EQ(kept(), text.toUtf8());

    k->keep({identity, {}, text.toUtf8(), QString(), QString()});
    k->saved();
    EXPECT_FALSE(QFileInfo::exists(Drafts().pathOf(identity)));
}

// A later workspace of the same program on the same answer takes the draft over; the earlier
// one, hidden under it, writes nothing from then on.
TEST_F(DraftKeeperTest, ALaterWorkspaceTakesTheDraftOver)
{
    QString first = QStringLiteral("먼저 연 창");
    auto earlier = keeper(&first);
    ASSERT_EQ(earlier->claim(), DraftKeeper::Claim::Mine);
    earlier->schedule(); // not written yet

    QString second = QStringLiteral("나중 창");
    auto later = keeper(&second);
    ASSERT_EQ(later->claim(), DraftKeeper::Claim::Mine);
    EXPECT_EQ(kept(), first.toUtf8()) << "what the earlier one had not written, written for the later one";
    EXPECT_FALSE(earlier->timer()->isActive());

    earlier->writeNow();
    earlier->drop();
    EXPECT_EQ(kept(), first.toUtf8()) << "the earlier one neither writes nor removes";
    earlier.reset();
    later->writeNow();
    EXPECT_EQ(kept(), second.toUtf8());
    EXPECT_TRUE(QFileInfo::exists(Drafts().lockPathOf(identity))) << "the lock went over with the draft";
    later.reset();
    EXPECT_FALSE(QFileInfo::exists(Drafts().lockPathOf(identity)));
}

TEST_F(DraftKeeperTest, AnotherCopysDraftIsNeverTouched)
{
    Drafts().write({identity, {}, "다른 프로그램의 글", QString(), QString()});
    // Another copy holds the lock.
    DraftLock other(Drafts().lockPathOf(identity));
    ASSERT_EQ(other.tryLock(), DraftLock::Result::Held);

    QString text = QStringLiteral("여기서 쓴 글");
    auto k = keeper(&text);
    EXPECT_EQ(k->claim(), DraftKeeper::Claim::OpenElsewhere);
    k->schedule();
    k->writeNow();
    k->keep({identity, {}, text.toUtf8(), QString(), QString()});
    k->saved();
    k->drop();
    EXPECT_FALSE(k->offer([](const Draft &) {}, [](const Draft &) { return false; }));
    EXPECT_EQ(kept(), QByteArray("다른 프로그램의 글"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the workspace tells, not the keeper";
}

TEST_F(DraftKeeperTest, ALinkedDraftsFolderIsToldOnceAndKeepsNothing)
{
    QTemporaryDir shared;
    const QString folder = Drafts::defaultFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    ASSERT_TRUE(QFile::link(shared.path(), folder));
    QString text = QStringLiteral("글");
    auto k = keeper(&text);
    EXPECT_EQ(k->claim(), DraftKeeper::Claim::NoDrafts);
    for (int i = 0; i < 3; ++i) {
        k->schedule();
        k->writeNow();
    }
    ASSERT_EQ(dialogs.notices().size(), 1);
    EXPECT_TRUE(dialogs.notices().value(0).contains(QStringLiteral("링크")))
        << dialogs.notices().value(0).toStdString();
    EXPECT_TRUE(QDir(shared.path()).isEmpty()) << "no draft and no lock in the linked folder";
}
