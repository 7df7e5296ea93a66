/*
 * Turns changes of caret, selection, text and read-only state into Qt accessibility events. Each
 * announcement first checks that something listens, so that no event is built for nobody, then
 * builds its event on the stack and hands it to one sender, which picks the test receiver or Qt.
 */
#include "memo/memo_accessible.h"

#include "memo/utf16_qt.h"

#include <QAccessible>

#include <algorithm>

namespace {
AccessibilityReceiver receiverForTests = nullptr;

// Whether assistive technology is active, kept up to date by Qt: it is asked on every append, so
// it must cost no more than reading a flag.
class ActiveFlag : public QAccessible::ActivationObserver
{
  public:
    ActiveFlag() : active(QAccessible::isActive()) { QAccessible::installActivationObserver(this); }
    void accessibilityActiveChanged(bool isActive) override { active = isActive; }
    bool active;
};

bool AssistiveTechnologyActive()
{
    // Made on first use: the constructor takes the current state, and later changes arrive through
    // the observer.
    static ActiveFlag flag;
    return flag.active;
}

void Send(QAccessibleEvent& notice)
{
    // The event lives on the announcing function's stack, so a receiver must not keep the pointer.
    if (receiverForTests)
        receiverForTests(&notice);
    else
        QAccessible::updateAccessibility(&notice);
}
} // namespace

bool AccessibilityListens()
{
    return receiverForTests || AssistiveTechnologyActive();
}

void ReceiveAccessibilityNotices(AccessibilityReceiver receiver)
{
    receiverForTests = receiver;
}

void AnnounceSelection(QObject* memo, qsizetype oldAnchor, qsizetype oldCaret, qsizetype anchor,
                       qsizetype caret)
{
    if (!AccessibilityListens())
        return;
    if (caret != oldCaret) {
        QAccessibleTextCursorEvent notice(memo, int(caret));
        Send(notice);
    }
    const auto [oldStart, oldEnd] = std::minmax(oldAnchor, oldCaret);
    const auto [start, end] = std::minmax(anchor, caret);
    // With the ends put in order, swapping anchor and caret is no change of range. Collapsing 2 to
    // 5 onto 5 is told, since the old range was not empty; a bare caret going from 3 to 4 is not.
    if ((start != oldStart || end != oldEnd) && (start < end || oldStart < oldEnd)) {
        QAccessibleTextSelectionEvent notice(memo, int(start), int(end));
        Send(notice);
    }
}

void AnnounceEdit(QObject* memo, qsizetype pos, std::u16string_view removed,
                  std::u16string_view inserted)
{
    if (!AccessibilityListens())
        return;
    // The removal goes first, at the same pos: a listener's copy must lose the old text before the
    // new takes its place.
    if (!removed.empty()) {
        QAccessibleTextRemoveEvent notice(memo, int(pos), ToQString(removed));
        Send(notice);
    }
    if (!inserted.empty()) {
        QAccessibleTextInsertEvent notice(memo, int(pos), ToQString(inserted));
        Send(notice);
    }
}

void AnnounceWholeText(QObject* memo, const QString& oldText, const QString& newText)
{
    if (!AccessibilityListens())
        return;
    QAccessibleTextUpdateEvent notice(memo, 0, oldText, newText);
    Send(notice);
}

void AnnounceReadOnlyChanged(QObject* memo)
{
    if (!AccessibilityListens())
        return;
    // The notice names the states that changed; a listener asks for their values.
    QAccessible::State changed;
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent notice(memo, changed);
    Send(notice);
}
