#pragma once
// Raised by every change to this PC that takes effect only after a restart (a new computer
// name, network or security settings); read by the main dialog and the restore's last step.
// False at start and never lowered in a run. Atomic: sequences raise it on worker threads.

#include <atomic>

extern std::atomic<bool> g_bRebootRequired;
