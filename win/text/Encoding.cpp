/*
 * Converts text between wide strings and bytes in Windows-1252, UTF-8 and UTF-16 LE, and changes
 * or ignores case in wide strings. The wide side holds one whole code point per wchar_t, so
 * surrogate pairs are split and joined only at the UTF-16 boundary. Both 1252 directions rest on
 * one 32-entry table, searched one way and indexed the other. Input that has no form in the target
 * is replaced and the loop goes on. Upper-casing and comparison share FoldCase, which maps one
 * character to one, so lengths stay equal. Nothing is kept between calls.
 */
#include "win/text/Encoding.h"

#include <cwctype>

namespace win::text {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the five undefined bytes, which
// MultiByteToWideChar maps to the C1 control of the same value.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Below 0x80 and from 0xA0 to 0xFF the byte equals the code point; the rest is searched in the
// table, where the index gives the byte: 0x20AC at index 0 gives 0x80.
int AnsiByteFor(char32_t p_ch) {
    if (p_ch < 0x80) return static_cast<int>(p_ch);
    if (p_ch >= 0xA0 && p_ch <= 0xFF) return static_cast<int>(p_ch);
    for (int l_n = 0; l_n < 32; ++l_n) {
        if (kCp1252High[l_n] != 0 && kCp1252High[l_n] == p_ch) return 0x80 + l_n;
        // An undefined byte stands for itself, so U+0081 gives 0x81. U+0080 gives -1, because byte
        // 0x80 is taken by 0x20AC.
        if (kCp1252High[l_n] == 0 && p_ch == static_cast<char32_t>(0x80 + l_n)) return 0x80 + l_n;
    }
    return -1;
}

// The caller must pass a valid code point, as nothing is checked here. The lead byte tells the
// length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& p_out, char32_t p_ch) {
    if (p_ch < 0x80) {
        p_out += static_cast<char>(p_ch);
    } else if (p_ch < 0x800) {
        p_out += static_cast<char>(0xC0 | (p_ch >> 6));
        p_out += static_cast<char>(0x80 | (p_ch & 0x3F));
    } else if (p_ch < 0x10000) {
        p_out += static_cast<char>(0xE0 | (p_ch >> 12));
        p_out += static_cast<char>(0x80 | ((p_ch >> 6) & 0x3F));
        p_out += static_cast<char>(0x80 | (p_ch & 0x3F));
    } else {
        p_out += static_cast<char>(0xF0 | (p_ch >> 18));
        p_out += static_cast<char>(0x80 | ((p_ch >> 12) & 0x3F));
        p_out += static_cast<char>(0x80 | ((p_ch >> 6) & 0x3F));
        p_out += static_cast<char>(0x80 | (p_ch & 0x3F));
    }
}

} // namespace

std::string WideToAnsi(const std::wstring& p_str, bool* p_pbLossy) {
    std::string l_out;
    l_out.reserve(p_str.size());
    bool l_bLossy = false;
    // One character gives one byte, so positions in the result match those in the input. A '?'
    // already in the text does not count as lossy.
    for (wchar_t l_ch : p_str) {
        int l_n = AnsiByteFor(static_cast<char32_t>(l_ch));
        if (l_n < 0) {
            l_out += '?';
            l_bLossy = true;
        } else {
            l_out += static_cast<char>(l_n);
        }
    }
    if (p_pbLossy) *p_pbLossy = l_bLossy;
    return l_out;
}

int AnsiByteOf(wchar_t p_ch) {
    return AnsiByteFor(static_cast<char32_t>(p_ch));
}

wchar_t AnsiCharToWide(char p_ch) {
    // Through unsigned char first: where char is signed, bytes from 0x80 up would be negative and
    // miss the table range.
    const auto l_b = static_cast<unsigned char>(p_ch);
    if (l_b >= 0x80 && l_b < 0xA0 && kCp1252High[l_b - 0x80] != 0)
        return static_cast<wchar_t>(kCp1252High[l_b - 0x80]);
    return static_cast<wchar_t>(l_b);
}

std::wstring AnsiToWide(const std::string& p_str) {
    // Sized once and filled by index.
    std::wstring l_out(p_str.size(), L'\0');
    for (size_t l_n = 0; l_n < p_str.size(); ++l_n) l_out[l_n] = AnsiCharToWide(p_str[l_n]);
    return l_out;
}

std::string WideToUtf8(const std::wstring& p_str) {
    std::string l_out;
    l_out.reserve(p_str.size());
    for (wchar_t l_ch : p_str) {
        auto l_c = static_cast<char32_t>(l_ch);
        // Surrogates have no UTF-8 form. A negative wchar_t, where the type is signed, turns into
        // a huge value here and is caught by the upper limit.
        if (l_c > 0x10FFFF || (l_c >= 0xD800 && l_c <= 0xDFFF)) l_c = 0xFFFD;
        AppendUtf8(l_out, l_c);
    }
    return l_out;
}

