#include "tests/burn/nero/NeroFixture.h"

#include "burn/nero/QVNeroCreator.h"
#include "foundation/registry/QVRegistryPool.h"
#include "win/registry/Registry.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace qvtest {

NeroMachine::NeroMachine(const std::string& p_strRecorder, const std::string& p_strExtraIni,
                         bool p_bInstalled)
    : m_machine("[Recorder F]\nProduct=CDRW TEST\n" + p_strRecorder + "\n" + p_strExtraIni),
      m_pClock(std::make_shared<win::FakeClock>()), m_pPrevious(win::SetClock(m_pClock)) {
    // The pool's keys belong to the machine they were opened on.
    QVRegistryPool::Instance().ClearAll();
    if (p_bInstalled) {
        win::HKEY l_hKey = nullptr;
        win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, nullptr, 0,
                            win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr);
        win::RegCloseKey(l_hKey);
        win::RegCreateKeyEx(win::HKEY_CURRENT_USER, L"Software\\ahead\\Nero - Burning Rom\\General",
                            0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr);
        win::RegCloseKey(l_hKey);
    }
    m_machine.MakeDir(L"C:\\Stage");
    burn::QVNeroCreator::SetDriveSearch(3, 1000);
}

NeroMachine::~NeroMachine() {
    burn::QVNeroCreator::Destroy();
    QVRegistryPool::Instance().ClearAll();
    win::SetClock(m_pPrevious);
}

void NeroMachine::Stage(const std::wstring& p_strRelative, const std::string& p_strBytes) {
    m_machine.WriteFile(L"C:\\Stage\\" + p_strRelative, p_strBytes);
}

std::map<std::string, long long> ListImage(const std::string& p_strHostImage) {
    std::map<std::string, long long> l_files;
    const std::string l_strCommand = "xorriso -abort_on FATAL -local_charset UTF-8 -indev '" +
                                     p_strHostImage + "' -find / -exec lsdl -- 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> l_pipe(::popen(l_strCommand.c_str(), "r"), ::pclose);
    if (!l_pipe) return l_files;
    std::array<char, 4096> l_line;
    while (std::fgets(l_line.data(), l_line.size(), l_pipe.get())) {
        const std::string l_str(l_line.data());
        const size_t l_nQuote = l_str.find('\'');
        if (l_nQuote == std::string::npos) continue;
        std::string l_strName = l_str.substr(l_nQuote + 1);
        l_strName = l_strName.substr(0, l_strName.rfind('\''));
        if (l_strName == "/") continue;
        std::istringstream l_fields(l_str.substr(0, l_nQuote));
        std::string l_strMode, l_strLinks, l_strUid, l_strGid;
        long long l_nSize = 0;
        l_fields >> l_strMode >> l_strLinks >> l_strUid >> l_strGid >> l_nSize;
        l_files[l_strName] = l_strMode.empty() || l_strMode[0] == 'd' ? -1 : l_nSize;
    }
    return l_files;
}

} // namespace qvtest
