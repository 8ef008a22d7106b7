#pragma once
// The continue/cancel question that an interactive error of the cancel/try-again/continue type
// asks. The dialogs layer installs its dialog here; it returns 6 for Continue and 7 for Cancel.

#include <functional>
#include <string>

using ContinueCancelPrompt = std::function<int(const std::wstring& p_strText)>;

constexpr int kContinueAnswer = 6;
constexpr int kCancelAnswer = 7;

// Installs the prompt (an empty one removes it) and returns the previous one.
ContinueCancelPrompt SetContinueCancelPrompt(ContinueCancelPrompt p_prompt);
ContinueCancelPrompt GetContinueCancelPrompt();
