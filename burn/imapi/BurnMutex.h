#pragma once
// The one lock of the IMAPI2 burner: it guards the burner's implementation object (its making
// and dropping) and that object's progress text (its writing and reading). It is never held
// while another lock is taken.

#include <mutex>

namespace burn {
extern std::mutex g_BurnMutex;
}
