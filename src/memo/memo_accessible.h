#pragma once

#include <QString>

#include <string_view>

class QAccessibleEvent;
class QObject;

// The notices a MemoEdit sends to assistive technology, all in one place, for any object: this
// knows nothing of the widget. Each does nothing while nothing listens; a listener can keep a copy
// of the text by applying them in order.
bool AccessibilityListens();
// Hands every notice to receiver instead of to Qt, which passes them on only while assistive
// technology is active; null gives them back to Qt. For tests, which have none.
using AccessibilityReceiver = void (*)(QAccessibleEvent* notice);
void ReceiveAccessibilityNotices(AccessibilityReceiver receiver);
// The selection went from [oldAnchor, oldCaret] to [anchor, caret] (either end may come first):
// tells that the caret moved, if it did, and that the selected range changed, if it did and was
// or is not empty.
void AnnounceSelection(QObject* memo, qsizetype oldAnchor, qsizetype oldCaret, qsizetype anchor,
                       qsizetype caret);
// [pos, pos + removed) held removed and now holds inserted.
void AnnounceEdit(QObject* memo, qsizetype pos, std::u16string_view removed,
                  std::u16string_view inserted);
// The whole text was replaced.
void AnnounceWholeText(QObject* memo, const QString& oldText, const QString& newText);
// The text became read-only, or editable again.
void AnnounceReadOnlyChanged(QObject* memo);
