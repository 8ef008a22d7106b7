/*
 * Runs a whole burn: Burn gathers the top level of the source folder into a fresh ImapiBurnerImpl,
 * lets a worker thread prepare and write it, polls until that thread is done and then compares
 * disc and folder on the calling thread. A failure in the worker travels back through m_strError
 * and m_bFailed, and Burn throws it again for its caller. m_nState tells the other methods which
 * phase is running. m_pImpl is copied under g_BurnMutex before it is used, so a reader's copy
 * stays alive when the burner drops its own.
 */
#include "burn/imapi/BurnImapi.h"

#include "burn/FileComparator.h"
#include "burn/imapi/BurnMutex.h"
#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Find.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace burn {

BurnImapi::~BurnImapi() {
    DropImpl();
}

bool BurnImapi::IsBusy() {
    const int l_nStatus = m_nState;
    QV_LOG_NAMED_VALUE(3, L"Status", l_nStatus);
    return l_nStatus != 0;
}

std::wstring BurnImapi::GetMessages() {
    QV_LOG_MESSAGE(3, L"Start");
    std::shared_ptr<ImapiBurnerImpl> l_pImpl;
    {
        // Held for the copy alone: the mutex is not recursive, so calling GetMessage below with it
        // held would deadlock.
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        l_pImpl = m_pImpl;
    }
    std::wstring l_strResult;
    const int l_nState = m_nState;
    // The implementation's text takes the burn lock itself; the comparison's is atomic.
    if (l_nState == 1 && l_pImpl)
        l_strResult = l_pImpl->GetMessage();
    else if (l_nState == 2)
        l_strResult = GetCurrentMessage();
    QV_LOG_NAMED_VALUE(3, L"result", l_strResult);
    return l_strResult;
}

void BurnImapi::CreateImpl() {
    // Made before the lock is taken, so the constructor does not run under g_BurnMutex.
    auto l_pImpl = std::make_shared<ImapiBurnerImpl>();
    std::lock_guard<std::mutex> l_lock(g_BurnMutex);
    m_pImpl = l_pImpl;
}

void BurnImapi::DropImpl() {
    std::shared_ptr<ImapiBurnerImpl> l_pImpl;
    {
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        l_pImpl.swap(m_pImpl);
    }
    // Released outside the lock: its streams and COM-style objects go with it.
}

