/*
 * Turns SQLite values into wide text and wide text back into values a statement can bind. Reading
 * goes by what the row really holds. Writing takes two steps: ConvertField parses the text as the
 * column's affinity asks and may refuse it, then BindField passes the result to SQLite. A
 * converted value of kind kText doesn't hold the text, so the caller must keep the text and give
 * it to BindField as well.
 */
#include "win/dao/FieldText.h"

#include "win/text/Encoding.h"

#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace win::dao {

namespace {

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t';
}

// The text without surrounding blanks and a leading '+', as ASCII; false for any other
// character, which no number has.
bool NumberChars(const std::wstring& p_strText, std::string& p_out) {
    size_t l_nBegin = 0, l_nEnd = p_strText.size();
    while (l_nBegin < l_nEnd && IsBlank(p_strText[l_nBegin])) ++l_nBegin;
    while (l_nEnd > l_nBegin && IsBlank(p_strText[l_nEnd - 1])) --l_nEnd;
    // from_chars accepts no leading '+', so it is dropped here: " +12 " becomes "12".
    if (l_nBegin < l_nEnd && p_strText[l_nBegin] == L'+') ++l_nBegin;
    p_out.clear();
    for (size_t l_n = l_nBegin; l_n < l_nEnd; ++l_n) {
        // This test must come before the narrowing cast, which could turn a foreign character into
        // a digit: 0x131 would become 0x31, the '1'.
        if (static_cast<unsigned>(p_strText[l_n]) > 0x7F) return false;
        p_out += static_cast<char>(p_strText[l_n]);
    }
    // from_chars would take a second sign after the '+'.
    return !p_out.empty() && p_out[0] != '+' && !(p_out[0] == '-' && p_out.size() == 1);
}

bool Contains(const std::wstring& p_strUpper, const wchar_t* p_psz) {
    return p_strUpper.find(p_psz) != std::wstring::npos;
}

} // namespace

FieldValue ReadField(sqlite3_stmt* p_pStmt, int p_nColumn) {
    FieldValue l_value;
    // The value's own type decides, not the column's declared one, since an ordinary SQLite column
    // may hold values of different types.
    switch (sqlite3_column_type(p_pStmt, p_nColumn)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        l_value.strText = std::to_wstring(sqlite3_column_int64(p_pStmt, p_nColumn));
        break;
    case SQLITE_FLOAT:
        l_value.strText = RealText(sqlite3_column_double(p_pStmt, p_nColumn));
        break;
    case SQLITE_BLOB:
        l_value.bBinary = true;
        break;
    default: {
        // The text is asked for first, so that the byte count is that of its UTF-8 form. Passing
        // the length keeps zero characters inside the text.
        const unsigned char* l_psz = sqlite3_column_text(p_pStmt, p_nColumn);
        const int l_nBytes = sqlite3_column_bytes(p_pStmt, p_nColumn);
        if (l_psz)
            l_value.strText = text::Utf8ToWide(
                std::string(reinterpret_cast<const char*>(l_psz), static_cast<size_t>(l_nBytes)));
        break;
    }
    }
    return l_value;
}

std::wstring RealText(double p_d) {
    // The longest double, such as -1.7976931348623157e+308, takes 24 characters, so the buffer
    // cannot run short.
    char l_buf[64];
    const auto l_result = std::to_chars(l_buf, l_buf + sizeof l_buf, p_d);
    return std::wstring(l_buf, l_result.ptr);
}

// The first match wins: "FLOATING POINT" gives Integer because of the INT in POINT, though FLOA
// stands in it too.
Affinity AffinityOf(const std::wstring& p_strDeclaredType) {
    const std::wstring l_str = text::ToUpper(p_strDeclaredType);
    // SQLite's own rules, in its order.
    if (Contains(l_str, L"INT")) return Affinity::Integer;
    if (Contains(l_str, L"CHAR") || Contains(l_str, L"CLOB") || Contains(l_str, L"TEXT"))
        return Affinity::Text;
    if (l_str.empty() || Contains(l_str, L"BLOB")) return Affinity::None;
    if (Contains(l_str, L"REAL") || Contains(l_str, L"FLOA") || Contains(l_str, L"DOUB"))
        return Affinity::Real;
    // What is left, such as DECIMAL(10,2) or DATE, is Numeric.
    return Affinity::Numeric;
}

bool ConvertField(Affinity p_affinity, const std::wstring& p_strText, BoundValue& p_out) {
    p_out = BoundValue();
    // Other affinities keep the kind kText just set.
    if (p_affinity != Affinity::Integer && p_affinity != Affinity::Real) return true;
    std::string l_str;
    if (!NumberChars(p_strText, l_str)) return false;
    const char* l_pEnd = l_str.data() + l_str.size();
    if (p_affinity == Affinity::Integer) {
        const auto l_result = std::from_chars(l_str.data(), l_pEnd, p_out.n);
        // Parsing must reach the end: "1.5" stops at the point and fails, and a number beyond 64
        // bits sets ec.
        if (l_result.ec != std::errc() || l_result.ptr != l_pEnd) return false;
        p_out.nKind = BoundValue::kInteger;
        return true;
    }
    const auto l_result = std::from_chars(l_str.data(), l_pEnd, p_out.d);
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    if (l_result.ec != std::errc() || l_result.ptr != l_pEnd || !std::isfinite(p_out.d))
        return false;
    p_out.nKind = BoundValue::kReal;
    return true;
}

void BindField(sqlite3_stmt* p_pStmt, int p_nIndex, const BoundValue& p_value,
               const std::wstring& p_strText) {
    switch (p_value.nKind) {
    case BoundValue::kInteger:
        sqlite3_bind_int64(p_pStmt, p_nIndex, p_value.n);
        return;
    case BoundValue::kReal:
        sqlite3_bind_double(p_pStmt, p_nIndex, p_value.d);
        return;
    case BoundValue::kText: {
        const std::string l_str = text::WideToUtf8(p_strText);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because l_str is gone before the statement
        // runs.
        sqlite3_bind_text(p_pStmt, p_nIndex, l_str.data(), static_cast<int>(l_str.size()),
                          SQLITE_TRANSIENT);
        return;
    }
    }
}

} // namespace win::dao
