// The registry part of a run: each queued key as a numbered hive file of its section. The
// numbers run per base name and every key takes its number, also one that was missing at the
// save, so that a save and a restore of the same records count alike.

#include "backup/QVBackup.h"

#include "backup/hive/HiveFiles.h"
#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"

std::deque<int> QVBackup::NumberRegEntries(const RegEntryList& p_entries) {
    std::deque<int> l_numbers;
    const std::wstring* l_pPreviousBase = nullptr;
    int l_nNumber = 0;
    for (const RegEntryType& l_entry : p_entries) {
        if (!l_pPreviousBase || *l_pPreviousBase != l_entry.strBaseName) l_nNumber = 0;
        l_numbers.push_back(++l_nNumber);
        l_pPreviousBase = &l_entry.strBaseName;
    }
    return l_numbers;
}

bool QVBackup::SaveAllRegEntries() {
    const std::deque<int> l_numbers = NumberRegEntries(m_RegEntries);
    bool l_bAllSaved = true;
    size_t l_i = 0;
    for (const RegEntryType& l_entry : m_RegEntries) {
        const int l_nNumber = l_numbers[l_i++];
        try {
            const std::wstring l_strFolder = HiveFolder(l_entry.strFolder);
            std::wstring l_strError;
            if (qvn::hive::SaveKey(l_entry.strRoot, l_entry.strSubkey, l_entry.strBaseName,
                                   l_nNumber, l_strFolder,
                                   l_strError) == qvn::hive::Outcome::Failed)
                l_bAllSaved = false; // the next keys are still saved
        } catch (...) {
            QV_LOG_ERROR(std::wstring(L"Unknown exception!"));
            return false;
        }
    }
    return l_bAllSaved;
}

bool QVBackup::RestoreAllRegEntries() {
    QV_LOG_MESSAGE(5, L"Start");
    const std::deque<int> l_numbers = NumberRegEntries(m_RegEntries);
    bool l_bAllRestored = true;
    size_t l_i = 0;
    for (const RegEntryType& l_entry : m_RegEntries) {
        const int l_nNumber = l_numbers[l_i++];
        std::wstring l_strError;
        switch (qvn::hive::RestoreKey(l_entry.strRoot, l_entry.strSubkey, l_entry.strBaseName,
                                      l_nNumber, l_entry.strFolder, l_strError)) {
        case qvn::hive::Outcome::HiveMissing:
            // A key that was missing at the save has no file; the keys after it are restored.
            QV_LOG_MESSAGE(
                0, L"No hive file " +
                       qvn::hive::HiveFileName(l_entry.strFolder, l_entry.strBaseName, l_nNumber) +
                       L" for " + l_entry.strRoot + L"\\" + l_entry.strSubkey);
            break;
        case qvn::hive::Outcome::Failed:
            l_bAllRestored = false;
            break;
        default:
            break;
        }
    }
    return l_bAllRestored;
}
