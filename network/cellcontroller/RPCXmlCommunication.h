#pragma once
// The text of one XML-RPC method call as the cell controller takes it: a fixed header, the
// frame a subclass sets, the method name line, and up to ten parameters, one line each:
//
//   Wiren::RPCXmlCall l_call;
//   l_call.SetMethodName(L"StartPrg");
//   l_call.SetParamString(0, L"ArchiveQVNData.vbs");
//   l_call.SetParamInt(1, 300);
//   l_call.SetParamString(2, L"00042");
//   std::wstring l_strText = l_call.GetCallText(); // sent as it stands, no HTTP around it
//
// String values are escaped ("&", "<", ">"), so that a value holding them cannot break the
// request; any other text goes in unchanged.

#include <array>
#include <string>

namespace Wiren {

class RPCXmlCommunication {
public:
    static constexpr int kParamCount = 10;

    RPCXmlCommunication();
    virtual ~RPCXmlCommunication() = default;

    // The frame around the method: the opening and the closing text.
    virtual void SetFrame() = 0;

    void SetMethodName(const std::wstring& p_strName);
    // Index 10 or more is ignored.
    void SetParamString(int p_nIndex, const std::wstring& p_strText);
    void SetParamInt(int p_nIndex, int p_nValue);

    // Sets the frame, then joins header, frame, method name and the set parameters in index
    // order.
    std::wstring GetCallText();

    // The text as XML character data.
    static std::wstring Escape(const std::wstring& p_strText);

protected:
    std::wstring m_strHeader;
    std::wstring m_strOpenFrame;
    std::wstring m_strCloseFrame;
    std::array<std::wstring, kParamCount> m_params;
    std::wstring m_strMethodName;

private:
    void SetParam(int p_nIndex, const std::wstring& p_strText);
};

} // namespace Wiren
