#include "backup/QVBackup.h"
#include "components/QVComponent.h"
#include "components/QVInstallable.h"
#include "tests/components/ComponentsFixture.h"
#include "tests/support/HostProcesses.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using Components::QVInstallable;

namespace {

const wchar_t kInstallBox[] = L"Installation Control:\r\nAn error occured during the installation!";

// An installer that notes its run in C:\Quovane\ran.txt and ends with the code, given in full
// as a Windows program gives it.
std::string Installer(unsigned p_nCode) {
    return "#!/bin/sh\necho ran >> ran.txt\necho " + std::to_string(p_nCode) + " >&3\nexit 0\n";
}

} // namespace

class InstallTest : public qvtest::ComponentsTest {
protected:
    QVComponent Control(unsigned p_nItem = 1) {
        QVComponent l_component;
        l_component.SetType(3);
        l_component.SetItemNo(p_nItem);
        return l_component;
    }
    bool Ran() const { return m_machine.Exists(L"C:\\Quovane\\ran.txt"); }
    void Forget() const {
        std::filesystem::remove(m_machine.HostPath(L"C:\\Quovane\\ran.txt"));
        g_bComponentRebootRequired = false;
    }
};

TEST_F(InstallTest, TheInstallersEndDecidesTheResultAndTheRebootRequest) {
    struct Case {
        const char* pszCase;
        const char* pszProgram; // Install1 and Uninstall1; none when null
        const wchar_t* pszFile; // written unless null
        unsigned nCode;
        bool bOk;
    };
    const Case kCases[] = {
        {"exit 0", "C:\\Setup\\setup.exe", L"C:\\Setup\\setup.exe", 0, true},
        {"reboot asked", "C:\\Setup\\setup.exe", L"C:\\Setup\\setup.exe", 3010, true},
        {"any other code", "C:\\Setup\\setup.exe", L"C:\\Setup\\setup.exe", 1, true},
        {"fatal error", "C:\\Setup\\setup.exe", L"C:\\Setup\\setup.exe", 1603, false},
        {"user cancelled", "C:\\Setup\\setup.exe", L"C:\\Setup\\setup.exe", 1602, false},
        {"script", "C:\\Setup\\Setup.VBS", L"C:\\Setup\\Setup.VBS", 0, true},
        {"script, another install running", "C:\\Setup\\setup.vbs", L"C:\\Setup\\setup.vbs", 1618,
         false},
        {"missing", "C:\\Setup\\missing.exe", nullptr, 0, false},
        {"none named", nullptr, nullptr, 0, false},
    };
    for (const Case& l_c : kCases) {
        std::string l_strFile = "[Control]\nCntItems=1\nItem1=Visu\n";
        if (l_c.pszProgram)
            l_strFile +=
                std::string("Install1=") + l_c.pszProgram + "\nUninstall1=" + l_c.pszProgram + "\n";
        WriteComponents(l_strFile);
        if (l_c.pszFile) m_machine.WriteFile(l_c.pszFile, Installer(l_c.nCode));
        QVBackup l_copier;

        Forget();
        QVComponent l_item = Control();
        EXPECT_EQ(l_item.Install(L"D:\\Backup\\Control\\", l_copier), l_c.bOk) << l_c.pszCase;
        EXPECT_EQ(QVComponent::IsRebootRequired(), l_c.bOk) << l_c.pszCase;
        EXPECT_EQ(Ran(), l_c.pszFile != nullptr) << l_c.pszCase;

        Forget();
        EXPECT_EQ(l_item.Uninstall(), l_c.bOk) << l_c.pszCase;
        EXPECT_EQ(QVComponent::IsRebootRequired(), l_c.bOk) << l_c.pszCase;

        Forget();
        qvtest::ScriptedBoxes l_boxes;
        if (!l_c.bOk) l_boxes.Expect(kInstallBox, win::IDOK);
        QVInstallable l_installable;
        l_installable.ReadItems(L"Control");
        l_installable.SetItemIndex(1);
        EXPECT_EQ(l_installable.Install(), l_c.bOk) << l_c.pszCase;
        EXPECT_FALSE(QVComponent::IsRebootRequired()) << l_c.pszCase;
        EXPECT_EQ(Ran(), l_c.pszFile != nullptr) << l_c.pszCase;
        EXPECT_EQ(l_boxes.Handler()->Pending(), 0u) << l_c.pszCase;
    }
    // Every exit code is in the log, with the installer that gave it.
    EXPECT_TRUE(Logged("\"C:\\Setup\\setup.exe\" ended with exit code 3010"));
    EXPECT_TRUE(Logged("\"C:\\Setup\\setup.exe\" ended with exit code 1\r\n"));
    EXPECT_TRUE(Logged("Installer \"C:\\Setup\\setup.exe\" failed with exit code 1603"));
    EXPECT_TRUE(Logged("Installer \"C:\\Setup\\missing.exe\" not found"));
    EXPECT_TRUE(Logged("QVComponent::Execute"));
    EXPECT_TRUE(Logged("An error occured!"));
}

