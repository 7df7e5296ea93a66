#pragma once

#include <QString>

#include <string_view>

class QObject;

// Registers, once, the accessibility factory that exposes a MemoEdit's text, caret and selection
// through Qt's text interface.
void InstallMemoAccessibleFactory();

// The notices a MemoEdit sends to assistive technology, all in one place. Each does nothing while
// nothing listens; a listener can keep a copy of the text by applying them in order.
bool AccessibilityListens();
void AnnounceCaret(QObject* memo, qsizetype caret);
// [pos, pos + removed) held removed and now holds inserted.
void AnnounceEdit(QObject* memo, qsizetype pos, std::u16string_view removed,
                  std::u16string_view inserted);
// The whole text was replaced.
void AnnounceWholeText(QObject* memo, const QString& oldText, const QString& newText);
