/*
 * Reads and writes a settings file in which a line's meaning comes from its position, and the
 * machine count decides where the last line stands. Read splits the text into lines and looks them
 * up by index; Write puts them out in the same order. The getters and setters for types and
 * numbers share one test against m_nMachineCount, so the count has to be set before the machines.
 */
#include "machineconfig/QVComputerTxt.h"

#include "foundation/util/FileUtil.h"
#include "win/core/Handles.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Files.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <vector>

namespace {

constexpr const wchar_t* kNetworkCountKey = L"NetworkCount";
// The length of kNetworkCountKey; the two must change together, as Read skips this many characters
// to reach the number.
constexpr size_t kNetworkCountKeyChars = 12;

// The file's lines without their ends, each cut to the longest line the format allows; the
// rest of a longer line is dropped, never taken for the next line.
std::vector<std::wstring> SplitLines(const std::wstring& p_strText) {
    std::vector<std::wstring> l_lines;
    size_t l_nAt = 0;
    // An empty line inside the text is kept, so later indexes stay right, but a final line end
    // adds no line: "12\r\n2\r\n" gives "12" and "2".
    while (l_nAt < p_strText.size()) {
        size_t l_nEnd = p_strText.find(L'\n', l_nAt);
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strText.size();
        std::wstring l_strLine = p_strText.substr(l_nAt, l_nEnd - l_nAt);
        if (!l_strLine.empty() && l_strLine.back() == L'\r') l_strLine.pop_back();
        if (l_strLine.size() > QVComputerTxt::kMaxLineChars)
            l_strLine.resize(QVComputerTxt::kMaxLineChars);
        l_lines.push_back(std::move(l_strLine));
        l_nAt = l_nEnd + 1;
    }
    return l_lines;
}

// The count a line gives, held to the places there are.
int ClampCount(int p_nCount) {
    if (p_nCount < 0) return 0;
    return p_nCount > QVComputerTxt::kMaxMachines ? QVComputerTxt::kMaxMachines : p_nCount;
}

} // namespace

QVComputerTxt::~QVComputerTxt() = default;

std::wstring QVComputerTxt::PathFor(const std::wstring& p_strIniPath) {
    // Without a separator find_last_of returns npos, and adding 1 wraps it to 0.
    const size_t l_nName = p_strIniPath.find_last_of(L"\\/") + 1; // 0 without a folder
    // Only the file name is searched, so a folder called Computer.ini is not taken for the file.
    // The name may have more around it: C:\a\Old_computer.ini becomes C:\a\Old_Computer.txt.
    const std::wstring l_strName = win::text::ToUpper(p_strIniPath.substr(l_nName));
    if (l_strName.find(L"COMPUTER.TXT") != std::wstring::npos) return p_strIniPath;
    const size_t l_nAt = l_strName.find(L"COMPUTER.INI");
    if (l_nAt == std::wstring::npos) return std::wstring();
    // Upper-casing keeps the length, so the place found is the place in the path's own case.
    std::wstring l_strPath = p_strIniPath;
    l_strPath.replace(l_nName + l_nAt, 12, L"Computer.txt");
    return l_strPath;
}

bool QVComputerTxt::Read(const std::wstring& p_strPath) {
    // Missing, a folder, or locked against reading: no file to read.
    win::HANDLE l_h = win::CreateFile(p_strPath.c_str(), win::GENERIC_READ,
                                      win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (l_h == win::INVALID_HANDLE_VALUE) return false;
    // The handle only served to tell an unreadable file from an empty one. Empty text still counts
    // as read and gives station 0, no machines and 1 network.
    win::CloseHandle(l_h);
    const std::wstring l_strText = ReadTextFile(p_strPath);
    const std::vector<std::wstring> l_lines = SplitLines(l_strText);
    // An index past the end gives empty text, which _wtoi reads as 0, so a short file needs no
    // further tests.
    auto l_line = [&](size_t p_nIndex) {
        return p_nIndex < l_lines.size() ? l_lines[p_nIndex] : std::wstring();
    };

    m_nStationNumber = win::_wtoi(l_line(0).c_str());
    // The file's own count is kept beside the clamped one. With 6 machines only 4 are stored, but
    // the network line is still looked for at index 2 + 2 * 6 = 14.
    const int l_nFileCount = win::_wtoi(l_line(1).c_str());
    m_nMachineCount = ClampCount(l_nFileCount);
    for (int l_i = 0; l_i < kMaxMachines; ++l_i) {
        // Places above the count are emptied, so a second Read leaves nothing of the first. The
        // third machine, l_i = 2, has its type at index 6 and its number at index 7.
        const bool l_bPlace = l_i < m_nMachineCount;
        m_strMachineTypes[l_i] = l_bPlace ? l_line(2 + 2 * l_i) : std::wstring();
        m_strMachineNumbers[l_i] = l_bPlace ? l_line(3 + 2 * l_i) : std::wstring();
    }
    // The network line follows the file's own machines, also those beyond the four places.
    const size_t l_nNetworkLine = 2 + 2 * static_cast<size_t>(l_nFileCount < 0 ? 0 : l_nFileCount);
    const std::wstring l_strNetwork = win::text::ToUpper(l_line(l_nNetworkLine));
    // The key may stand anywhere in the line and in any case; a line without it means 1 network.
    const size_t l_nKey = l_strNetwork.find(win::text::ToUpper(kNetworkCountKey));
    m_nNetworkCount = l_nKey == std::wstring::npos
                          ? 1
                          : win::_wtoi(l_strNetwork.c_str() + l_nKey + kNetworkCountKeyChars);
    return true;
}

win::DWORD QVComputerTxt::Write(const std::wstring& p_strPath) const {
    std::wstring l_strText =
        std::to_wstring(m_nStationNumber) + L"\r\n" + std::to_wstring(m_nMachineCount) + L"\r\n";
    for (int l_nPlace = 1; l_nPlace <= m_nMachineCount; ++l_nPlace)
        l_strText += GetMachineType(l_nPlace) + L"\r\n" + GetMachineNumber(l_nPlace) + L"\r\n";
    l_strText += std::wstring(kNetworkCountKey) + L" " + std::to_wstring(m_nNetworkCount) + L"\r\n";
    return WriteFileReplacing(p_strPath, win::text::WideToAnsi(l_strText));
}

std::wstring QVComputerTxt::GetMachineType(int p_nPlace) const {
    return IsPlace(p_nPlace) ? m_strMachineTypes[p_nPlace - 1] : std::wstring();
}

std::wstring QVComputerTxt::GetMachineNumber(int p_nPlace) const {
    return IsPlace(p_nPlace) ? m_strMachineNumbers[p_nPlace - 1] : std::wstring();
}

void QVComputerTxt::SetMachineCount(int p_nCount) {
    // Unlike Read, which holds 5 machines to 4, this turns 5 into 0. The stored texts are not
    // cleared, so raising a lowered count shows the earlier ones again.
    m_nMachineCount = p_nCount >= 0 && p_nCount <= kMaxMachines ? p_nCount : 0;
}

void QVComputerTxt::SetMachineType(int p_nPlace, const std::wstring& p_strText) {
    // The count starts at 0, so a text set before SetMachineCount is dropped without notice.
    if (IsPlace(p_nPlace)) m_strMachineTypes[p_nPlace - 1] = p_strText;
}

void QVComputerTxt::SetMachineNumber(int p_nPlace, const std::wstring& p_strText) {
    if (IsPlace(p_nPlace)) m_strMachineNumbers[p_nPlace - 1] = p_strText;
}