TEST_F(InstallTest, AnInstallerPastItsTimeOutIsEndedAndHasFailed) {
    m_machine.WriteFile(L"C:\\Setup\\hang.exe", "#!/bin/sh\necho $$ > hang.pid\nsleep 60\n");
    WriteComponents("[Control]\nCntItems=1\nItem1=Visu\nInstall1=C:\\Setup\\hang.exe\n");
    auto l_pClock = std::make_shared<win::FakeClock>();
    auto l_pOld = win::SetClock(l_pClock);
    QVBackup l_copier;
    EXPECT_FALSE(Control().Install(L"D:\\Backup\\Control\\", l_copier));
    EXPECT_FALSE(QVComponent::IsRebootRequired());
    EXPECT_GE(l_pClock->TickMs(), 600000u);
    const win::ULONGLONG l_nAfterExecute = l_pClock->TickMs();

    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(kInstallBox, win::IDOK);
    QVInstallable l_installable;
    l_installable.ReadItems(L"Control");
    l_installable.SetItemIndex(1);
    EXPECT_FALSE(l_installable.Install());
    // An hour by default, no longer without end. No upper bound on the test clock: the poll
    // loop moves it on while the ended installer is reaped, by as much as the host is loaded;
    // the log line below names the time-out that ended it.
    EXPECT_GE(l_pClock->TickMs() - l_nAfterExecute, 3600000u);
    win::SetClock(l_pOld);
    std::string l_strPid = m_machine.ReadFile(L"C:\\Quovane\\hang.pid");
    l_strPid.pop_back();
    EXPECT_TRUE(qvtest::WaitUntil([&] { return qvtest::HostProcessGone(l_strPid); }));
    EXPECT_TRUE(Logged("Installer \"C:\\Setup\\hang.exe\" ended after its time-out of 3600 s"));
}

TEST_F(InstallTest, TheItemsFolderComesBackThroughTheCopierBeforeItsInstallerRuns) {
    // The installer takes what the copy brought back.
    m_machine.WriteFile(L"C:\\Setup\\setup.exe",
                        "#!/bin/sh\ncp ../Control/App/app.ini installed.txt\nexit 0\n");
    WriteComponents("[Control]\nCntItems=1\nItem1=Visu\nCopy1=C:\\Control\\App\n"
                    "Install1=C:\\Setup\\setup.exe\n");
    m_machine.WriteFile(L"D:\\Backup\\Control\\Control\\App\\app.ini", "[App]\n");
    QVBackup l_copier;
    EXPECT_TRUE(Control().Install(L"D:\\Backup\\Control\\", l_copier));
    EXPECT_TRUE(QVComponent::IsRebootRequired());
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Control\\App\\app.ini"), "[App]\n");
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Quovane\\installed.txt"), "[App]\n");
}

