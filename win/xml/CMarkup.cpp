/*
 * Keeps an XML document as UTF-8 text beside a pugixml tree built from it and a markup scan of the
 * same bytes, and joins the two by element number in document order. The cursor is three such
 * numbers: searches walk the tree, then translate the node found back into its number. Edits work
 * on the text: they take byte ranges from the scan, splice in new markup and parse the whole
 * result again, so node handles and spans taken before an edit are stale after it. The numbers
 * survive an edit when their element starts before it; the editing methods set the others anew.
 */
#include "win/xml/CMarkup.h"

#include "win/text/Encoding.h"
#include "win/xml/XmlMarkup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <vector>

namespace win {

namespace {

// Marks an unset position. Test for it before calling Span, which indexes without a check; Node
// turns it into a null pugixml node.
constexpr long kNone = -1;

// Skips text, CDATA and other nodes that are not elements. A null node has no children in pugixml,
// so null in gives null out and callers can chain these helpers without testing.
pugi::xml_node FirstElement(pugi::xml_node p_node) {
    for (pugi::xml_node l_n = p_node.first_child(); l_n; l_n = l_n.next_sibling())
        if (l_n.type() == pugi::node_element) return l_n;
    return pugi::xml_node();
}

pugi::xml_node NextElement(pugi::xml_node p_node) {
    for (pugi::xml_node l_n = p_node.next_sibling(); l_n; l_n = l_n.next_sibling())
        if (l_n.type() == pugi::node_element) return l_n;
    return pugi::xml_node();
}

pugi::xml_node PreviousElement(pugi::xml_node p_node) {
    for (pugi::xml_node l_n = p_node.previous_sibling(); l_n; l_n = l_n.previous_sibling())
        if (l_n.type() == pugi::node_element) return l_n;
    return pugi::xml_node();
}

bool IsDocumentText(const std::wstring& p_str) {
    for (wchar_t l_ch : p_str)
        if (!xml::IsXmlChar(static_cast<unsigned long>(l_ch))) return false;
    return true;
}

} // namespace

// The text (UTF-8, so that the parser's offsets are offsets into it), its markup, the parsed
// tree and, in document order, the tree's elements beside their places in the text.
// Positions are indexes into that order; a change to the text leaves the index of every
// element that starts before the change as it was.
struct CMarkup::Impl {
    std::string strDoc;
    // Clear leaves this alone, so a failing Parse can set its reason first and clear afterwards.
    std::string strError;
    xml::Markup markup;
    pugi::xml_document doc;
    // Handles into doc, valid until it is reset or loaded again, hence emptied together with it.
    // The entry at index i and markup.elements[i] describe the same element; Parse enforces that.
    std::vector<pugi::xml_node> nodes;
    // With no parent the cursor is at the document's level. Otherwise nMain, when set, is an
    // element child of nParent, and nChild one of nMain.
    long nParent = kNone;
    long nMain = kNone;
    long nChild = kNone;

