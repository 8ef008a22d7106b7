#pragma once
// An XML document with a cursor, the XML kit the program reads its settings and the cell
// controller's replies with. The cursor has three positions: the parent, the main position
// (an element below the parent, or at the document's level the root) and a child of the main
// position. FindElem moves the main position along its siblings, IntoElem steps down (the
// child becomes the main position), OutOfElem steps back up.
//
//   CMarkup l_doc;
//   if (!l_doc.SetDoc(l_strText)) return;       // not a well-formed document
//   l_doc.FindElem();                           // the root, whatever its name
//   l_doc.IntoElem();
//   while (l_doc.FindElem(L"Item"))
//       while (l_doc.FindChildElem())           // every child of that item
//           Use(l_doc.GetChildTagName(), l_doc.GetChildData());
//
// The document keeps its text: a change (AddElem, ReplaceChildElem, RemoveChildElem) is made
// in the text, so the declaration, comments, white space and the way every untouched element
// is written stay as they were. A copy carries the positions. Names compare with case, as XML
// has them. One thread uses an object at a time.

#include <memory>
#include <string>

namespace win {

class CMarkup {
public:
    CMarkup();
    explicit CMarkup(const std::wstring& p_strDoc);
    CMarkup(const CMarkup& p_other);
    CMarkup& operator=(const CMarkup& p_other);
    ~CMarkup();

    // Takes the text when it is a well-formed document with one root (no document type
    // declaration, nesting within win::xml::kMaxDepth); otherwise the document is left empty
    // and GetError says why. Every position is reset.
    bool SetDoc(const std::wstring& p_strDoc);
    std::wstring GetDoc() const;
    bool IsWellFormed() const;
    const std::string& GetError() const;

    // The next sibling element after the main position (the first below the parent when there
    // is none) of that name, or of any name when the name is empty. On success it becomes the
    // main position and the child position is reset; on failure nothing moves.
    bool FindElem(const std::wstring& p_strName = std::wstring());
    // The next child of the main position after the child position, as FindElem; false
    // without a main position.
    bool FindChildElem(const std::wstring& p_strName = std::wstring());
    // Down: the main position becomes the parent, the child position the main one (none when
    // there is no child position). False without a main position.
    bool IntoElem();
    // Up: the parent becomes the main position, the main position the child. False at the
    // document's level.
    bool OutOfElem();
    // To the document's level, before the root.
    void ResetPos();
    void ResetChildPos();
    void ResetMainPos();

    // Empty without such a position.
    std::wstring GetTagName() const;
    std::wstring GetChildTagName() const;
    // The element's text, its entities and character references decoded: its text and CDATA
    // joined, line ends as line feeds; empty when it holds elements.
    std::wstring GetData() const;
    std::wstring GetChildData() const;
    // The attribute of the main position's element; empty when it has none of that name.
    std::wstring GetAttrib(const std::wstring& p_strName) const;

    // An empty element after the main position (at the end of the parent's elements when there
    // is none), indented as the element before it; it becomes the main position. At the
    // document's level only into an empty document. False for a name XML does not allow.
    bool AddElem(const std::wstring& p_strName);
    // The child position's element, with all it holds, replaced in its place by an element
    // holding p_strData, which becomes the child position.
    bool ReplaceChildElem(const std::wstring& p_strName, const std::wstring& p_strData);
    // The child position's element removed with the blanks before it; the child position goes
    // to the element before it, so that FindChildElem goes on with the one after.
    bool RemoveChildElem();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

} // namespace win
