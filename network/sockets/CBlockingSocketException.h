#pragma once
// A failed socket operation: its name ("Connect", "Receive timeout", ...) and the Winsock code
// at the moment it was made. Made on the heap and thrown as a pointer; the catcher calls
// Delete. Writes "Error <code>: <operation>" to the log when made, so a caller that only
// catches and deletes it still leaves the failure there.
//
//   try { l_socket.Connect(l_address); }
//   catch (net::CBlockingSocketException* p_pEx) { p_pEx->Delete(); }

#include "win/core/Types.h"

#include <string>

namespace net {

class CBlockingSocketException {
public:
    static constexpr const wchar_t* kRuntimeClassName = L"CBlockingSocketException";

    explicit CBlockingSocketException(const char* p_pszOperation);
    virtual ~CBlockingSocketException();
    CBlockingSocketException(const CBlockingSocketException&) = delete;
    CBlockingSocketException& operator=(const CBlockingSocketException&) = delete;

    virtual const wchar_t* GetRuntimeClassName() const { return kRuntimeClassName; }
    // "<operation> error #<code>", or "<operation> error" for code 0; at most p_nMaxChars - 1
    // characters and the terminating zero. Returns TRUE.
    virtual win::BOOL GetErrorMessage(wchar_t* p_pszError, win::UINT p_nMaxChars,
                                      win::UINT* p_pnHelpContext = nullptr) const;
    // Ends the exception, as the catcher of a thrown pointer must.
    void Delete() { delete this; }

    int GetErrorCode() const { return m_nError; }
    const std::wstring& GetOperation() const { return m_strOperation; }

private:
    int m_nError;
    std::wstring m_strOperation;
};

} // namespace net
