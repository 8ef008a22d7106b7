/*
 * Runs a Nero burn and then its follow-ups, a wait and a file comparison, on the calling thread.
 * Burn publishes each operation through SetRunning before running it, so GetMessages can ask the
 * current one for its text from another thread. An exception from one operation skips the rest.
 */
#include "burn/nero/BurnNero.h"

#include "burn/FileComparator.h"
#include "burn/WaitTime.h"
#include "foundation/log/Log.h"

#include <exception>
#include <stdexcept>

namespace burn {

BurnNero::BurnNero() : m_pImpl(std::make_shared<NeroBurnerImpl>()) {
    // The burn and the comparison both watch this one flag, so a single Cancel reaches either.
    m_pImpl->SetCancelFlag(&m_bCancel);
}

BurnNero::~BurnNero() {
    QV_LOG_MESSAGE(0, L"Destructor");
}

void BurnNero::SetSourceFolder(const std::wstring& p_strFolder) {
    m_pImpl->SetSourceFolder(p_strFolder);
}

void BurnNero::SetVolumeName(const std::wstring& p_strName) {
    m_pImpl->SetVolumeName(p_strName);
}

void BurnNero::SetWindow(win::HWND p_hWindow) {
    m_pImpl->SetWindow(p_hWindow);
}

void BurnNero::SetRunning(std::shared_ptr<BurnOpInterface> p_pOperation) {
    std::lock_guard<std::mutex> l_lock(m_mutexRunning);
    m_pRunning = std::move(p_pOperation);
}

std::wstring BurnNero::GetMessages() {
    std::shared_ptr<BurnOpInterface> l_pRunning;
    {
        std::lock_guard<std::mutex> l_lock(m_mutexRunning);
        // The copied pointer keeps the operation alive while its text is read outside the lock.
        l_pRunning = m_pRunning;
    }
    return l_pRunning ? l_pRunning->GetMessage() : std::wstring();
}

void BurnNero::InitBurnOps() {
    auto l_pWait = std::make_shared<WaitTime>();
    // Known only once the burn has opened a device, so Burn calls this after m_pImpl->Run().
    const std::wstring l_strDrive = m_pImpl->GetDrivePath();
    const std::wstring& l_strSource = m_pImpl->GetSourceFolder();
    QV_LOG_VALUE(0, l_strDrive);
    QV_LOG_VALUE(0, l_strSource);
    auto l_pCompare = std::make_shared<FileComparator>(l_strDrive, l_strSource, &m_bCancel);
    m_followUps.clear();
    m_followUps.push_back(l_pWait);
    m_followUps.push_back(l_pCompare);
}

void BurnNero::Burn() {
    struct BusyScope {
        BurnNero& m_burner;
        explicit BusyScope(BurnNero& p_burner) : m_burner(p_burner) { m_burner.m_bBusy = true; }
        // Runs on a throw too, so a failed burn does not stay busy.
        ~BusyScope() {
            m_burner.SetRunning(nullptr);
            m_burner.m_bBusy = false;
        }
    } l_busy(*this);
    try {
        m_pImpl->SetTargetDrive(GetTargetDrive());
        SetRunning(m_pImpl);
        m_pImpl->Run();
        InitBurnOps();
        for (const auto& l_pOperation : m_followUps) {
            SetRunning(l_pOperation);
            l_pOperation->Run();
        }
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        // Turned into a std::exception, so that callers need to catch only that family.
        dbg::LogError(L"burn::BurnNero::Burn", L"Unknown burning error");
        throw std::runtime_error("Unknown burning error");
    }
}

} // namespace burn