std::wstring Utf8ToWide(const std::string& p_str) {
    std::wstring l_out;
    l_out.reserve(p_str.size());
    size_t l_i = 0;
    const size_t l_n = p_str.size();
    // A bad sequence costs one U+FFFD and one byte, and decoding starts again at the next byte. So
    // a valid character right after a broken lead byte is not swallowed.
    while (l_i < l_n) {
        auto l_b = static_cast<unsigned char>(p_str[l_i]);
        char32_t l_c = 0;
        int l_nMore = 0;
        if (l_b < 0x80) {
            l_out += static_cast<wchar_t>(l_b);
            ++l_i;
            continue;
        } else if ((l_b & 0xE0) == 0xC0) {
            l_c = l_b & 0x1F;
            l_nMore = 1;
        } else if ((l_b & 0xF0) == 0xE0) {
            l_c = l_b & 0x0F;
            l_nMore = 2;
        } else if ((l_b & 0xF8) == 0xF0) {
            l_c = l_b & 0x07;
            l_nMore = 3;
        } else {
            // A continuation byte without a lead (0x80 to 0xBF), or 0xF8 and above, which starts
            // no sequence.
            l_out += L'\xFFFD';
            ++l_i;
            continue;
        }
        // The last continuation byte is at l_i + l_nMore and must lie inside the string; this
        // check lets the loop below index without one of its own.
        if (l_i + l_nMore >= l_n) { // truncated sequence
            l_out += L'\xFFFD';
            ++l_i;
            continue;
        }
        bool l_bOk = true;
        for (int l_k = 1; l_k <= l_nMore; ++l_k) {
            auto l_cb = static_cast<unsigned char>(p_str[l_i + l_k]);
            if ((l_cb & 0xC0) != 0x80) {
                l_bOk = false;
                break;
            }
            l_c = (l_c << 6) | (l_cb & 0x3F);
        }
        // Smallest value for each count of continuation bytes. A lower one is an overlong form: C0
        // 80 decodes to 0, below 0x80, and is refused, giving one U+FFFD for each of its two
        // bytes.
        const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!l_bOk || l_c < kMin[l_nMore] || l_c > 0x10FFFF || (l_c >= 0xD800 && l_c <= 0xDFFF)) {
            l_out += L'\xFFFD';
            ++l_i;
            continue;
        }
        l_out += static_cast<wchar_t>(l_c);
        l_i += l_nMore + 1;
    }
    return l_out;
}

std::string WideToUtf16Le(const std::wstring& p_str) {
    std::string l_out;
    l_out.reserve(p_str.size() * 2);
    auto l_put = [&l_out](char32_t p_u) {
        l_out += static_cast<char>(p_u & 0xFF);
        l_out += static_cast<char>((p_u >> 8) & 0xFF);
    };
    for (wchar_t l_ch : p_str) {
        auto l_c = static_cast<char32_t>(l_ch);
        if (l_c > 0x10FFFF) l_c = 0xFFFD;
        // Above 0xFFFF the value is split into two units of ten bits each: 0x1F600 less 0x10000 is
        // 0xF600, giving 0xD83D and 0xDE00, written as 3D D8 00 DE.
        if (l_c >= 0x10000) {
            l_c -= 0x10000;
            l_put(0xD800 + (l_c >> 10));
            l_put(0xDC00 + (l_c & 0x3FF));
        } else {
            l_put(l_c);
        }
    }
    return l_out;
}

std::wstring Utf16LeToWide(const std::string& p_bytes) {
    std::wstring l_out;
    l_out.reserve(p_bytes.size() / 2);
    // Whole units only; an odd last byte is dropped.
    const size_t l_nUnits = p_bytes.size() / 2;
    auto l_unit = [&p_bytes](size_t p_i) {
        return static_cast<char32_t>(static_cast<unsigned char>(p_bytes[2 * p_i]) |
                                     (static_cast<unsigned char>(p_bytes[2 * p_i + 1]) << 8));
    };
    for (size_t l_i = 0; l_i < l_nUnits; ++l_i) {
        char32_t l_u = l_unit(l_i);
        // A high unit joins only with a low unit right after it. Otherwise it falls through and is
        // kept alone, and the next unit is read on its own.
        if (l_u >= 0xD800 && l_u <= 0xDBFF && l_i + 1 < l_nUnits) {
            char32_t l_low = l_unit(l_i + 1);
            if (l_low >= 0xDC00 && l_low <= 0xDFFF) {
                l_out += static_cast<wchar_t>(0x10000 + ((l_u - 0xD800) << 10) + (l_low - 0xDC00));
                ++l_i;
                continue;
            }
        }
        l_out += static_cast<wchar_t>(l_u);
    }
    return l_out;
}

