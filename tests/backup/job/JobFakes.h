#pragma once
// Stand-ins for the copy objects and the burner, where a test needs a copy that fails, waits or
// carries an address, and a burner that records what it was handed.

#include "backup/QVBackup.h"
#include "burn/BurnerInterface.h"
#include "foundation/treecopier/GAbstractFile.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest {

// What one fake copy object went through; outlives the object, which the job deletes.
struct CopyRecord {
    std::wstring strName;
    unsigned long long nSize = 10;
    std::deque<bool> failures;        // per attempt: true fails it; later attempts succeed
    std::atomic<bool> bRelease{true}; // the running copy ends once this is set
    std::function<void()> onCopy;     // runs when a copy starts
    std::atomic<int> nCopies{0};
    std::vector<std::wstring> targets;
};

class FakeCopy : public qvfile::GAbstractFile {
public:
    explicit FakeCopy(std::shared_ptr<CopyRecord> p_pRecord) : m_pRecord(std::move(p_pRecord)) {}
    bool Set(const std::wstring&) override { return true; }
    bool Copy(const std::wstring& p_strTarget) override {
        m_pRecord->targets.push_back(p_strTarget);
        int l_nAttempt = m_pRecord->nCopies++;
        m_bFail = l_nAttempt < static_cast<int>(m_pRecord->failures.size()) &&
                  m_pRecord->failures[l_nAttempt];
        if (m_pRecord->onCopy) m_pRecord->onCopy();
        return true;
    }
    bool GetCopyComplete() const override { return m_pRecord->bRelease; }
    int GetProgressInPercent() const override { return m_pRecord->bRelease ? 100 : 50; }
    bool GetErrorOccured() const override { return m_bFail; }
    std::wstring GetErrorMessage() const override { return m_bFail ? L"Disk full" : L""; }
    bool Delete() override { return true; }
    std::wstring GetFilename() const override { return m_pRecord->strName; }
    unsigned long long GetSize() override { return m_pRecord->nSize; }

protected:
    unsigned long Read(const std::wstring&, qvfile::CopyPlan&, std::wstring&) override { return 0; }

private:
    std::shared_ptr<CopyRecord> m_pRecord;
    bool m_bFail = false;
};

class FakeBurner : public burn::BurnerInterface {
public:
    void Burn() override {
        m_bBusy = true;
        if (onBurn) onBurn();
        m_bBusy = false;
        ++nBurns;
        if (!strFailure.empty()) throw std::runtime_error(strFailure);
    }
    bool IsBusy() override { return m_bBusy; }
    void Cancel() override { ++nCancels; }
    void SetSourceFolder(const std::wstring& p_str) override { strSource = p_str; }
    void SetVolumeName(const std::wstring& p_str) override { strVolume = p_str; }
    void SetWindow(win::HWND) override {}
    std::wstring GetMessages() override { return L"Burning 42%"; }

    std::wstring strSource, strVolume;
    std::string strFailure;
    std::function<void()> onBurn;
    std::atomic<int> nBurns{0}, nCancels{0};

private:
    std::atomic<bool> m_bBusy{false};
};

// A job whose copy objects, FTP lookups, burner and registry part a test can replace.
template <typename Base = QVBackup> class TestJob : public Base {
public:
    std::shared_ptr<CopyRecord> Fake(const std::wstring& p_strSource,
                                     const std::wstring& p_strName) {
        auto l_pRecord = std::make_shared<CopyRecord>();
        l_pRecord->strName = p_strName;
        m_fakes[p_strSource] = l_pRecord;
        return l_pRecord;
    }
    std::shared_ptr<burn::BurnerInterface> pBurner;
    std::function<void(QVFileListEntry&)> ftpLookup;
    bool bFakeRegistry = false;
    bool bFactoryThrows = false;
    int nRegSaves = 0, nRegRestores = 0;

protected:
    std::unique_ptr<qvfile::GAbstractFile>
    CreateFileOperationClass(const std::wstring& p_strFileName,
                             const std::wstring& p_strExclusion) override {
        auto l_it = m_fakes.find(p_strFileName);
        if (l_it != m_fakes.end()) return std::make_unique<FakeCopy>(l_it->second);
        return Base::CreateFileOperationClass(p_strFileName, p_strExclusion);
    }
    std::shared_ptr<burn::BurnerInterface> MakeBurner() override {
        if (bFactoryThrows) throw std::runtime_error("Unable to create NERO object!");
        return pBurner;
    }
    void AddFtpEntry(const std::wstring& p_strFTP, QVFileListEntry& p_entry) override {
        if (!ftpLookup) return Base::AddFtpEntry(p_strFTP, p_entry);
        ftpLookup(p_entry);
    }
    bool SaveAllRegEntries() override {
        ++nRegSaves;
        return bFakeRegistry || Base::SaveAllRegEntries();
    }
    bool RestoreAllRegEntries() override {
        ++nRegRestores;
        return bFakeRegistry || Base::RestoreAllRegEntries();
    }

private:
    std::map<std::wstring, std::shared_ptr<CopyRecord>> m_fakes;
};

} // namespace qvtest
