/*
 * Turns raw values into the wide strings that log lines are made of. Function signatures and time
 * stamps are assembled as 8-bit text and widened in the last step. FunctionName cuts a signature
 * down to its name, then uses TemplateArguments and ReplaceIdentifier to put real types in place
 * of template parameters. MaskCredentials works on a whole line; LoggerStream::Write passes each
 * line through it before converting it to bytes. No function here keeps state between calls.
 */
#include "foundation/log/LogText.h"

#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <cstdio>
#include <cwchar>
#include <utility>
#include <vector>

namespace dbg {

namespace {

// Plain ASCII ranges keep the result independent of the locale, and a negative char is simply no
// identifier character.
bool IsIdentChar(char p_c) {
    return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') ||
           p_c == '_';
}

// Replaces whole identifiers named p_strFrom by p_strTo.
std::string ReplaceIdentifier(const std::string& p_strText, const std::string& p_strFrom,
                              const std::string& p_strTo) {
    std::string l_strOut;
    size_t l_n = 0;
    while (l_n < p_strText.size()) {
        // A run of identifier characters is compared as a whole: with T replaced by int, "Map<T,
        // Type>" becomes "Map<int, Type>" and Type stays intact. Inserted text is not scanned
        // again.
        if (IsIdentChar(p_strText[l_n])) {
            size_t l_nEnd = l_n;
            while (l_nEnd < p_strText.size() && IsIdentChar(p_strText[l_nEnd])) ++l_nEnd;
            std::string l_strId = p_strText.substr(l_n, l_nEnd - l_n);
            l_strOut += l_strId == p_strFrom ? p_strTo : l_strId;
            l_n = l_nEnd;
        } else {
            l_strOut += p_strText[l_n++];
        }
    }
    return l_strOut;
}

// "[with T = QVBackup; U = int]" as name/type pairs.
std::vector<std::pair<std::string, std::string>> TemplateArguments(const std::string& p_strWith) {
    std::vector<std::pair<std::string, std::string>> l_args;
    int l_nDepth = 0;
    size_t l_nStart = 0;
    for (size_t l_n = 0; l_n <= p_strWith.size(); ++l_n) {
        // The step past the end acts as a final ';', so the last pair is stored by the same code
        // as the others.
        char l_c = l_n < p_strWith.size() ? p_strWith[l_n] : ';';
        if (l_c == '<' || l_c == '(' || l_c == '[') ++l_nDepth;
        if (l_c == '>' || l_c == ')' || l_c == ']') --l_nDepth;
        // A ';' inside brackets belongs to a value; only one at depth 0 separates pairs.
        if (l_c != ';' || l_nDepth != 0) continue;
        std::string l_strItem = p_strWith.substr(l_nStart, l_n - l_nStart);
        l_nStart = l_n + 1;
        size_t l_nEq = l_strItem.find(" = ");
        if (l_nEq == std::string::npos) continue;
        // For "T = QVBackup; U = int" the second item is " U = int": the leading blank is skipped,
        // giving the name "U", and the value "int" starts after the three characters of " = ".
        size_t l_nFirst = l_strItem.find_first_not_of(' ');
        l_args.emplace_back(l_strItem.substr(l_nFirst, l_nEq - l_nFirst),
                            l_strItem.substr(l_nEq + 3));
    }
    return l_args;
}

} // namespace

std::wstring FormatTimestamp(const win::SYSTEMTIME& p_time) {
    static const char* const s_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* l_pszMonth =
        p_time.wMonth >= 1 && p_time.wMonth <= 12 ? s_months[p_time.wMonth - 1] : "???";
    // Even with every number at the 16-bit maximum of five digits the text takes 33 characters, so
    // it is not cut.
    char l_sz[48];
    std::snprintf(l_sz, sizeof l_sz, "%04u-%s-%02u %02u:%02u:%02u", unsigned(p_time.wYear),
                  l_pszMonth, unsigned(p_time.wDay), unsigned(p_time.wHour),
                  unsigned(p_time.wMinute), unsigned(p_time.wSecond));
    return std::wstring(l_sz, l_sz + std::char_traits<char>::length(l_sz));
}

std::wstring CurrentTimestamp() {
    win::SYSTEMTIME l_time;
    win::GetLocalTime(&l_time);
    return FormatTimestamp(l_time);
}

std::wstring FunctionName(const char* p_pszPrettyFunction) {
    if (!p_pszPrettyFunction) return std::wstring();
    std::string l_str = p_pszPrettyFunction;
    std::string l_strWith;
    size_t l_nWith = l_str.find(" [with ");
    if (l_nWith != std::string::npos && l_str.back() == ']') {
        // 7 is the length of " [with " and 8 also counts the closing "]". In "f() [with T = int]",
        // l_nWith is 3 and the size 18, so 7 characters from index 10 remain: "T = int".
        l_strWith = l_str.substr(l_nWith + 7, l_str.size() - l_nWith - 8);
        l_str.erase(l_nWith);
    }
    // The name ends at the first "(" outside template brackets, skipping an operator's symbol;
    // it starts after the last blank before it outside brackets (the return type's end).
    int l_nDepth = 0;
    size_t l_nStart = 0;
    size_t l_nEnd = l_str.size();
    for (size_t l_n = 0; l_n < l_str.size(); ++l_n) {
        char l_c = l_str[l_n];
        // Without this branch the "<" of "operator<" would count as a bracket, and the "()" of
        // "operator()" would end the name too early. The checks on both neighbours keep names such
        // as "my_operator" or "operators" out. Leaving the loop here also keeps the blank of
        // "operator bool" inside the name.
        if (l_nDepth == 0 && l_str.compare(l_n, 8, "operator") == 0 &&
            (l_n == 0 || !IsIdentChar(l_str[l_n - 1])) &&
            (l_n + 8 >= l_str.size() || !IsIdentChar(l_str[l_n + 8]))) {
            size_t l_nSym = l_n + 8;
            if (l_str.compare(l_nSym, 2, "()") == 0) l_nSym += 2;
            l_nSym = l_str.find('(', l_nSym);
            l_nEnd = l_nSym == std::string::npos ? l_str.size() : l_nSym;
            break;
        }
        // In "std::map<int, T> A::Get()" the blank after the comma is at depth 1 and ignored; the
        // one after ">" moves the start to "A::Get".
        if (l_c == '<')
            ++l_nDepth;
        else if (l_c == '>' && l_nDepth > 0)
            --l_nDepth;
        else if (l_c == '(' && l_nDepth == 0) {
            l_nEnd = l_n;
            break;
        } else if (l_c == ' ' && l_nDepth == 0)
            l_nStart = l_n + 1;
    }
    std::string l_strName = l_str.substr(l_nStart, l_nEnd - l_nStart);
    // Done after the cut, so that only the name is rewritten, not the return type or the
    // parameters.
    for (const auto& l_arg : TemplateArguments(l_strWith))
        l_strName = ReplaceIdentifier(l_strName, l_arg.first, l_arg.second);
    return win::text::AnsiToWide(l_strName);
}

std::wstring MakePosition(const std::wstring& p_strFunction, unsigned p_nLine) {
    return p_strFunction + L"  line: " + std::to_wstring(p_nLine);
}

std::wstring MaskCredentials(const std::wstring& p_strText) {
    size_t l_nScheme = p_strText.find(L"://");
    if (l_nScheme == std::wstring::npos) return p_strText;
    std::wstring l_strOut;
    size_t l_nDone = 0;
    while (l_nScheme != std::wstring::npos) {
        size_t l_nUser = l_nScheme + 3;
        if (l_nUser < p_strText.size() && p_strText[l_nUser] == L'/') ++l_nUser; // "ftp:///"
        // Credentials hold no blanks; an address's path holds no "@", so the last "@" of the
        // blank-free run ends them, as the address parser reads it. Only blanks and control
        // characters end the run: a password may hold quotes or angle brackets.
        size_t l_nRunEnd = l_nUser;
        while (l_nRunEnd < p_strText.size() && p_strText[l_nRunEnd] > L' ' &&
               p_strText[l_nRunEnd] != 0x7F)
            ++l_nRunEnd;
        // rfind may run back past this address and hit an "@" of earlier text; the test against
        // l_nUser below rejects that, and an "@" with nothing before it.
        size_t l_nAt = p_strText.rfind(L'@', l_nRunEnd == 0 ? 0 : l_nRunEnd - 1);
        if (l_nAt != std::wstring::npos && l_nAt > l_nUser) {
            size_t l_nColon = p_strText.find(L':', l_nUser);
            if (l_nColon != std::wstring::npos && l_nColon < l_nAt) {
                l_strOut.append(p_strText, l_nDone, l_nUser - l_nDone);
                l_strOut += L"***:***";
                l_nDone = l_nAt;
            }
        }
        // The search resumes behind a masked part, so a "://" within a password is not taken for
        // another address.
        l_nScheme = p_strText.find(L"://", std::max(l_nUser, l_nDone));
    }
    l_strOut.append(p_strText, l_nDone, std::wstring::npos);
    return l_strOut;
}

std::wstring ValueText(const std::string& p_str) {
    return win::text::AnsiToWide(p_str);
}

std::wstring ValueText(const void* p_p) {
    wchar_t l_sz[2 + 2 * sizeof(void*) + 1];
    // Zero-padded to the pointer's full width, 16 digits for 8-byte pointers, without a "0x"
    // prefix. swprintf takes the buffer size in characters, hence the division.
    std::swprintf(l_sz, sizeof l_sz / sizeof l_sz[0], L"%0*llX", int(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p_p)));
    return l_sz;
}

} // namespace dbg
