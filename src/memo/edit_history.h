#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The undo and redo history of a text, without Qt. It records what each edit replaced; the
// control applies the steps it hands back.

enum class EditKind { Typing, Other };

// [pos, pos + removed.size()) was replaced by inserted. A long insert is not kept twice:
// insertedInText gives its length instead, and undo reads it from the text, where it stands until
// the step is undone.
struct EditStep
{
    int64_t pos;
    std::u16string removed;
    std::u16string inserted;
    EditKind kind;
    int64_t insertedInText = 0;
};

class EditHistory
{
  public:
    // Records a user edit and forgets what could be redone. Typing that continues a run of
    // typing at the end of the last step joins that step, so that one undo takes back the run.
    // A typing edit starts or continues a run; any other edit ends it.
    void Record(EditStep step);
    // The next typing starts a new step: the caret or selection was moved in between.
    void EndTypingRun() { typingRun_ = false; }

    // Moves the newest step to the other history and returns it for the caller to apply, undone
    // or redone; null when there is none. A step taken ends a run of typing.
    EditStep* TakeUndo() { return Take(undo_, redo_); }
    EditStep* TakeRedo() { return Take(redo_, undo_); }

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Clear();

  private:
    EditStep* Take(std::vector<EditStep>& from, std::vector<EditStep>& to);

    std::vector<EditStep> undo_;
    std::vector<EditStep> redo_;
    bool typingRun_ = false;
};
