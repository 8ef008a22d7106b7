// Reading a profile section and queueing its work into the backup job.

#include "backup/profile/QVMachineDataSection.h"

#include "backup/QVBackup.h"
#include "backup/profile/SectionKeys.h"
#include "backup/profile/SectionValues.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/QVStringlist.h"
#include "machineconfig/QVMachineNumbers.h"
#include "machineconfig/QVObjectFinder.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <deque>

namespace {

// A count of registry keys beyond this is a typing slip ("-1"), not a list: each key is read
// from the file anew.
constexpr unsigned kMaxRegEntries = 1000;

// The queue is built on first use and outlives the section objects, so a text stays available
// after the section that read it is gone.
std::deque<std::wstring>& MessagesAfterEntireInst() {
    static std::deque<std::wstring> s_messages;
    return s_messages;
}

bool HasPlaceholder(const std::wstring& p_str) {
    return p_str.find(L'{') != std::wstring::npos;
}

} // namespace

// The strict "less than zero" makes names that differ only in case one key: "SRV" and "srv" share
// one entry of the server map.
bool QVMachineDataSection::NoCaseLess::operator()(const std::wstring& p_a,
                                                  const std::wstring& p_b) const {
    return win::text::CompareNoCase(p_a, p_b) < 0;
}

// An item of blanks alone is dropped, so "C:\Data; ;D:\Log" gives two items and no empty path
// reaches the file list from here.
std::list<std::wstring> QVMachineDataSection::SplitItems(const std::wstring& p_strValue) {
    QVStringlist l_items;
    l_items.Split(p_strValue);
    std::list<std::wstring> l_result;
    for (const std::wstring& l_strItem : l_items) {
        const size_t l_nFirst = l_strItem.find_first_not_of(L" \t");
        if (l_nFirst != std::wstring::npos) l_result.push_back(l_strItem.substr(l_nFirst));
    }
    return l_result;
}

// Constructor and destructor are defined here because the header only declares QVMachineNumbers,
// and the unique_ptr needs the whole type to delete it.
QVMachineDataSection::QVMachineDataSection() = default;
QVMachineDataSection::~QVMachineDataSection() = default;

// Entries are added to what the object already holds, while the program texts are replaced: one
// object is meant for one section. The order matters, as the path keys use m_strSection and the
// server map.
void QVMachineDataSection::Read(const std::wstring& p_strIniPath,
                                const std::wstring& p_strSection) {
    m_strSection = p_strSection;
    SectionValues l_values;
    l_values.Load(p_strIniPath, p_strSection);
    // First, so that the server map exists when the paths are read.
    const std::wstring l_strServers = l_values.Get(qvn::kKeyServerConnections);
    if (!l_strServers.empty()) LogOnToServers(l_strServers);

    ReadPathKeys(l_values);

    unsigned l_nRegEntries = win::GetPrivateProfileInt(p_strSection.c_str(), qvn::kKeyCntRegEntries,
                                                       0, p_strIniPath.c_str());
    // The count is unsigned, so "-1" arrives as 4294967295 and is caught here. Setting it to 0
    // skips only the registry keys; the section's files and programs are still used.
    if (l_nRegEntries > kMaxRegEntries) {
        QV_LOG_ERROR(L"[" + p_strSection + L"] CntRegEntries " + std::to_wstring(l_nRegEntries) +
                     L" is no count: no registry key read");
        l_nRegEntries = 0;
    }
    // Registry keys are numbered from 1, unlike the path keys, whose first suffix is 0: a count of
    // 2 reads indexes 1 and 2.
    for (unsigned l_n = 1; l_n <= l_nRegEntries; ++l_n) {
        const int l_nIndex = static_cast<int>(l_n);
        AddRegEntry(l_values.Get(AppendIndex(qvn::kKeyHkey, l_nIndex)),
                    l_values.Get(AppendIndex(qvn::kKeyRegKey, l_nIndex)));
    }

    m_strExecute = l_values.Get(qvn::kKeyExecute);
    m_strExecBeforeSave = l_values.Get(qvn::kKeyExecBeforeSave);
    m_strExecBeforeRestore = l_values.Get(qvn::kKeyExecBeforeRestore);
    const std::wstring l_strMessage = l_values.Get(qvn::kKeyMsgAfterEntireInst);
    // The text is queued on reading, whether a save or a restore follows.
    if (!l_strMessage.empty()) MessagesAfterEntireInst().push_back(l_strMessage);
}

