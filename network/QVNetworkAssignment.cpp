/*
 * Matches the adapter texts of an ini file with the live adapters, so that a function can be asked
 * for its adapter. SetIniFile fills the list of ini entries and AddLocalAdapter the list of local
 * ones. GetAdapterForFunction starts the assignment itself when m_bAssigned is false: each ini
 * text is turned into numbered names, and the local adapter that carries such a name takes the
 * entry's function. Only AddLocalAdapter clears that flag, so the ini file has to be set before
 * the first query.
 */
#include "network/QVNetworkAssignment.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/TextReplace.h"
#include "network/QVNetworkAdapters.h"
#include "win/text/Encoding.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kSetupSection = L"CD1_Setup";
constexpr int kHighestPlaceholder = 7;
// Windows numbers equal adapters from 2; the first has no number.
constexpr int kInstanceLimit = 10;

// Sorting puts the entries of one model side by side, which the running number in AssignAdapters
// relies on. It is stable, so equal texts keep the order they came in; case counts here, though
// not in the later match.
void SortByName(std::vector<QVNetworkAssignment::AdapterEntry>& p_entries) {
    std::stable_sort(p_entries.begin(), p_entries.end(),
                     [](const QVNetworkAssignment::AdapterEntry& p_a,
                        const QVNetworkAssignment::AdapterEntry& p_b) {
                         return p_a.strAdapterName < p_b.strAdapterName;
                     });
}

// Every placeholder "{x+0}" to "{x+7}" replaced by p_strBy.
std::wstring ReplacePlaceholders(std::wstring p_strText, const std::wstring& p_strBy) {
    for (int l_k = 0; l_k <= kHighestPlaceholder; ++l_k)
        ReplaceAll(p_strText, L"{x+" + std::to_wstring(l_k) + L"}", p_strBy);
    return p_strText;
}

// The text goes in twice: strAdapterName is the sort key, strDescription the pattern
// AssignAdapters puts numbers into.
QVNetworkAssignment::AdapterEntry IniEntry(const std::wstring& p_strText,
                                           cfg::AdapterFunction p_nFunction) {
    QVNetworkAssignment::AdapterEntry l_entry;
    l_entry.strDescription = p_strText;
    l_entry.strAdapterName = p_strText;
    l_entry.strFunctionalName = QVNetworkAdapters::GetFunctionNetworkName(p_nFunction);
    l_entry.nFunction = p_nFunction;
    return l_entry;
}

std::wstring Trim(const std::wstring& p_str) {
    const wchar_t* kSpace = L" \t\r\n\v\f";
    const size_t l_nFirst = p_str.find_first_not_of(kSpace);
    // Needed for a text of blanks only: substr throws on a start of npos.
    if (l_nFirst == std::wstring::npos) return std::wstring();
    return p_str.substr(l_nFirst, p_str.find_last_not_of(kSpace) - l_nFirst + 1);
}

} // namespace

QVNetworkAssignment::~QVNetworkAssignment() = default;

void QVNetworkAssignment::SetIniFile(const std::wstring& p_strIniPath) {
    m_strIniPath = p_strIniPath;
    ReadIniAssignments();
}

void QVNetworkAssignment::ReadIniAssignments() {
    m_iniEntries.clear();
    for (cfg::AdapterFunction l_n = 1; l_n <= cfg::kAdapterFunctionCount; ++l_n) {
        std::wstring l_strValue =
            ReadIniString(kSetupSection, QVNetworkAdapters::GetFunctionKey(l_n), m_strIniPath);
        if (l_strValue.empty()) continue;
        // ReplacePlaceholders knows the numbered form only, and the sort needs it too: "+" sorts
        // before "}", so a bare "{x}" would come after "{x+1}" instead of before it.
        ReplaceAll(l_strValue, L"{x}", L"{x+0}");
        m_iniEntries.push_back(IniEntry(l_strValue, l_n));
    }
    SortByName(m_iniEntries);
    if (m_iniEntries.empty()) SpiceUp();
}

void QVNetworkAssignment::SpiceUp() {
    for (int l_n = 1; l_n <= 10; ++l_n) {
        const std::wstring l_strDescription =
            ReadIniString(kSetupSection, AppendIndex(L"NetworkDescription", l_n), m_strIniPath);
        const std::wstring l_strName =
            ReadIniString(kSetupSection, AppendIndex(L"NetworkName", l_n), m_strIniPath);
        const std::wstring l_strAddress =
            ReadIniString(kSetupSection, AppendIndex(L"IpAddress", l_n), m_strIniPath);
        const cfg::AdapterFunction l_nFunction =
            cfg::RecogniseSavedFunction(l_strDescription, l_strName, l_strAddress);
        // The description is used as it stands. Without a placeholder in it, AssignAdapters tries
        // it just once.
        if (l_nFunction != cfg::kNoAdapterFunction)
            m_iniEntries.push_back(IniEntry(l_strDescription, l_nFunction));
    }
}

