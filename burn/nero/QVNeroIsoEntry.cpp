/*
 * Takes a snapshot of one path's name, size and modification time in Load and answers the API's
 * questions from it without going back to the disk. A length of -1 marks a folder, and that
 * decides whether CreateIterator lists the contents and whether CreateHandle gives a readable
 * file.
 */
#include "burn/nero/QVNeroIsoEntry.h"

#include "burn/nero/QVNeroIsoHandle.h"
#include "burn/nero/QVNeroIsoIterator.h"
#include "win/fs/FileOps.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

bool QVNeroIsoEntry::Load(const std::wstring& p_strPath) {
    win::WIN32_FILE_ATTRIBUTE_DATA l_data;
    if (!win::GetFileAttributesEx(p_strPath.c_str(), win::GetFileExInfoStandard, &l_data))
        return false;
    m_strFullPath = p_strPath;
    const size_t l_nSlash = p_strPath.find_last_of(L'\\');
    m_strName = l_nSlash == std::wstring::npos ? p_strPath : p_strPath.substr(l_nSlash + 1);
    if (l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
        m_nLength = -1;
    else
        m_nLength = static_cast<std::int64_t>(
            (static_cast<win::ULONGLONG>(l_data.nFileSizeHigh) << 32) | l_data.nFileSizeLow);
    m_nTime = win::FileTimeToU64(l_data.ftLastWriteTime);
    return true;
}

// A cleared entry has length -1 and therefore counts as a folder with an empty path.
void QVNeroIsoEntry::Clear() {
    m_nTime = 0;
    m_nLength = -1;
    m_strName.clear();
    m_strNarrowName.clear();
    m_strFullPath.clear();
}

win::CNeroIsoIterator* QVNeroIsoEntry::CreateIterator() {
    // A file's iterator lists nothing, as the API expects of every entry.
    if (!IsDirectory()) return new QVNeroIsoIterator(std::wstring());
    return new QVNeroIsoIterator(m_strFullPath);
}

// The returned pointer refers to a member and holds only until the next GetName, Clear or
// destruction.
const char* QVNeroIsoEntry::GetName() {
    m_strNarrowName = win::text::WideToAnsi(m_strName);
    return m_strNarrowName.c_str();
}

win::CNeroIsoHandle* QVNeroIsoEntry::CreateHandle() {
    if (IsDirectory()) return nullptr;
    return new QVNeroIsoHandle(m_strFullPath);
}

// Fills the caller's structure only after both conversions succeed; on failure it is left
// untouched.
win::BOOL QVNeroIsoEntry::GetTime(std::tm* p_pTime) {
    win::FILETIME l_ftLocal;
    win::SYSTEMTIME l_st;
    const win::FILETIME l_ft = win::U64ToFileTime(m_nTime);
    if (!p_pTime || !win::FileTimeToLocalFileTime(&l_ft, &l_ftLocal) ||
        !win::FileTimeToSystemTime(&l_ftLocal, &l_st))
        return win::FALSE;
    std::tm l_tm{};
    l_tm.tm_year = l_st.wYear - 1900;
    l_tm.tm_mon = l_st.wMonth - 1;
    l_tm.tm_mday = l_st.wDay;
    l_tm.tm_hour = l_st.wHour;
    l_tm.tm_min = l_st.wMinute;
    l_tm.tm_sec = l_st.wSecond;
    l_tm.tm_wday = l_st.wDayOfWeek;
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int l_nYear = l_st.wYear;
    const bool l_bLeap = (l_nYear % 4 == 0 && l_nYear % 100 != 0) || l_nYear % 400 == 0;
    // Days since 1 January, counted from 0. For 1 March 2024 this is 59 + 1 - 1 + 1 = 60; in 2023,
    // without the leap day, 59.
    l_tm.tm_yday = kDaysBefore[l_tm.tm_mon] + l_st.wDay - 1 + (l_bLeap && l_tm.tm_mon > 1 ? 1 : 0);
    l_tm.tm_isdst = 0;
    *p_pTime = l_tm;
    return win::TRUE;
}
