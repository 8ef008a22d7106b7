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

// Dispatches the messages of the calling thread that wait when it is called, however many, so
// a long walk that pumps between its items keeps every window current; messages posted while
// it runs wait for the next pump, so handlers that keep posting cannot hold it. Exceptions and
// the quit are handled as PumpMessages handles them.
void PumpWaitingMessages();
