// The placeholder expansion of the object finders, also used for the paths and registry keys
// of the profile sections.

#include "machineconfig/QVObjectFinder.h"

#include "foundation/log/Log.h"
#include "foundation/util/TextReplace.h"
#include "win/text/Numbers.h"

#include <algorithm>
#include <cwchar>

namespace MachineConfig {

namespace {

// Types, numbers and extensions come from Computer.ini, a backup or a dialog. One that
// climbs out of a folder, names a drive or another folder, or matches other files would make
// the adaptation delete and move files that are none of its business.
bool LeadsElsewhere(const std::wstring& p_strText) {
    // Two dots in a row are refused anywhere, even inside a name such as "a..b"; a single dot
    // passes, and so does an empty text.
    if (p_strText.find(L"..") != std::wstring::npos) return true;
    for (wchar_t l_c : p_strText)
        if (l_c < 0x20 || l_c == 0x7F || std::wcschr(L"\\/:*?<>|\"", l_c)) return true;
    return false;
}

// Holds a working copy of the pattern that each call changes in place. A refused text does not
// stop the later replacements, so Refused has to be checked before Result is used.
class Completion {
public:
    explicit Completion(const std::wstring& p_strPattern) : m_str(p_strPattern) {}

    // Every occurrence of the placeholder by a machine text, which must not lead elsewhere.
    void Text(const std::wstring& p_strPlaceholder, const std::wstring& p_strText) {
        // A text the pattern does not ask for is not checked: a bad type of the third machine does
        // not block a pattern that holds only {TYPE1}.
        if (m_str.find(p_strPlaceholder) == std::wstring::npos) return;
        if (LeadsElsewhere(p_strText)) {
            // Keeps the first refusal for the log; later ones do not overwrite it.
            if (m_strRefused.empty())
                m_strRefused = p_strPlaceholder + L" = \"" + p_strText + L"\"";
            return;
        }
        ReplaceAll(m_str, p_strPlaceholder, p_strText);
    }
    // Needs no check, since an unsigned number gives digits only.
    void Number(const std::wstring& p_strPlaceholder, std::uint32_t p_n) {
        ReplaceAll(m_str, p_strPlaceholder, std::to_wstring(p_n));
    }
    const std::wstring& Result() const { return m_str; }
    const std::wstring& Refused() const { return m_strRefused; }

private:
    std::wstring m_str;
    std::wstring m_strRefused;
};

// Decided by the leading integer: "4711" and "12A" count, while "0", "A12" and an empty text do
// not.
bool IsCommissionNumber(const std::wstring& p_strNumber) {
    return win::_wtoi(p_strNumber.c_str()) >= 1;
}

} // namespace

// Both indexes count from 0. On false p_strOut is empty, as it is cleared at the start and set
// only on success; for that reason it must not be the same string as p_strPattern.
bool QVObjectFinder::Complete(const std::wstring& p_strPattern, std::uint32_t p_nMachine,
                              std::uint32_t p_nExtension, const QVMachineNumbers& p_numbers,
                              std::wstring& p_strOut) {
    p_strOut.clear();
    if (p_strPattern.find(L'{') == std::wstring::npos) {
        p_strOut = p_strPattern;
        return true;
    }
    try {
        const std::uint32_t l_nMachines = p_numbers.GetCount();
        const std::uint32_t l_nExtensions = p_numbers.GetExtensionCount();
        // An index past the count gives an empty text, so the placeholder is removed from the name
        // instead of staying in it. The two lambdas below keep the same rule.
        auto l_type = [&](std::uint32_t p_n) {
            return p_n < l_nMachines ? p_numbers.GetMachineType(p_n) : std::wstring();
        };
        auto l_number = [&](std::uint32_t p_n) {
            return p_n < l_nMachines ? p_numbers.GetMachineNumber(p_n) : std::wstring();
        };
        auto l_extension = [&](std::uint32_t p_n) {
            return p_n < l_nExtensions ? p_numbers.GetExtension(p_n) : std::wstring();
        };

        Completion l_completion(p_strPattern);
        // Runs to the maximum and not to the count, so that the numbered placeholders of absent
        // machines are emptied too.
        for (std::uint32_t l_k = 1; l_k <= QVMachineNumbers::kMaxMachines; ++l_k) {
            const std::wstring l_strK = std::to_wstring(l_k);
            l_completion.Text(L"{TYPE" + l_strK + L"}", l_type(l_k - 1));
            l_completion.Text(L"{EXT" + l_strK + L"}", l_extension(l_k - 1));
            const std::wstring l_strNumber = l_number(l_k - 1);
            // Only one of the two placeholders is replaced, and the other stays in the result as
            // it stands. With "4711" as the first number, {KOMISSION1} becomes 4711 and {SAP1}
            // remains; with no number, {SAP1} is emptied and {KOMISSION1} remains.
            l_completion.Text((IsCommissionNumber(l_strNumber) ? L"{KOMISSION" : L"{SAP") + l_strK +
                                  L"}",
                              l_strNumber);
        }
        const std::wstring l_strNumber = l_number(p_nMachine);
        l_completion.Text(L"{TYPE_}", l_type(p_nMachine));
        l_completion.Text(IsCommissionNumber(l_strNumber) ? L"{KOMISSION_}" : L"{SAP_}",
                          l_strNumber);
        // Names count from 1, so machine index 0 gives 1.
        l_completion.Number(L"{_}", p_nMachine + 1);
        l_completion.Text(L"{EXT$}", l_extension(p_nExtension));
        l_completion.Number(L"{$}", p_nExtension + 1);
        // The higher of the two positions, counted from 1: machine index 0 with extension index 2
        // gives 3.
        l_completion.Number(L"{_$}", std::max(p_nMachine, p_nExtension) + 1);
        l_completion.Number(L"{RTSCOUNT}", std::max(l_nMachines, l_nExtensions));

        // One refused text fails the whole pattern, so a partly completed name does not reach the
        // caller.
        if (!l_completion.Refused().empty()) {
            QV_LOG_ERROR(L"\"" + p_strPattern + L"\" not completed: " + l_completion.Refused() +
                         L" would lead the name elsewhere");
            return false;
        }
        p_strOut = l_completion.Result();
        return true;
    } catch (...) {
        QV_LOG_ERROR(L"Unexpected exception");
        return false;
    }
}

// An empty result can mean a failure or a pattern that completed to nothing; a caller that must
// tell them apart needs Complete.
std::wstring QVObjectFinder::CompleteEntry(const std::wstring& p_strPattern,
                                           std::uint32_t p_nMachine, std::uint32_t p_nExtension,
                                           const QVMachineNumbers& p_numbers) {
    std::wstring l_str;
    return Complete(p_strPattern, p_nMachine, p_nExtension, p_numbers, l_str) ? l_str
                                                                              : std::wstring();
}

} // namespace MachineConfig
