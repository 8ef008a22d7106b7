/*
 * Converts a whole XML document between file bytes and wide text. Decoding settles the encoding
 * from a byte-order mark, the zero byte beside a leading "<", or the declared name, in that order,
 * then refuses text whose declared name is not in the table. Encoding follows the name the text
 * declares: it scans the UTF-8 form to learn where character references may stand, and turns to
 * UTF-8 with a changed declaration when a character fits nowhere else. The declaration helpers
 * convert no more than the start of the text to find or change that name.
 */
#include "win/xml/XmlEncoding.h"

#include "win/text/Encoding.h"
#include "win/xml/XmlMarkup.h"

#include <cctype>

namespace win::xml {

namespace {

// kUnknown stands for a name the table lacks. A missing name is an empty string instead, and the
// callers handle it before they look anything up.
enum class Encoding { kUnknown, kUtf8, kUtf16Le, kUtf16Be, kLatin1, kCp1252, kAscii };

// Lowers the first argument alone, so the second must be in lower case. The length test at the end
// refuses longer names such as "utf-8x".
bool EqualAsciiNoCase(const std::string& p_a, const char* p_pszB) {
    size_t l_n = 0;
    for (; p_pszB[l_n]; ++l_n)
        if (l_n >= p_a.size() || std::tolower(static_cast<unsigned char>(p_a[l_n])) != p_pszB[l_n])
            return false;
    return l_n == p_a.size();
}

Encoding EncodingOfName(const std::string& p_strName) {
    struct Name {
        const char* pszName;
        Encoding encoding;
    };
    // Plain "utf-16" maps to little-endian, which fixes the byte order on saving; when reading,
    // the mark or the zero byte decides.
    static const Name kNames[] = {
        {"utf-8", Encoding::kUtf8},          {"utf-16", Encoding::kUtf16Le},
        {"utf-16le", Encoding::kUtf16Le},    {"utf-16be", Encoding::kUtf16Be},
        {"iso-8859-1", Encoding::kLatin1},   {"iso_8859-1", Encoding::kLatin1},
        {"iso8859-1", Encoding::kLatin1},    {"latin1", Encoding::kLatin1},
        {"windows-1252", Encoding::kCp1252}, {"cp1252", Encoding::kCp1252},
        {"us-ascii", Encoding::kAscii},      {"ascii", Encoding::kAscii},
    };
    for (const auto& l_name : kNames)
        if (EqualAsciiNoCase(p_strName, l_name.pszName)) return l_name.encoding;
    return Encoding::kUnknown;
}

// The declaration's encoding name in an ASCII-compatible text; empty without one.
std::string DeclaredName(const std::string& p_strText) {
    Declaration l_decl;
    if (!ParseDeclaration(p_strText, DeclarationStart(p_strText), l_decl) || !l_decl.bEncoding)
        return std::string();
    return p_strText.substr(l_decl.nEncodingBegin, l_decl.nEncodingEnd - l_decl.nEncodingBegin);
}

// The start of a text up to the end of a declaration it may open, as UTF-8.
std::string Prolog(const std::wstring& p_strText, size_t& p_nWideLength) {
    // The "?>" may close some other instruction, or be absent and the whole text be taken;
    // ParseDeclaration settles whether a declaration is there. The length is in wide characters,
    // not UTF-8 bytes, so that a caller can append the untouched rest.
    const size_t l_nClose = p_strText.find(L"?>");
    p_nWideLength = l_nClose == std::wstring::npos ? p_strText.size() : l_nClose + 2;
    return text::WideToUtf8(p_strText.substr(0, p_nWideLength));
}

// Its own inverse, so it serves reading and writing big-endian text. An odd last byte stays in
// place; DecodeDocument refuses such input before calling.
std::string SwapUnits(std::string p_bytes) {
    for (size_t l_i = 0; l_i + 1 < p_bytes.size(); l_i += 2)
        std::swap(p_bytes[l_i], p_bytes[l_i + 1]);
    return p_bytes;
}

// The next character of valid UTF-8 at p_nPos, which moves past it.
char32_t NextChar(const std::string& p_str, size_t& p_nPos) {
    const auto l_b = static_cast<unsigned char>(p_str[p_nPos++]);
    if (l_b < 0x80) return l_b;
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3 A9
    // one byte follows: C3 & 1F is 3, and (3 << 6) | 29 gives E9, "é".
    const int l_nMore = l_b >= 0xF0 ? 3 : l_b >= 0xE0 ? 2 : 1;
    char32_t l_c = l_b & (0x3F >> l_nMore);
    for (int l_k = 0; l_k < l_nMore; ++l_k)
        l_c = (l_c << 6) | (static_cast<unsigned char>(p_str[p_nPos++]) & 0x3F);
    return l_c;
}

// The single-byte form of a character, -1 when the encoding lacks it.
int ByteOf(Encoding p_encoding, char32_t p_c) {
    switch (p_encoding) {
    case Encoding::kAscii:
        return p_c < 0x80 ? static_cast<int>(p_c) : -1;
    case Encoding::kLatin1:
        // Its bytes 0x80..0x9F read back as Windows-1252's characters, not as these controls.
        return p_c <= 0xFF && !(p_c >= 0x80 && p_c < 0xA0) ? static_cast<int>(p_c) : -1;
    default:
        return text::AnsiByteOf(static_cast<wchar_t>(p_c));
    }
}

} // namespace

// On failure p_strText is empty and p_strProblem says why; on success p_strProblem is left as it
// was.
bool DecodeDocument(const std::string& p_bytes, std::wstring& p_strText,
                    std::string& p_strProblem) {
    p_strText.clear();
    // The length is passed explicitly because two of the patterns hold a zero byte. Input shorter
    // than a pattern compares unequal.
    auto l_starts = [&p_bytes](const char* p_psz, size_t p_n) {
        return p_bytes.compare(0, p_n, p_psz, p_n) == 0;
    };
    Encoding l_encoding;
    size_t l_nSkip = 0;
    if (l_starts("\xEF\xBB\xBF", 3)) {
        l_encoding = Encoding::kUtf8;
        l_nSkip = 3;
    } else if (l_starts("\xFF\xFE", 2)) {
        l_encoding = Encoding::kUtf16Le;
        l_nSkip = 2;
    } else if (l_starts("\xFE\xFF", 2)) {
        l_encoding = Encoding::kUtf16Be;
        l_nSkip = 2;
    } else if (l_starts("<\0", 2)) {
        // The matched bytes are the document's own first character, not a mark, so nothing is
        // skipped here or in the big-endian case.
        l_encoding = Encoding::kUtf16Le;
    } else if (l_starts("\0<", 2)) {
        l_encoding = Encoding::kUtf16Be;
    } else {
        // The name can be read before the encoding is known because the declaration is ASCII in
        // each single-byte encoding of the table and in UTF-8. It has to lie within these 512
        // bytes to be seen.
        const std::string l_strName = DeclaredName(p_bytes.substr(0, 512));
        l_encoding = l_strName.empty() ? Encoding::kCp1252 : EncodingOfName(l_strName);
        if (l_encoding == Encoding::kUnknown) {
            p_strProblem = "unknown encoding \"" + l_strName + "\"";
            return false;
        }
        // A name that could be read byte by byte shows that the text is not in two-byte units, so
        // the declaration contradicts the bytes.
        if (l_encoding == Encoding::kUtf16Le || l_encoding == Encoding::kUtf16Be) {
            p_strProblem = "declared UTF-16 without a byte-order mark";
            return false;
        }
    }
    const std::string l_body = p_bytes.substr(l_nSkip);
    switch (l_encoding) {
    case Encoding::kUtf8:
        // The mark is already cut off, so the comparison below sees the same bytes that were
        // decoded.
        p_strText = text::Utf8ToWide(l_body);
        // Only valid UTF-8 comes back unchanged from the round trip.
        if (text::WideToUtf8(p_strText) != l_body) {
            p_strText.clear();
            p_strProblem = "bytes that are not UTF-8";
            return false;
        }
        break;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
        if (l_body.size() % 2) {
            p_strProblem = "UTF-16 cut in the middle of a character";
            return false;
        }
        p_strText =
            text::Utf16LeToWide(l_encoding == Encoding::kUtf16Le ? l_body : SwapUnits(l_body));
        break;
    // Latin-1 and ASCII are read as Windows-1252 too, so bytes from 0x80 up are accepted even
    // under a declared "us-ascii".
    default:
        p_strText = text::AnsiToWide(l_body);
    }
    if (p_strText.find(L'\0') != std::wstring::npos) {
        p_strText.clear();
        p_strProblem = "a NUL character";
        return false;
    }
    // A mark decides how the bytes read, but a save writes what the text declares.
    const std::string l_strDeclared = text::WideToUtf8(DeclaredEncoding(p_strText));
    if (!l_strDeclared.empty() && EncodingOfName(l_strDeclared) == Encoding::kUnknown) {
        p_strText.clear();
        p_strProblem = "unknown encoding \"" + l_strDeclared + "\"";
        return false;
    }
    return true;
}

bool EncodeDocument(const std::wstring& p_strText, std::string& p_bytes,
                    std::string& p_strProblem) {
    p_bytes.clear();
    for (wchar_t l_ch : p_strText)
        if (!IsXmlChar(static_cast<unsigned long>(l_ch))) {
            p_strProblem = "a character no document holds";
            return false;
        }
    // The scan's offsets count UTF-8 bytes, so the name is cut from this form and the single-byte
    // loop walks it as well.
    const std::string l_strUtf8 = text::WideToUtf8(p_strText);
    Markup l_markup;
    if (!ScanMarkup(l_strUtf8, l_markup, p_strProblem)) return false;
    const Declaration& l_decl = l_markup.declaration;
    const std::string l_strName =
        l_decl.bEncoding
            ? l_strUtf8.substr(l_decl.nEncodingBegin, l_decl.nEncodingEnd - l_decl.nEncodingBegin)
            : std::string();
    const Encoding l_encoding = l_strName.empty() ? Encoding::kUtf8 : EncodingOfName(l_strName);
    switch (l_encoding) {
    case Encoding::kUnknown:
        p_strProblem = "unknown encoding \"" + l_strName + "\"";
        return false;
    case Encoding::kUtf8:
        p_bytes = l_strUtf8;
        return true;
    case Encoding::kUtf16Le:
        // DecodeDocument tests for this mark before it looks at the content, so the byte order is
        // settled at once on reading.
        p_bytes = "\xFF\xFE" + text::WideToUtf16Le(p_strText);
        return true;
    case Encoding::kUtf16Be:
        p_bytes = "\xFE\xFF" + SwapUnits(text::WideToUtf16Le(p_strText));
        return true;
    default:
        break;
    }
    p_bytes.reserve(l_strUtf8.size());
    size_t l_nRun = 0;
    // The text runs and the position both move forward, so one index into the runs is enough and
    // the loop stays linear.
    for (size_t l_nPos = 0; l_nPos < l_strUtf8.size();) {
        while (l_nRun < l_markup.texts.size() && l_markup.texts[l_nRun].nEnd <= l_nPos) ++l_nRun;
        // Must be computed before NextChar, which moves the position past the character and
        // possibly out of its run.
        const bool l_bInText =
            l_nRun < l_markup.texts.size() && l_markup.texts[l_nRun].nBegin <= l_nPos;
        const char32_t l_c = NextChar(l_strUtf8, l_nPos);
        const int l_nByte = ByteOf(l_encoding, l_c);
        if (l_nByte >= 0) {
            p_bytes += static_cast<char>(l_nByte);
        } else if (l_bInText) {
            // Decimal references are ASCII, so they fit each encoding that gets here. A euro sign
            // in Latin-1 text becomes "&#8364;", and "é" in ASCII becomes "&#233;".
            p_bytes += "&#" + std::to_string(static_cast<unsigned long>(l_c)) + ";";
        } else {
            // A name or comment cannot take a reference: the one encoding that holds it all.
            p_bytes = text::WideToUtf8(SetDeclaredEncoding(p_strText, L"UTF-8"));
            // The assignment has replaced the bytes gathered so far, references included, so the
            // output is UTF-8 from end to end and its declaration says so.
            return true;
        }
    }
    return true;
}

std::wstring DeclaredEncoding(const std::wstring& p_strText) {
    size_t l_nLength;
    return text::Utf8ToWide(DeclaredName(Prolog(p_strText, l_nLength)));
}

// True also for a declaration without an encoding, for which DeclaredEncoding returns an empty
// string.
bool HasDeclaration(const std::wstring& p_strText) {
    size_t l_nLength;
    const std::string l_strProlog = Prolog(p_strText, l_nLength);
    Declaration l_decl;
    return ParseDeclaration(l_strProlog, DeclarationStart(l_strProlog), l_decl);
}

// Text without a declaration comes back unchanged; none is added. The new name is written without
// a check against the table.
std::wstring SetDeclaredEncoding(const std::wstring& p_strText, const std::wstring& p_strEncoding) {
    size_t l_nLength;
    std::string l_strProlog = Prolog(p_strText, l_nLength);
    Declaration l_decl;
    if (!ParseDeclaration(l_strProlog, DeclarationStart(l_strProlog), l_decl)) return p_strText;
    const std::string l_strName = text::WideToUtf8(p_strEncoding);
    // XML wants the encoding after the version and before standalone, hence the insertion point:
    // <?xml version="1.0"?> becomes <?xml version="1.0" encoding="UTF-8"?>.
    if (l_decl.bEncoding)
        l_strProlog.replace(l_decl.nEncodingBegin, l_decl.nEncodingEnd - l_decl.nEncodingBegin,
                            l_strName);
    else
        l_strProlog.insert(l_decl.nVersionEnd, " encoding=\"" + l_strName + "\"");
    // l_nLength still counts the original prolog, so the rest joins on correctly however much the
    // new name changed its length.
    return text::Utf8ToWide(l_strProlog) + p_strText.substr(l_nLength);
}

} // namespace win::xml
