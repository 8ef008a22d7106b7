/*
 * Checks in one forward pass over UTF-8 bytes that an XML text is well formed, and records the
 * byte offsets of its declaration, elements, character data and attribute values. ScanMarkup
 * creates a Scanner, whose Run takes the declaration, then what stands before the root, the root
 * element and what follows it. The scanning methods share one position: each starts where the last
 * one stopped and, on success, leaves it just after what it read. Open elements sit on an explicit
 * stack, which lets an end tag be matched with its start tag and complete that element's span. The
 * first failure stops the scan, and the caller then gets a reason and an empty Markup.
 */
#include "win/xml/XmlMarkup.h"

#include <algorithm>
#include <cstring>

namespace win::xml {

namespace {

// Works on bytes, not characters: a letter beyond ASCII is two or more bytes of at least 0x80, and
// each passes by itself. The parameter must be unsigned, as a signed char would make those bytes
// negative.
bool IsNameStart(unsigned char p_c) {
    return (p_c >= 'A' && p_c <= 'Z') || (p_c >= 'a' && p_c <= 'z') || p_c == '_' || p_c == ':' ||
           p_c >= 0x80;
}

bool IsNameChar(unsigned char p_c) {
    return IsNameStart(p_c) || (p_c >= '0' && p_c <= '9') || p_c == '.' || p_c == '-';
}

// p_nAt may equal the size, which gives false for a non-empty p_pszWhat, but beyond the size
// compare throws. Near the end fewer bytes are compared, so a cut-off "<!-" does not match "<!--".
bool StartsWith(const std::string& p_str, size_t p_nAt, const char* p_pszWhat) {
    const size_t l_n = std::strlen(p_pszWhat);
    return p_str.compare(p_nAt, l_n, p_pszWhat) == 0;
}

// One pass over the text; every method advances m_nPos and answers false with m_strProblem
// set when the text is not well formed.
class Scanner {
public:
    Scanner(const std::string& p_str, Markup& p_markup) : m_str(p_str), m_markup(p_markup) {}

    bool Run();
    const std::string& Problem() const { return m_strProblem; }

private:
    // Returns false so that callers can fail in one statement. The offset counts from 0 and is
    // where the scan stands now, so a method that moves m_nPos only on success reports the start
    // of the faulty piece.
    bool Fail(const char* p_pszWhat) {
        m_strProblem = std::string(p_pszWhat) + " at byte " + std::to_string(m_nPos);
        return false;
    }
    bool AtEnd() const { return m_nPos >= m_str.size(); }
    void SkipBlanks() {
        while (!AtEnd() && IsXmlBlank(m_str[m_nPos])) ++m_nPos;
    }
    bool Name(size_t& p_nBegin, size_t& p_nEnd);
    bool Reference();
    bool CharData();
    bool Comment();
    bool ProcessingInstruction();
    bool CData();
    bool StartTag(bool& p_bEmpty);
    bool EndTag();
    bool Misc(bool& p_bElement);
    bool Element();

