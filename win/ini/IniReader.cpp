#include "win/ini/IniReader.h"

#include <cstring>
#include <cwchar>

namespace win::ini {

namespace {

template <typename Ch> std::wstring Wide(const Ch* p_p, size_t p_nLen) {
    std::wstring l_str(p_nLen, L'\0');
    for (size_t l_n = 0; l_n < p_nLen; ++l_n) l_str[l_n] = line::Widen(p_p[l_n]);
    return l_str;
}

inline const char* Find(const char* p_p, char p_ch, size_t p_n) {
    return static_cast<const char*>(std::memchr(p_p, p_ch, p_n));
}
inline const wchar_t* Find(const wchar_t* p_p, wchar_t p_ch, size_t p_n) {
    return std::wmemchr(p_p, p_ch, p_n);
}

constexpr size_t npos = static_cast<size_t>(-1);

// Where the line that starts at or after p_nPos and is a section header starts, or npos: the
// text is searched for "[" and a hit counts where only spaces stand between it and the start
// of its line, so key lines are passed over at the speed of the search.
template <typename Ch> size_t NextSectionLine(const Ch* p_p, size_t p_nPos, size_t p_nSize) {
    while (p_nPos < p_nSize) {
        const Ch* l_pHit = Find(p_p + p_nPos, Ch('['), p_nSize - p_nPos);
        if (!l_pHit) return npos;
        const size_t l_nAt = static_cast<size_t>(l_pHit - p_p);
        size_t l_nStart = l_nAt;
        while (l_nStart > p_nPos && p_p[l_nStart - 1] == Ch(' ')) --l_nStart;
        if (l_nStart == 0 || p_p[l_nStart - 1] == Ch('\r') || p_p[l_nStart - 1] == Ch('\n'))
            return l_nStart;
        p_nPos = l_nAt + 1;
    }
    return npos;
}

// Where the line after the one ending at p_nEnd starts.
template <typename Ch> size_t NextLine(const Ch* p_p, size_t p_nEnd, size_t p_nSize) {
    if (p_nEnd < p_nSize && p_p[p_nEnd] == Ch('\r') && p_nEnd + 1 < p_nSize &&
        p_p[p_nEnd + 1] == Ch('\n'))
        ++p_nEnd;
    return p_nEnd + 1;
}

// Calls p_fn(line, view) for each section header line, until it returns false.
template <typename Ch, typename F> void ForEachSection(const Ch* p_p, size_t p_nSize, F p_fn) {
    for (size_t l_nPos = 0; (l_nPos = NextSectionLine(p_p, l_nPos, p_nSize)) != npos;) {
        const size_t l_nEnd = line::LineEnd(p_p, l_nPos, p_nSize);
        const LineView l_view = ClassifyLine(p_p + l_nPos, l_nEnd - l_nPos);
        if (l_view.kind == LineKind::Section && !p_fn(p_p + l_nPos, l_view, l_nEnd)) return;
        l_nPos = NextLine(p_p, l_nEnd, p_nSize);
    }
}

// Where the lines of the section's first occurrence start; npos (or the text's end) when
// there is none.
template <typename Ch>
size_t SectionBody(const Ch* p_p, size_t p_nSize, const std::wstring& p_strSection) {
    size_t l_nBody = npos;
    ForEachSection(p_p, p_nSize, [&](const Ch* p_pLine, const LineView& p_view, size_t p_nEnd) {
        if (!NameEquals(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin,
                        p_strSection))
            return true;
        l_nBody = NextLine(p_p, p_nEnd, p_nSize);
        return false;
    });
    return l_nBody;
}

// Calls p_fn(line, view) for each key line of the section's first occurrence.
template <typename Ch, typename F>
void ForEachKey(const Ch* p_p, size_t p_nSize, const std::wstring& p_strSection, F p_fn) {
    const size_t l_nBody = SectionBody(p_p, p_nSize, p_strSection);
    if (l_nBody >= p_nSize) return;
    ForEachLine(p_p + l_nBody, p_nSize - l_nBody, [&](const Ch* p_pLine, size_t p_nLen) {
        const LineView l_view = ClassifyLine(p_pLine, p_nLen);
        if (l_view.kind == LineKind::Section) return false;
        if (l_view.kind == LineKind::Key) return p_fn(p_pLine, l_view);
        return true;
    });
}

// Whether the line is a key line of the name p_strKey, as ClassifyLine and NameEquals would
// say, for a name that no other kind of line can carry (not empty, no "=", not led by ";" or
// "["); gives where its value lies. Lines of other names are left at their first difference.
template <typename Ch>
bool IsKeyLineOf(const Ch* p_pLine, size_t p_nLen, const std::wstring& p_strKey,
                 size_t& p_nValueBegin, size_t& p_nValueEnd) {
    size_t l_n = 0;
    while (l_n < p_nLen && p_pLine[l_n] == Ch(' ')) ++l_n;
    if (p_nLen - l_n < p_strKey.size() || !NameEquals(p_pLine + l_n, p_strKey.size(), p_strKey))
        return false;
    l_n += p_strKey.size();
    while (l_n < p_nLen && p_pLine[l_n] == Ch(' ')) ++l_n;
    if (l_n == p_nLen || p_pLine[l_n] != Ch('=')) return false;
    p_nValueBegin = l_n + 1;
    p_nValueEnd =
        p_nValueBegin + line::Find(p_pLine + p_nValueBegin, p_nLen - p_nValueBegin, Ch(0));
    line::TrimValue(p_pLine, p_nValueBegin, p_nValueEnd);
    return true;
}

bool IsPlainKeyName(const std::wstring& p_strKey) {
    return !p_strKey.empty() && p_strKey[0] != L';' && p_strKey[0] != L'[' &&
           p_strKey.find(L'=') == std::wstring::npos;
}

template <typename Ch>
bool FindValue(const Ch* p_p, size_t p_nSize, const std::wstring& p_strSection,
               const std::wstring& p_strKey, std::wstring& p_strValue) {
    bool l_bFound = false;
    if (IsPlainKeyName(p_strKey)) {
        const size_t l_nBody = SectionBody(p_p, p_nSize, p_strSection);
        if (l_nBody >= p_nSize) return false;
        ForEachLine(p_p + l_nBody, p_nSize - l_nBody, [&](const Ch* p_pLine, size_t p_nLen) {
            if (IsSectionLine(p_pLine, p_nLen)) return false;
            size_t l_nBegin = 0, l_nEnd = 0;
            if (!IsKeyLineOf(p_pLine, p_nLen, p_strKey, l_nBegin, l_nEnd)) return true;
            p_strValue = Unquote(p_pLine + l_nBegin, l_nEnd - l_nBegin);
            l_bFound = true;
            return false;
        });
        return l_bFound;
    }
    ForEachKey(p_p, p_nSize, p_strSection, [&](const Ch* p_pLine, const LineView& p_view) {
        if (!NameEquals(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin, p_strKey))
            return true;
        p_strValue = Unquote(p_pLine + p_view.nValueBegin, p_view.nValueEnd - p_view.nValueBegin);
        l_bFound = true;
        return false;
    });
    return l_bFound;
}

template <typename Ch> std::vector<std::wstring> SectionNames(const Ch* p_p, size_t p_nSize) {
    std::vector<std::wstring> l_names;
    // Every header is listed, also a name that occurs twice, as Windows lists them.
    ForEachSection(p_p, p_nSize, [&](const Ch* p_pLine, const LineView& p_view, size_t) {
        l_names.push_back(Wide(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin));
        return true;
    });
    return l_names;
}

template <typename Ch>
std::vector<std::wstring> KeyNames(const Ch* p_p, size_t p_nSize,
                                   const std::wstring& p_strSection) {
    std::vector<std::wstring> l_names;
    ForEachKey(p_p, p_nSize, p_strSection, [&](const Ch* p_pLine, const LineView& p_view) {
        // A repeated key is listed as often as it occurs, as Windows lists it.
        l_names.push_back(Wide(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin));
        return true;
    });
    return l_names;
}

template <typename Ch>
std::vector<std::wstring> SectionPairs(const Ch* p_p, size_t p_nSize,
                                       const std::wstring& p_strSection) {
    std::vector<std::wstring> l_pairs;
    ForEachKey(p_p, p_nSize, p_strSection, [&](const Ch* p_pLine, const LineView& p_view) {
        l_pairs.push_back(
            Wide(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin) + L"=" +
            Wide(p_pLine + p_view.nValueBegin, p_view.nValueEnd - p_view.nValueBegin));
        return true;
    });
    return l_pairs;
}

} // namespace

bool FindIniValue(const IniText& p_text, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue) {
    if (p_text.encoding == Encoding::Ansi)
        return FindValue(p_text.pBytes, p_text.nBytes, p_strSection, p_strKey, p_strValue);
    return FindValue(p_text.strWide.data(), p_text.strWide.size(), p_strSection, p_strKey,
                     p_strValue);
}

std::vector<std::wstring> IniSectionNames(const IniText& p_text) {
    if (p_text.encoding == Encoding::Ansi) return SectionNames(p_text.pBytes, p_text.nBytes);
    return SectionNames(p_text.strWide.data(), p_text.strWide.size());
}

std::vector<std::wstring> IniKeyNames(const IniText& p_text, const std::wstring& p_strSection) {
    if (p_text.encoding == Encoding::Ansi)
        return KeyNames(p_text.pBytes, p_text.nBytes, p_strSection);
    return KeyNames(p_text.strWide.data(), p_text.strWide.size(), p_strSection);
}

std::vector<std::wstring> IniSectionPairs(const IniText& p_text, const std::wstring& p_strSection) {
    if (p_text.encoding == Encoding::Ansi)
        return SectionPairs(p_text.pBytes, p_text.nBytes, p_strSection);
    return SectionPairs(p_text.strWide.data(), p_text.strWide.size(), p_strSection);
}

bool FindIniValue(const std::wstring& p_strText, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue) {
    return FindValue(p_strText.data(), p_strText.size(), p_strSection, p_strKey, p_strValue);
}

std::vector<std::wstring> IniSectionNames(const std::wstring& p_strText) {
    return SectionNames(p_strText.data(), p_strText.size());
}

std::vector<std::wstring> IniKeyNames(const std::wstring& p_strText,
                                      const std::wstring& p_strSection) {
    return KeyNames(p_strText.data(), p_strText.size(), p_strSection);
}

std::vector<std::wstring> IniSectionPairs(const std::wstring& p_strText,
                                          const std::wstring& p_strSection) {
    return SectionPairs(p_strText.data(), p_strText.size(), p_strSection);
}

} // namespace win::ini