void BurnImapi::Burn() {
    m_bFailed = false;
    m_strError.clear();
    // However the burn ends, the burner is idle afterwards and shows no stale text.
    struct Reset {
        BurnImapi& burner;
        ~Reset() {
            // The local l_pImpl of Burn is declared later and so is already released here; the
            // drop comes before the state turns 0.
            burner.DropImpl();
            burner.m_nState = 0;
        }
    } l_reset{*this};

    CreateImpl();
    std::shared_ptr<ImapiBurnerImpl> l_pImpl;
    {
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        l_pImpl = m_pImpl;
    }
    l_pImpl->SetVolumeName(m_strVolumeName);
    l_pImpl->SetTargetDrive(GetTargetDrive());
    l_pImpl->SetCancelFlag(&m_bCancel);

    const win::DWORD l_dwAttributes = win::GetFileAttributes(m_strSourceFolder.c_str());
    // Has to be tested first: this value has all bits set, so a missing folder would pass the
    // directory test below.
    if (l_dwAttributes == win::INVALID_FILE_ATTRIBUTES) {
        QV_LOG_ERROR(L"Folder not found!");
        throw std::runtime_error("Folder not found!");
    }
    if (!(l_dwAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        QV_LOG_ERROR(L"Not a directory");
        throw std::runtime_error("Not a directory!");
    }
    std::wstring l_strFolder = m_strSourceFolder;
    // Gives the paths below one form: "C:/stage/" becomes "C:\stage\" and then "C:\stage". The
    // limit of 3 characters lets a drive root such as "C:\" keep its backslash, without which it
    // would mean the current folder of that drive.
    std::replace(l_strFolder.begin(), l_strFolder.end(), L'/', L'\\');
    while (l_strFolder.size() > 3 && l_strFolder.back() == L'\\') l_strFolder.pop_back();
    win::WIN32_FIND_DATAW l_data;
    const std::wstring l_strPattern = l_strFolder + L"\\*";
    win::HANDLE l_hFind = win::FindFirstFile(l_strPattern.c_str(), &l_data);
    if (l_hFind != win::INVALID_HANDLE_VALUE) {
        do {
            const std::wstring l_strName = l_data.cFileName;
            // In a do-while, continue jumps to the FindNextFile test, so skipping the two dot
            // entries still moves the search on.
            if (l_strName == L"." || l_strName == L"..") continue;
            PumpMessages();
            std::wstring l_strCurrent = l_strFolder + L"\\" + l_strName;
            std::replace(l_strCurrent.begin(), l_strCurrent.end(), L'/', L'\\');
            if (l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
                l_pImpl->AddDirectory(l_strCurrent);
            else
                l_pImpl->AddFile(l_strCurrent);
            QV_LOG_NAMED_VALUE(5, L"current.string()", l_strCurrent);
        } while (win::FindNextFile(l_hFind, &l_data));
        win::FindClose(l_hFind);
    }
    QV_LOG_MESSAGE(3, L"Start burning");

    std::mutex l_mutexDone;
    std::condition_variable l_done;
    bool l_bDone = false;
    // The worker uses locals of Burn by reference, so no return or throw may be added before the
    // join; destroying a thread that is still joinable would also end the program.
    std::thread l_worker([&, l_pImpl] {
        BurnThread(l_pImpl);
        // The flag is set under the mutex so that the wakeup cannot fall between the waiter's look
        // at l_bDone and its going to sleep.
        std::lock_guard<std::mutex> l_lock(l_mutexDone);
        l_bDone = true;
        l_done.notify_all();
    });
    for (;;) {
        std::unique_lock<std::mutex> l_lock(l_mutexDone);
        if (l_done.wait_for(l_lock, std::chrono::milliseconds(m_nPollMs), [&] { return l_bDone; }))
            break;
        // Given back before pumping, so that a worker that finishes meanwhile can set its flag
        // without waiting for the messages.
        l_lock.unlock();
        // Asked again at every step: a cancel that came before the write began is not lost.
        if (m_bCancel) l_pImpl->CancelWrite();
        PumpMessages();
    }
    // m_strError has no lock of its own; the join is what makes the worker's text complete and
    // visible to the reads below.
    l_worker.join();
    // A cancel counts only when the write failed as well. One that came too late to stop the write
    // leads on to the comparison, which is given the same flag.
    if (m_bFailed && m_bCancel) {
        QV_LOG_ERROR(L"Canceled! (" + win::text::AnsiToWide(m_strError) + L")");
        throw std::runtime_error("Canceled!");
    }
    if (m_bFailed) throw std::runtime_error(m_strError);

    m_nState = 2;
    QV_LOG_MESSAGE(3, L"Start comparing");
    CompareFiles();
}

void BurnImapi::BurnThread(std::shared_ptr<ImapiBurnerImpl> p_pImpl) {
    try {
        m_nState = 1;
        p_pImpl->PrepareBurning();
        p_pImpl->Burn();
        // A throw skips this, and the state then stays 1 until the clean-up in Burn sets it to 0.
        m_nState = 0;
    } catch (const std::exception& p_e) {
        m_strError = p_e.what();
        m_bFailed = true;
    } catch (...) {
        // Nothing may leave a thread; an unknown failure still fails the burn.
        m_strError = "Unknown burning error";
        m_bFailed = true;
    }
}

void BurnImapi::CompareFiles() {
    std::shared_ptr<ImapiBurnerImpl> l_pImpl;
    {
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        l_pImpl = m_pImpl;
    }
    // The pointer is null outside a burn, and this method can be called from outside.
    if (!l_pImpl) {
        QV_LOG_ERROR(L"Invalid pointer!");
        throw std::runtime_error("Invalid pointer");
    }
    auto l_pComparator =
        std::make_shared<FileComparator>(l_pImpl->GetDrivePath(), m_strSourceFolder, &m_bCancel);
    // Set before Run, which works on this thread, so that another thread asking GetMessages in
    // state 2 is served during the comparison.
    SetCurrentOperation(l_pComparator);
    l_pComparator->Run();
}

} // namespace burn
