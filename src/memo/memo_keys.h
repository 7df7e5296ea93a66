#pragma once

#include <optional>

class QKeyEvent;

// What a key asks of the control.
enum class EditorCommand {
    // Caret moves; with select they extend the selection.
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    DocStart,
    DocEnd,
    // Commands; from Cut on, every command edits the text.
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    // Deletions: the selection if there is one, else what the name says.
    DeleteWordLeft,
    DeleteWordRight,
    DeleteCharLeft,
    DeleteCharRight,
    NewLine
};

constexpr bool IsCaretMove(EditorCommand c)
{
    return c <= EditorCommand::DocEnd;
}

// The commands a read-only control refuses.
constexpr bool EditsText(EditorCommand c)
{
    return c >= EditorCommand::Cut;
}

struct KeyCommand
{
    EditorCommand command;
    bool select;
};

// The command bound to a key press; none for other keys (printable text is typed instead).
std::optional<KeyCommand> CommandOfKey(const QKeyEvent& e);
// Text that a key press types: printable, and not with Ctrl held.
bool TypesText(const QKeyEvent& e);
// Keys the control handles itself, which the window's shortcuts must not take; a read-only
// control claims no key that edits.
bool ClaimsShortcut(const QKeyEvent& e, bool readOnly);
