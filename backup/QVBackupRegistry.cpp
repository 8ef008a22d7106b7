// The registry part of a run. The hive files themselves come with their own facility; until
// it is in place a job with queued keys says that it cannot do its registry part, so that no
// run with keys is taken for complete.

#include "backup/QVBackup.h"

#include "foundation/log/Log.h"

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
    if (m_RegEntries.empty()) return true;
    QV_LOG_ERROR(std::wstring(L"Registry keys are queued, but hive files cannot be written"));
    return false;
}

bool QVBackup::RestoreAllRegEntries() {
    if (m_RegEntries.empty()) return true;
    QV_LOG_ERROR(std::wstring(L"Registry keys are queued, but hive files cannot be read"));
    return false;
}
