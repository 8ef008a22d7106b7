#pragma once
// An XML file's bytes and its text. A byte-order mark decides (UTF-8, UTF-16 LE or BE); a
// text of 16-bit units without one is recognised by its first "<"; otherwise the declaration
// names the encoding. No declared encoding, a declared ISO-8859-1 or US-ASCII read as
// Windows-1252, as such files are edited on the machine, and so do their bytes 0x80..0x9F.
//
// A text is written in the encoding its declaration names (UTF-8 without one, as XML has it).
// A character that encoding lacks becomes a character reference where the format allows one
// (text and attribute values); in a name, a comment or a CDATA section it cannot, and the
// whole document is then written as UTF-8 with its declaration saying so.

#include <string>

namespace win::xml {

// The text of the bytes; false, with the reason, for an encoding this kit does not know,
// bytes that are not of their encoding, or a NUL.
bool DecodeDocument(const std::string& p_bytes, std::wstring& p_strText, std::string& p_strProblem);

// The bytes of a well-formed document; false, with the reason, when it is not one or declares
// an encoding this kit does not know. UTF-16 is written little-endian with its mark.
bool EncodeDocument(const std::wstring& p_strText, std::string& p_bytes, std::string& p_strProblem);

// The encoding the text's declaration names, as written there; empty without one.
std::wstring DeclaredEncoding(const std::wstring& p_strText);
// Whether the text starts with an XML declaration (after blanks and a byte-order mark).
bool HasDeclaration(const std::wstring& p_strText);
// The text with its declaration naming p_strEncoding: the name replaced, or put after the
// version; a text without declaration is returned as it is.
std::wstring SetDeclaredEncoding(const std::wstring& p_strText, const std::wstring& p_strEncoding);

} // namespace win::xml