void QVMachineDataSection::ReadPathKeys(const SectionValues& p_values) {
    // A converted list spreads its paths over as many keys as they need.
    const bool l_bOpenEnded = win::text::EqualNoCase(m_strSection, qvn::kIndirectSection);
    // The usual suffixes are all tried, so a gap among them loses nothing. Beyond them the first
    // suffix without a key of any kind ends the loop: with ten usual suffixes and keys up to
    // Path11, suffix 12 stops it.
    for (int l_nSuffix = 0;; ++l_nSuffix) {
        if (l_nSuffix >= qvn::kPathSuffixes && !l_bOpenEnded) break;
        bool l_bAnyKey = false;
        for (const qvn::PathKind& l_kind : qvn::kPathKinds) {
            const std::wstring l_strValue = p_values.Get(AppendIndex(l_kind.pszKey, l_nSuffix));
            if (l_strValue.empty()) continue;
            l_bAnyKey = true;
            std::wstring l_strFtp;
            if (l_kind.bFtp) l_strFtp = p_values.Get(AppendIndex(qvn::kKeyUseFtp, l_nSuffix));
            AddItems(l_strValue, l_kind.nFlags, l_strFtp);
        }
        if (l_nSuffix >= qvn::kPathSuffixes && !l_bAnyKey) break;
    }
}

void QVMachineDataSection::AddItems(const std::wstring& p_strValue, int p_nFlags,
                                    const std::wstring& p_strFtp) {
    for (const std::wstring& l_strRawItem : SplitItems(p_strValue)) {
        // The server name is replaced before the placeholders are filled, so every expanded path
        // carries the temporary address.
        const std::wstring l_strItem = ApplyServerMap(l_strRawItem);
        QVFileListEntry l_entry;
        l_entry.strFTP = p_strFtp;
        l_entry.nFlags = p_nFlags;
        if (!HasPlaceholder(l_strItem)) {
            l_entry.strFilename = l_strItem;
            m_FileList.Insert(l_entry);
            continue;
        }
        const MachineConfig::QVMachineNumbers& l_numbers = MachineNumbers();
        if (l_numbers.GetCount() == 0)
            QV_LOG_ERROR(L"No machine numbers to complete " + l_strItem + L": not queued");
        // As the finders loop: extension 0 once when there is none, and only that one for an
        // item that names no type-dependent part.
        std::uint32_t l_nExtensions = l_numbers.GetExtensionCount();
        // With 2 machines and 3 extensions, an item holding both '{' and '_' gives up to 6
        // entries, one without '_' up to 2.
        if (l_nExtensions == 0 || l_strItem.find(L'_') == std::wstring::npos) l_nExtensions = 1;
        for (std::uint32_t l_m = 0; l_m < l_numbers.GetCount(); ++l_m)
            for (std::uint32_t l_e = 0; l_e < l_nExtensions; ++l_e) {
                l_entry.strFilename =
                    MachineConfig::QVObjectFinder::CompleteEntry(l_strItem, l_m, l_e, l_numbers);
                // A refused combination is passed over alone; the other machines and extensions
                // are still queued. The log counts machines from 1, the loop from 0.
                if (l_entry.strFilename.empty()) {
                    QV_LOG_ERROR(L"Not queued, the machine numbers do not complete " + l_strItem +
                                 L" for machine " + std::to_wstring(l_m + 1));
                    continue;
                }
                m_FileList.Insert(l_entry);
            }
    }
}

// Root and subkey are completed together for the same machine and extension. '_' is not looked for
// here, so 2 machines and 3 extensions give up to 6 pairs, even where the texts come out alike.
void QVMachineDataSection::AddRegEntry(const std::wstring& p_strHkey,
                                       const std::wstring& p_strRegKey) {
    if (!HasPlaceholder(p_strHkey) && !HasPlaceholder(p_strRegKey)) {
        m_RegEntries.push_back(RegEntryType{p_strHkey, p_strRegKey});
        return;
    }
    const MachineConfig::QVMachineNumbers& l_numbers = MachineNumbers();
    if (l_numbers.GetCount() == 0)
        QV_LOG_ERROR(L"No machine numbers to complete " + p_strHkey + L"\\" + p_strRegKey +
                     L": not queued");
    const std::uint32_t l_nExtensions =
        l_numbers.GetExtensionCount() ? l_numbers.GetExtensionCount() : 1;
    for (std::uint32_t l_m = 0; l_m < l_numbers.GetCount(); ++l_m)
        for (std::uint32_t l_e = 0; l_e < l_nExtensions; ++l_e) {
            RegEntryType l_pair{
                MachineConfig::QVObjectFinder::CompleteEntry(p_strHkey, l_m, l_e, l_numbers),
                MachineConfig::QVObjectFinder::CompleteEntry(p_strRegKey, l_m, l_e, l_numbers)};
            // Only a half that held a placeholder counts as refused when it comes back empty; an
            // empty half without one is no reason to drop the pair.
            if ((HasPlaceholder(p_strHkey) && l_pair.strHkey.empty()) ||
                (HasPlaceholder(p_strRegKey) && l_pair.strRegKey.empty())) {
                QV_LOG_ERROR(L"Not queued, the machine numbers do not complete " + p_strHkey +
                             L"\\" + p_strRegKey + L" for machine " + std::to_wstring(l_m + 1));
                continue;
            }
            m_RegEntries.push_back(l_pair);
        }
}