wchar_t FoldCase(wchar_t p_ch) {
    auto l_c = static_cast<char32_t>(p_ch);
    if (l_c < 0x80) return (l_c >= 'a' && l_c <= 'z') ? static_cast<wchar_t>(l_c - 32) : p_ch;
    // These two have their upper case outside Latin-1, so the offset of 32 used below does not fit
    // them.
    if (l_c == 0xB5) return static_cast<wchar_t>(0x39C);
    if (l_c == 0xFF) return static_cast<wchar_t>(0x178);
    // 0xF7 is the division sign, not a letter. 0xDF lies below the range and stays as it is,
    // having no single upper-case character here.
    if ((l_c >= 0xE0 && l_c <= 0xFE && l_c != 0xF7)) return static_cast<wchar_t>(l_c - 32);
    if (l_c >= 0x100 && l_c <= 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the shifted ranges.
        if ((l_c >= 0x139 && l_c <= 0x148) || (l_c >= 0x179 && l_c <= 0x17E))
            return (l_c % 2 == 0) ? static_cast<wchar_t>(l_c - 1) : p_ch;
        // These have no partner inside the block, and the parity rule would tie them to an
        // unrelated neighbour. Elsewhere 0x101 folds to 0x100.
        if (l_c == 0x131 || l_c == 0x138 || l_c == 0x149 || l_c == 0x17F) return p_ch;
        return (l_c % 2 == 1) ? static_cast<wchar_t>(l_c - 1) : p_ch;
    }
    // The final sigma, 0x3C2, stays itself: 32 less is 0x3A2, which is no letter.
    if (l_c >= 0x3B1 && l_c <= 0x3C9 && l_c != 0x3C2) return static_cast<wchar_t>(l_c - 32);
    if (l_c >= 0x430 && l_c <= 0x44F) return static_cast<wchar_t>(l_c - 32);
    if (l_c >= 0x450 && l_c <= 0x45F) return static_cast<wchar_t>(l_c - 80);
    return p_ch;
}

std::wstring ToUpper(const std::wstring& p_str) {
    std::wstring l_out(p_str);
    for (auto& l_ch : l_out) l_ch = FoldCase(l_ch);
    return l_out;
}

std::wstring ToLower(const std::wstring& p_str) {
    std::wstring l_out(p_str);
    // Mostly FoldCase reversed. In Latin Extended-A the next character is taken when it folds back
    // to this one, which covers both parities without repeating the ranges. The way back is not
    // exact: 0xB5 folds to 0x39C, but that lowers to 0x3BC.
    for (auto& l_ch : l_out) {
        auto l_c = static_cast<char32_t>(l_ch);
        if (l_c >= 'A' && l_c <= 'Z')
            l_ch = static_cast<wchar_t>(l_c + 32);
        else if (l_c >= 0xC0 && l_c <= 0xDE && l_c != 0xD7)
            l_ch = static_cast<wchar_t>(l_c + 32);
        else if (l_c == 0x178)
            l_ch = static_cast<wchar_t>(0xFF);
        else if (l_c >= 0x100 && l_c <= 0x17F && FoldCase(static_cast<wchar_t>(l_c + 1)) == l_ch &&
                 l_c + 1 <= 0x17F)
            l_ch = static_cast<wchar_t>(l_c + 1);
        else if (l_c >= 0x391 && l_c <= 0x3A9 && l_c != 0x3A2)
            l_ch = static_cast<wchar_t>(l_c + 32);
        else if (l_c >= 0x410 && l_c <= 0x42F)
            l_ch = static_cast<wchar_t>(l_c + 32);
        else if (l_c >= 0x400 && l_c <= 0x40F)
            l_ch = static_cast<wchar_t>(l_c + 80);
    }
    return l_out;
}

bool EqualNoCase(const std::wstring& p_a, const std::wstring& p_b) {
    // Folding never changes length, so unequal sizes settle it.
    if (p_a.size() != p_b.size()) return false;
    for (size_t l_i = 0; l_i < p_a.size(); ++l_i)
        if (p_a[l_i] != p_b[l_i] && FoldCase(p_a[l_i]) != FoldCase(p_b[l_i])) return false;
    return true;
}

int CompareNoCase(const std::wstring& p_a, const std::wstring& p_b) {
    const size_t l_n = p_a.size() < p_b.size() ? p_a.size() : p_b.size();
    // Order follows the upper-case code points, not a language's alphabet: "a" comes before "_",
    // since 0x41 is less than 0x5F. When one string is the start of the other, the shorter comes
    // first.
    for (size_t l_i = 0; l_i < l_n; ++l_i) {
        wchar_t l_a = FoldCase(p_a[l_i]);
        wchar_t l_b = FoldCase(p_b[l_i]);
        if (l_a != l_b) return l_a < l_b ? -1 : 1;
    }
    if (p_a.size() == p_b.size()) return 0;
    return p_a.size() < p_b.size() ? -1 : 1;
}

} // namespace win::text
