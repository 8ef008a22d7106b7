#pragma once
// Inside the security facility: what the network-management calls share.

#include "win/core/Types.h"
#include "win/security/SecurityStore.h"

#include <memory>

namespace win::security {

// The store, when the server is this computer (null, empty, "NAME" or "\\NAME").
std::shared_ptr<SecurityStore> StoreFor(const wchar_t* p_pszServer, DWORD& p_dwError);
// The same for a change: the caller's token must be an administrator's (ERROR_ACCESS_DENIED).
std::shared_ptr<SecurityStore> StoreForChange(const wchar_t* p_pszServer, DWORD& p_dwError);

} // namespace win::security
