/*
 * Undo and redo are two stacks that steps move between, with a flag telling whether the next
 * typing may extend the newest undo step.
 */
#include "memo/edit_history.h"

#include <utility>

void EditHistory::Record(EditStep step)
{
    redo_.clear();
    EditStep* last = undo_.empty() ? nullptr : &undo_.back();
    // After "abc" typed at 5, typing at 8 joins it; typing that replaces a selection does not.
    const bool joins = step.kind == EditKind::Typing && typingRun_ && step.removed.empty() &&
                       last && last->kind == EditKind::Typing && last->removed.empty() &&
                       last->pos + int64_t(last->inserted.size()) == step.pos;
    typingRun_ = step.kind == EditKind::Typing;
    if (joins)
        last->inserted += step.inserted;
    else
        undo_.push_back(std::move(step));
}

EditStep* EditHistory::Take(std::vector<EditStep>& from, std::vector<EditStep>& to)
{
    if (from.empty())
        return nullptr;
    typingRun_ = false;
    to.push_back(std::move(from.back()));
    from.pop_back();
    // Points into the vector, so it holds only until that history changes.
    return &to.back();
}

void EditHistory::Clear()
{
    undo_.clear();
    redo_.clear();
    typingRun_ = false;
}
