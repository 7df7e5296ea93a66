/*
 * Turns key events into editor commands by searching one table of bindings, and decides which keys
 * type text and which are withheld from the window's shortcuts. The functions keep no state: their
 * answers rest on the event, the table and the read-only flag passed in. For one key press the
 * control may ask twice, first whether to claim it from the shortcuts, then which command it
 * carries. Only a key without a command is considered as text.
 */
#include "memo/memo_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

namespace {
using C = EditorCommand;

// A key binding: a standard key, or a plain key whose modifiers lie within allowed. Claimed keys
// are taken from the window's shortcuts. The first matching row wins.
struct KeyBinding
{
    // UnknownKey marks a plain row; key and allowed are read only in such a row.
    QKeySequence::StandardKey standard;
    int key;
    Qt::KeyboardModifiers allowed;
    KeyCommand command;
    bool claimed;
};

constexpr KeyBinding Standard(QKeySequence::StandardKey key, C command, bool select = false,
                              bool claimed = false)
{
    return {key, 0, {}, {command, select}, claimed};
}
// Plain rows neither select nor claim their key.
constexpr KeyBinding Plain(int key, Qt::KeyboardModifiers allowed, C command)
{
    return {QKeySequence::UnknownKey, key, allowed, {command, false}, false};
}
constexpr bool Select = true;
constexpr bool Claimed = true;

// Rows without Claimed leave their key to a window shortcut that uses it. Backspace, Return and
// Enter need rows because the text they carry is a control character, which TypesText turns down.
const KeyBinding Bindings[] = {
    Standard(QKeySequence::MoveToNextChar, C::Right),
    Standard(QKeySequence::MoveToPreviousChar, C::Left),
    Standard(QKeySequence::MoveToNextWord, C::WordRight, false, Claimed),
    Standard(QKeySequence::MoveToPreviousWord, C::WordLeft, false, Claimed),
    Standard(QKeySequence::MoveToNextLine, C::Down),
    Standard(QKeySequence::MoveToPreviousLine, C::Up),
    Standard(QKeySequence::MoveToNextPage, C::PageDown),
    Standard(QKeySequence::MoveToPreviousPage, C::PageUp),
    Standard(QKeySequence::MoveToStartOfLine, C::LineStart),
    Standard(QKeySequence::MoveToEndOfLine, C::LineEnd),
    Standard(QKeySequence::MoveToStartOfDocument, C::DocStart, false, Claimed),
    Standard(QKeySequence::MoveToEndOfDocument, C::DocEnd, false, Claimed),
    Standard(QKeySequence::SelectNextChar, C::Right, Select),
    Standard(QKeySequence::SelectPreviousChar, C::Left, Select),
    Standard(QKeySequence::SelectNextWord, C::WordRight, Select),
    Standard(QKeySequence::SelectPreviousWord, C::WordLeft, Select),
    Standard(QKeySequence::SelectNextLine, C::Down, Select),
    Standard(QKeySequence::SelectPreviousLine, C::Up, Select),
    Standard(QKeySequence::SelectNextPage, C::PageDown, Select),
    Standard(QKeySequence::SelectPreviousPage, C::PageUp, Select),
    Standard(QKeySequence::SelectStartOfLine, C::LineStart, Select),
    Standard(QKeySequence::SelectEndOfLine, C::LineEnd, Select),
    Standard(QKeySequence::SelectStartOfDocument, C::DocStart, Select),
    Standard(QKeySequence::SelectEndOfDocument, C::DocEnd, Select),
    Standard(QKeySequence::SelectAll, C::SelectAll, false, Claimed),
    Standard(QKeySequence::Copy, C::Copy, false, Claimed),
    Standard(QKeySequence::Cut, C::Cut, false, Claimed),
    Standard(QKeySequence::Paste, C::Paste, false, Claimed),
    Standard(QKeySequence::Undo, C::Undo, false, Claimed),
    Standard(QKeySequence::Redo, C::Redo, false, Claimed),
    Standard(QKeySequence::DeleteStartOfWord, C::DeleteWordLeft),
    Standard(QKeySequence::DeleteEndOfWord, C::DeleteWordRight),
    Plain(Qt::Key_Backspace, Qt::ShiftModifier, C::DeleteCharLeft),
    Standard(QKeySequence::Delete, C::DeleteCharRight, false, Claimed),
    Plain(Qt::Key_Return, Qt::KeyboardModifierMask, C::NewLine),
    Plain(Qt::Key_Enter, Qt::KeyboardModifierMask, C::NewLine),
};

bool Matches(const KeyBinding& b, const QKeyEvent& e)
{
    if (b.standard != QKeySequence::UnknownKey)
        return e.matches(b.standard);
    // One modifier outside allowed rules the row out: Backspace matches with Shift but not with
    // Ctrl. The full mask on Return and Enter lets through every modifier, including the one that
    // marks the keypad.
    return e.key() == b.key && !(e.modifiers() & ~b.allowed);
}

// The result points into the static table, so it stays valid; null means that no row matches.
const KeyBinding* Find(const QKeyEvent& e)
{
    const auto it = std::find_if(std::begin(Bindings), std::end(Bindings),
                                 [&e](const KeyBinding& b) { return Matches(b, e); });
    return it == std::end(Bindings) ? nullptr : it;
}
} // namespace

std::optional<KeyCommand> CommandOfKey(const QKeyEvent& e)
{
    if (const KeyBinding* b = Find(e))
        return b->command;
    return std::nullopt;
}

bool TypesText(const QKeyEvent& e)
{
    const QString text = e.text();
    // The test is made on UTF-16 units, and both halves of a surrogate pair pass it. One control
    // character rejects the whole string, so Tab is not typed.
    return !text.isEmpty() && !(e.modifiers() & Qt::ControlModifier) &&
           std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

bool ClaimsShortcut(const QKeyEvent& e, bool readOnly)
{
    // Claiming printable keys keeps a single-letter shortcut from taking what the user types; a
    // read-only control leaves them to the window.
    if (TypesText(e))
        return !readOnly;
    // Each row is tried, not just the first match, so a claimed row counts wherever it stands.
    // Read-only, the Paste key is left to the window, while the Copy key is still claimed, since
    // copying edits nothing.
    return std::any_of(std::begin(Bindings), std::end(Bindings), [&](const KeyBinding& b) {
        return b.claimed && !(readOnly && EditsText(b.command.command)) && Matches(b, e);
    });
}
