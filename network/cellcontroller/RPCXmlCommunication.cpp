/*
 * Builds the text of an XML-RPC request from pieces that are each kept as finished XML. The
 * setters may run in any order, and a repeated one overwrites its earlier piece; GetCallText then
 * asks the subclass for the frame and joins everything.
 */
#include "network/cellcontroller/RPCXmlCommunication.h"

namespace Wiren {

RPCXmlCommunication::RPCXmlCommunication() : m_strHeader(L"<?xml version=\"1.0\"?>\r\n") {}

void RPCXmlCommunication::SetMethodName(const std::wstring& p_strName) {
    m_strMethodName = L"<methodName>" + p_strName + L"</methodName>\r\n";
}

void RPCXmlCommunication::SetParamString(int p_nIndex, const std::wstring& p_strText) {
    SetParam(p_nIndex,
             L"<param><value><string>" + Escape(p_strText) + L"</string></value></param>\r\n");
}

void RPCXmlCommunication::SetParamInt(int p_nIndex, int p_nValue) {
    SetParam(p_nIndex,
             L"<param><value><i4>" + std::to_wstring(p_nValue) + L"</i4></value></param>\r\n");
}

void RPCXmlCommunication::SetParam(int p_nIndex, const std::wstring& p_strText) {
    // An index outside 0 to 9 is dropped silently, so the request goes out without that parameter.
    if (p_nIndex < 0 || p_nIndex >= kParamCount) return;
    m_params[static_cast<size_t>(p_nIndex)] = p_strText;
}

std::wstring RPCXmlCommunication::GetCallText() {
    SetFrame();
    std::wstring l_str = m_strHeader + m_strOpenFrame + m_strMethodName + L"<params>\r\n";
    // Unset slots are empty strings and add nothing: with only 0 and 2 set, the value of slot 2
    // travels as the second parameter.
    for (const auto& l_strParam : m_params) l_str += l_strParam;
    return l_str + L"</params>\r\n" + m_strCloseFrame;
}

std::wstring RPCXmlCommunication::Escape(const std::wstring& p_strText) {
    std::wstring l_str;
    l_str.reserve(p_strText.size());
    // Working from the source character by character keeps the "&" of an entity just added from
    // being escaped again: "a<b&c" gives "a&lt;b&amp;c".
    for (wchar_t l_ch : p_strText) {
        switch (l_ch) {
        case L'&':
            l_str += L"&amp;";
            break;
        case L'<':
            l_str += L"&lt;";
            break;
        case L'>':
            l_str += L"&gt;";
            break;
        default:
            l_str += l_ch;
        }
    }
    return l_str;
}

} // namespace Wiren
