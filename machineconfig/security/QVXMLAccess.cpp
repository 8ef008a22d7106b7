/*
 * Moves the settings document between the file, the shared copy in memory and the section readers.
 * Load and LoadText both end in TakeDocument, which parses into a local document and replaces the
 * shared one only after parsing and the section lookup have succeeded. The section readers go
 * through ApplyEvery, which walks a copy, so a message handler that replaces the shared document
 * meanwhile does not disturb the walk. Save writes whatever the shared document holds at that
 * moment, so it includes changes checked in through other objects.
 */
#include "machineconfig/security/QVXMLAccess.h"

#include "foundation/log/Log.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/SystemUtil.h"
#include "win/text/Encoding.h"
#include "win/xml/XmlEncoding.h"

win::CMarkup g_xmlSecurityDocument;
bool g_bSecurityDocumentCheckedOut = false;

namespace {

// What a file without a declared encoding is written as.
const wchar_t* const kDefaultEncoding = L"iso-8859-1";
// Must name the same encoding as kDefaultEncoding: Save puts one or the other into the text, and
// the declared encoding decides the bytes written.
const wchar_t* const kDeclaration = L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

std::wstring Wide(const std::string& p_str) {
    return win::text::AnsiToWide(p_str);
}

} // namespace

QVXMLAccess::QVXMLAccess() = default;

QVXMLAccess::QVXMLAccess(const std::wstring& p_strSection) : m_strSection(p_strSection) {}

bool QVXMLAccess::SetFile(const std::wstring& p_strFile) {
    if (!p_strFile.empty()) m_strFile = p_strFile;
    return PathExists(m_strFile);
}

bool QVXMLAccess::ReadDocumentFile(const std::wstring& p_strPath, std::wstring& p_strText,
                                   std::wstring* p_pstrError) {
    p_strText.clear();
    std::wstring l_strError;
    std::string l_bytes;
    std::string l_strProblem;
    if (const win::DWORD l_dwError = ReadFileBytes(p_strPath, l_bytes))
        l_strError = L"Cannot read " + p_strPath + L": " + FormatSystemError(l_dwError);
    else if (!win::xml::DecodeDocument(l_bytes, p_strText, l_strProblem))
        l_strError = L"No XML text in " + p_strPath + L": " + Wide(l_strProblem);
    // Set on success too, so an old error text of the caller's is replaced by an empty one.
    if (p_pstrError) *p_pstrError = l_strError;
    if (l_strError.empty()) return true;
    QV_LOG_ERROR(l_strError);
    return false;
}

bool QVXMLAccess::Load() {
    // Cleared before the first check, so after a failed reload this object can neither save nor
    // walk its section, although the shared document keeps its earlier content.
    m_bLoaded = false;
    m_strDocumentText.clear();
    m_strError.clear();
    if (m_strFile.empty() || !PathExists(m_strFile))
        return Fail(QV_LOG_POSITION(), L"No XML file: " + m_strFile);
    std::wstring l_strText;
    if (!ReadDocumentFile(m_strFile, l_strText, &m_strError)) return false;
    if (l_strText.empty()) return Fail(QV_LOG_POSITION(), L"Empty XML file: " + m_strFile);
    return TakeDocument(l_strText, m_strFile);
}

bool QVXMLAccess::LoadText(const std::wstring& p_strText) {
    m_bLoaded = false;
    m_strDocumentText.clear();
    m_strError.clear();
    if (p_strText.empty()) return Fail(QV_LOG_POSITION(), L"Empty XML text for " + m_strFile);
    // A change in progress would check the old document in over this one.
    if (g_bSecurityDocumentCheckedOut)
        return Fail(QV_LOG_POSITION(), L"The settings document is being changed: " + m_strFile);
    return TakeDocument(p_strText, L"the text for " + m_strFile);
}

bool QVXMLAccess::TakeDocument(const std::wstring& p_strText, const std::wstring& p_strSource) {
    win::CMarkup l_doc;
    if (!l_doc.SetDoc(p_strText))
        return Fail(QV_LOG_POSITION(), L"Not a well-formed XML document: " + p_strSource + L": " +
                                           Wide(l_doc.GetError()));
    // Steps to the root element and inside it, so that the section is searched for among the
    // root's direct children.
    l_doc.FindElem();
    l_doc.IntoElem();
    if (!m_strSection.empty()) {
        // A section added here exists in memory only; the file gets it with the next Save.
        if (!l_doc.FindElem(m_strSection) && !l_doc.AddElem(m_strSection))
            return Fail(QV_LOG_POSITION(),
                        L"Cannot add the section " + m_strSection + L" to " + p_strSource);
        l_doc.IntoElem();
    }
    g_xmlSecurityDocument = l_doc;
    // The text as it came in, without a section added above; Save replaces it with the text
    // written.
    m_strDocumentText = p_strText;
    m_bLoaded = true;
    return true;
}

