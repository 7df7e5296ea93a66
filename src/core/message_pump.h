#pragma once

#include <functional>

// One step of the event loop: handles every pending window event and returns when none is left.
// Long loops call it once per value or per call so the window stays live; commands clicked during
// it run nested inside the loop.
using MessagePump = std::function<void()>;
