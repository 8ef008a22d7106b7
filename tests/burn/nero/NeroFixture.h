#pragma once
// A machine with a Nero installation and one recorder F, a staging folder and a fake clock.

#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <memory>
#include <string>

namespace qvtest {

class NeroMachine {
public:
    // p_strRecorder: the keys of [Recorder F] (Media=..., Blank=..., faults).
    explicit NeroMachine(const std::string& p_strRecorder, const std::string& p_strExtraIni = "",
                         bool p_bInstalled = true);
    ~NeroMachine();

    TestMachine& Machine() { return m_machine; }
    // Writes C:\Stage\<relative path>.
    void Stage(const std::wstring& p_strRelative, const std::string& p_strBytes);
    std::shared_ptr<win::FakeClock> Clock() { return m_pClock; }

private:
    TestMachine m_machine;
    std::shared_ptr<win::FakeClock> m_pClock;
    std::shared_ptr<win::Clock> m_pPrevious;
};

} // namespace qvtest
