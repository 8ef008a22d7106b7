/*
 * Turns an XML element into child texts and a list of missing children, guided by a format table,
 * and converts such texts to paths and numbers. ReadXmlItem collects the children first and then
 * matches the format's lines against them one after the other.
 */
#include "machineconfig/security/QVXMLItem.h"

#include "foundation/settings/EnvPath.h"
#include "win/text/Numbers.h"

#include <cwctype>

bool QVXMLItem::Has(const std::wstring& p_strChild) const {
    for (const auto& l_value : values)
        if (l_value.first == p_strChild) return true;
    return false;
}

std::wstring QVXMLItem::Get(const std::wstring& p_strChild) const {
    for (const auto& l_value : values)
        if (l_value.first == p_strChild) return l_value.second;
    return std::wstring();
}

std::vector<std::wstring> QVXMLItem::GetAll(const std::wstring& p_strChild) const {
    std::vector<std::wstring> l_texts;
    for (const auto& l_value : values)
        if (l_value.first == p_strChild) l_texts.push_back(l_value.second);
    return l_texts;
}

std::wstring QVXMLItem::MissingText() const {
    std::wstring l_str;
    for (const auto& l_strChild : missing) l_str += (l_str.empty() ? L"" : L", ") + l_strChild;
    return l_str;
}

QVXMLItem ReadXmlItem(win::CMarkup& p_doc, const QVXMLFormat& p_format) {
    QVXMLItem l_item;
    l_item.strName = p_doc.GetTagName();
    // Collected up front because kAny and kEvery lookups may go back behind the point a kAfter
    // lookup has reached.
    std::vector<std::pair<std::wstring, std::wstring>> l_children;
    p_doc.ResetChildPos();
    while (p_doc.FindChildElem())
        l_children.emplace_back(p_doc.GetChildTagName(), p_doc.GetChildData());
    p_doc.ResetChildPos();

    size_t l_nAfter = 0; // the kAfter lookups search from here
    bool l_bPreviousFound = false;
    for (const QVXMLChild& l_child : p_format) {
        bool l_bFound = false;
        // With HKEY, Key and Variable all kAfter and the children in the order Key, HKEY,
        // Variable, HKEY is found at 1 and l_nAfter becomes 2; Key at 0 is then out of reach and
        // reported missing, while Variable at 2 is found. A failed lookup leaves l_nAfter where it
        // was.
        const size_t l_nFrom = l_child.lookup == QVXMLLookup::kAfter ? l_nAfter : 0;
        for (size_t l_n = l_nFrom; l_n < l_children.size(); ++l_n) {
            if (l_children[l_n].first != l_child.pszName) continue;
            l_item.values.push_back(l_children[l_n]);
            l_bFound = true;
            if (l_child.lookup == QVXMLLookup::kAfter) l_nAfter = l_n + 1;
            if (l_child.lookup != QVXMLLookup::kEvery) break;
        }
        if (!l_bFound && (l_child.need == QVXMLNeed::kRequired ||
                          (l_child.need == QVXMLNeed::kOrPrevious && !l_bPreviousFound)))
            l_item.missing.push_back(l_child.pszName);
        l_bPreviousFound = l_bFound;
    }
    return l_item;
}

std::wstring ExpandXmlPath(const std::wstring& p_strPath) {
    return ExpandEnvPath(p_strPath, L"");
}

int ReadXmlInteger(const std::wstring& p_strText) {
    return win::_wtoi(p_strText.c_str());
}

std::optional<win::DWORD> ReadXmlDword(const std::wstring& p_strText) {
    size_t l_nBegin = 0, l_nEnd = p_strText.size();
    while (l_nBegin < l_nEnd && std::iswspace(p_strText[l_nBegin])) ++l_nBegin;
    while (l_nEnd > l_nBegin && std::iswspace(p_strText[l_nEnd - 1])) --l_nEnd;
    bool l_bNegative = false;
    if (l_nBegin < l_nEnd && (p_strText[l_nBegin] == L'-' || p_strText[l_nBegin] == L'+'))
        l_bNegative = p_strText[l_nBegin++] == L'-';
    // Reached by an empty or blank text and by a sign without digits.
    if (l_nBegin == l_nEnd) return std::nullopt;
    unsigned long long l_nValue = 0;
    for (size_t l_n = l_nBegin; l_n < l_nEnd; ++l_n) {
        const wchar_t l_c = p_strText[l_n];
        if (l_c < L'0' || l_c > L'9') return std::nullopt;
        l_nValue = l_nValue * 10 + static_cast<unsigned>(l_c - L'0');
        // Tested after each digit, so the value stays within 32 bits before the next
        // multiplication and the 64-bit arithmetic cannot wrap, however long the text.
        if (l_nValue > 0xFFFFFFFFull) return std::nullopt;
    }
    if (l_bNegative) {
        // The lowest value taken is -2147483648, which gives 2147483648; "-0" gives 0, as the cast
        // drops the 33rd bit.
        if (l_nValue > 0x80000000ull) return std::nullopt;
        return static_cast<win::DWORD>(0x100000000ull - l_nValue);
    }
    return static_cast<win::DWORD>(l_nValue);
}
