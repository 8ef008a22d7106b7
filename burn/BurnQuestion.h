#pragma once
// The burners' questions: plain message boxes with no owner window, captioned "Quovane Error".
// While the program runs unattended nobody is there to answer them, so no box is shown and the
// caller's unattended answer is taken: the answer that goes on, as every interactive error
// takes it, where going on ends by itself; the answer that stops where going on would wait for
// a person (another disc put in, a failure retried for ever).

#include "win/core/Types.h"

#include <string>

namespace burn {

// The button pressed; unattended, p_nUnattended, with the question and the answer taken in
// the log.
int AskUser(const std::wstring& p_strText, win::UINT p_uType, int p_nUnattended);

} // namespace burn
