#pragma once

// Registers, once, the accessibility factory that exposes a MemoEdit's text, caret and selection
// through Qt's text interface.
void InstallMemoAccessibleFactory();
