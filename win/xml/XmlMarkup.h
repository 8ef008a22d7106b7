#pragma once
// The markup of an XML text in UTF-8, as the kit needs it beside the parsed tree: whether the
// text is a well-formed document (the parser alone takes text outside the root, a second root,
// a bare "&" or an unknown entity), where each element stands, so that a change is made in the
// text itself and every other byte stays as it was, and where character data and attribute
// values stand, the only places a character reference may take a character's place.
//
// A document type declaration is refused: the settings files have none, and its entities are
// the way a small file expands into gigabytes. Nesting deeper than kMaxDepth is refused too.

#include <cstddef>
#include <string>
#include <vector>

namespace win::xml {

constexpr size_t kMaxDepth = 256;

// Byte offsets into the text.
struct ElementSpan {
    size_t nStart = 0;       // its "<"
    size_t nStartTagEnd = 0; // after the ">" of its start tag (or of "/>")
    size_t nEnd = 0;         // after its end tag; nStartTagEnd when it is empty ("<a/>")
    bool bEmptyTag = false;
};

struct TextRun {
    size_t nBegin = 0;
    size_t nEnd = 0;
};

// The XML declaration: "<?xml version=... encoding=... standalone=...?>".
struct Declaration {
    bool bPresent = false;
    size_t nStart = 0;
    size_t nEnd = 0;        // after "?>"
    size_t nVersionEnd = 0; // after the version's closing quote
    bool bEncoding = false;
    size_t nEncodingBegin = 0; // the encoding's name, without quotes
    size_t nEncodingEnd = 0;
};

struct Markup {
    Declaration declaration;
    std::vector<ElementSpan> elements; // in document order (of their start tags)
    std::vector<TextRun> texts;        // character data and attribute values, in order
};

// False, with the reason in p_strProblem, when the text is no well-formed document with one
// root element. A byte-order mark and blanks may stand before the declaration.
bool ScanMarkup(const std::string& p_strUtf8, Markup& p_markup, std::string& p_strProblem);

// The declaration at p_nAt, which must start "<?xml"; false when it is malformed.
bool ParseDeclaration(const std::string& p_strText, size_t p_nAt, Declaration& p_decl);
// Where the declaration stands: after a byte-order mark and blanks at the start of the text.
size_t DeclarationStart(const std::string& p_strText);

// Whether the code point may stand in a document (XML 1.0 Char).
bool IsXmlChar(unsigned long p_c);
// XML's white space: a blank, a tab, a carriage return, a line feed.
bool IsXmlBlank(char p_c);

// An element or attribute name (UTF-8; every character beyond ASCII is taken as a letter).
bool IsXmlName(const std::string& p_strName);

// Text as character data: "&", "<" and ">" escaped, and a carriage return as a reference so
// that it reads back (a parser turns line ends into line feeds).
std::string EscapeText(const std::string& p_strUtf8);

} // namespace win::xml
