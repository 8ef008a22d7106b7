#pragma once
// Inside the recipe-database classes: field values as the text GetFieldValue gives and
// SetFieldValue takes, with DAO's conversion rules over SQLite's column types.

#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace win::dao {

// A field of the current record: its text, or a binary value that has none.
struct FieldValue {
    bool bBinary = false;
    std::wstring strText;
};

// Column p_nColumn of the statement's row: NULL "", INTEGER in decimal, REAL the shortest text
// that reads back as the same number, TEXT as stored, BLOB binary.
FieldValue ReadField(sqlite3_stmt* p_pStmt, int p_nColumn);
// The shortest decimal text that reads back as p_d ("0.1", "2.5", "1e+20").
std::wstring RealText(double p_d);

// SQLite's affinity of a column's declared type.
enum class Affinity { Integer, Real, Numeric, Text, None };
Affinity AffinityOf(const std::wstring& p_strDeclaredType);

// A text as a column of that affinity stores it. An INTEGER column takes only an integer
// (blanks around it allowed) that fits 64 bits, a REAL column only a finite decimal number;
// anything else fails, as DAO's conversion does. The other affinities take any text.
struct BoundValue {
    enum Kind { kText, kInteger, kReal } nKind = kText;
    std::int64_t n = 0;
    double d = 0;
};
bool ConvertField(Affinity p_affinity, const std::wstring& p_strText, BoundValue& p_out);
// Binds the converted value (p_strText for a text) to parameter p_nIndex.
void BindField(sqlite3_stmt* p_pStmt, int p_nIndex, const BoundValue& p_value,
               const std::wstring& p_strText);

} // namespace win::dao
