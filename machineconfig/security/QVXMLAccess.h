#pragma once
// The security-settings XML file (Computer.xml, the machine's own; Default.xml, the template
// beside the program) and the one document of the process that the access objects work on.
// Each section of the file has its class (QVXMLUserData, QVXMLShares, ...), used as an
// automatic object for one operation:
//
//   QVXMLShares l_shares;
//   if (l_shares.SetFile(g_strComputerXmlPath) && l_shares.Load())
//       l_bOk = l_shares.WriteAccessToFileSystem();
//
// Load reads the file into g_xmlSecurityDocument, adding an empty section element when the
// file has none. Readers work on a copy (CopyDocument) and never change it. A change checks
// the document out into a local one (CheckOut), changes that, and checks it in (CheckIn);
// Save writes the document to the file in one step, in the encoding it declares, so a save
// that fails leaves the old file whole.
//
// The document and its check-out mark are not locked: one thread at a time uses them (the
// user-interface thread, or the security step's worker while that thread only polls). The
// mark keeps two changes from overlapping; it is no lock.

#include "machineconfig/security/QVXMLItem.h"
#include "win/xml/CMarkup.h"

#include <functional>
#include <string>
#include <vector>

extern win::CMarkup g_xmlSecurityDocument;
extern bool g_bSecurityDocumentCheckedOut;

class QVXMLAccess {
public:
    // Without a section: only to check a whole document in and save it.
    QVXMLAccess();
    explicit QVXMLAccess(const std::wstring& p_strSection);

    // Keeps the path when it is not empty; whether it exists.
    bool SetFile(const std::wstring& p_strFile);
    // Reads the file into the shared document and finds (or adds) the section below the
    // first element. False, logged, for a missing file, one too big, not of an encoding the
    // kit knows, empty, not a well-formed document; the shared document then stays as it was.
    bool Load();
    // Load from a text in place of the file (the file stays as it is until Save): the document
    // it makes, with the section found or added, becomes the shared one. False, logged, for an
    // empty text, one that is no well-formed document, or while the shared document is checked
    // out.
    bool LoadText(const std::wstring& p_strText);
    // Writes the shared document to the file: everything before its first "<" dropped, the
    // ISO-8859-1 declaration put in front when it declares no encoding. False, logged, when
    // this object is not loaded, the document is empty, or the file cannot be written (the
    // old one is then left whole).
    bool Save();
    // Positions the document inside this object's section, ready for FindElem to walk its
    // items. False, with "Fehler in ResetPos!" logged, when there is no section or this object
    // is not loaded.
    bool ResetPos(win::CMarkup& p_doc) const;
    // False when the shared document is checked out already; else marks it and copies it.
    bool CheckOut(win::CMarkup& p_doc);
    // False when it is not checked out; else takes the document in, clears the mark and makes
    // this object loaded.
    bool CheckIn(const win::CMarkup& p_doc);
    win::CMarkup CopyDocument() const;
    // Whether the section has any item: a file without the section gets an empty one at Load,
    // and a restore must not take that for "nothing wanted".
    bool HasItems() const;
    // Every message waiting for the calling thread when it is called; those handlers post
    // wait for the next item.
    static void PumpAllMessages();

    // The section's items in document order, each read as p_format says (the machine tool
    // lists them). Empty when the document cannot be positioned in the section.
    std::vector<QVXMLItem> ReadSectionItems(const QVXMLFormat& p_format) const;

    // The text of an XML file as Load reads it; false, logged (and in p_pstrError), when it
    // cannot be read, is larger than kMaxTextFileBytes or is not text of an encoding the kit
    // knows.
    static bool ReadDocumentFile(const std::wstring& p_strPath, std::wstring& p_strText,
                                 std::wstring* p_pstrError = nullptr);

    const std::wstring& GetFile() const { return m_strFile; }
    const std::wstring& GetSection() const { return m_strSection; }
    bool IsLoaded() const { return m_bLoaded; }
    // What Load read or Save wrote last.
    const std::wstring& GetDocumentText() const { return m_strDocumentText; }
    // Why the last Load or Save failed, as logged; empty after one that succeeded.
    const std::wstring& GetError() const { return m_strError; }

protected:
    using Apply = std::function<bool(const QVXMLItem&)>;
    // The frame of every section reader: for each item of a copy of the document, the waiting
    // messages dispatched, then the item read (its missing children logged) and applied. True
    // when the section was found and every item's apply gave true.
    bool ApplyEvery(const QVXMLFormat& p_format, const Apply& p_apply) const;
    // The same for the sections that stop at their first failure: an item that lacks a
    // required child fails unapplied, and the items after a failure are read but not applied.
    bool ApplyUntilFailure(const QVXMLFormat& p_format, const Apply& p_apply) const;

private:
    // The text's document, positioned in the section (added when missing), as the shared one.
    bool TakeDocument(const std::wstring& p_strText, const std::wstring& p_strSource);
    // Logs the error at the caller's position, keeps it for GetError; false.
    bool Fail(const std::wstring& p_strPosition, const std::wstring& p_strError);

    std::wstring m_strFile;
    bool m_bLoaded = false;
    std::wstring m_strSection;
    std::wstring m_strDocumentText;
    std::wstring m_strError;
};
