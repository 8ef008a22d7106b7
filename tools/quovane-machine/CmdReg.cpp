// reg DIR list|get|type|set|delete|deltree|export|save|restore ...: looks into and edits a
// machine's registry through the emulated registry calls, so it shows exactly what the
// program sees; hive files are saved and restored the way the program's backup does it.

#include "tools/quovane-machine/Commands.h"

#include "foundation/registry/CRegistry.h"
#include "win/Windows.h"
#include "win/registry/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace qvmachine {

namespace {

// Turns one command line into one action on a registry key and writes results as text to standard
// output and problems to standard error. Reg checks the arguments first, attaches the machine,
// then sends save and restore to Hive, handles whole-key deletion itself, and opens the key for
// the remaining verbs. Reading goes from raw bytes through ValueText to text, while set goes the
// other way through SetData, and both keep data as a byte string with its terminators. Exit codes
// are 0 for success, 1 for a failed call and 2 for wrong usage. An opened key handle has to reach
// the single close at the end of Reg.
const char* const kUsage =
    "reg DIR list KEY                     KEY like HKLM\\SOFTWARE\\Tolvek\n"
    "  quovane-machine reg DIR get KEY [NAME]             a value; without NAME the default one\n"
    "  quovane-machine reg DIR set KEY [NAME TYPE DATA...]  the key, and a value of TYPE sz,\n"
    "                                  expand_sz, multi_sz (one DATA per string), dword, binary\n"
    "  quovane-machine reg DIR type KEY [NAME]            a value's type and stored size\n"
    "  quovane-machine reg DIR delete KEY [NAME]          a value, or without NAME the key,\n"
    "                                  refused while it has subkeys\n"
    "  quovane-machine reg DIR deltree KEY                the key with everything below it\n"
    "  quovane-machine reg DIR export KEY                 the key and all below it as text\n"
    "  quovane-machine reg DIR save KEY FILE              the key and all below it to a new hive\n"
    "                                  file, FILE a path of the machine such as C:\\Temp\\k.hiv\n"
    "  quovane-machine reg DIR restore KEY FILE           the key's values and subkeys become the\n"
    "                                  hive file's (the key is made when missing)";

std::wstring W(const std::string& p_str) {
    return win::text::Utf8ToWide(p_str);
}
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

// Prints the problem and the whole usage text, then returns 2, so that a caller can report and
// leave in one statement.
int Usage(const std::string& p_strProblem) {
    std::cerr << "quovane-machine reg: " << p_strProblem << "\nusage: quovane-machine " << kUsage
              << "\n";
    return 2;
}

// Takes the error code as an argument because the registry calls return their status directly.
// Returns 1, which lets scripts tell a refused call from a mistyped command.
int Failed(const std::string& p_strWhat, win::LSTATUS p_nError) {
    std::cerr << "quovane-machine reg: " << p_strWhat << ": Win32 error " << p_nError << "\n";
    return 1;
}

struct RootName {
    const char* pszShort;
    const char* pszLong;
    win::HKEY hKey;
};

// SplitKey accepts either spelling but hands back the long one, so messages and export headers
// read the same whichever was typed.
const RootName kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
    {"HKU", "HKEY_USERS", win::HKEY_USERS},
    {"HKCU", "HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
    {"HKCR", "HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
    {"HKCC", "HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
};

// "HKLM\SOFTWARE\X" into its root and subkey; false for an unknown root.
bool SplitKey(const std::string& p_strKey, win::HKEY& p_hRoot, std::wstring& p_strRootName,
              std::wstring& p_strSubkey) {
    // For "hklm\SOFTWARE\X" the slash is at 4, which gives the root "HKLM" after upper-casing and
    // the subkey "SOFTWARE\X". Without a slash the whole text is the root and the subkey is empty,
    // meaning the root key itself. The subkey is set even when the root turns out to be unknown.
    const size_t l_nSlash = p_strKey.find('\\');
    const std::wstring l_strRoot = win::text::ToUpper(W(p_strKey.substr(0, l_nSlash)));
    p_strSubkey = l_nSlash == std::string::npos ? L"" : W(p_strKey.substr(l_nSlash + 1));
    for (const auto& l_root : kRoots)
        if (l_strRoot == W(l_root.pszShort) || l_strRoot == W(l_root.pszLong)) {
            p_hRoot = l_root.hKey;
            p_strRootName = W(l_root.pszLong);
            return true;
        }
    return false;
}

std::string Hex(const std::string& p_bytes) {
    std::string l_str;
    char l_sz[4];
    for (size_t l_i = 0; l_i < p_bytes.size(); ++l_i) {
        // The cast to unsigned char matters where char is signed: byte ff would otherwise widen to
        // a negative int, print as ffffffff and be cut to "fff" by the small buffer. Bytes 0a and
        // ff give "0a,ff", a form that set takes back as binary data.
        std::snprintf(l_sz, sizeof l_sz, "%02x", static_cast<unsigned char>(p_bytes[l_i]));
        if (l_i) l_str += ",";
        l_str += l_sz;
    }
    return l_str;
}

// A text in double quotes, with '"' and '\' escaped so that it reads back unambiguously.
std::string Quoted(const std::wstring& p_str) {
    std::string l_out = "\"";
    // Works on the UTF-8 bytes. That cannot split a character, since each byte of a multi-byte
    // sequence is 0x80 or above and so never equals a quote or a backslash. C:\Temp comes out as
    // "C:\\Temp".
    for (char l_c : U(p_str)) {
        if (l_c == '"' || l_c == '\\') l_out += '\\';
        l_out += l_c;
    }
    return l_out + "\"";
}

std::wstring DataText(const std::string& p_bytes) {
    // Registry data may have any length, so the division drops a last incomplete character.
    // Copying with memcpy avoids reading wide characters from a byte buffer that may not be
    // aligned for them.
    std::wstring l_str(p_bytes.size() / sizeof(wchar_t), L'\0');
    if (!l_str.empty()) std::memcpy(&l_str[0], p_bytes.data(), l_str.size() * sizeof(wchar_t));
    return l_str;
}

// "type:data" of one value.
std::string ValueText(win::DWORD p_dwType, const std::string& p_bytes) {
    switch (p_dwType) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ: {
        std::wstring l_str = DataText(p_bytes);
        // Cuts at the first null, which removes the stored terminator. Data stored without one is
        // printed whole, because find then returns npos and substr takes everything.
        l_str = l_str.substr(0, l_str.find(L'\0'));
        return std::string(p_dwType == win::REG_SZ ? "sz:" : "expand_sz:") + Quoted(l_str);
    }
    case win::REG_MULTI_SZ: {
        std::string l_out = "multi_sz:";
        std::wstring l_all = DataText(p_bytes);
        size_t l_nAt = 0;
        bool l_bFirst = true;
        // Walks strings that each end in a null, up to an empty one that ends the list. For a,
        // null, b, null, null the starts are 0, 2 and 4; at 4 the end equals the start and the
        // loop stops, giving "a","b". A last string without its null runs to the end of the data.
        while (l_nAt < l_all.size()) {
            size_t l_nEnd = l_all.find(L'\0', l_nAt);
            if (l_nEnd == std::wstring::npos) l_nEnd = l_all.size();
            if (l_nEnd == l_nAt) break;
            l_out += (l_bFirst ? "" : ",") + Quoted(l_all.substr(l_nAt, l_nEnd - l_nAt));
            l_bFirst = false;
            l_nAt = l_nEnd + 1;
        }
        return l_out;
    }
    case win::REG_DWORD:
        // A value can carry the dword type with any number of bytes, so only four are read as a
        // number: 26 prints as "dword:0x0000001a (26)". Other sizes show their length and raw
        // bytes. The longest number text has 29 characters and fits the buffer.
        if (p_bytes.size() == 4) {
            win::DWORD l_dw = 0;
            std::memcpy(&l_dw, p_bytes.data(), 4);
            char l_sz[32];
            std::snprintf(l_sz, sizeof l_sz, "dword:0x%08x (%u)", l_dw, l_dw);
            return l_sz;
        }
        return "dword(" + std::to_string(p_bytes.size()) + " bytes):" + Hex(p_bytes);
    case win::REG_BINARY:
        return "binary:" + Hex(p_bytes);
    default:
        return "type" + std::to_string(p_dwType) + ":" + Hex(p_bytes);
    }
}

std::string TypeName(win::DWORD p_dwType) {
    // The type number is the index, so the order of the names must follow the registry's numbering
    // from 0 to 7. REG_QWORD lies beyond the table and is tested separately; other numbers are
    // printed as they are.
    static const char* const s_names[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                          "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                          "REG_LINK",   "REG_MULTI_SZ"};
    if (p_dwType < std::size(s_names)) return s_names[p_dwType];
    if (p_dwType == win::REG_QWORD) return "REG_QWORD";
    return "type " + std::to_string(p_dwType);
}

// One value as it is stored. An empty name is the key's default value, and bytes keeps any
// terminators, which ValueText deals with.
struct Value {
    std::wstring strName;
    win::DWORD dwType = 0;
    std::string bytes;
};

// Asks twice for each index: first without a data buffer for the name, type and size, then with a
// buffer of that size. Any nonzero status ends the list, the normal end of the values included.
std::vector<Value> Values(win::HKEY p_h) {
    std::vector<Value> l_values;
    std::vector<wchar_t> l_name(16384);
    for (win::DWORD l_i = 0;; ++l_i) {
        win::DWORD l_cch = static_cast<win::DWORD>(l_name.size()), l_cb = 0, l_dwType = 0;
        if (win::RegEnumValue(p_h, l_i, l_name.data(), &l_cch, nullptr, &l_dwType, nullptr, &l_cb))
            break;
        Value l_value{std::wstring(l_name.data(), l_cch), l_dwType, std::string(l_cb, '\0')};
        // The first call replaced this count with the length of the name. It must again state the
        // full buffer, or the second call would have no room for the terminator.
        l_cch = static_cast<win::DWORD>(l_name.size());
        if (win::RegEnumValue(p_h, l_i, l_name.data(), &l_cch, nullptr, &l_value.dwType,
                              reinterpret_cast<win::BYTE*>(&l_value.bytes[0]), &l_cb))
            break;
        // Keeps just the bytes that the second call reported as filled.
        l_value.bytes.resize(l_cb);
        l_values.push_back(std::move(l_value));
    }
    return l_values;
}

// Collects all names before returning, so callers open and walk subkeys only after the enumeration
// is over.
std::vector<std::wstring> Subkeys(win::HKEY p_h) {
    std::vector<std::wstring> l_names;
    wchar_t l_sz[256];
    for (win::DWORD l_i = 0;; ++l_i) {
        // Set anew in each round because the call overwrites it with the length of the name found;
        // a short name would otherwise shrink the room offered to the next one.
        win::DWORD l_cch = 256;
        if (win::RegEnumKeyEx(p_h, l_i, l_sz, &l_cch, nullptr, nullptr, nullptr, nullptr)) break;
        l_names.emplace_back(l_sz, l_cch);
    }
    return l_names;
}

// The default value shows as a bare @. A value really named @ is quoted, so the two stay distinct.
std::string NameText(const std::wstring& p_strName) {
    return p_strName.empty() ? std::string("@") : Quoted(p_strName);
}

// Subkeys come first and end in a backslash, which sets them apart from the name=data lines of the
// values.
int List(win::HKEY p_h) {
    for (const auto& l_strName : Subkeys(p_h)) std::cout << U(l_strName) << "\\\n";
    for (const auto& l_value : Values(p_h))
        std::cout << NameText(l_value.strName) << "=" << ValueText(l_value.dwType, l_value.bytes)
                  << "\n";
    return 0;
}

// Writes the key's header, its values and a blank line, then goes down into each subkey in turn. A
// subkey that does not open is passed over with all that lies below it. Each handle stays open
// during its own recursion, so the number open at once grows with the depth of the tree, not with
// its size.
void Export(win::HKEY p_h, const std::wstring& p_strPath) {
    std::cout << "[" << U(p_strPath) << "]\n";
    for (const auto& l_value : Values(p_h))
        std::cout << NameText(l_value.strName) << "=" << ValueText(l_value.dwType, l_value.bytes)
                  << "\n";
    std::cout << "\n";
    for (const auto& l_strName : Subkeys(p_h)) {
        win::HKEY l_hSub = nullptr;
        if (win::RegOpenKeyEx(p_h, l_strName.c_str(), 0, win::KEY_READ, &l_hSub)) continue;
        Export(l_hSub, p_strPath + L"\\" + l_strName);
        win::RegCloseKey(l_hSub);
    }
}

bool ParseHex(const std::string& p_str, std::string& p_bytes) {
    std::string l_digits;
    // Separators go before the digits are paired, so "0a,ff", "0a ff" and "0aff" all give the same
    // two bytes. It also means that "a,b" is the single byte ab. An odd number of digits is
    // refused.
    for (char l_c : p_str)
        if (l_c != ',' && l_c != ' ' && l_c != ':') l_digits += l_c;
    if (l_digits.size() % 2) return false;
    for (size_t l_i = 0; l_i < l_digits.size(); l_i += 2) {
        char* l_pEnd = nullptr;
        std::string l_pair = l_digits.substr(l_i, 2);
        long l_n = std::strtol(l_pair.c_str(), &l_pEnd, 16);
        // strtol stops at the first character it cannot use, so for "0g" the end pointer rests on
        // the g and the input is refused.
        if (*l_pEnd) return false;
        p_bytes += static_cast<char>(l_n);
    }
    return true;
}

// The data of `set` in the registry's bytes; false with the problem for bad input.
bool SetData(const std::string& p_strType, const std::vector<std::string>& p_data,
             win::DWORD& p_dwType, std::string& p_bytes, std::string& p_strProblem) {
    auto Refuse = [&](const std::string& p_str) {
        p_strProblem = p_str;
        return false;
    };
    // Appends the text with its terminator, hence the size plus one. It adds to p_bytes rather
    // than replacing it, which is how multi_sz builds its list; the caller must therefore pass
    // p_bytes empty.
    auto l_wide = [&](const std::wstring& p_str) {
        p_bytes.append(reinterpret_cast<const char*>(p_str.c_str()),
                       (p_str.size() + 1) * sizeof(wchar_t));
    };
    if (p_strType == "sz" || p_strType == "expand_sz") {
        if (p_data.size() != 1) return Refuse(p_strType + " takes one DATA");
        p_dwType = p_strType == "sz" ? win::REG_SZ : win::REG_EXPAND_SZ;
        l_wide(W(p_data[0]));
        return true;
    }
    if (p_strType == "multi_sz") {
        p_dwType = win::REG_MULTI_SZ;
        for (const auto& l_str : p_data) {
            // An empty string would read as the end of the list and hide the strings after it.
            if (l_str.empty()) return Refuse("a multi_sz string cannot be empty");
            l_wide(W(l_str));
        }
        // Adds the null that closes the list: a and b become a, null, b, null, null. With no DATA
        // at all this one null is the whole value, an empty list.
        l_wide(L"");
        return true;
    }
    if (p_strType == "dword") {
        if (p_data.size() != 1) return Refuse("dword takes one DATA");
        char* l_pEnd = nullptr;
        // Base 0 lets the text choose: 26, 0x1a and 032 are the same number. A number too large
        // for the type comes back as its maximum and fails the range test. The minus sign needs
        // its own test because strtoull negates and wraps, so that -18446744073709551615 would
        // pass as 1.
        unsigned long long l_n = std::strtoull(p_data[0].c_str(), &l_pEnd, 0);
        if (p_data[0].empty() || *l_pEnd || l_n > 0xFFFFFFFFull || p_data[0][0] == '-')
            return Refuse("dword takes a number up to 0xffffffff");
        win::DWORD l_dw = static_cast<win::DWORD>(l_n);
        p_dwType = win::REG_DWORD;
        p_bytes.assign(reinterpret_cast<const char*>(&l_dw), 4);
        return true;
    }
    if (p_strType == "binary") {
        p_dwType = win::REG_BINARY;
        // Several DATA arguments are joined into one run of bytes. None at all gives an empty
        // value.
        for (const auto& l_str : p_data)
            if (!ParseHex(l_str, p_bytes)) return Refuse("binary takes hex bytes such as 0a,ff");
        return true;
    }
    p_strProblem = "unknown type '" + p_strType + "'";
    return false;
}

// save and restore through the program's own key class, which enables the privilege each needs.
int Hive(const std::string& p_strVerb, win::HKEY p_hRoot, const std::wstring& p_strSubkey,
         const std::wstring& p_strPath, const std::vector<std::string>& p_rest) {
    if (p_rest.size() != 1) return Usage(p_strVerb + " takes KEY FILE");
    const std::wstring l_strFile = W(p_rest[0]);
    CRegistry l_key;
    const bool l_bSave = p_strVerb == "save";
    // save needs an existing key and opens it for reading, while restore creates a missing one.
    // The file name goes on unchanged, as a path of the machine and not of the host.
    if (!l_key.Connect(p_hRoot) || !(l_bSave ? l_key.Open(p_strSubkey.c_str(), win::KEY_READ)
                                             : l_key.Create(p_strSubkey.c_str())))
        return Failed("cannot open " + U(p_strPath), l_key.GetErrorCode());
    if (!(l_bSave ? l_key.SaveKey(l_strFile.c_str()) : l_key.RestoreKey(l_strFile.c_str())))
        return Failed("cannot " + p_strVerb + " " + U(p_strPath) + (l_bSave ? " to " : " from ") +
                          p_rest[0],
                      l_key.GetErrorCode());
    return 0;
}

int Reg(const std::vector<std::string>& p_args) {
    if (p_args.size() < 3) return Usage("give DIR, a verb and KEY");
    const std::string& l_strVerb = p_args[1];
    std::vector<std::string> l_rest(p_args.begin() + 3, p_args.end());
    win::HKEY l_hRoot = nullptr;
    std::wstring l_strRootName, l_strSubkey;
    if (!SplitKey(p_args[2], l_hRoot, l_strRootName, l_strSubkey))
        return Usage("KEY starts with a root such as HKLM or HKEY_LOCAL_MACHINE");
    static const char* const s_verbs[] = {"list",    "get",    "type", "set",    "delete",
                                          "deltree", "export", "save", "restore"};
    // Refusing unknown verbs here is what allows the last branch below to stand for delete without
    // testing for it. A new verb must be added to this list and get its own branch.
    if (std::find(std::begin(s_verbs), std::end(s_verbs), l_strVerb) == std::end(s_verbs))
        return Usage("unknown verb '" + l_strVerb + "'");
    // Comes after the checks that need no machine, so an unknown root or verb is reported without
    // attaching. The registry calls below must stay after it.
    if (!AttachOrSay(p_args[0])) return 1;
    const std::wstring l_strPath =
        l_strRootName + (l_strSubkey.empty() ? L"" : L"\\" + l_strSubkey);

    if (l_strVerb == "save" || l_strVerb == "restore")
        return Hive(l_strVerb, l_hRoot, l_strSubkey, l_strPath, l_rest);
    if ((l_strVerb == "delete" && l_rest.empty()) || l_strVerb == "deltree") {
        // Only deltree can arrive here with extra arguments, since delete enters this block just
        // when it has none.
        if (!l_rest.empty()) return Usage("deltree takes KEY only");
        // A KEY of just HKLM has an empty subkey, which would otherwise go to the delete calls
        // together with the root handle.
        if (l_strSubkey.empty()) return Usage("a root key cannot be deleted");
        // As the calls do: RegDeleteKey refuses a key with subkeys (5), RegDeleteTree takes all.
        if (win::LSTATUS l_n = l_strVerb == "deltree"
                                   ? win::RegDeleteTree(l_hRoot, l_strSubkey.c_str())
                                   : win::RegDeleteKey(l_hRoot, l_strSubkey.c_str()))
            return Failed("cannot delete " + U(l_strPath), l_n);
        return 0;
    }
    win::HKEY l_h = nullptr;
    win::LSTATUS l_n = 0;
    // Only set may create the key. The other verbs must find it, so a mistyped KEY gives an error
    // instead of leaving a new empty key behind.
    if (l_strVerb == "set")
        l_n = win::RegCreateKeyEx(l_hRoot, l_strSubkey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                  nullptr, &l_h, nullptr);
    else
        l_n = win::RegOpenKeyEx(l_hRoot, l_strSubkey.c_str(), 0,
                                l_strVerb == "delete" ? win::KEY_ALL_ACCESS : win::KEY_READ, &l_h);
    if (l_n) return Failed("cannot open " + U(l_strPath), l_n);

    // From here on the key is open, so the branches record their exit code and run on to the close
    // instead of returning.
    int l_nExit = 0;
    if (l_strVerb == "list") {
        l_nExit = l_rest.empty() ? List(l_h) : Usage("list takes KEY only");
    } else if (l_strVerb == "export") {
        if (l_rest.empty())
            Export(l_h, l_strPath);
        else
            l_nExit = Usage("export takes KEY only");
    } else if (l_strVerb == "get" || l_strVerb == "type") {
        // An empty name addresses the default value. The first query below learns the size, the
        // second fetches the data into a buffer of that size.
        const std::wstring l_strName = l_rest.empty() ? L"" : W(l_rest[0]);
        win::DWORD l_dwType = 0, l_cb = 0;
        std::string l_bytes;
        if (l_rest.size() > 1) {
            l_nExit = Usage(l_strVerb + " takes KEY [NAME]");
        } else if ((l_n = win::RegQueryValueEx(l_h, l_strName.c_str(), nullptr, &l_dwType, nullptr,
                                               &l_cb)) == 0) {
            l_bytes.resize(l_cb);
            l_n = win::RegQueryValueEx(l_h, l_strName.c_str(), nullptr, &l_dwType,
                                       reinterpret_cast<win::BYTE*>(&l_bytes[0]), &l_cb);
        }
        // The exit code is tested first so that a usage error already printed is not followed by a
        // second message. The output below depends on both having stayed zero.
        if (l_nExit == 0 && l_n) l_nExit = Failed("cannot read " + U(l_strName), l_n);
        if (l_nExit == 0 && l_strVerb == "type")
            std::cout << TypeName(l_dwType) << ", " << l_cb << " bytes\n";
        else if (l_nExit == 0)
            std::cout << ValueText(l_dwType, l_bytes.substr(0, l_cb)) << "\n";
    } else if (l_strVerb == "set") {
        win::DWORD l_dwType = 0;
        std::string l_bytes, l_strProblem;
        if (l_rest.empty()) {
            // The key alone: made by the open above.
        } else if (l_rest.size() < 2) {
            l_nExit = Usage("set takes KEY [NAME TYPE DATA...]");
        } else if (!SetData(l_rest[1], {l_rest.begin() + 2, l_rest.end()}, l_dwType, l_bytes,
                            l_strProblem)) {
            l_nExit = Usage(l_strProblem);
        } else if ((l_n = win::RegSetValueEx(l_h, W(l_rest[0]).c_str(), 0, l_dwType,
                                             reinterpret_cast<const win::BYTE*>(l_bytes.data()),
                                             static_cast<win::DWORD>(l_bytes.size())))) {
            l_nExit = Failed("cannot write " + l_rest[0], l_n);
        }
    } else { // delete NAME
        if (l_rest.size() != 1)
            l_nExit = Usage("delete takes KEY [NAME]");
        else if ((l_n = win::RegDeleteValue(l_h, W(l_rest[0]).c_str())))
            l_nExit = Failed("cannot delete " + l_rest[0], l_n);
    }
    win::RegCloseKey(l_h);
    return l_nExit;
}

// Built during static initialisation. kUsage is a constant pointer to a literal, so it is ready by
// then whatever the order in which source files are initialised.
Registration g_reg("reg", {kUsage, Reg});

} // namespace
} // namespace qvmachine
