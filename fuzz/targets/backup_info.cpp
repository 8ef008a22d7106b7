// The records of a backup of any bytes, read as a save reads them: as the backup-info file on
// the target drive ([Backup Info]) and, the same file, as the Computer.ini record of the last
// save and its hidden profiles ([Quovane]). What must hold: a time read has the year, day and
// time of day its text gives (nothing carried into another day), and reads back the same from
// the text the program writes of it; what the backup-info file's reader took writes and reads
// back the same; hidden profiles are at most 1000 names in lower case, and write and read back
// the same.

#include "backup/info/BackupTime.h"
#include "backup/info/QVBackupInfoFile.h"
#include "backup/info/QVHiddenProfiles.h"
#include "backup/info/QvnBackupInfoData.h"
#include "fuzz/support/FuzzMachine.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t* const kFile = L"D:\\TolvekBackupData.inf";

// The runs of digits of a text, without their leading zeros.
std::vector<std::wstring> Numbers(const std::wstring& p_str) {
    std::vector<std::wstring> l_numbers;
    for (size_t l_i = 0; l_i < p_str.size();) {
        if (!std::iswdigit(p_str[l_i])) {
            ++l_i;
            continue;
        }
        size_t l_nEnd = l_i;
        while (l_nEnd < p_str.size() && std::iswdigit(p_str[l_nEnd])) ++l_nEnd;
        std::wstring l_str = p_str.substr(l_i, l_nEnd - l_i);
        l_str.erase(0, l_str.find_first_not_of(L'0'));
        l_numbers.push_back(l_str);
        l_i = l_nEnd;
    }
    return l_numbers;
}

// A time read from the text: year, day, hours, minutes and seconds as the text has them, and
// the same time again from the program's text of it.
void CheckTime(const boost::posix_time::ptime& p_time, const std::wstring& p_strText) {
    const std::wstring l_strWritten = qvn::FormatBackupTime(p_time);
    QVFUZZ_CHECK(qvn::FormatBackupTime(qvn::ParseBackupTime(l_strWritten)) == l_strWritten,
                 "a time does not read back: " + win::text::WideToUtf8(l_strWritten));
    if (p_time.is_special()) return;
    const std::vector<std::wstring> l_text = Numbers(p_strText), l_read = Numbers(l_strWritten);
    for (size_t l_i = 0; l_i < 5 && l_i < l_text.size(); ++l_i)
        QVFUZZ_CHECK(l_i < l_read.size() && l_text[l_i] == l_read[l_i],
                     "\"" + win::text::WideToUtf8(p_strText) + "\" read as " +
                         win::text::WideToUtf8(l_strWritten));
}

std::wstring Value(const wchar_t* p_pszSection, const wchar_t* p_pszKey) {
    wchar_t l_sz[260];
    win::GetPrivateProfileString(p_pszSection, p_pszKey, L"", l_sz, 260, kFile);
    return l_sz;
}

struct Info {
    std::wstring strTime, strDir, strNumber;
    bool bValid, bCd2Valid;
    bool operator==(const Info& p_other) const {
        return strTime == p_other.strTime && strDir == p_other.strDir &&
               strNumber == p_other.strNumber && bValid == p_other.bValid &&
               bCd2Valid == p_other.bCd2Valid;
    }
};

Info Read(const QVBackupInfoFile& p_file) {
    return {qvn::FormatBackupTime(p_file.GetBackupTime()), p_file.GetBackupDir(),
            p_file.GetMachineNumber(), p_file.IsDataValid(), p_file.IsCd2DataValid()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvfuzz::Machine().WriteFile(kFile, qvfuzz::Bytes(p_pData, p_nSize));

    QVBackupInfoFile l_file(kFile);
    CheckTime(l_file.GetBackupTime(), Value(L"Backup Info", L"BackupTime"));
    qvn::QvnBackupInfoData l_data;
    l_data.Read(kFile);
    CheckTime(l_data.GetBackupTime(), Value(L"Quovane", L"BackupTime"));
    QVFUZZ_CHECK(!l_data.GetLocalHdBackupDir().empty(), "no local backup folder");

    QVHiddenProfiles l_hidden;
    l_hidden.SetIniFile(kFile);
    l_hidden.Read();
    const std::vector<std::wstring> l_names = l_hidden.GetNames();
    QVFUZZ_CHECK(l_names.size() <= 1000, std::to_string(l_names.size()) + " hidden profiles");
    for (const auto& l_str : l_names)
        QVFUZZ_CHECK(l_str == win::text::ToLower(l_str), "a name not in lower case");

    const Info l_info = Read(l_file);
    l_file.SetBackupTime(l_file.GetBackupTime());
    l_file.SetDataValid(l_file.IsDataValid());
    l_file.SetMachineNumber(l_file.GetMachineNumber());
    QVFUZZ_CHECK(Read(QVBackupInfoFile(kFile)) == l_info,
                 "the backup-info file reads back otherwise");
    // Each name is a write that flushes: a long list is left to the reader's checks.
    if (l_names.size() > 50) return 0;
    l_hidden.Write();
    l_hidden.Read();
    QVFUZZ_CHECK(l_hidden.GetNames() == l_names, "the hidden profiles read back otherwise");
    return 0;
}
