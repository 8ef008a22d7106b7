/*
 * Builds the older, flatter place of a source by plain text work: the source is cut down to one
 * part of its path, which is joined to the target folder. The base class reaches this override
 * through its virtual call in GetEntryBackupName, so saves and restores both use it, except for
 * entries flagged as a whole folder.
 */
#include "backup/QVBackupCompatibility.h"

#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"

std::wstring QVBackupCompatibility::GetBackupFileName(const std::wstring& p_strSource,
                                                      const std::wstring& p_strTarget,
                                                      const std::wstring& /*p_strFTP*/,
                                                      const std::wstring& p_strSubdir) {
    QV_LOG_MESSAGE(0, L"Start");
    std::wstring l_strPart = p_strSource;
    if (p_strSource.find(L"Servicepacks") != std::wstring::npos) {
        // The service-pack folder keeps its parent path below the root.
        if (!l_strPart.empty() && l_strPart.back() == L'\\') l_strPart.pop_back();
        // "C:\Windows\Servicepacks\" has become "C:\Windows\Servicepacks" and is cut to
        // "C:\Windows\" here, before its root comes off.
        size_t l_nLast = l_strPart.rfind(L'\\');
        if (l_nLast != std::wstring::npos) l_strPart.erase(l_nLast + 1);
        std::wstring l_strRoot = GetPathRoot(l_strPart);
        if (!l_strRoot.empty() && l_strPart.compare(0, l_strRoot.size(), l_strRoot) == 0)
            l_strPart.erase(0, l_strRoot.size());
    } else {
        while (!l_strPart.empty() && l_strPart.back() == L'\\') l_strPart.pop_back();
        // The separator stays in front: "C:\Data\Docs\" gives "\Docs", so a target without a
        // trailing separator still joins correctly.
        size_t l_nLast = l_strPart.rfind(L'\\');
        if (l_nLast != std::wstring::npos) l_strPart.erase(0, l_nLast);
    }

    std::wstring l_strResult = p_strTarget + l_strPart;
    // Doubled separators collapse, but not the leading pair of a UNC target.
    if (!l_strResult.empty()) {
        std::wstring l_strRest = l_strResult.substr(1);
        // The search resumes at the same position after an erase, so a run of three or more also
        // shrinks to one.
        for (size_t l_n = l_strRest.find(L"\\\\"); l_n != std::wstring::npos;
             l_n = l_strRest.find(L"\\\\", l_n))
            l_strRest.erase(l_n, 1);
        l_strResult = l_strResult.substr(0, 1) + l_strRest;
    }
    return l_strResult + p_strSubdir;
}

bool IsNotChar(const std::wstring& p_strText, wchar_t p_ch) {
    return !(p_strText.size() == 1 && p_strText[0] == p_ch);
}
