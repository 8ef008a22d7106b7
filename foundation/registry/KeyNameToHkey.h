#pragma once
// The predefined root key of a root name ("HKEY_LOCAL_MACHINE", ...), compared with case;
// null for any other name.

#include "win/registry/RegTypes.h"

#include <string>

win::HKEY KeyNameToHkey(const std::wstring& p_strRootName);
