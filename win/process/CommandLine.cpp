/*
 * Cuts a command line into the program and its arguments, and writes single arguments so that they
 * survive the cut. Split lets SplitProgram take off the first element, which knows no backslash
 * escapes, then calls NextArgument on the rest until only blanks remain. Quote is the inverse of
 * NextArgument, so the backslash rules of the two have to change together.
 */
#include "win/process/CommandLine.h"

namespace win::cmdline {

namespace {

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t';
}

// Reads one argument (not the program) from p_nPos; false when only blanks are left.
bool NextArgument(const std::wstring& p_str, size_t& p_nPos, std::wstring& p_strOut) {
    while (p_nPos < p_str.size() && IsBlank(p_str[p_nPos])) ++p_nPos;
    if (p_nPos >= p_str.size()) return false;
    // From here on there is an argument even if it stays empty, which is how a pair of quotes
    // yields an empty one.
    p_strOut.clear();
    bool l_bQuoted = false;
    while (p_nPos < p_str.size()) {
        wchar_t l_c = p_str[p_nPos];
        if (!l_bQuoted && IsBlank(l_c)) break;
        if (l_c == L'\\') {
            size_t l_nSlashes = 0;
            while (p_nPos < p_str.size() && p_str[p_nPos] == L'\\') {
                ++l_nSlashes;
                ++p_nPos;
            }
            if (p_nPos < p_str.size() && p_str[p_nPos] == L'"') {
                // Half of the backslashes are kept. With an odd count the last one escapes the
                // quote, which is consumed here; with an even count the quote is left for the next
                // round, where it opens or closes a group. Three backslashes and a quote give one
                // backslash and a literal quote.
                p_strOut.append(l_nSlashes / 2, L'\\');
                if (l_nSlashes % 2) {
                    p_strOut += L'"';
                    ++p_nPos;
                }
            } else {
                p_strOut.append(l_nSlashes, L'\\');
            }
            continue;
        }
        if (l_c == L'"') {
            // Inside a group, "" is a literal quote and the group goes on.
            if (l_bQuoted && p_nPos + 1 < p_str.size() && p_str[p_nPos + 1] == L'"') {
                p_strOut += L'"';
                p_nPos += 2;
                continue;
            }
            l_bQuoted = !l_bQuoted;
            ++p_nPos;
            continue;
        }
        p_strOut += l_c;
        ++p_nPos;
    }
    return true;
}

} // namespace

void SplitProgram(const std::wstring& p_strCommandLine, std::wstring& p_strProgram,
                  std::wstring& p_strRest) {
    size_t l_nPos = 0;
    while (l_nPos < p_strCommandLine.size() && IsBlank(p_strCommandLine[l_nPos])) ++l_nPos;
    p_strProgram.clear();
    if (l_nPos < p_strCommandLine.size() && p_strCommandLine[l_nPos] == L'"') {
        size_t l_nEnd = p_strCommandLine.find(L'"', l_nPos + 1);
        // Without a closing quote the program runs to the end of the line and the rest is empty.
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strCommandLine.size();
        p_strProgram = p_strCommandLine.substr(l_nPos + 1, l_nEnd - l_nPos - 1);
        l_nPos = l_nEnd < p_strCommandLine.size() ? l_nEnd + 1 : l_nEnd;
    } else {
        while (l_nPos < p_strCommandLine.size() && !IsBlank(p_strCommandLine[l_nPos]))
            p_strProgram += p_strCommandLine[l_nPos++];
    }
    while (l_nPos < p_strCommandLine.size() && IsBlank(p_strCommandLine[l_nPos])) ++l_nPos;
    p_strRest = p_strCommandLine.substr(l_nPos);
}

std::vector<std::wstring> Split(const std::wstring& p_strCommandLine) {
    std::vector<std::wstring> l_result;
    std::wstring l_strProgram, l_strRest;
    SplitProgram(p_strCommandLine, l_strProgram, l_strRest);
    // An empty or blank line gives no elements at all, so a caller must check before it takes the
    // first.
    if (l_strProgram.empty() && l_strRest.empty()) return l_result;
    l_result.push_back(l_strProgram);
    size_t l_nPos = 0;
    std::wstring l_strArg;
    while (NextArgument(l_strRest, l_nPos, l_strArg)) l_result.push_back(l_strArg);
    return l_result;
}

std::wstring Quote(const std::wstring& p_strArgument) {
    // An empty argument needs the quotes, or it would vanish between the blanks.
    if (!p_strArgument.empty() && p_strArgument.find_first_of(L" \t\"") == std::wstring::npos)
        return p_strArgument;
    std::wstring l_str = L"\"";
    size_t l_nSlashes = 0;
    for (wchar_t l_c : p_strArgument) {
        if (l_c == L'\\') {
            ++l_nSlashes;
            continue;
        }
        if (l_c == L'"') {
            // The backslashes seen so far are doubled and one more escapes the quote, so one
            // backslash before a quote becomes three.
            l_str.append(l_nSlashes * 2 + 1, L'\\');
        } else {
            l_str.append(l_nSlashes, L'\\');
        }
        l_nSlashes = 0;
        l_str += l_c;
    }
    // Backslashes before the closing quote are doubled so that it still closes.
    l_str.append(l_nSlashes * 2, L'\\');
    l_str += L'"';
    return l_str;
}

} // namespace win::cmdline
