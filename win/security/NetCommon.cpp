/*
 * Decides which store a network-management call works on and whether the caller may change it, and
 * supplies the buffer calls of that interface. A server name is accepted only when it means this
 * computer; a change also needs an administrator's token.
 */
#include "win/security/NetCommon.h"

#include "win/core/Errors.h"
#include "win/machine/System.h"
#include "win/security/NetTypes.h"
#include "win/security/Token.h"
#include "win/text/Encoding.h"

#include <cstdlib>

namespace win {

std::shared_ptr<security::SecurityStore> security::StoreFor(const wchar_t* p_pszServer,
                                                            DWORD& p_dwError) {
    std::wstring l_strServer = p_pszServer ? p_pszServer : L"";
    // A bare "\\" becomes empty here and so means this computer.
    if (l_strServer.compare(0, 2, L"\\\\") == 0) l_strServer.erase(0, 2);
    if (!l_strServer.empty() && !text::EqualNoCase(l_strServer, sys::ComputerName())) {
        // A name with a character no computer name may hold is reported as invalid; a well-formed
        // one is reported as not found on the network.
        p_dwError = l_strServer.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos
                        ? ERROR_BAD_NETPATH
                        : NERR_InvalidComputer;
        return nullptr;
    }
    return SecurityStore::ForMachine(p_dwError);
}

std::shared_ptr<security::SecurityStore> security::StoreForChange(const wchar_t* p_pszServer,
                                                                  DWORD& p_dwError) {
    auto l_pStore = StoreFor(p_pszServer, p_dwError);
    // Asked before any lock of the store is taken: the token reads the store itself.
    if (l_pStore && !token::IsAdministrator()) {
        p_dwError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return l_pStore;
}

NET_API_STATUS NetApiBufferAllocate(DWORD p_nBytes, void** p_ppBuffer) {
    if (!p_ppBuffer) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = std::calloc(1, p_nBytes ? p_nBytes : 1);
    return *p_ppBuffer ? NERR_Success : ERROR_NOT_ENOUGH_MEMORY;
}

NET_API_STATUS NetApiBufferFree(void* p_pBuffer) {
    std::free(p_pBuffer);
    return NERR_Success;
}

} // namespace win