    // Held by reference, not copied: the text must outlive the scanner and stay unchanged, since
    // all offsets point into it.
    const std::string& m_str;
    Markup& m_markup;
    size_t m_nPos = 0;
    std::string m_strProblem;
    // The open elements: the index of each one's span; their names are read from the text.
    std::vector<size_t> m_open;
    // Runs parallel to m_open: StartTag pushes to both and EndTag pops both, so the two last
    // entries belong to the same element.
    std::vector<std::pair<size_t, size_t>> m_nameOf; // per open element: name begin, end
};

bool Scanner::Name(size_t& p_nBegin, size_t& p_nEnd) {
    p_nBegin = m_nPos;
    if (AtEnd() || !IsNameStart(static_cast<unsigned char>(m_str[m_nPos])))
        return Fail("a name expected");
    while (!AtEnd() && IsNameChar(static_cast<unsigned char>(m_str[m_nPos]))) ++m_nPos;
    p_nEnd = m_nPos;
    return true;
}

// At "&": one of the five entities of the format or a character reference of a character a
// document may hold.
bool Scanner::Reference() {
    // m_nPos stays on the "&" until the reference is accepted, so every failure below reports the
    // place of the "&". The distance limit keeps a bare "&" from being paired with a semicolon far
    // away in the text.
    const size_t l_nSemi = m_str.find(';', m_nPos);
    if (l_nSemi == std::string::npos || l_nSemi - m_nPos > 32)
        return Fail("an \"&\" that starts no reference");
    const std::string l_strRef = m_str.substr(m_nPos + 1, l_nSemi - m_nPos - 1);
    if (l_strRef == "lt" || l_strRef == "gt" || l_strRef == "amp" || l_strRef == "apos" ||
        l_strRef == "quot") {
        m_nPos = l_nSemi + 1;
        return true;
    }
    if (l_strRef.size() < 2 || l_strRef[0] != '#') return Fail("an unknown entity");
    // Only a small "x" marks hexadecimal; in "&#X41;" the "X" is taken as a decimal digit and
    // refused.
    const bool l_bHex = l_strRef[1] == 'x';
    const size_t l_nDigits = l_bHex ? 2 : 1;
    if (l_strRef.size() <= l_nDigits) return Fail("a character reference without digits");
    unsigned long l_nCode = 0;
    for (size_t l_i = l_nDigits; l_i < l_strRef.size(); ++l_i) {
        const char l_c = l_strRef[l_i];
        unsigned l_nDigit;
        if (l_c >= '0' && l_c <= '9')
            l_nDigit = static_cast<unsigned>(l_c - '0');
        else if (l_bHex && l_c >= 'a' && l_c <= 'f')
            l_nDigit = static_cast<unsigned>(l_c - 'a' + 10);
        else if (l_bHex && l_c >= 'A' && l_c <= 'F')
            l_nDigit = static_cast<unsigned>(l_c - 'A' + 10);
        else
            return Fail("a character reference with a wrong digit");
        // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. Testing the limit after each
        // digit, not at the end, keeps the value small enough that the next multiplication cannot
        // overflow, however many digits follow.
        l_nCode = l_nCode * (l_bHex ? 16 : 10) + l_nDigit;
        if (l_nCode > 0x10FFFF) return Fail("a character reference beyond Unicode");
    }
    // Being in the Unicode range is not enough: "&#0;" and the surrogate "&#xD800;" get here and
    // are refused.
    if (!IsXmlChar(l_nCode)) return Fail("a character reference to a character no text holds");
    m_nPos = l_nSemi + 1;
    return true;
}

// Up to the next "<" (or the end).
bool Scanner::CharData() {
    const size_t l_nBegin = m_nPos;
    while (!AtEnd() && m_str[m_nPos] != '<') {
        const char l_c = m_str[m_nPos];
        if (l_c == '&') {
            if (!Reference()) return false;
            continue;
        }
        if (l_c == ']' && StartsWith(m_str, m_nPos, "]]>")) return Fail("\"]]>\" in text");
        // The cast matters where char is signed: bytes of 0x80 and above would otherwise count as
        // less than 0x20 and be refused as control characters.
        if (static_cast<unsigned char>(l_c) < 0x20 && !IsXmlBlank(l_c))
            return Fail("a control character");
        ++m_nPos;
    }
    // Two tags side by side leave no empty run here, while an empty attribute value does get one
    // in StartTag.
    if (m_nPos > l_nBegin) m_markup.texts.push_back({l_nBegin, m_nPos});
    return true;
}

bool Scanner::Comment() {
    // The search must begin after the opening dashes, or these would be found as the end.
    m_nPos += 4; // "<!--"
    const size_t l_nDashes = m_str.find("--", m_nPos);
    if (l_nDashes == std::string::npos) return Fail("a comment without its end");
    // The first "--" must belong to "-->". A comment ending in "--->" therefore fails, as its
    // first two dashes are followed by a third.
    if (l_nDashes + 2 >= m_str.size() || m_str[l_nDashes + 2] != '>')
        return Fail("\"--\" inside a comment");
    m_nPos = l_nDashes + 3;
    return true;
}

bool Scanner::ProcessingInstruction() {
    m_nPos += 2; // "<?"
    size_t l_nBegin, l_nEnd;
    if (!Name(l_nBegin, l_nEnd)) return false;
    const std::string l_strTarget = m_str.substr(l_nBegin, l_nEnd - l_nBegin);
    // Setting bit 0x20 turns a capital ASCII letter into a small one, so "XML" and "Xml" are
    // refused like "xml". Run has already consumed a declaration at the start, so one met here is
    // misplaced.
    if (l_strTarget.size() == 3 && (l_strTarget[0] | 0x20) == 'x' &&
        (l_strTarget[1] | 0x20) == 'm' && (l_strTarget[2] | 0x20) == 'l')
        return Fail("an XML declaration that does not start the document");
    if (!AtEnd() && !IsXmlBlank(m_str[m_nPos]) && !StartsWith(m_str, m_nPos, "?>"))
        return Fail("a processing instruction's target without a blank");
    const size_t l_nClose = m_str.find("?>", m_nPos);
    if (l_nClose == std::string::npos) return Fail("a processing instruction without its end");
    m_nPos = l_nClose + 2;
    return true;
}

// Nothing is added to texts: "&" is plain text in a CDATA section, so a character reference would
// not be read as one there.
bool Scanner::CData() {
    m_nPos += 9; // "<![CDATA["
    const size_t l_nClose = m_str.find("]]>", m_nPos);
    if (l_nClose == std::string::npos) return Fail("a CDATA section without its end");
    m_nPos = l_nClose + 3;
    return true;
}

// At "<" of a start tag: the name, the attributes (each name once, a quoted value), then ">"
// or "/>".
bool Scanner::StartTag(bool& p_bEmpty) {
    ElementSpan l_span;
    l_span.nStart = m_nPos++;
    size_t l_nNameBegin, l_nNameEnd;
    if (!Name(l_nNameBegin, l_nNameEnd)) return false;
    std::vector<std::string> l_attributes;
    for (;;) {
        const size_t l_nBeforeBlanks = m_nPos;
        SkipBlanks();
        if (AtEnd()) return Fail("a start tag without its end");
        // A "/" without ">" directly after it does not end the tag; it falls through and fails as
        // a missing blank or a missing name.
        if (m_str[m_nPos] == '>' || StartsWith(m_str, m_nPos, "/>")) break;
        // The end of the tag is tested first because "<a>" needs no blank, whereas in x="1"y="2"
        // the second attribute does.
        if (m_nPos == l_nBeforeBlanks) return Fail("an attribute without a blank before it");
        size_t l_nBegin, l_nEnd;
        if (!Name(l_nBegin, l_nEnd)) return false;
        l_attributes.push_back(m_str.substr(l_nBegin, l_nEnd - l_nBegin));
        SkipBlanks();
        if (AtEnd() || m_str[m_nPos] != '=') return Fail("an attribute without \"=\"");
        ++m_nPos;
        SkipBlanks();
        if (AtEnd() || (m_str[m_nPos] != '"' && m_str[m_nPos] != '\''))
            return Fail("an attribute value without quotes");
        const char l_cQuote = m_str[m_nPos++];
        const size_t l_nValue = m_nPos;
        while (!AtEnd() && m_str[m_nPos] != l_cQuote) {
            const char l_c = m_str[m_nPos];
            if (l_c == '<') return Fail("\"<\" in an attribute value");
            if (l_c == '&') {
                if (!Reference()) return false;
                continue;
            }
            if (static_cast<unsigned char>(l_c) < 0x20 && !IsXmlBlank(l_c))
                return Fail("a control character");
            ++m_nPos;
        }
        if (AtEnd()) return Fail("an attribute value without its end");
        m_markup.texts.push_back({l_nValue, m_nPos});
        ++m_nPos;
    }
    // Sorting brings equal names together, so comparing neighbours finds a duplicate. The order of
    // the attributes is not needed afterwards.
    std::sort(l_attributes.begin(), l_attributes.end());
    if (std::adjacent_find(l_attributes.begin(), l_attributes.end()) != l_attributes.end())
        return Fail("an attribute given twice");
    p_bEmpty = m_str[m_nPos] == '/';
    m_nPos += p_bEmpty ? 2 : 1;
    l_span.nStartTagEnd = m_nPos;
    // Final for an empty tag; for other elements EndTag replaces it once the end tag has been
    // read.
    l_span.nEnd = m_nPos;
    l_span.bEmptyTag = p_bEmpty;
    m_markup.elements.push_back(l_span);
    if (!p_bEmpty) {
        // With kMaxDepth elements open, one more that needs an end tag is refused. An empty tag
        // opens nothing and is not counted.
        if (m_open.size() >= kMaxDepth) return Fail("elements nested too deep");
        // An index, not a pointer, because elements grows with each child and may move its
        // contents.
        m_open.push_back(m_markup.elements.size() - 1);
        m_nameOf.emplace_back(l_nNameBegin, l_nNameEnd);
    }
    return true;
}

// At "</": the name of the element open last.
bool Scanner::EndTag() {
    m_nPos += 2;
    size_t l_nBegin, l_nEnd;
    if (!Name(l_nBegin, l_nEnd)) return false;
    const auto& l_open = m_nameOf.back();
    // Compares the two ranges inside the text without copying them. Lengths count too, so "</ab>"
    // does not close "<a>".
    if (m_str.compare(l_nBegin, l_nEnd - l_nBegin, m_str, l_open.first,
                      l_open.second - l_open.first) != 0)
        return Fail("an end tag that does not match its start tag");
    SkipBlanks();
    if (AtEnd() || m_str[m_nPos] != '>') return Fail("an end tag without \">\"");
    ++m_nPos;
    m_markup.elements[m_open.back()].nEnd = m_nPos;
    m_open.pop_back();
    m_nameOf.pop_back();
    return true;
}

// The root element and everything in it, without recursion (nesting is only limited by
// kMaxDepth).
bool Scanner::Element() {
    bool l_bEmpty = false;
    if (!StartTag(l_bEmpty)) return false;
    // A root such as "<a/>" opens nothing and skips the loop; otherwise the root's end tag empties
    // m_open and ends it.
    while (!m_open.empty()) {
        // Stops at "<" or at the end of the text, so after the end test below the position is at
        // markup. The longer "<!--" and "<![CDATA[" must be tried before the general "<!", which
        // is refused.
        if (!CharData()) return false;
        if (AtEnd()) return Fail("the document ends inside an element");
        if (StartsWith(m_str, m_nPos, "</")) {
            if (!EndTag()) return false;
        } else if (StartsWith(m_str, m_nPos, "<!--")) {
            if (!Comment()) return false;
        } else if (StartsWith(m_str, m_nPos, "<![CDATA[")) {
            if (!CData()) return false;
        } else if (StartsWith(m_str, m_nPos, "<?")) {
            if (!ProcessingInstruction()) return false;
        } else if (StartsWith(m_str, m_nPos, "<!")) {
            return Fail("a declaration inside an element");
        } else if (!StartTag(l_bEmpty)) {
            return false;
        }
    }
    return true;
}

// Blanks, comments and processing instructions around the root; p_bElement when an element
// starts at the position.
bool Scanner::Misc(bool& p_bElement) {
    // True with p_bElement false means the text ended. Run treats that as an error before the root
    // and as success after it.
    p_bElement = false;
    for (;;) {
        SkipBlanks();
        if (AtEnd()) return true;
        if (m_str[m_nPos] != '<') return Fail("text outside the root element");
        if (StartsWith(m_str, m_nPos, "<!--")) {
            if (!Comment()) return false;
        } else if (StartsWith(m_str, m_nPos, "<?")) {
            if (!ProcessingInstruction()) return false;
        } else if (StartsWith(m_str, m_nPos, "<!DOCTYPE")) {
            return Fail("a document type declaration");
        } else if (StartsWith(m_str, m_nPos, "<!") || StartsWith(m_str, m_nPos, "</")) {
            return Fail("markup outside the root element");
        } else {
            p_bElement = true;
            return true;
        }
    }
}

bool Scanner::Run() {
    m_nPos = DeclarationStart(m_str);
    // The byte after "<?xml" tells a declaration from an instruction whose target merely begins
    // that way: "<?xml-stylesheet" is left to Misc.
    if (StartsWith(m_str, m_nPos, "<?xml") && m_nPos + 5 < m_str.size() &&
        (IsXmlBlank(m_str[m_nPos + 5]) || m_str[m_nPos + 5] == '?')) {
        if (!ParseDeclaration(m_str, m_nPos, m_markup.declaration))
            return Fail("a malformed XML declaration");
        m_nPos = m_markup.declaration.nEnd;
    }
    bool l_bElement = false;
    if (!Misc(l_bElement)) return false;
    if (!l_bElement) return Fail("no root element");
    if (!Element()) return false;
    if (!Misc(l_bElement)) return false;
    if (l_bElement) return Fail("a second root element");
    return true;
}

// A pseudo-attribute of the declaration: blanks, the name, "=", a quoted value.
bool PseudoAttribute(const std::string& p_str, size_t& p_nPos, const char* p_pszName,
                     size_t& p_nValueBegin, size_t& p_nValueEnd) {
    // Works on a copy of the position and writes the results only on success. A missing optional
    // attribute thus leaves p_nPos where it was, and the next name can be tried from there.
    size_t l_n = p_nPos;
    if (l_n >= p_str.size() || !IsXmlBlank(p_str[l_n])) return false;
    while (l_n < p_str.size() && IsXmlBlank(p_str[l_n])) ++l_n;
    if (!StartsWith(p_str, l_n, p_pszName)) return false;
    l_n += std::strlen(p_pszName);
    while (l_n < p_str.size() && IsXmlBlank(p_str[l_n])) ++l_n;
    if (l_n >= p_str.size() || p_str[l_n] != '=') return false;
    ++l_n;
    while (l_n < p_str.size() && IsXmlBlank(p_str[l_n])) ++l_n;
    if (l_n >= p_str.size() || (p_str[l_n] != '"' && p_str[l_n] != '\'')) return false;
    // Searches for the same quote character that opened the value, so the other kind may stand
    // inside it.
    const size_t l_nClose = p_str.find(p_str[l_n], l_n + 1);
    if (l_nClose == std::string::npos) return false;
    p_nValueBegin = l_n + 1;
    p_nValueEnd = l_nClose;
    p_nPos = l_nClose + 1;
    return true;
}

} // namespace

size_t DeclarationStart(const std::string& p_strText) {
    size_t l_n = StartsWith(p_strText, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (l_n < p_strText.size() && IsXmlBlank(p_strText[l_n])) ++l_n;
    return l_n;
}

bool ParseDeclaration(const std::string& p_strText, size_t p_nAt, Declaration& p_decl) {
    // Clears what an earlier call left. bPresent is set last, so a declaration that fails after
    // its encoding was read still has bPresent false.
    p_decl = Declaration();
    if (!StartsWith(p_strText, p_nAt, "<?xml")) return false;
    size_t l_nPos = p_nAt + 5;
    size_t l_nBegin, l_nEnd;
    if (!PseudoAttribute(p_strText, l_nPos, "version", l_nBegin, l_nEnd)) return false;
    // Takes "1.0" and "1.10", but not "1." or "2.0".
    if (!StartsWith(p_strText, l_nBegin, "1.") || l_nEnd - l_nBegin < 3) return false;
    for (size_t l_i = l_nBegin + 2; l_i < l_nEnd; ++l_i)
        if (p_strText[l_i] < '0' || p_strText[l_i] > '9') return false;
    // In <?xml version="1.0"?> at offset 0 the value is 15 to 18, nVersionEnd is 19 and nEnd is
    // 21.
    p_decl.nVersionEnd = l_nPos;
    if (PseudoAttribute(p_strText, l_nPos, "encoding", l_nBegin, l_nEnd)) {
        if (l_nBegin == l_nEnd) return false;
        p_decl.bEncoding = true;
        p_decl.nEncodingBegin = l_nBegin;
        p_decl.nEncodingEnd = l_nEnd;
    }
    if (PseudoAttribute(p_strText, l_nPos, "standalone", l_nBegin, l_nEnd)) {
        const std::string l_strValue = p_strText.substr(l_nBegin, l_nEnd - l_nBegin);
        if (l_strValue != "yes" && l_strValue != "no") return false;
    }
    while (l_nPos < p_strText.size() && IsXmlBlank(p_strText[l_nPos])) ++l_nPos;
    // Also enforces the order: with standalone before encoding, the encoding is left over here,
    // "?>" is not found and the declaration is refused.
    if (!StartsWith(p_strText, l_nPos, "?>")) return false;
    p_decl.bPresent = true;
    p_decl.nStart = p_nAt;
    p_decl.nEnd = l_nPos + 2;
    return true;
}

bool ScanMarkup(const std::string& p_strUtf8, Markup& p_markup, std::string& p_strProblem) {
    p_markup = Markup();
    Scanner l_scanner(p_strUtf8, p_markup);
    if (l_scanner.Run()) return true;
    p_strProblem = l_scanner.Problem();
    // Drops the spans gathered before the failure, some of which may still lack their real end.
    p_markup = Markup();
    return false;
}

// Leaves out the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF, and the control characters other
// than tab, line feed and carriage return.
bool IsXmlChar(unsigned long p_c) {
    return p_c == 0x9 || p_c == 0xA || p_c == 0xD || (p_c >= 0x20 && p_c <= 0xD7FF) ||
           (p_c >= 0xE000 && p_c <= 0xFFFD) || (p_c >= 0x10000 && p_c <= 0x10FFFF);
}

bool IsXmlBlank(char p_c) {
    return p_c == ' ' || p_c == '\t' || p_c == '\r' || p_c == '\n';
}

bool IsXmlName(const std::string& p_strName) {
    if (p_strName.empty() || !IsNameStart(static_cast<unsigned char>(p_strName[0]))) return false;
    for (char l_c : p_strName)
        if (!IsNameChar(static_cast<unsigned char>(l_c))) return false;
    return true;
}

// Expects plain text: an "&amp;" already in it becomes "&amp;amp;". Quotes stay as they are, so
// the result suits character data, not a quoted attribute value. Going byte by byte is sound
// because UTF-8 uses no ASCII bytes inside longer characters.
std::string EscapeText(const std::string& p_strUtf8) {
    std::string l_out;
    l_out.reserve(p_strUtf8.size());
    for (char l_c : p_strUtf8) {
        switch (l_c) {
        case '&':
            l_out += "&amp;";
            break;
        case '<':
            l_out += "&lt;";
            break;
        // Escaping each ">" keeps "]]>" out of the result, which CharData would refuse.
        case '>':
            l_out += "&gt;";
            break;
        case '\r':
            l_out += "&#13;";
            break;
        default:
            l_out += l_c;
        }
    }
    return l_out;
}

} // namespace win::xml
