#include "network/cellcontroller/GetXmlData.h"

#include "foundation/util/QVStringlist.h"
#include "win/text/Numbers.h"
#include "win/xml/CMarkup.h"

namespace {

// The name before a "<n>" suffix, and n (1 without a suffix). The suffix starts at the last
// "<" and must end the name.
std::wstring SplitOrdinal(const std::wstring& p_strName, int& p_nOrdinal) {
    p_nOrdinal = 1;
    const size_t l_nOpen = p_strName.rfind(L'<');
    if (l_nOpen == std::wstring::npos || p_strName.back() != L'>') return p_strName;
    const std::wstring l_strNumber = p_strName.substr(l_nOpen + 1, p_strName.size() - l_nOpen - 2);
    p_nOrdinal = win::_wtoi(l_strNumber.c_str());
    return p_strName.substr(0, l_nOpen);
}

} // namespace

std::wstring GetXmlData(const std::wstring& p_strXml, const std::wstring& p_strPath) {
    win::CMarkup l_doc;
    if (!l_doc.SetDoc(p_strXml)) return std::wstring();
    QVStringlist l_names;
    l_names.Split(p_strPath);
    if (l_names.empty()) return std::wstring();

    bool l_bFirst = true;
    for (const auto& l_strEntry : l_names) {
        if (!l_bFirst && !l_doc.IntoElem()) return std::wstring();
        l_bFirst = false;
        int l_nOrdinal = 1;
        const std::wstring l_strName = SplitOrdinal(l_strEntry, l_nOrdinal);
        if (l_nOrdinal < 1) return std::wstring();
        // A failed search moves nothing, so every later one would fail as well.
        for (int l_n = 0; l_n < l_nOrdinal; ++l_n)
            if (!l_doc.FindElem(l_strName)) return std::wstring();
    }
    return l_doc.GetData();
}
