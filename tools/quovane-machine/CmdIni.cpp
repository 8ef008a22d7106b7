// ini DIR get|getint|set|delete|list ...: reads and writes a machine's ini files through the
// program's own profile functions, and prints exactly what the program would see.

#include "tools/quovane-machine/Commands.h"

#include "win/Windows.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace qvmachine {

namespace {

// What the technician may read in one go; Windows keeps no longer profile values.
constexpr win::DWORD kWholeValue = 32767;

// Usage prints the program name in front of the first line only, so the later lines bring their
// own.
const char* const kUsage =
    "ini DIR get FILE SECTION KEY [--default TEXT] [--size N]   FILE a Windows path\n"
    "  quovane-machine ini DIR getint FILE SECTION KEY [--default N]\n"
    "  quovane-machine ini DIR set FILE SECTION KEY VALUE\n"
    "  quovane-machine ini DIR delete FILE SECTION [KEY]   a key, or without KEY the section\n"
    "  quovane-machine ini DIR list FILE [SECTION]         the sections, or a section's keys";

// Arguments come in as UTF-8 and the profile functions take wide text; U is the way back for
// printing.
std::wstring W(const std::string& p_str) {
    return win::text::Utf8ToWide(p_str);
}
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

int Usage(const std::string& p_strProblem) {
    std::cerr << "quovane-machine ini: " << p_strProblem << "\nusage: quovane-machine " << kUsage
              << "\n";
    return 2;
}

// Reads the last error itself, so it must be called right after the failed call, with no other
// Windows call in between that could set the error anew.
int Failed(const std::string& p_strWhat) {
    std::cerr << "quovane-machine ini: " << p_strWhat << ": Win32 error " << win::GetLastError()
              << "\n";
    return 1;
}

// Splits "--name value" options off the positional arguments.
bool TakeOptions(std::vector<std::string>& p_args, std::string& p_strDefault, bool& p_bDefault,
                 std::string& p_strSize) {
    // Options may stand anywhere among the arguments, and a repeated one overrides the earlier.
    // What is left keeps its order, so the callers can go by position.
    std::vector<std::string> l_rest;
    for (size_t l_n = 0; l_n < p_args.size(); ++l_n) {
        const std::string& l_str = p_args[l_n];
        if (l_str != "--default" && l_str != "--size") {
            l_rest.push_back(l_str);
            continue;
        }
        // An option at the very end has no value to take. p_args is still unchanged at this point.
        if (l_n + 1 >= p_args.size()) return false;
        if (l_str == "--default") {
            p_strDefault = p_args[++l_n];
            // Kept apart from the text, so that an empty default can be told from none at all.
            p_bDefault = true;
        } else {
            p_strSize = p_args[++l_n];
        }
    }
    p_args = l_rest;
    return true;
}

// Accepts a decimal number within both limits, ends included. p_n is written even when the answer
// is false, so it counts only after true.
bool ParseNumber(const std::string& p_str, long long p_nMin, long long p_nMax, long long& p_n) {
    if (p_str.empty()) return false;
    char* l_pEnd = nullptr;
    p_n = std::strtoll(p_str.c_str(), &l_pEnd, 10);
    // Text after the digits is refused, as in "12x". strtoll answers overflow with the largest or
    // smallest long long, which falls outside the 32-bit and buffer size limits used here.
    return *l_pEnd == '\0' && p_n >= p_nMin && p_n <= p_nMax;
}

// Cuts up the lists that the profile functions return, where a NUL ends each item and p_nLen
// leaves out the extra NUL that closes the list. "A", NUL, "BC", NUL has length 5 and gives "A"
// and "BC". Characters after the last NUL within the length are not returned.
std::vector<std::wstring> SplitList(const std::wstring& p_strBuf, win::DWORD p_nLen) {
    std::vector<std::wstring> l_items;
    size_t l_nStart = 0;
    for (size_t l_n = 0; l_n < p_nLen; ++l_n) {
        if (p_strBuf[l_n] != L'\0') continue;
        l_items.push_back(p_strBuf.substr(l_nStart, l_n - l_nStart));
        l_nStart = l_n + 1;
    }
    return l_items;
}

// Used by List for one key at a time; a missing key reads as empty. The buffer is cut to the
// returned length, which would otherwise leave its NULs in the text.
std::wstring ReadValue(const std::wstring& p_strFile, const std::wstring& p_strSection,
                       const std::wstring& p_strKey) {
    std::wstring l_buf(kWholeValue, L'\0');
    win::DWORD l_n = win::GetPrivateProfileString(p_strSection.c_str(), p_strKey.c_str(), L"",
                                                  &l_buf[0], kWholeValue, p_strFile.c_str());
    return l_buf.substr(0, l_n);
}

int Get(const std::vector<std::string>& p_args, const std::string& p_strDefault, bool p_bDefault,
        const std::string& p_strSize) {
    if (p_args.size() != 3) return Usage("get takes FILE SECTION KEY");
    long long l_nSize = kWholeValue;
    // The upper limit is 1 << 24 = 16777216 characters, which bounds the buffer made below.
    if (!p_strSize.empty() && !ParseNumber(p_strSize, 1, 1 << 24, l_nSize))
        return Usage("--size takes a number from 1");
    std::wstring l_strDefault = W(p_strDefault);
    std::wstring l_buf(static_cast<size_t>(l_nSize), L'\0');
    // The size counts the closing NUL, so with --size 4 a value "HELLO" prints as "HEL". Without
    // --default a null pointer is passed, and with an empty --default a pointer to empty text.
    win::DWORD l_n = win::GetPrivateProfileString(
        W(p_args[1]).c_str(), W(p_args[2]).c_str(), p_bDefault ? l_strDefault.c_str() : nullptr,
        &l_buf[0], static_cast<win::DWORD>(l_nSize), W(p_args[0]).c_str());
    std::cout << U(l_buf.substr(0, l_n)) << "\n";
    return 0;
}

// Without --default, or with an empty one, the default is 0.
int GetInt(const std::vector<std::string>& p_args, const std::string& p_strDefault,
           const std::string& p_strSize) {
    if (p_args.size() != 3) return Usage("getint takes FILE SECTION KEY");
    if (!p_strSize.empty()) return Usage("getint takes no --size");
    long long l_nDefault = 0;
    // The limits are those of a 32-bit int, so the cast in the call below loses nothing.
    if (!p_strDefault.empty() && !ParseNumber(p_strDefault, INT32_MIN, INT32_MAX, l_nDefault))
        return Usage("--default of getint takes a 32-bit number");
    win::UINT l_n =
        win::GetPrivateProfileInt(W(p_args[1]).c_str(), W(p_args[2]).c_str(),
                                  static_cast<win::INT>(l_nDefault), W(p_args[0]).c_str());
    // The program keeps the value in an int; show it so, and the unsigned form when it differs.
    std::cout << static_cast<int>(l_n);
    // The value 4294967295 prints as "-1 (unsigned 4294967295)".
    if (static_cast<int>(l_n) < 0) std::cout << " (unsigned " << l_n << ")";
    std::cout << "\n";
    return 0;
}

// With FILE alone prints the section names in brackets, and with SECTION each of its keys with the
// value, one pair a line.
int List(const std::vector<std::string>& p_args) {
    if (p_args.empty() || p_args.size() > 2) return Usage("list takes FILE [SECTION]");
    const std::wstring l_strFile = W(p_args[0]);
    std::wstring l_buf(1 << 20, L'\0');
    if (p_args.size() == 1) {
        win::DWORD l_n = win::GetPrivateProfileSectionNames(&l_buf[0], 1 << 20, l_strFile.c_str());
        for (const auto& l_str : SplitList(l_buf, l_n)) std::cout << "[" << U(l_str) << "]\n";
        return 0;
    }
    const std::wstring l_strSection = W(p_args[1]);
    // A null key asks for the names of all keys in the section, in the same NUL-ended form as the
    // section names, so SplitList serves both.
    win::DWORD l_n = win::GetPrivateProfileString(l_strSection.c_str(), nullptr, L"", &l_buf[0],
                                                  1 << 20, l_strFile.c_str());
    for (const auto& l_strKey : SplitList(l_buf, l_n))
        std::cout << U(l_strKey) << "=" << U(ReadValue(l_strFile, l_strSection, l_strKey)) << "\n";
    return 0;
}

// Options are taken out first, so that DIR, verb and FILE can be found by position. Verb and
// options are checked before the machine is attached, and the number of arguments of each verb
// after it.
int Ini(const std::vector<std::string>& p_argsIn) {
    std::vector<std::string> l_args = p_argsIn;
    std::string l_strDefault, l_strSize;
    bool l_bDefault = false;
    if (!TakeOptions(l_args, l_strDefault, l_bDefault, l_strSize))
        return Usage("an option lacks its value");
    if (l_args.size() < 3) return Usage("give DIR, a verb and FILE");
    const std::string l_strVerb = l_args[1];
    std::vector<std::string> l_rest(l_args.begin() + 2, l_args.end());
    if (l_strVerb != "get" && l_strVerb != "getint" && l_strVerb != "set" &&
        l_strVerb != "delete" && l_strVerb != "list")
        return Usage("unknown verb '" + l_strVerb + "'");
    // Only get and getint have a use for options; GetInt itself then turns down --size.
    if ((l_bDefault || !l_strSize.empty()) && l_strVerb != "get" && l_strVerb != "getint")
        return Usage(l_strVerb + " takes no options");
    if (!AttachOrSay(l_args[0])) return 1;

    if (l_strVerb == "get") return Get(l_rest, l_strDefault, l_bDefault, l_strSize);
    if (l_strVerb == "getint") return GetInt(l_rest, l_strDefault, l_strSize);
    if (l_strVerb == "list") return List(l_rest);
    if (l_strVerb == "set") {
        if (l_rest.size() != 4) return Usage("set takes FILE SECTION KEY VALUE");
        if (!win::WritePrivateProfileString(W(l_rest[1]).c_str(), W(l_rest[2]).c_str(),
                                            W(l_rest[3]).c_str(), W(l_rest[0]).c_str()))
            return Failed("cannot write " + l_rest[0]);
        return 0;
    }
    if (l_rest.size() != 2 && l_rest.size() != 3) return Usage("delete takes FILE SECTION [KEY]");
    std::wstring l_strKey = l_rest.size() == 3 ? W(l_rest[2]) : L"";
    // A null value deletes the key, and a null key deletes the whole section. The choice goes by
    // the argument count and not by the text, so an empty KEY is not turned into null.
    if (!win::WritePrivateProfileString(W(l_rest[1]).c_str(),
                                        l_rest.size() == 3 ? l_strKey.c_str() : nullptr, nullptr,
                                        W(l_rest[0]).c_str()))
        return Failed("cannot write " + l_rest[0]);
    return 0;
}

Registration g_ini("ini", {kUsage, Ini});

} // namespace
} // namespace qvmachine
