#pragma once
// The question the component-network scan asks the user about a device it does not know: which
// functionality it has. The dialogs layer installs its dialog here (app/ui/DlgNwAssignment.h),
// so that the scan runs without one in tests and tools.
//
// The prompt gets the device's MAC text and manufacturer and answers the functionality chosen
// with OK (empty when OK was pressed without a choice), or nothing for Cancel.

#include <functional>
#include <optional>
#include <string>

namespace cfg {

using FunctionalityPrompt = std::function<std::optional<std::wstring>(
    const std::wstring& p_strMacAddress, const std::wstring& p_strManufacturer)>;

// Installs the prompt (an empty one removes it) and returns the previous one.
FunctionalityPrompt SetFunctionalityPrompt(FunctionalityPrompt p_prompt);
FunctionalityPrompt GetFunctionalityPrompt();

} // namespace cfg
