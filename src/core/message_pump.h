#pragma once

#include <functional>

// One step of the event loop: handles what is pending (input, painting, ticks, a request to close)
// and returns at once when nothing can be.
// Long loops call it once per value or per call so the window stays live; commands clicked during
// it run nested inside the loop.
using MessagePump = std::function<void()>;
