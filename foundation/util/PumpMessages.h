#pragma once
// The bounded message pump: keeps the windows of the user-interface thread alive while that
// thread does long work (between the steps of a sequence, in every wait for a copy, a program,
// a burn or a server call).

#include <cstddef>

// Messages one pump dispatches at most, so that a flood of posts cannot hold the caller.
constexpr std::size_t kPumpMessagesMax = 10;

// Dispatches up to kPumpMessagesMax waiting messages of the calling thread; none is taken off
// the queue that is not dispatched. An exception out of a handler is swallowed and ends the
// pump. Handlers may call it again.
void PumpMessages();
