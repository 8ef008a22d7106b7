/*
 * Walks one folder level with a Win32 search while being the current entry itself: each step
 * reloads the inherited entry data from the next name found. The constructor already stands on the
 * first usable entry, and Current gives null once the search runs out.
 */
#include "burn/nero/QVNeroIsoIterator.h"

#include "win/fs/Find.h"

#include <cwchar>

QVNeroIsoIterator::QVNeroIsoIterator(const std::wstring& p_strPath) : m_strBasePath(p_strPath) {
    if (p_strPath.empty()) return;
    std::wstring l_strPattern;
    // A plain folder "C:\Stage" is searched as "C:\Stage\*". A path with wildcards, such as
    // "C:\Stage\*.jpg", is used as it is, and its base is cut back to "C:\Stage" because names
    // found are joined to the base.
    if (p_strPath.find_first_of(L"*?") == std::wstring::npos) {
        l_strPattern = p_strPath;
        if (l_strPattern.back() != L'\\') l_strPattern += L'\\';
        l_strPattern += L'*';
        if (m_strBasePath.back() == L'\\') m_strBasePath.pop_back();
    } else {
        l_strPattern = p_strPath;
        const size_t l_nSlash = m_strBasePath.find_last_of(L'\\');
        m_strBasePath =
            l_nSlash == std::wstring::npos ? std::wstring() : p_strPath.substr(0, l_nSlash);
    }
    m_hSearch = win::FindFirstFile(l_strPattern.c_str(), &m_findData);
    if (m_hSearch != win::INVALID_HANDLE_VALUE) LoadCurrent();
}

QVNeroIsoIterator::~QVNeroIsoIterator() {
    if (m_hSearch != win::INVALID_HANDLE_VALUE) win::FindClose(m_hSearch);
}

win::CNeroIsoEntry* QVNeroIsoIterator::Current() {
    // This is the iterator itself, not a new object, so Next overwrites what the caller holds.
    return m_bCurrent ? static_cast<QVNeroIsoEntry*>(this) : nullptr;
}

void QVNeroIsoIterator::LoadCurrent() {
    for (;;) {
        const wchar_t* l_pszName = m_findData.cFileName;
        if (std::wcscmp(l_pszName, L".") != 0 && std::wcscmp(l_pszName, L"..") != 0) {
            // An entry that vanished between the listing and its examination is passed over,
            // so that the API never sees an entry without facts.
            if (Load(m_strBasePath + L"\\" + l_pszName)) {
                m_bCurrent = true;
                return;
            }
        }
        m_findData = win::WIN32_FIND_DATAW();
        if (!win::FindNextFile(m_hSearch, &m_findData)) return;
    }
}

void QVNeroIsoIterator::Next() {
    // Dropped first, so that every early return below leaves Current at null.
    m_bCurrent = false;
    Clear();
    if (m_hSearch == win::INVALID_HANDLE_VALUE) return;
    m_findData = win::WIN32_FIND_DATAW();
    if (!win::FindNextFile(m_hSearch, &m_findData)) return;
    LoadCurrent();
}