    bool Parse(std::string p_strText);
    void Clear() {
        strDoc.clear();
        markup = xml::Markup();
        doc.reset();
        nodes.clear();
        nParent = nMain = nChild = kNone;
    }
    long IndexAt(size_t p_nStart) const;
    // pugixml reports the offset of an element's name, one past its "<", while the spans start at
    // the "<". In "<a><b/></a>" the node b reports 4 and its span starts at 3. The document node
    // and null nodes give kNone, which is how OutOfElem notices that it has left the root.
    long IndexOf(pugi::xml_node p_node) const {
        if (!p_node || p_node.type() != pugi::node_element) return kNone;
        const std::ptrdiff_t l_nOffset = p_node.offset_debug();
        return l_nOffset > 0 ? IndexAt(static_cast<size_t>(l_nOffset - 1)) : kNone;
    }
    pugi::xml_node Node(long p_n) const {
        return p_n == kNone ? pugi::xml_node() : nodes[static_cast<size_t>(p_n)];
    }
    const xml::ElementSpan& Span(long p_n) const {
        return markup.elements[static_cast<size_t>(p_n)];
    }
    // The cast gives both branches of the conditional the same type; it makes a handle to the
    // document node, not a copy of the tree.
    pugi::xml_node Level() const {
        return nParent == kNone ? static_cast<pugi::xml_node>(doc) : Node(nParent);
    }
    bool Splice(size_t p_nBegin, size_t p_nEnd, const std::string& p_strWith);
    static std::wstring Data(pugi::xml_node p_node);
};

// Resets the positions as well, so a caller that wants to keep them must save them first. The text
// comes by value because Clear empties strDoc.
bool CMarkup::Impl::Parse(std::string p_strText) {
    Clear();
    if (!xml::ScanMarkup(p_strText, markup, strError)) return false;
    // Naming UTF-8 keeps pugixml from guessing an encoding and converting, which would shift its
    // offsets away from those of the scan. parse_ws_pcdata keeps text made of blanks alone, so an
    // element holding just a space returns that space as its data.
    const pugi::xml_parse_result l_result =
        doc.load_buffer(p_strText.data(), p_strText.size(),
                        pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!l_result) {
        strError = l_result.description();
        Clear();
        return false;
    }
    // Every element of the tree in document order, checked against the markup's, so that the
    // two can never disagree on where an element stands.
    for (pugi::xml_node l_n = FirstElement(doc); l_n;) {
        // The count of nodes stored so far is the number of the element at hand, so tree and scan
        // advance in step.
        const size_t l_nIndex = nodes.size();
        if (l_nIndex >= markup.elements.size() ||
            l_n.offset_debug() !=
                static_cast<std::ptrdiff_t>(markup.elements[l_nIndex].nStart + 1)) {
            strError = "the parser and the markup disagree";
            Clear();
            return false;
        }
        nodes.push_back(l_n);
        if (pugi::xml_node l_child = FirstElement(l_n)) {
            l_n = l_child;
            continue;
        }
        while (l_n.type() == pugi::node_element && !NextElement(l_n)) l_n = l_n.parent();
        // The climb stops at an element with a following sibling or at the document node, which
        // ends the walk. For "<a><b/><c/></a>" the order is a, b, then c as b's sibling; from c it
        // climbs through a to the document.
        l_n = l_n.type() == pugi::node_element ? NextElement(l_n) : pugi::xml_node();
    }
    // The loop notices an element the scan lacks; this notices one that the tree lacks.
    if (nodes.size() != markup.elements.size()) {
        strError = "the parser and the markup disagree";
        Clear();
        return false;
    }
    strError.clear();
    strDoc = std::move(p_strText);
    return true;
}

// A binary search, which relies on the spans being sorted by start. Just an exact start matches:
// an offset inside a tag or in text gives kNone.
long CMarkup::Impl::IndexAt(size_t p_nStart) const {
    const auto& l_elements = markup.elements;
    auto l_it = std::lower_bound(
        l_elements.begin(), l_elements.end(), p_nStart,
        [](const xml::ElementSpan& p_span, size_t p_n) { return p_span.nStart < p_n; });
    if (l_it == l_elements.end() || l_it->nStart != p_nStart) return kNone;
    return static_cast<long>(l_it - l_elements.begin());
}

// The text changed in one place and parsed again; the positions stay (they start before the
// change). The old text is kept when the new one would not parse.
bool CMarkup::Impl::Splice(size_t p_nBegin, size_t p_nEnd, const std::string& p_strWith) {
    std::string l_strNew = strDoc;
    l_strNew.replace(p_nBegin, p_nEnd - p_nBegin, p_strWith);
    const long l_nParent = nParent, l_nMain = nMain, l_nChild = nChild;
    std::string l_strOld = strDoc;
    if (!Parse(std::move(l_strNew))) {
        // Parsing the old text again restores the same numbering, so the saved positions fit once
        // more. That parse clears strError on success, so the reason for the refusal is put back
        // after it.
        const std::string l_strError = strError;
        Parse(std::move(l_strOld));
        strError = l_strError;
        nParent = l_nParent;
        nMain = l_nMain;
        nChild = l_nChild;
        return false;
    }
    // These are the numbers from before the edit. One at or after the changed place may now mean
    // another element or lie past the end, so the caller must set it before it is used.
    nParent = l_nParent;
    nMain = l_nMain;
    nChild = l_nChild;
    return true;
}

// Pieces of text are joined across whatever separates them: "a<![CDATA[b]]>c" gives "abc". One
// element child is enough to make the result empty, even with text around it.
std::wstring CMarkup::Impl::Data(pugi::xml_node p_node) {
    if (!p_node || FirstElement(p_node)) return std::wstring();
    std::string l_str;
    for (pugi::xml_node l_n = p_node.first_child(); l_n; l_n = l_n.next_sibling())
        if (l_n.type() == pugi::node_pcdata || l_n.type() == pugi::node_cdata) l_str += l_n.value();
    return text::Utf8ToWide(l_str);
}

CMarkup::CMarkup() : m_p(std::make_unique<Impl>()) {}

CMarkup::CMarkup(const std::wstring& p_strDoc) : CMarkup() {
    SetDoc(p_strDoc);
}

CMarkup::CMarkup(const CMarkup& p_other) : CMarkup() {
    *this = p_other;
}

// Node handles belong to the tree of the other object, so the text is parsed afresh here. Equal
// text gives equal numbering, which lets the positions be copied as plain numbers. The error is
// copied last because Parse writes its own.
CMarkup& CMarkup::operator=(const CMarkup& p_other) {
    if (this == &p_other) return *this;
    m_p->Parse(p_other.m_p->strDoc);
    m_p->strError = p_other.m_p->strError;
    m_p->nParent = p_other.m_p->nParent;
    m_p->nMain = p_other.m_p->nMain;
    m_p->nChild = p_other.m_p->nChild;
    return *this;
}

// Defined here, where Impl is complete, as unique_ptr needs in order to delete it.
CMarkup::~CMarkup() = default;

bool CMarkup::SetDoc(const std::wstring& p_strDoc) {
    if (!IsDocumentText(p_strDoc)) {
        m_p->Clear();
        m_p->strError = "a character no document holds";
        return false;
    }
    return m_p->Parse(text::WideToUtf8(p_strDoc));
}

std::wstring CMarkup::GetDoc() const {
    return text::Utf8ToWide(m_p->strDoc);
}

// A parsed document has at least its root in nodes and a cleared one has none, so no separate flag
// is kept.
bool CMarkup::IsWellFormed() const {
    return !m_p->nodes.empty();
}

const std::string& CMarkup::GetError() const {
    return m_p->strError;
}

// A failed search leaves the main position on the last match, so looking for another name from the
// first sibling needs ResetMainPos before it. With siblings A, B, A, a search for A finds the
// first, then the third, then fails while still standing on the third.
bool CMarkup::FindElem(const std::wstring& p_strName) {
    Impl& l_p = *m_p;
    const std::string l_strName = text::WideToUtf8(p_strName);
    pugi::xml_node l_n =
        l_p.nMain != kNone ? NextElement(l_p.Node(l_p.nMain)) : FirstElement(l_p.Level());
    for (; l_n; l_n = NextElement(l_n)) {
        if (!l_strName.empty() && l_strName != l_n.name()) continue;
        l_p.nMain = l_p.IndexOf(l_n);
        l_p.nChild = kNone;
        return true;
    }
    return false;
}

bool CMarkup::FindChildElem(const std::wstring& p_strName) {
    Impl& l_p = *m_p;
    if (l_p.nMain == kNone) return false;
    const std::string l_strName = text::WideToUtf8(p_strName);
    pugi::xml_node l_n =
        l_p.nChild != kNone ? NextElement(l_p.Node(l_p.nChild)) : FirstElement(l_p.Node(l_p.nMain));
    for (; l_n; l_n = NextElement(l_n)) {
        if (!l_strName.empty() && l_strName != l_n.name()) continue;
        l_p.nChild = l_p.IndexOf(l_n);
        return true;
    }
    return false;
}

bool CMarkup::IntoElem() {
    Impl& l_p = *m_p;
    if (l_p.nMain == kNone) return false;
    l_p.nParent = l_p.nMain;
    // Without a child position this leaves no main position, so the next FindElem starts at the
    // first element inside the new parent.
    l_p.nMain = l_p.nChild;
    l_p.nChild = kNone;
    return true;
}

bool CMarkup::OutOfElem() {
    Impl& l_p = *m_p;
    if (l_p.nParent == kNone) return false;
    l_p.nChild = l_p.nMain;
    l_p.nMain = l_p.nParent;
    // For the root the tree's parent is the document node, which IndexOf turns into kNone, the
    // document's level.
    l_p.nParent = l_p.IndexOf(l_p.Node(l_p.nParent).parent());
    return true;
}

void CMarkup::ResetPos() {
    m_p->nParent = m_p->nMain = m_p->nChild = kNone;
}

void CMarkup::ResetChildPos() {
    m_p->nChild = kNone;
}

void CMarkup::ResetMainPos() {
    m_p->nMain = m_p->nChild = kNone;
}

std::wstring CMarkup::GetTagName() const {
    return m_p->nMain == kNone ? std::wstring() : text::Utf8ToWide(m_p->Node(m_p->nMain).name());
}

std::wstring CMarkup::GetChildTagName() const {
    return m_p->nChild == kNone ? std::wstring() : text::Utf8ToWide(m_p->Node(m_p->nChild).name());
}

std::wstring CMarkup::GetData() const {
    return Impl::Data(m_p->Node(m_p->nMain));
}

std::wstring CMarkup::GetChildData() const {
    return Impl::Data(m_p->Node(m_p->nChild));
}

// pugixml gives an empty value for a missing attribute, so the result does not tell a missing one
// from one written as "".
std::wstring CMarkup::GetAttrib(const std::wstring& p_strName) const {
    if (m_p->nMain == kNone) return std::wstring();
    return text::Utf8ToWide(
        m_p->Node(m_p->nMain).attribute(text::WideToUtf8(p_strName).c_str()).value());
}

bool CMarkup::AddElem(const std::wstring& p_strName) {
    Impl& l_p = *m_p;
    const std::string l_strName = text::WideToUtf8(p_strName);
    // The name goes into the text as it is, so this check stops something like "a b" from being
    // read as a tag with more in it.
    if (!xml::IsXmlName(l_strName)) return false;
    const std::string l_strElement = "<" + l_strName + "/>";
    if (l_p.nParent == kNone) {
        if (!l_p.nodes.empty()) return false; // a second root
        // With no text to splice into, the element becomes the whole document, and as its root it
        // has number 0.
        if (!l_p.Parse(l_strElement)) return false;
        l_p.nMain = 0;
        return true;
    }
    long l_nAfter = l_p.nMain;
    // Runs to the last element child of the parent; kNone remains when it has none.
    if (l_nAfter == kNone) {
        for (pugi::xml_node l_n = FirstElement(l_p.Node(l_p.nParent)); l_n; l_n = NextElement(l_n))
            l_nAfter = l_p.IndexOf(l_n);
    }
    size_t l_nAt;
    std::string l_strInsert;
    if (l_nAfter != kNone) {
        // After that element, on a line of its own when it stands on one.
        const size_t l_nStart = l_p.Span(l_nAfter).nStart;
        // Walks back over the blanks before the element so they can be repeated for the new one.
        // In "<a>\n  <b/></a>" b starts at 6, its blanks at 3 and it ends at 10; the insertion at
        // 10 is "\n  <c/>", so c starts at 10 + 3 = 13.
        size_t l_nBlanks = l_nStart;
        while (l_nBlanks > 0 && xml::IsXmlBlank(l_p.strDoc[l_nBlanks - 1])) --l_nBlanks;
        l_nAt = l_p.Span(l_nAfter).nEnd;
        l_strInsert = l_p.strDoc.substr(l_nBlanks, l_nStart - l_nBlanks) + l_strElement;
        if (!l_p.Splice(l_nAt, l_nAt, l_strInsert)) return false;
        l_nAt += l_nStart - l_nBlanks;
    } else if (l_p.Span(l_p.nParent).bEmptyTag) {
        // "<parent/>" opens up into "<parent>...</parent>".
        const size_t l_nSlash = l_p.Span(l_p.nParent).nStartTagEnd - 2;
        // Copied before the splice, which rebuilds the tree the name lives in. For "<p/>" the
        // slash is at 2; replacing "/>" with "><c/></p>" gives "<p><c/></p>", and c starts at 3,
        // one past the slash's old place.
        const std::string l_strParent = l_p.Node(l_p.nParent).name();
        if (!l_p.Splice(l_nSlash, l_nSlash + 2, ">" + l_strElement + "</" + l_strParent + ">"))
            return false;
        l_nAt = l_nSlash + 1;
    } else {
        // An end tag holds no further "<", so the search back from its ">" stops at its start. The
        // element goes right before it, after any text the parent holds.
        l_nAt = l_p.strDoc.rfind('<', l_p.Span(l_p.nParent).nEnd - 1); // its end tag
        if (!l_p.Splice(l_nAt, l_nAt, l_strElement)) return false;
    }
    // Found by its start, since its number depends on how many elements the preceding siblings
    // hold.
    l_p.nMain = l_p.IndexAt(l_nAt);
    l_p.nChild = kNone;
    return true;
}

bool CMarkup::ReplaceChildElem(const std::wstring& p_strName, const std::wstring& p_strData) {
    Impl& l_p = *m_p;
    const std::string l_strName = text::WideToUtf8(p_strName);
    if (l_p.nChild == kNone || !xml::IsXmlName(l_strName) || !IsDocumentText(p_strData))
        return false;
    // Escaping makes markup characters in the data plain text, so "a<b" cannot open an element.
    const std::string l_strElement =
        p_strData.empty() ? "<" + l_strName + "/>"
                          : "<" + l_strName + ">" + xml::EscapeText(text::WideToUtf8(p_strData)) +
                                "</" + l_strName + ">";
    // A copy, because Splice rebuilds the spans and a reference would dangle.
    const xml::ElementSpan l_span = l_p.Span(l_p.nChild);
    if (!l_p.Splice(l_span.nStart, l_span.nEnd, l_strElement)) return false;
    l_p.nChild = l_p.IndexAt(l_span.nStart);
    return true;
}

bool CMarkup::RemoveChildElem() {
    Impl& l_p = *m_p;
    if (l_p.nChild == kNone) return false;
    // Taken while the nodes still stand. That element starts before the cut, so its number holds
    // afterwards; for a first child it is kNone, and FindChildElem then starts with the new first
    // child.
    const long l_nBefore = l_p.IndexOf(PreviousElement(l_p.Node(l_p.nChild)));
    const xml::ElementSpan l_span = l_p.Span(l_p.nChild);
    // Taking the blanks along removes the element's line instead of leaving it empty: "<a>\n
    // <b/>\n</a>" becomes "<a>\n</a>".
    size_t l_nBegin = l_span.nStart;
    while (l_nBegin > 0 && xml::IsXmlBlank(l_p.strDoc[l_nBegin - 1])) --l_nBegin;
    if (!l_p.Splice(l_nBegin, l_span.nEnd, std::string())) return false;
    l_p.nChild = l_nBefore;
    return true;
}

} // namespace win
