// An access text of any characters (the bytes as UTF-8, as the security-settings file gives
// it), its accounts resolved and put on a file as the settings are applied, on a PC with a
// group "Operators" and an account "Operator". What must hold: a text refused changes nothing
// on the file; one taken gives the file the entries of the resolved text, one for each, and
// its protection; and the text's DACL, written as text, converts back to the same bytes.

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/security/SC.h"
#include "win/core/Memory.h"
#include "win/security/FileSecurity.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <string>

namespace {

const wchar_t* const kFile = L"D:\\Fuzz\\a.txt";
const wchar_t* const kBefore = L"D:(A;;FA;;;SY)";

// The self-relative descriptor of a text; empty when it does not convert.
std::string Descriptor(const std::wstring& p_strText) {
    win::PSECURITY_DESCRIPTOR l_p = nullptr;
    win::ULONG l_nSize = 0;
    if (!win::ConvertStringSecurityDescriptorToSecurityDescriptor(
            p_strText.c_str(), win::SDDL_REVISION_1, &l_p, &l_nSize))
        return std::string();
    std::string l_bytes(static_cast<const char*>(l_p), l_nSize);
    win::LocalFree(l_p);
    return l_bytes;
}

std::wstring DaclText(const void* p_pDescriptor) {
    wchar_t* l_psz = nullptr;
    if (!win::ConvertSecurityDescriptorToStringSecurityDescriptor(
            const_cast<void*>(p_pDescriptor), win::SDDL_REVISION_1, win::DACL_SECURITY_INFORMATION,
            &l_psz, nullptr))
        return L"(invalid)";
    std::wstring l_str = l_psz;
    win::LocalFree(l_psz);
    return l_str;
}

std::wstring FileDacl() {
    win::PSECURITY_DESCRIPTOR l_pSd = nullptr;
    win::PACL l_pDacl = nullptr;
    if (win::DWORD l_dw =
            win::GetNamedSecurityInfo(kFile, win::SE_FILE_OBJECT, win::DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &l_pDacl, nullptr, &l_pSd))
        return L"error " + std::to_wstring(l_dw);
    std::wstring l_str = DaclText(l_pSd);
    win::LocalFree(l_pSd);
    return l_str;
}

// A DACL text's entries, and whether its flags protect it.
std::wstring Entries(const std::wstring& p_strDacl) {
    const size_t l_n = p_strDacl.find(L'(');
    return l_n == std::wstring::npos ? std::wstring() : p_strDacl.substr(l_n);
}

bool IsProtected(const std::wstring& p_strDacl) {
    return p_strDacl.substr(0, p_strDacl.find(L'(')).find(L'P') != std::wstring::npos;
}

void Prepare() {
    qvtest::TestMachine& l_machine = qvfuzz::Machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    win::LOCALGROUP_INFO_1 l_group = {const_cast<wchar_t*>(L"Operators"),
                                      const_cast<wchar_t*>(L"line operators")};
    QVFUZZ_CHECK(
        win::NetLocalGroupAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_group), nullptr) == 0,
        "no group Operators");
    QVFUZZ_CHECK(SC::AddUser(L"Operator", std::wstring(L"Line-7"), L"", L"Operators", L"", L""),
                 "no account Operator");
    l_machine.WriteFile(kFile, "a");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    static const bool s_bPrepared = (Prepare(), true);
    (void)s_bPrepared;
    const std::wstring l_strAccess = win::text::Utf8ToWide(qvfuzz::Bytes(p_pData, p_nSize));
    const std::string l_before = Descriptor(kBefore);
    QVFUZZ_CHECK(win::SetFileSecurity(kFile, win::DACL_SECURITY_INFORMATION,
                                      const_cast<char*>(l_before.data())),
                 "the file does not take its first DACL");

    const std::wstring l_strResolved = SC::ResolveSddlAccounts(l_strAccess);
    const std::string l_descriptor = l_strResolved.empty() ? "" : Descriptor(l_strResolved);
    const bool l_bTaken = SC::SetFileAccess(kFile, l_strAccess);
    const std::wstring l_strDacl = FileDacl();
    if (l_descriptor.empty()) {
        QVFUZZ_CHECK(!l_bTaken && l_strDacl == kBefore, "a refused text changed the file");
        return 0;
    }
    QVFUZZ_CHECK(l_bTaken, "a text that converts was not applied");
    // The object keeps the entries and whether they are protected; AR is a request of the
    // call, not kept.
    const std::wstring l_strText = DaclText(l_descriptor.data());
    QVFUZZ_CHECK(Entries(l_strDacl) == Entries(l_strText) &&
                     IsProtected(l_strDacl) == IsProtected(l_strText),
                 "the file has " + win::text::WideToUtf8(l_strDacl) + " for " +
                     win::text::WideToUtf8(l_strText));
    const size_t l_nEntries = std::count(l_strResolved.begin(), l_strResolved.end(), L')');
    QVFUZZ_CHECK(static_cast<size_t>(std::count(l_strDacl.begin(), l_strDacl.end(), L'(')) ==
                     l_nEntries,
                 "entries of the text were lost: " + win::text::WideToUtf8(l_strDacl));
    QVFUZZ_CHECK(Descriptor(l_strText) == l_descriptor,
                 "the DACL as text converts to another: " + win::text::WideToUtf8(l_strText));
    return 0;
}