TEST_F(InstallTest, AFailedCopyRunsNoInstallerAndAsksNoReboot) {
    m_machine.WriteFile(L"C:\\Setup\\setup.exe", Installer(0));
    WriteComponents("[Control]\nCntItems=1\nItem1=Visu\nCopy1=C:\\Control\\App\n"
                    "Install1=C:\\Setup\\setup.exe\n");
    struct Case {
        const char* pszCase;
        bool bInBackup; // the folder is in the backup
        const wchar_t* pszBox;
        int nAnswer;
    };
    const Case kCases[] = {
        {"not in the backup, cancelled", false, L"File or Folder not found", win::IDCANCEL},
        // A file where the folder is to go: every file of it fails.
        {"copy error ignored", true, L"Unable to copy into C:\\Control\\App", win::IDIGNORE},
        {"copy error aborted", true, L"Unable to copy into C:\\Control\\App", win::IDABORT},
    };
    for (const Case& l_c : kCases) {
        std::filesystem::remove_all(m_machine.HostPath(L"D:\\Backup"));
        if (l_c.bInBackup) m_machine.WriteFile(L"D:\\Backup\\Control\\Control\\App\\app.ini", "x");
        std::filesystem::remove_all(m_machine.HostPath(L"C:\\Control"));
        m_machine.WriteFile(L"C:\\Control\\App", "a file");
        Forget();
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(l_c.pszBox, l_c.nAnswer);
        QVBackup l_copier;
        EXPECT_FALSE(Control().Install(L"D:\\Backup\\Control\\", l_copier)) << l_c.pszCase;
        EXPECT_FALSE(QVComponent::IsRebootRequired()) << l_c.pszCase;
        EXPECT_FALSE(Ran()) << l_c.pszCase;
    }
    EXPECT_TRUE(Logged("The copy into C:\\Control\\App did not complete: Visu not installed"));
}

TEST_F(InstallTest, AnItemWithoutANameIsRefusedWithItsBox) {
    m_machine.WriteFile(L"C:\\Setup\\setup.exe", Installer(0));
    WriteComponents("[Control]\nCntItems=2\nItem1=\nInstall1=C:\\Setup\\setup.exe\n"
                    "Uninstall1=C:\\Setup\\setup.exe\n");
    for (bool l_bUnattended : {false, true}) {
        g_bUnattended = l_bUnattended;
        qvtest::ScriptedBoxes l_boxes;
        if (!l_bUnattended) l_boxes.Expect(L"Falsche ID", win::IDOK).Expect(L"Invalid", win::IDOK);
        QVBackup l_copier;
        for (unsigned l_nItem : {1u, 7u}) {
            EXPECT_FALSE(Control(l_nItem).Install(L"D:\\Backup\\Control\\", l_copier));
            EXPECT_FALSE(Control(l_nItem).Uninstall());
            if (!l_bUnattended) break; // one pair of boxes is enough
        }
        EXPECT_EQ(l_boxes.Handler()->Pending(), 0u);
    }
    EXPECT_FALSE(Ran());
    EXPECT_FALSE(QVComponent::IsRebootRequired());
}

TEST_F(InstallTest, WithoutASelectionNothingRunsAndTheFailureIsAnsweredWhenUnattended) {
    m_machine.WriteFile(L"C:\\Setup\\setup.exe", Installer(0));
    WriteComponents("[Control]\nCntItems=1\nItem1=Visu\nInstall1=C:\\Setup\\setup.exe\n");
    g_bUnattended = true;
    qvtest::ScriptedBoxes l_boxes; // unattended: no box
    QVInstallable l_installable;
    l_installable.ReadItems(L"Control");
    l_installable.SetItemName(L"Other");
    EXPECT_FALSE(l_installable.Install());
    EXPECT_FALSE(Ran());
    EXPECT_TRUE(Logged("No item of [Control] selected to install"));
}
