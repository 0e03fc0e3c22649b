/*
 * Keeps one QUndoStack per page, made when first needed, plus the last known marks of each page,
 * which every command reads and writes by reference. changed() turns a new marks list into a
 * command holding the marks before and after it. The stack's push runs the command's first redo,
 * which only records the marks. Later undo and redo write the map and call the apply callback so
 * the board follows.
 */
#include "teacher/MarkHistory.h"

#include <QUndoCommand>

namespace {

class MarksChange : public QUndoCommand {
public:
    MarksChange(int page, QList<MarkRecord> before, QList<MarkRecord> after, std::map<int, QList<MarkRecord>> &marks,
                const MarkHistory::Apply &apply, const QString &what, int burst)
        : QUndoCommand(what)
        , m_burst(burst > 0 ? burst : -1)
        , m_page(page)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_marks(marks)
        , m_apply(apply)
    {
    }

    void redo() override
    {
        m_marks[m_page] = m_after;
        // The first redo is the change the teacher just made: the board already shows it.
        if (m_done)
            m_apply(m_page, m_after);
        m_done = true;
    }
    void undo() override
    {
        m_marks[m_page] = m_before;
        m_apply(m_page, m_before);
    }
    // An id of -1 stops QUndoStack from merging, while a positive burst lets the next push with
    // the same id merge into the top command.
    int id() const override { return m_burst; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // The next change of the same burst: one step from before the first to after the last.
        m_after = static_cast<const MarksChange *>(other)->m_after;
        return true;
    }

private:
    int m_burst;
    int m_page;
    QList<MarkRecord> m_before;
    QList<MarkRecord> m_after;
    std::map<int, QList<MarkRecord>> &m_marks;
    const MarkHistory::Apply &m_apply;
    bool m_done = false;
};

} // namespace

MarkHistory::MarkHistory(Apply apply)
    : m_apply(std::move(apply))
{
}

MarkHistory::~MarkHistory() = default;

QUndoStack *MarkHistory::stack(int page)
{
    auto &s = m_stacks[page];
    if (!s)
        s = std::make_unique<QUndoStack>();
    return s.get();
}

void MarkHistory::pageShown(int page, const QList<MarkRecord> &marks)
{
    m_marks[page] = marks;
}

void MarkHistory::changed(int page, const QList<MarkRecord> &marks, const QString &what, int burst)
{
    // A page never shown reads as having no marks. An unchanged list adds no step, so no empty
    // step can be undone.
    const QList<MarkRecord> before = m_marks[page];
    if (before == marks)
        return;
    stack(page)->push(new MarksChange(page, before, marks, m_marks, m_apply, what, burst));
}

bool MarkHistory::canUndo(int page) const
{
    const auto it = m_stacks.find(page);
    return it != m_stacks.end() && it->second->canUndo();
}

bool MarkHistory::canRedo(int page) const
{
    const auto it = m_stacks.find(page);
    return it != m_stacks.end() && it->second->canRedo();
}

void MarkHistory::undo(int page)
{
    if (canUndo(page))
        stack(page)->undo();
}

void MarkHistory::redo(int page)
{
    if (canRedo(page))
        stack(page)->redo();
}

void MarkHistory::setClean()
{
    for (auto &[page, s] : m_stacks)
        s->setClean();
}

// A page without a stack has had no change and counts as clean.
bool MarkHistory::isClean() const
{
    for (const auto &[page, s] : m_stacks)
        if (!s->isClean())
            return false;
    return true;
}
