// An FTP address of any text (the bytes as UTF-8, as a settings value or a command line gives
// it), taken apart by the address record, the copy library and the path-root helper. A valid
// address has a dotted host and credentials, its root parses back to the same credentials,
// host and drive, and the copy library's address agrees with it.

#include "foundation/ftp/FtpUrl.h"
#include "foundation/treecopier/FtpAddress.h"
#include "foundation/util/Paths.h"
#include "fuzz/support/FuzzMachine.h"
#include "win/text/Encoding.h"

#include <string>

namespace {

std::wstring Drive(const std::wstring& p_strPrefix) {
    const size_t l_n = p_strPrefix.find_first_not_of(L'/');
    return l_n == std::wstring::npos ? std::wstring() : p_strPrefix.substr(l_n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::wstring l_strAddress = win::text::Utf8ToWide(qvfuzz::Bytes(p_pData, p_nSize));
    const std::string l_strShown = win::text::WideToUtf8(l_strAddress);

    FtpUrl l_url;
    const bool l_bValid = l_url.Parse(l_strAddress);
    QVFUZZ_CHECK(l_bValid == l_url.m_bValid, "Parse and m_bValid disagree");
    qvfile::FtpAddress l_address;
    const bool l_bFtp = qvfile::FtpAddress::Parse(l_strAddress, l_address);
    QVFUZZ_CHECK(l_bFtp == (l_bValid && l_url.m_bIsFtp), "the copy library reads another address");
    if (l_bValid) {
        QVFUZZ_CHECK(!l_url.m_strHost.empty() && !l_url.m_strScheme.empty(),
                     "a valid address without host or scheme: " + l_strShown);
        // The root with one element below it: the form that reaches a server again. Slashes
        // before the drive collapse once more, as in any path ("///C:" is kept as "//C:").
        FtpUrl l_root(l_url.Root() + L"x");
        QVFUZZ_CHECK(l_root.m_bValid && l_root.m_strUser == l_url.m_strUser &&
                         l_root.m_strPassword == l_url.m_strPassword &&
                         l_root.m_strHost == l_url.m_strHost &&
                         Drive(l_root.m_strPathPrefix) == Drive(l_url.m_strPathPrefix),
                     "the root does not parse back to the address's fields: " + l_strShown);
    }
    if (l_bFtp) {
        QVFUZZ_CHECK(!l_address.strPath.empty() && l_address.strPath[0] == L'/',
                     "a copy-library path without its leading slash: " + l_strShown);
        l_address.Parent();
        l_address.LastElement();
        l_address.IsRoot();
    }
    // The path-root helper takes every other kind of path too (".\\" from the machine's current
    // folder).
    qvfuzz::Machine();
    GetPathRoot(l_strAddress);
    return 0;
}
