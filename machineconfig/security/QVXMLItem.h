#pragma once
// One item of a section of the security-settings XML, as its reader takes it: the element's
// name (an account, share, right or group name, or free) and the texts of the children its
// section's format names. Reading is kept apart from applying, so the machine tool lists what
// a reader would apply with the reader's own code.

#include "win/core/Types.h"
#include "win/xml/CMarkup.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a child is looked for among the item's children.
enum class QVXMLLookup {
    kAny,   // from the item's first child on
    kAfter, // among those after the child found before by a kAfter lookup ("in this order")
    kEvery, // every child of the name, in document order
};

enum class QVXMLNeed {
    kOptional,
    kRequired,
    kOrPrevious, // required unless the child listed just before it was found
};

struct QVXMLChild {
    const wchar_t* pszName;
    QVXMLLookup lookup;
    QVXMLNeed need;
};

using QVXMLFormat = std::vector<QVXMLChild>;

struct QVXMLItem {
    std::wstring strName;
    // Child name and text, in the format's order (a kEvery child once per match).
    std::vector<std::pair<std::wstring, std::wstring>> values;
    // The children the format asks for that the item lacks.
    std::vector<std::wstring> missing;

    bool Has(const std::wstring& p_strChild) const;
    // The first text of the child; empty when it is missing.
    std::wstring Get(const std::wstring& p_strChild) const;
    std::vector<std::wstring> GetAll(const std::wstring& p_strChild) const;
    // "Flags, Groups"
    std::wstring MissingText() const;
};

// The item at the document's main position, read as the format says. The child position is
// left reset.
QVXMLItem ReadXmlItem(win::CMarkup& p_doc, const QVXMLFormat& p_format);

// A path with one "%VAR%" token replaced by the variable's value; an unset variable gives an
// empty path, which names nothing.
std::wstring ExpandXmlPath(const std::wstring& p_strPath);
// An integer as the runtime's _wtoi reads it (leading blanks and a sign, up to the first
// other character, 0 without digits): the share's MaxUses, where -1 is unlimited.
int ReadXmlInteger(const std::wstring& p_strText);
// A registry DWORD: a 32-bit decimal with blanks around it allowed, a negative one taken as
// its two's complement ("-1" is 4294967295); nothing else.
std::optional<win::DWORD> ReadXmlDword(const std::wstring& p_strText);