void QVNetworkAssignment::AddLocalAdapter(const std::wstring& p_strDescription,
                                          std::uint32_t p_nAdapterIndex) {
    if (p_strDescription.empty()) return;
    AdapterEntry l_entry;
    // "Intel PRO/1000 #2 - Packet Scheduler Miniport" becomes "Intel PRO/1000 #2". Without a " - "
    // find gives npos and the whole text is kept.
    l_entry.strAdapterName = Trim(p_strDescription.substr(0, p_strDescription.find(L" - ")));
    l_entry.nAdapterIndex = p_nAdapterIndex;
    QV_LOG_NAMED_VALUE(0, L"Local adapter", l_entry.strAdapterName);
    m_localAdapters.push_back(std::move(l_entry));
    SortByName(m_localAdapters);
    m_bAssigned = false;
}

std::wstring QVNetworkAssignment::GetAdapterForFunction(cfg::AdapterFunction p_nFunction,
                                                        std::uint32_t& p_nAdapterIndex) {
    if (!m_bAssigned) AssignAdapters();
    p_nAdapterIndex = kNoAdapter;
    // Adapters without a function carry this same value, so the loop below would return the first
    // unassigned one.
    if (p_nFunction == cfg::kNoAdapterFunction) return std::wstring();
    for (const AdapterEntry& l_adapter : m_localAdapters) {
        if (l_adapter.nFunction != p_nFunction) continue;
        p_nAdapterIndex = l_adapter.nAdapterIndex;
        return l_adapter.strAdapterName;
    }
    return std::wstring();
}

void QVNetworkAssignment::AssignAdapters() {
    // A rerun after another adapter came starts from no functions, or an adapter would keep a
    // function the new one now serves.
    for (AdapterEntry& l_adapter : m_localAdapters) {
        l_adapter.nFunction = cfg::kNoAdapterFunction;
        l_adapter.strFunctionalName.clear();
    }
    // With "Intel PRO/1000" and "Intel PRO/1000 #3" present, the entry with {x+0} tries #1 and
    // gets the first. The entry with {x+1} has the same model text, so it goes on with #2, finds
    // nothing, and gets #3.
    int l_nInstance = 1;
    std::wstring l_strPreviousModel;
    for (const AdapterEntry& l_entry : m_iniEntries) {
        const std::wstring l_strModel = ReplacePlaceholders(l_entry.strDescription, L"");
        if (!win::text::EqualNoCase(l_strModel, l_strPreviousModel)) l_nInstance = 1;
        l_strPreviousModel = l_strModel;
        const bool l_bNumbered = l_entry.strDescription.find(L"{x") != std::wstring::npos;
        // Numbers 1 to 9 are tried. After a search that ran through #9 without a match, later
        // entries of the model have no number left and get no adapter.
        while (l_nInstance < kInstanceLimit) {
            const std::wstring l_strCandidate =
                ReplacePlaceholders(l_entry.strDescription, L"#" + std::to_wstring(l_nInstance++));
            // A number is used up by the try itself, so the next entry starts behind a match. A
            // text without placeholder would give the same candidate each time, hence one try.
            if (CompareWithLocalAdapters(l_strCandidate, l_entry.nFunction) || !l_bNumbered) break;
        }
    }
    m_bAssigned = true;
    WriteSetOfTestData();
}

bool QVNetworkAssignment::CompareWithLocalAdapters(const std::wstring& p_strCandidate,
                                                   cfg::AdapterFunction p_nFunction) {
    std::wstring l_strName = p_strCandidate;
    // Relies on kInstanceLimit: a built " #10" would lose its " #1" here and leave a stray "0" on
    // the name.
    ReplaceAll(l_strName, L" #1", L"");
    ReplaceAll(l_strName, L" - Packet Scheduler Miniport", L"");
    for (AdapterEntry& l_adapter : m_localAdapters) {
        if (!win::text::EqualNoCase(l_adapter.strAdapterName, l_strName)) continue;
        QV_LOG_MESSAGE(3, L"Found \"" + l_adapter.strAdapterName + L"\" for " +
                              QVNetworkAdapters::GetFunctionNetworkName(p_nFunction));
        // Has to come before the lines below overwrite strFunctionalName, which still names the
        // function that loses the adapter.
        if (l_adapter.nFunction != cfg::kNoAdapterFunction && l_adapter.nFunction != p_nFunction)
            QV_LOG_MESSAGE(0, L"\"" + l_adapter.strAdapterName + L"\" taken from " +
                                  l_adapter.strFunctionalName + L" for " +
                                  QVNetworkAdapters::GetFunctionNetworkName(p_nFunction));
        l_adapter.strFunctionalName = QVNetworkAdapters::GetFunctionNetworkName(p_nFunction);
        l_adapter.nFunction = p_nFunction;
        return true;
    }
    return false;
}

void QVNetworkAssignment::WriteSetOfTestData() const {
    for (const AdapterEntry& l_entry : m_iniEntries)
        QV_LOG_MESSAGE(3, l_entry.strFunctionalName + L": " + l_entry.strAdapterName);
}
