// Whether a kept correction draft shows anything the downloaded correction does not.
#include "DemoData.h"
#include "TestSupport.h"
#include "platform/DataPacket.h"
#include "teacher/CorrectionDraft.h"

#include <functional>

namespace {

// Each case works on its own Edit: the records taken over from the download, plus the overall
// comment and scores that the takeover hands back. buildUploadSet later turns all three into the
// upload set.
struct Edit {
    RecordSet working;
    QString overall;
    ScoreValues scores;

    // A page as the workspace shows it, changed and stored back.
    void page(int n, const std::function<void(PageRecords &)> &change)
    {
        // The page is restored by the page number it was given, but stored at n - 1. So page(1, …)
        // round-trips the first page, which storePage addresses as index 0.
        PageRecords p = CorrectionRecords::restorePage(working, n);
        change(p);
        CorrectionRecords::storePage(working, n - 1, p.marks, p.comment);
    }
};

} // namespace

// Every case takes a fresh copy of the download, makes one change, builds the upload set and reads
// it back through a packet. The cases marked same are changes the view must ignore: record order,
// an empty page, a trailing line break, and a 생각표's stored text.
TEST(CorrectionDraft, ADraftDiffersOnlyByWhatTheTeacherSees)
{
    const RecordSet downloaded = DataPacket::read(DemoData::gridCorrection());
    struct Case {
        const char *what;
        std::function<void(Edit &)> change;
        bool same;
    };
    const Case cases[] = {
        {"saved again unchanged", [](Edit &) {}, true},
        {"page 1 stored again (its records move to the end)", [](Edit &e) { e.page(1, [](PageRecords &) {}); }, true},
        {"an empty page stored", [](Edit &e) { e.page(2, [](PageRecords &) {}); }, true},
        {"overall comment without its last line break", [](Edit &e) { e.overall.chop(2); }, true},
        {"a mark moved by one pixel", [](Edit &e) { e.page(1, [](PageRecords &p) { p.marks[0].Left += 1; }); }, false},
        {"a number mark's text", [](Edit &e) { e.page(3, [](PageRecords &p) { p.marks[2].Strings += QStringLiteral("!"); }); }, false},
        // The board draws a 생각표 with its sign whatever its record says.
        {"a 생각표's stored text", [](Edit &e) { e.page(3, [](PageRecords &p) { p.marks[0].Strings.clear(); }); }, true},
        {"a mark removed", [](Edit &e) { e.page(3, [](PageRecords &p) { p.marks.removeLast(); }); }, false},
        {"a mark on an empty page", [](Edit &e) {
             e.page(2, [](PageRecords &p) { p.marks.append(MarkRecord{10, 10, 40, 40, 10, QStringLiteral("굴림체"), 255, {}, 7, 1, {}}); });
         }, false},
        {"a page comment", [](Edit &e) { e.page(1, [](PageRecords &p) { p.comment += QStringLiteral("더"); }); }, false},
        {"a comment on an empty page", [](Edit &e) { e.page(2, [](PageRecords &p) { p.comment = QStringLiteral("둘째"); }); }, false},
        {"the overall comment", [](Edit &e) { e.overall += QStringLiteral("더"); }, false},
        {"a score", [](Edit &e) { e.scores.p[1] = QStringLiteral("16"); }, false},
        {"the deduction", [](Edit &e) { e.scores.deduction = !e.scores.deduction; }, false},
    };
    // Only pages 1 and 3 of the download carry anything. Page 2 is therefore absent from the view,
    // and the cases that store it empty must leave the view equal.
    const CorrectionDraft::View loaded = CorrectionDraft::viewOf(downloaded);
    ASSERT_EQ(loaded.pages.keys(), (QList<int>{1, 3}));
    for (const Case &c : cases) {
        // A new Edit per case keeps one case's change from reaching the next.
        Edit e;
        const auto summary = CorrectionRecords::takeOver(downloaded, e.working);
        // The seeded download carries an overall comment. The cases that chop or extend it depend
        // on its being there.
        ASSERT_TRUE(summary && summary->overallComment);
        e.overall = *summary->overallComment;
        e.scores = summary->scores;
        c.change(e);
        RecordSet upload;
        CorrectionRecords::buildUploadSet(e.working, upload, e.overall, e.scores);
        // What the draft file carries: the packet the save would send, read back.
        const RecordSet draft = DataPacket::read(DataPacket::write(upload));
        // On failure the case's description is streamed, naming which change the view judged
        // wrongly.
        EXPECT_EQ(CorrectionDraft::viewOf(draft) == loaded, c.same) << c.what;
    }
    // A set with no records at all must compare equal to a default-constructed View.
    EXPECT_TRUE(CorrectionDraft::viewOf(CorrectionRecords::newSet()) == CorrectionDraft::View{})
        << "nothing downloaded shows nothing";
}

// pointAfterOpening is checked for each way the total can be sourced, once with the seeded
// correction and once with no records. For example, Source::Sheet over an empty set turns the
// launch's "77" into "0", while Source::Launch keeps it.
TEST(CorrectionDraft, ThePointBoxAsOpeningLeavesIt)
{
    using Source = ScoreSheet::TotalSource;
    const RecordSet seeded = DataPacket::read(DemoData::gridCorrection()); // deduction ticked
    const RecordSet none = CorrectionRecords::newSet();
    const struct {
        const RecordSet &set;
        Source source;
        const char *launch;
        const char *opened;
    } cases[] = {
        // Without a flag: the launch's point, recalculated as the loaded deduction ticks.
        {seeded, Source::Launch, "0", DemoData::kGridCorrectionPoint},
        {none, Source::Launch, "77", "77"},
        // The sheet in use: the sheet's total, whatever the launch said.
        {seeded, Source::Sheet, "0", DemoData::kGridCorrectionPoint},
        {none, Source::Sheet, "77", "0"},
        // A typed total: the launch's point stays.
        {seeded, Source::Typed, "64", "64"},
        {none, Source::Typed, "77", "77"},
    };
    // The source is streamed as an int, together with the launch text, so a failing row can be
    // told apart from the others.
    for (const auto &c : cases)
        EXPECT_EQ(CorrectionDraft::pointAfterOpening(c.set, QString::fromLatin1(c.launch), c.source),
                  QString::fromLatin1(c.opened))
            << int(c.source) << " " << c.launch;
}
