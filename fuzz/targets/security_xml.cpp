// A security-settings file of any bytes, loaded as the restore loads it. One that is no
// document changes nothing: neither the file nor the shared document. One that loads gives
// every section's items; its password conversion keeps the password of every account and
// leaves no plain one, and a second conversion changes nothing; it saves, and what was saved
// loads back to the same elements, texts and attributes and saves to the same bytes.

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/security/QVXMLAccess.h"
#include "machineconfig/security/QVXMLUserData.h"
#include "win/text/Encoding.h"

#include <string>
#include <vector>

namespace {

const wchar_t* const kFile = L"C:\\Quovane\\Computer.xml";
const wchar_t* const kSentinel = L"<Sentinel/>";
const wchar_t* const kSections[] = {
    L"Users",          L"Shares",           L"FileAccess",       L"Groups",
    L"RegistryAccess", L"SystemPriveleges", L"RegistrySettings", L"IniSettings"};

// Every element in document order with its name, text and the attributes the configuration
// reads, walked with the cursor alone.
std::wstring Tree(win::CMarkup p_doc) {
    std::wstring l_str;
    p_doc.ResetPos();
    for (size_t l_nDepth = 0;;) {
        if (p_doc.FindElem()) {
            l_str += std::to_wstring(l_nDepth) + L"<" + p_doc.GetTagName() + L" " +
                     p_doc.GetAttrib(L"Active") + L">" + p_doc.GetData() + L"\n";
            QVFUZZ_CHECK(p_doc.IntoElem(), "an element found cannot be entered");
            ++l_nDepth;
            continue;
        }
        if (l_nDepth == 0) break;
        QVFUZZ_CHECK(p_doc.OutOfElem(), "an entered element cannot be left");
        --l_nDepth;
    }
    return l_str;
}

// Each item's name and the password it applies.
std::vector<std::wstring> Passwords(const QVXMLUserData& p_users) {
    std::vector<std::wstring> l_passwords;
    for (const QVXMLItem& l_item : p_users.ReadItems())
        l_passwords.push_back(l_item.strName + L"=" + p_users.GetPassword(l_item.strName));
    return l_passwords;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    l_machine.WriteFile(kFile, l_strBytes);
    g_xmlSecurityDocument.SetDoc(kSentinel);
    g_bSecurityDocumentCheckedOut = false;

    QVXMLUserData l_users;
    l_users.SetFile(kFile);
    if (!l_users.Load()) {
        QVFUZZ_CHECK(g_xmlSecurityDocument.GetDoc() == kSentinel,
                     "a refused file changed the shared document");
        QVFUZZ_CHECK(!l_users.Save(), "a refused file was saved");
        QVFUZZ_CHECK(l_machine.ReadFile(kFile) == l_strBytes, "a refused file was changed");
        return 0;
    }

    for (const wchar_t* l_pszSection : kSections) {
        QVXMLAccess l_access(l_pszSection);
        l_access.SetFile(kFile);
        QVFUZZ_CHECK(l_access.Load(), "a file that loads for one section does not for another");
        win::CMarkup l_doc = l_access.CopyDocument();
        QVFUZZ_CHECK(l_access.ResetPos(l_doc), "a loaded section cannot be positioned");
        while (l_doc.FindElem()) ReadXmlItem(l_doc, QVXMLUserData::Format());
    }

    QVFUZZ_CHECK(l_users.Load(), "a file that loaded does not load again");
    const std::vector<std::wstring> l_before = Passwords(l_users);
    QVFUZZ_CHECK(l_users.ConvertPasswords(), "the conversion failed");
    QVFUZZ_CHECK(Passwords(l_users) == l_before, "the conversion changed a password");
    for (const QVXMLItem& l_item : l_users.ReadItems())
        QVFUZZ_CHECK(!l_item.Has(L"Password"), "a plain password is left");
    const std::wstring l_strConverted = g_xmlSecurityDocument.GetDoc();
    QVFUZZ_CHECK(l_users.ConvertPasswords() && g_xmlSecurityDocument.GetDoc() == l_strConverted,
                 "a second conversion changed the document");

    const std::wstring l_strTree = Tree(g_xmlSecurityDocument);
    QVFUZZ_CHECK(l_users.Save(), "a loaded file was not saved");
    const std::string l_strSaved = l_machine.ReadFile(kFile);
    QVXMLUserData l_again;
    l_again.SetFile(kFile);
    QVFUZZ_CHECK(l_again.Load(), "a saved file does not load");
    QVFUZZ_CHECK(Tree(g_xmlSecurityDocument) == l_strTree, "a saved file reads back otherwise");
    QVFUZZ_CHECK(l_again.Save() && l_machine.ReadFile(kFile) == l_strSaved,
                 "a saved file saves to other bytes");
    return 0;
}
