#pragma once
// Inside the security facility: what a token handle stands for.

#include "win/core/Handles.h"
#include "win/security/SecurityTypes.h"
#include "win/security/Sid.h"

#include <utility>
#include <vector>

namespace win::security {

struct TokenIdentity {
    DWORD dwError = 0; // why there is no user (the store could not be read)
    SidBytes user;
    std::vector<std::pair<SidBytes, DWORD>> groups; // SID, SE_GROUP_* attributes
};

class TokenObject : public HandleObject {
public:
    DWORD m_dwAccess = 0;
    TOKEN_TYPE m_type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL m_level = SecurityAnonymous;
    TokenIdentity m_identity;
};

// The identity of the process token as the attached machine gives it.
TokenIdentity ProcessIdentity();

} // namespace win::security
