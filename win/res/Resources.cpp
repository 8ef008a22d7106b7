/*
 * Answers string-table and version queries from two process-wide maps and from marker lines found
 * inside files. GetFileVersionInfoSize and GetFileVersionInfo both read the record and build the
 * blob anew, so a caller asks for the size, allocates, then has the blob copied in. VerQueryValue
 * walks that copy and hands out pointers into it. BuildBlob and VerQueryValue share one private
 * layout, so a change to one needs the same change in the other. One mutex guards both maps.
 */
#include "win/res/Resources.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/PathMap.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <mutex>
#include <vector>

#ifndef QUOVANE_VERSION
#define QUOVANE_VERSION "1.0.0.0"
#endif

namespace win {

namespace {

// Searched as raw bytes. sizeof counts the terminating NUL, hence the "- 1" where the marker is
// skipped.
constexpr char kMarker[] = "VS_VERSION_INFO:";
constexpr size_t kScanLimit = 16u * 1024 * 1024;
// Lets VerQueryValue refuse a block that BuildBlob did not make.
constexpr DWORD kBlobMagic = 0x49565651; // "QVVI"

// The mutex and the maps are allocated once and not deleted, so code that runs during static
// destruction can still use them.
std::mutex& ResMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
// Returns a bare reference: the caller must hold ResMutex for as long as it uses it. The same goes
// for ProgramRecord.
std::map<UINT, std::wstring>& StringTable() {
    static auto* s_p = new std::map<UINT, std::wstring>;
    return *s_p;
}
std::map<std::wstring, std::wstring>& ProgramRecord() {
    static auto* s_p = new std::map<std::wstring, std::wstring>{
        {L"FileVersion", text::Utf8ToWide(QUOVANE_VERSION)},
        {L"ProductVersion", text::Utf8ToWide(QUOVANE_VERSION)},
        {L"ProductName", L"Quovane"},
        {L"FileDescription", L"Quovane machine backup and restore"},
        {L"InternalName", L"Quovane"},
        {L"OriginalFilename", L"Quovane.exe"}};
    return *s_p;
}

// Strips spaces and tabs. For L" 6.1 \t" the first kept index is 1 and the last 3, so 3 - 1 + 1 =
// 3 characters remain. Blank text returns early, because substr would throw on npos.
std::wstring Trim(const std::wstring& p_str) {
    size_t l_b = p_str.find_first_not_of(L" \t");
    if (l_b == std::wstring::npos) return L"";
    return p_str.substr(l_b, p_str.find_last_not_of(L" \t") - l_b + 1);
}

// Reads the record a file carries; false when it has none or cannot be read.
bool ReadRecord(const std::wstring& p_strFile, std::map<std::wstring, std::wstring>& p_record,
                DWORD& p_dwError) {
    // The running program is answered from memory, so its own file needs no marker line and is not
    // opened.
    if (text::EqualNoCase(p_strFile, sys::ProgramPath())) {
        p_record = res::ProgramVersionRecord();
        return true;
    }
    path::Mapped l_m;
    p_dwError = path::Map(p_strFile, l_m);
    if (p_dwError) return false;
    // A directory is reported as a missing file.
    if (!l_m.bExists || l_m.bIsDirectory) {
        p_dwError = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::ifstream l_in(l_m.strHost, std::ios::binary);
    if (!l_in) {
        p_dwError = ERROR_ACCESS_DENIED;
        return false;
    }
    l_in.seekg(0, std::ios::end);
    std::streamoff l_nSize = l_in.tellg();
    l_in.seekg(0, std::ios::beg);
    // A failed tellg gives -1, which becomes an empty buffer and ends below as "no record".
    std::string l_buf(
        static_cast<size_t>(l_nSize < 0 ? 0 : std::min<std::streamoff>(l_nSize, kScanLimit)), '\0');
    l_in.read(&l_buf[0], static_cast<std::streamsize>(l_buf.size()));
    // Drops the zero padding left by a short read, so that only bytes from the file are searched.
    l_buf.resize(static_cast<size_t>(l_in.gcount()));
    size_t l_pos = l_buf.find(kMarker);
    if (l_pos == std::string::npos) {
        p_dwError = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return false;
    }
    l_pos += sizeof(kMarker) - 1;
    // The length 3 is needed to keep the NUL in the set; without it the string would stop after
    // "\r\n". The record ends at the first of the three, or with the buffer.
    size_t l_end = l_buf.find_first_of(std::string("\r\n\0", 3), l_pos);
    std::wstring l_line = text::Utf8ToWide(
        l_buf.substr(l_pos, l_end == std::string::npos ? std::string::npos : l_end - l_pos));
    size_t l_start = 0;
    // The loop ends at the break. With "A=1;" the second round starts at 4, the length of the
    // line, where substr still returns an empty item rather than throwing.
    while (l_start <= l_line.size()) {
        size_t l_semi = l_line.find(L';', l_start);
        std::wstring l_item = l_line.substr(
            l_start, l_semi == std::wstring::npos ? std::wstring::npos : l_semi - l_start);
        // Splits at the first '=', so a value may contain more of them. Items without one are
        // dropped, and a repeated name keeps its last value.
        size_t l_eq = l_item.find(L'=');
        if (l_eq != std::wstring::npos)
            p_record[Trim(l_item.substr(0, l_eq))] = Trim(l_item.substr(l_eq + 1));
        if (l_semi == std::wstring::npos) break;
        l_start = l_semi + 1;
    }
    // A marker with no items after it still counts as a record, an empty one.
    return true;
}

// The blob: magic, entry count, VS_FIXEDFILEINFO, then per entry two NUL-terminated wide
// strings (name, value), all aligned to wchar_t.
std::vector<unsigned char> BuildBlob(const std::map<std::wstring, std::wstring>& p_record) {
    // The version fields stay zero when the name is absent or its text does not parse, since
    // ParseFourPartVersion leaves its outputs alone on failure.
    VS_FIXEDFILEINFO l_fixed;
    auto l_file = p_record.find(L"FileVersion");
    if (l_file != p_record.end())
        res::ParseFourPartVersion(l_file->second, l_fixed.dwFileVersionMS, l_fixed.dwFileVersionLS);
    auto l_product = p_record.find(L"ProductVersion");
    if (l_product != p_record.end())
        res::ParseFourPartVersion(l_product->second, l_fixed.dwProductVersionMS,
                                  l_fixed.dwProductVersionLS);
    // Two header DWORDs and the thirteen of the struct make 15 * 4 = 60 bytes, so the first string
    // starts aligned for wchar_t.
    std::vector<unsigned char> l_blob(2 * sizeof(DWORD) + sizeof(VS_FIXEDFILEINFO));
    DWORD l_header[2] = {kBlobMagic, static_cast<DWORD>(p_record.size())};
    std::memcpy(l_blob.data(), l_header, sizeof(l_header));
    std::memcpy(l_blob.data() + sizeof(l_header), &l_fixed, sizeof(l_fixed));
    auto l_append = [&l_blob](const std::wstring& p_str) {
        // Works with an offset, not a pointer, because resize may move the storage.
        size_t l_at = l_blob.size();
        l_blob.resize(l_at + (p_str.size() + 1) * sizeof(wchar_t));
        std::memcpy(l_blob.data() + l_at, p_str.c_str(), (p_str.size() + 1) * sizeof(wchar_t));
    };
    for (const auto& l_kv : p_record) {
        l_append(l_kv.first);
        l_append(l_kv.second);
    }
    // The translation pair follows the strings.
    DWORD l_dwTranslation = 0x04B00409;
    size_t l_at = l_blob.size();
    l_blob.resize(l_at + sizeof(DWORD));
    std::memcpy(l_blob.data() + l_at, &l_dwTranslation, sizeof(DWORD));
    return l_blob;
}

} // namespace

namespace res {

// Returns a copy, so the caller needs no lock to read it.
std::map<std::wstring, std::wstring> ProgramVersionRecord() {
    std::lock_guard<std::mutex> l_lock(ResMutex());
    return ProgramRecord();
}

void SetProgramVersionRecord(std::map<std::wstring, std::wstring> p_record) {
    std::lock_guard<std::mutex> l_lock(ResMutex());
    ProgramRecord() = std::move(p_record);
}

// "6.1.7601.17514" gives 0x00060001 and 0x1DB1446A; "6.1" leaves the last two parts zero. Text
// after a valid part ends the parse without failing it.
bool ParseFourPartVersion(const std::wstring& p_str, DWORD& p_dwMS, DWORD& p_dwLS) {
    DWORD l_parts[4] = {0, 0, 0, 0};
    int l_n = 0;
    const wchar_t* l_p = p_str.c_str();
    while (*l_p && l_n < 4) {
        while (*l_p == L' ') ++l_p;
        // Checked first because wcstoul would also accept a sign.
        if (*l_p < L'0' || *l_p > L'9') break;
        wchar_t* l_pEnd = nullptr;
        // Keeps 16 bits, so that a large part cannot spill into its neighbour: 65537 becomes 1.
        l_parts[l_n++] = static_cast<DWORD>(std::wcstoul(l_p, &l_pEnd, 10)) & 0xFFFF;
        l_p = l_pEnd;
        while (*l_p == L' ') ++l_p;
        if (*l_p != L'.' && *l_p != L',') break;
        ++l_p;
    }
    if (l_n == 0) return false;
    p_dwMS = (l_parts[0] << 16) | l_parts[1];
    p_dwLS = (l_parts[2] << 16) | l_parts[3];
    return true;
}

} // namespace res

int LoadString(HINSTANCE, UINT p_uId, wchar_t* p_pBuffer, int p_nBufferMax) {
    std::lock_guard<std::mutex> l_lock(ResMutex());
    auto l_it = StringTable().find(p_uId);
    // An unknown id is reported before a bad buffer.
    if (l_it == StringTable().end()) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    if (!p_pBuffer || p_nBufferMax <= 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    size_t l_n = l_it->second.size();
    // Leaves room for the terminator: a buffer of 5 takes at most 4 characters.
    if (l_n > static_cast<size_t>(p_nBufferMax - 1)) l_n = static_cast<size_t>(p_nBufferMax - 1);
    std::wmemcpy(p_pBuffer, l_it->second.c_str(), l_n);
    p_pBuffer[l_n] = L'\0';
    // Lets a caller tell an empty string, which also returns 0, from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(l_n);
}

void SetStringTable(std::map<UINT, std::wstring> p_table) {
    std::lock_guard<std::mutex> l_lock(ResMutex());
    StringTable() = std::move(p_table);
}

DWORD GetFileVersionInfoSize(const wchar_t* p_pszFileName, DWORD* p_pdwHandle) {
    if (p_pdwHandle) *p_pdwHandle = 0;
    if (!p_pszFileName) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    std::map<std::wstring, std::wstring> l_record;
    DWORD l_dwError = ERROR_SUCCESS;
    if (!ReadRecord(p_pszFileName, l_record, l_dwError)) return Fail(l_dwError, DWORD(0));
    SetLastError(ERROR_SUCCESS);
    // The blob is built just to be measured. The file may change before it is read again, which is
    // why GetFileVersionInfo checks the length against its own blob.
    return static_cast<DWORD>(BuildBlob(l_record).size());
}

BOOL GetFileVersionInfo(const wchar_t* p_pszFileName, DWORD, DWORD p_dwLen, void* p_pData) {
    if (!p_pszFileName || !p_pData) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::map<std::wstring, std::wstring> l_record;
    DWORD l_dwError = ERROR_SUCCESS;
    if (!ReadRecord(p_pszFileName, l_record, l_dwError)) return Fail(l_dwError, FALSE);
    std::vector<unsigned char> l_blob = BuildBlob(l_record);
    if (p_dwLen < l_blob.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    // The caller's buffer must be aligned for wchar_t, as VerQueryValue reads the strings in
    // place.
    std::memcpy(p_pData, l_blob.data(), l_blob.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL VerQueryValue(const void* p_pBlock, const wchar_t* p_pszSubBlock, void** p_ppBuffer,
                   UINT* p_puLen) {
    // The block must be a complete one from GetFileVersionInfo, since its length is not passed in.
    // The pointers returned last only as long as the block.
    if (!p_pBlock || !p_pszSubBlock || !p_ppBuffer) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const auto* l_pBase = static_cast<const unsigned char*>(p_pBlock);
    DWORD l_header[2];
    std::memcpy(l_header, l_pBase, sizeof(l_header));
    if (l_header[0] != kBlobMagic) return Fail(ERROR_INVALID_DATA, FALSE);
    std::wstring l_strSub = p_pszSubBlock;
    for (auto& l_ch : l_strSub)
        if (l_ch == L'/') l_ch = L'\\';
    const unsigned char* l_pFixed = l_pBase + sizeof(l_header);
    if (l_strSub == L"\\" || l_strSub.empty()) {
        *p_ppBuffer = const_cast<unsigned char*>(l_pFixed);
        if (p_puLen) *p_puLen = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    const auto* l_p = reinterpret_cast<const wchar_t*>(l_pFixed + sizeof(VS_FIXEDFILEINFO));
    const std::wstring kPrefix = L"\\StringFileInfo\\";
    // The prefix has 16 characters; the 9 are the eight language digits and a separator, so a
    // string query needs at least one character of name.
    bool l_bString = l_strSub.size() > kPrefix.size() + 9 &&
                     text::EqualNoCase(l_strSub.substr(0, kPrefix.size()), kPrefix);
    std::wstring l_strName;
    if (l_bString) {
        std::wstring l_strLang = l_strSub.substr(kPrefix.size(), 8);
        // Both code pages lead to the same strings.
        if (!text::EqualNoCase(l_strLang, L"040904b0") &&
            !text::EqualNoCase(l_strLang, L"040904e4"))
            return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
        l_strName = l_strSub.substr(kPrefix.size() + 9);
    }
    // Runs for a translation query too: the pair lies after the last string, and its place is
    // known only by stepping over them.
    for (DWORD l_i = 0; l_i < l_header[1]; ++l_i) {
        const wchar_t* l_pName = l_p;
        l_p += std::wcslen(l_p) + 1;
        const wchar_t* l_pValue = l_p;
        l_p += std::wcslen(l_p) + 1;
        if (l_bString && text::EqualNoCase(l_pName, l_strName)) {
            *p_ppBuffer = const_cast<wchar_t*>(l_pValue);
            // Counts the terminator: "6.1" gives 4.
            if (p_puLen) *p_puLen = static_cast<UINT>(std::wcslen(l_pValue) + 1);
            return TRUE;
        }
    }
    if (text::EqualNoCase(l_strSub, L"\\VarFileInfo\\Translation")) {
        *p_ppBuffer = const_cast<wchar_t*>(l_p);
        if (p_puLen) *p_puLen = sizeof(DWORD);
        return TRUE;
    }
    if (p_puLen) *p_puLen = 0;
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
}

} // namespace win