bool QVXMLAccess::Save() {
    m_strError.clear();
    if (!m_bLoaded) return Fail(QV_LOG_POSITION(), L"Not loaded, not saved: " + m_strFile);
    std::wstring l_strText = g_xmlSecurityDocument.GetDoc();
    // A document without a "<" is refused here, before the old file is touched.
    const size_t l_nFirst = l_strText.find(L'<');
    if (l_nFirst == std::wstring::npos)
        return Fail(QV_LOG_POSITION(), L"Empty document, not saved: " + m_strFile);
    // XML allows a declaration only at the very start of the text, so nothing may stand before it.
    l_strText.erase(0, l_nFirst);
    // The declaration itself decides, not the word "encoding" anywhere in the text.
    if (!win::xml::HasDeclaration(l_strText))
        l_strText = kDeclaration + l_strText;
    else if (win::xml::DeclaredEncoding(l_strText).empty())
        l_strText = win::xml::SetDeclaredEncoding(l_strText, kDefaultEncoding);
    std::string l_bytes, l_strProblem;
    // The bytes are made completely in memory first, so a text that cannot be encoded fails while
    // the file is still untouched.
    if (!win::xml::EncodeDocument(l_strText, l_bytes, l_strProblem))
        return Fail(QV_LOG_POSITION(), L"Cannot write " + m_strFile + L": " + Wide(l_strProblem));
    if (const win::DWORD l_dwError = WriteFileReplacing(m_strFile, l_bytes))
        return Fail(QV_LOG_POSITION(),
                    L"Cannot write " + m_strFile + L": " + FormatSystemError(l_dwError));
    m_strDocumentText = l_strText;
    return true;
}

// The steps run in order, root found and entered, then section found and entered, and stop at the
// first that fails. After false the position may be anywhere on that path, so the document must
// not be walked.
bool QVXMLAccess::ResetPos(win::CMarkup& p_doc) const {
    p_doc.ResetPos();
    if (m_bLoaded && p_doc.FindElem() && p_doc.IntoElem() && p_doc.FindElem(m_strSection) &&
        p_doc.IntoElem())
        return true;
    QV_LOG_ERROR(L"Fehler in ResetPos!");
    return false;
}

// The mark is shared by the whole process: until a CheckIn clears it, CheckOut and LoadText fail
// for other objects as well. On false p_doc is left as it was.
bool QVXMLAccess::CheckOut(win::CMarkup& p_doc) {
    if (g_bSecurityDocumentCheckedOut) return false;
    g_bSecurityDocumentCheckedOut = true;
    p_doc = g_xmlSecurityDocument;
    return true;
}

bool QVXMLAccess::CheckIn(const win::CMarkup& p_doc) {
    if (!g_bSecurityDocumentCheckedOut) return false;
    g_xmlSecurityDocument = p_doc;
    g_bSecurityDocumentCheckedOut = false;
    // Lets an object that never called Load save the document it has just checked in.
    m_bLoaded = true;
    return true;
}

bool QVXMLAccess::HasItems() const {
    win::CMarkup l_doc = CopyDocument();
    return ResetPos(l_doc) && l_doc.FindElem();
}

win::CMarkup QVXMLAccess::CopyDocument() const {
    return g_xmlSecurityDocument;
}

bool QVXMLAccess::Fail(const std::wstring& p_strPosition, const std::wstring& p_strError) {
    m_strError = p_strError;
    dbg::LogError(p_strPosition, p_strError);
    return false;
}

void QVXMLAccess::PumpAllMessages() {
    PumpWaitingMessages();
}

bool QVXMLAccess::ApplyEvery(const QVXMLFormat& p_format, const Apply& p_apply) const {
    win::CMarkup l_doc = CopyDocument();
    if (!ResetPos(l_doc)) return false;
    bool l_bResult = true;
    while (l_doc.FindElem()) {
        PumpAllMessages();
        const QVXMLItem l_item = ReadXmlItem(l_doc, p_format);
        // Missing children are only logged here; whether such an item fails is up to p_apply.
        if (!l_item.missing.empty())
            QV_LOG_ERROR(m_strSection + L" item " + l_item.strName + L" without " +
                         l_item.MissingText());
        // No early exit: one false fixes the result, and the items after it are still applied.
        if (!p_apply(l_item)) l_bResult = false;
    }
    return l_bResult;
}

bool QVXMLAccess::ApplyUntilFailure(const QVXMLFormat& p_format, const Apply& p_apply) const {
    bool l_bFailed = false;
    // With items A, B and C where B fails, A is applied, B sets l_bFailed, and C is logged as
    // skipped and answers false too.
    return ApplyEvery(p_format, [&](const QVXMLItem& p_item) {
        if (l_bFailed) {
            QV_LOG_MESSAGE(3, L"Skipped after a failed item: " + p_item.strName);
            return false;
        }
        // The missing test comes first, so p_apply never sees an incomplete item.
        l_bFailed = !p_item.missing.empty() || !p_apply(p_item);
        return !l_bFailed;
    });
}

std::vector<QVXMLItem> QVXMLAccess::ReadSectionItems(const QVXMLFormat& p_format) const {
    std::vector<QVXMLItem> l_items;
    // The lambda answers true throughout, so a false from ApplyEvery could only mean that the
    // section was not reached; the list is empty then. Incomplete items are listed too, with their
    // missing children.
    ApplyEvery(p_format, [&l_items](const QVXMLItem& p_item) {
        l_items.push_back(p_item);
        return true;
    });
    return l_items;
}
