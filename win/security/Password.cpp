/*
 * Turns passwords into crypt(3) hash strings and checks one by hashing it again with the stored
 * string as the setting, while an empty hash stands for the empty password both ways.
 */
#include "win/security/Password.h"

#include "win/text/Encoding.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace win::security {

namespace {

std::string Crypt(const std::string& p_strPassword, const char* p_pszSetting) {
    // crypt_data is large (some 32 KB): on the heap, not the stack.
    auto l_pData = std::make_unique<crypt_data>();
    const char* l_psz = crypt_r(p_strPassword.c_str(), p_pszSetting, l_pData.get());
    // A failure answers null or a text starting with "*".
    if (!l_psz || *l_psz == '*') return std::string();
    return l_psz;
}

} // namespace

bool HashPassword(const std::wstring& p_strPassword, std::string& p_strHash) {
    p_strHash.clear();
    if (p_strPassword.empty()) return true;
    char l_szSetting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, the library takes them from the system; a count of 0 picks
    // the method's default cost.
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, l_szSetting, sizeof l_szSetting)) return false;
    p_strHash = Crypt(text::WideToUtf8(p_strPassword), l_szSetting);
    return !p_strHash.empty();
}

bool CheckPassword(const std::wstring& p_strPassword, const std::string& p_strHash) {
    if (p_strHash.empty()) return p_strPassword.empty();
    if (p_strPassword.empty()) return false;
    // crypt reads the method and the salt from the front of a stored hash, so the hash itself
    // serves as the setting.
    std::string l_strHash = Crypt(text::WideToUtf8(p_strPassword), p_strHash.c_str());
    return !l_strHash.empty() && l_strHash.size() == p_strHash.size() &&
           std::memcmp(l_strHash.data(), p_strHash.data(), l_strHash.size()) == 0;
}

} // namespace win::security
