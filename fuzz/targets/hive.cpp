// A hive file of any bytes, restored over a key and mounted as a hive of its own. A file that is
// refused changes nothing (the key keeps its marker value); one that is taken gives exactly its
// tree, which saves back to a file that reads the same, and a mounted one unloads to a sound
// file.
//
// The header's body size and checksum are set to match the bytes before the file is written:
// a mutation almost never keeps them right, and a fuzzer stopped at the checksum would never
// reach the body. The tests of the hive file show that a wrong one is refused.

#include "fuzz/support/FuzzMachine.h"
#include "win/Windows.h"
#include "win/registry/HiveFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace win;

namespace {

const wchar_t* const kFile = L"C:\\Temp\\Fuzz.rgs";
const wchar_t* const kSaved = L"C:\\Temp\\Saved.rgs";
const wchar_t* const kKey = L"SOFTWARE\\Fuzz";
constexpr size_t kHeaderSize = 32;

std::string WithSoundHeader(std::string p_bytes) {
    if (p_bytes.size() < kHeaderSize) return p_bytes;
    const std::uint64_t l_nBody = p_bytes.size() - kHeaderSize;
    const std::uint32_t l_nCrc = registry::HiveChecksum(p_bytes.substr(kHeaderSize));
    std::memcpy(&p_bytes[16], &l_nBody, 8);
    std::memcpy(&p_bytes[24], &l_nCrc, 4);
    return p_bytes;
}

// A tree as paths below its first key, each with its values sorted by name.
using Values = std::vector<std::tuple<std::wstring, DWORD, std::string>>;
std::map<std::wstring, Values> Tree(const registry::HiveImage& p_image) {
    std::vector<std::wstring> l_paths;
    std::map<std::wstring, Values> l_tree;
    for (const auto& l_key : p_image.keys) {
        const std::wstring l_strPath =
            l_paths.empty() ? L"" : l_paths[l_key.nParent] + L"\\" + l_key.strName;
        l_paths.push_back(l_strPath);
        Values& l_values = l_tree[l_strPath];
        for (const auto& l_value : l_key.values)
            l_values.emplace_back(l_value.strName, l_value.dwType, l_value.data);
        std::sort(l_values.begin(), l_values.end());
    }
    return l_tree;
}

void EnablePrivileges() {
    HANDLE l_hToken = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &l_hToken);
    for (const wchar_t* l_pszName : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
        TOKEN_PRIVILEGES l_tp;
        l_tp.PrivilegeCount = 1;
        LookupPrivilegeValue(nullptr, l_pszName, &l_tp.Privileges[0].Luid);
        l_tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(l_hToken, FALSE, &l_tp, 0, nullptr, nullptr);
    }
    CloseHandle(l_hToken);
}

// The key as every input finds it: no subkeys, one value.
HKEY FreshKey() {
    RegDeleteTree(HKEY_LOCAL_MACHINE, kKey);
    RegDeleteKey(HKEY_LOCAL_MACHINE, kKey);
    HKEY l_h = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_h, nullptr);
    const DWORD l_dw = 1;
    RegSetValueEx(l_h, L"Marker", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&l_dw), 4);
    return l_h;
}

bool HasMarker(HKEY p_h) {
    DWORD l_dw = 0, l_cb = 4, l_nSubKeys = 1;
    return RegQueryValueEx(p_h, L"Marker", nullptr, nullptr, reinterpret_cast<BYTE*>(&l_dw),
                           &l_cb) == ERROR_SUCCESS &&
           l_dw == 1 &&
           RegQueryInfoKey(p_h, nullptr, nullptr, nullptr, &l_nSubKeys, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           l_nSubKeys == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    static const bool s_bPrivileges = (EnablePrivileges(), true);
    (void)s_bPrivileges;
    const std::string l_bytes = WithSoundHeader(qvfuzz::Bytes(p_pData, p_nSize));
    l_machine.WriteFile(kFile, l_bytes);

    registry::HiveImage l_image;
    const bool l_bSound = registry::DecodeHive(l_bytes, l_image) == ERROR_SUCCESS;

    HKEY l_h = FreshKey();
    const LSTATUS l_nRestore = RegRestoreKey(l_h, kFile, 0);
    QVFUZZ_CHECK((l_nRestore == ERROR_SUCCESS) == l_bSound,
                 "restore and decode disagree: " + std::to_string(l_nRestore));
    if (l_nRestore != ERROR_SUCCESS) {
        QVFUZZ_CHECK(HasMarker(l_h), "a refused hive changed the key");
    } else {
        DeleteFile(kSaved);
        QVFUZZ_CHECK(RegSaveKey(l_h, kSaved, nullptr) == ERROR_SUCCESS,
                     "a restored key is not saved");
        registry::HiveImage l_saved;
        QVFUZZ_CHECK(registry::DecodeHive(l_machine.ReadFile(kSaved), l_saved) == ERROR_SUCCESS,
                     "a saved key does not read back");
        QVFUZZ_CHECK(Tree(l_saved) == Tree(l_image), "a restored key is not the file's tree");
    }
    RegCloseKey(l_h);

    const LSTATUS l_nLoad = RegLoadKey(HKEY_USERS, L"FuzzMount", kFile);
    QVFUZZ_CHECK((l_nLoad == ERROR_SUCCESS) == l_bSound,
                 "load and decode disagree: " + std::to_string(l_nLoad));
    if (l_nLoad == ERROR_SUCCESS) {
        QVFUZZ_CHECK(RegUnLoadKey(HKEY_USERS, L"FuzzMount") == ERROR_SUCCESS,
                     "a hive does not unload");
        registry::HiveImage l_unloaded;
        QVFUZZ_CHECK(registry::DecodeHive(l_machine.ReadFile(kFile), l_unloaded) == ERROR_SUCCESS &&
                         Tree(l_unloaded) == Tree(l_image),
                     "an unloaded hive is not the file it was loaded from");
    }
    return 0;
}
