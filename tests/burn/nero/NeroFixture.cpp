#include "tests/burn/nero/NeroFixture.h"

#include "burn/nero/NeroState.h"
#include "burn/nero/QVNeroCreator.h"
#include "foundation/registry/QVRegistryPool.h"
#include "win/registry/Registry.h"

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
    // Each test burns as the first burn of a process: the texts of an earlier test's burn,
    // which outlive its Nero object, are gone.
    burn::ClearNeroText();
    burn::SetNeroError(L"");
}

NeroMachine::~NeroMachine() {
    burn::QVNeroCreator::Destroy();
    QVRegistryPool::Instance().ClearAll();
    win::SetClock(m_pPrevious);
}

void NeroMachine::Stage(const std::wstring& p_strRelative, const std::string& p_strBytes) {
    m_machine.WriteFile(L"C:\\Stage\\" + p_strRelative, p_strBytes);
}

} // namespace qvtest