std::wstring QVMachineDataSection::ApplyServerMap(const std::wstring& p_strItem) const {
    // Only the server of a leading "\\name\": the same letters elsewhere are a folder's name.
    if (m_ServerMap.empty() || p_strItem.compare(0, 2, L"\\\\") != 0) return p_strItem;
    // In "\\SRV\data" the search from 2 finds the backslash at 5, so the name is the 3 characters
    // "SRV" and "\data" is kept as the rest. A bare "\\SRV" has no such end and is taken whole.
    const size_t l_nEnd = p_strItem.find(L'\\', 2);
    const std::wstring l_strName =
        p_strItem.substr(2, l_nEnd == std::wstring::npos ? std::wstring::npos : l_nEnd - 2);
    auto l_it = m_ServerMap.find(l_strName);
    if (l_it == m_ServerMap.end()) return p_strItem;
    return L"\\\\" + l_it->second +
           (l_nEnd == std::wstring::npos ? std::wstring() : p_strItem.substr(l_nEnd));
}

// Computer.ini is read once per section object, and only if an item needs it; later changes to the
// file are not seen by this object.
const MachineConfig::QVMachineNumbers& QVMachineDataSection::MachineNumbers() {
    if (!m_pNumbers) {
        m_pNumbers = std::make_unique<MachineConfig::QVMachineNumbers>();
        m_pNumbers->SetIniFile(GetComputerIniPath());
        m_pNumbers->Read();
    }
    return *m_pNumbers;
}

// Save and Restore both take their folder from here, so SetZipped must be the same for both:
// "D:\Backup" with Visu gives "D:\Backup\Visu\", zipped "D:\Backup\Visu.zip\".
std::wstring QVMachineDataSection::GetSectionFolder(const std::wstring& p_strBackupFolder) const {
    std::wstring l_strFolder = p_strBackupFolder;
    if (l_strFolder.empty() || l_strFolder.back() != L'\\') l_strFolder += L'\\';
    return l_strFolder + m_strSection + (m_bZipped ? L".zip\\" : L"\\");
}

void QVMachineDataSection::Queue(const std::wstring& p_strFolder, QVBackup& p_job) const {
    for (const QVFileListEntry& l_entry : m_FileList)
        p_job.AddFile(l_entry.strFilename, p_strFolder, l_entry.strFTP, l_entry.nFlags);
    for (const RegEntryType& l_pair : m_RegEntries)
        p_job.AddRegEntry(l_pair.strHkey, l_pair.strRegKey, m_strSection, p_strFolder);
}

int QVMachineDataSection::Save(const std::wstring& p_strBackupFolder, QVBackup* p_pJob) {
    // Nothing is deleted here: the job writes the section folder beside the old one and
    // replaces it only when its run ends well (QVBackupSwap).
    Queue(GetSectionFolder(p_strBackupFolder), *p_pJob);
    // The program runs after queueing but before the job copies anything. If queueing throws, it
    // does not run.
    ExecProgram(m_strExecBeforeSave);
    return 0;
}

int QVMachineDataSection::Restore(const std::wstring& p_strBackupFolder, QVBackup* p_pJob) {
    QV_LOG_VALUE(0, m_strSection);
    const std::wstring l_strFolder = GetSectionFolder(p_strBackupFolder);
    ExecProgram(m_strExecBeforeRestore);
    // The numbers "1" to "4" mark the steps passed, so the last one in the log shows how far a
    // restore came.
    QV_LOG_MESSAGE(5, L"1");
    QVBackup::RunResult l_result = QVBackup::RunResult::Failed;
    try {
        // Queueing lies inside the try: a cancel that Save would pass on ends here as
        // kRestoreFailed, after EXEC_BEFORE_RESTORE has already run.
        Queue(l_strFolder, *p_pJob);
        QV_LOG_MESSAGE(5, L"2");
        l_result = p_pJob->RestoreAll();
    } catch (const QVErrorInteractive& l_error) {
        l_error.Show();
        return kRestoreFailed;
    } catch (...) {
        return kRestoreFailed;
    }
    QV_LOG_MESSAGE(5, L"3");
    if (l_result == QVBackup::RunResult::Failed) {
        QV_LOG_ERROR(L"The restore of " + m_strSection + L" failed");
        return kRestoreFailed;
    }
    // Outside import mode nothing is adapted and this counts as success. A failed adaptation does
    // not keep EXECUTE from running, but it does turn the result into kRestoreFailed.
    bool l_bAdapted = !m_bImportMode || AdaptToMachine(p_strBackupFolder);
    QV_LOG_MESSAGE(5, L"4");
    ExecProgram(m_strExecute);
    return l_result == QVBackup::RunResult::Complete && l_bAdapted ? kRestoreDone : kRestoreFailed;
}

// Read queues no empty text, so "" can only mean that the queue is empty and a caller may loop
// until it gets one.
std::wstring QVMachineDataSection::PopMessageAfterEntireInst() {
    std::deque<std::wstring>& l_messages = MessagesAfterEntireInst();
    if (l_messages.empty()) return std::wstring();
    std::wstring l_str = l_messages.front();
    l_messages.pop_front();
    return l_str;
}
