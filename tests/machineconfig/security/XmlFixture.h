#pragma once
// The security tests' machine with a settings file at C:\Quovane\Computer.xml, and the
// process-wide document and its check-out mark as a fresh process has them.

#include "machineconfig/security/QVXMLAccess.h"
#include "tests/machineconfig/security/SecurityFixture.h"

#include <string>

namespace qvtest {

class XmlTest : public SecurityTest {
public:
    static constexpr const wchar_t* kFile = L"C:\\Quovane\\Computer.xml";

    // A settings file of these sections (the texts inside the root).
    static std::string SettingsFile(const std::string& p_strSections) {
        return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<SysMgmt Active=\"1\">\r\n" +
               p_strSections + "</SysMgmt>\r\n";
    }

protected:
    void SetUp() override {
        SecurityTest::SetUp();
        g_xmlSecurityDocument = win::CMarkup();
        g_bSecurityDocumentCheckedOut = false;
    }
    void TearDown() override {
        g_xmlSecurityDocument = win::CMarkup();
        g_bSecurityDocumentCheckedOut = false;
        SecurityTest::TearDown();
    }

    // The file written as p_strXml, loaded into p_access; false when Load refused it.
    bool Load(QVXMLAccess& p_access, const std::string& p_strXml) {
        m_machine.WriteFile(kFile, p_strXml);
        p_access.SetFile(kFile);
        return p_access.Load();
    }
};

} // namespace qvtest
