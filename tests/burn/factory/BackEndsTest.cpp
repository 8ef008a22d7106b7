// Both back-ends, as the backup job gets them from the factory: what they put on the disc, read
// back by an independent reader, what they refuse before a disc is spent, and a cancel while
// they write.

#include "burn/CreateBurner.h"
#include "burn/nero/QVNeroCreator.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/burn/BurnFailure.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/burn/Recorders.h"
#include "win/fs/Volumes.h"
#include "win/registry/Registry.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

struct BackEnd {
    const char* name;
    bool imapi;
    const wchar_t* writing; // part of the progress text while the data are written
};
const BackEnd kBackEnds[] = {
    {"Nero", false, L"Writing at"},
    {"IMAPI2", true, L"Writing data!"},
};

// A PC with a DVD writer F: whose Computer.ini chooses the back-end (Nero installed for the
// Nero one), the staging folder C:\Temp\qvn1, and a clock on which the burner's waits pass at
// once.
class BackEndMachine {
public:
    explicit BackEndMachine(const BackEnd& p_backEnd, const std::string& p_strRecorder = "")
        : m_machine(qvtest::RecorderIni("DVD+R", p_strRecorder)),
          m_pPreviousClock(win::SetClock(std::make_shared<win::FakeClock>())) {
        // The pool's keys belong to the machine they were opened on.
        QVRegistryPool::Instance().ClearAll();
        if (p_backEnd.imapi) {
            m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nBurnImapi2=1\r\n");
        } else {
            win::HKEY l_hKey = nullptr;
            win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr);
            win::RegCloseKey(l_hKey);
        }
        InitSettingsPaths();
        m_machine.MakeDir(L"C:\\Temp\\qvn1");
    }
    ~BackEndMachine() {
        // The Nero object lives for the process; the next test has a machine of its own.
        burn::QVNeroCreator::Destroy();
        QVRegistryPool::Instance().ClearAll();
        win::SetClock(m_pPreviousClock);
    }

    qvtest::TestMachine& Machine() { return m_machine; }
    void Stage(const std::wstring& p_strRelative, const std::string& p_strBytes) {
        m_machine.WriteFile(L"C:\\Temp\\qvn1\\" + p_strRelative, p_strBytes);
    }
    std::shared_ptr<burn::BurnerInterface> MakeBurner() {
        std::shared_ptr<burn::BurnerInterface> l_pBurner = burn::CreateBurner();
        l_pBurner->SetSourceFolder(L"C:\\Temp\\qvn1");
        l_pBurner->SetVolumeName(L"T50123");
        return l_pBurner;
    }
    static bool DiscIsBlank() {
        win::burn::MediaInfo l_media;
        return win::burn::GetMediaInfo(L'F', l_media) == 0 && l_media.bBlank;
    }

private:
    qvtest::TestMachine m_machine;
    std::shared_ptr<win::Clock> m_pPreviousClock;
};

std::string Patterned(size_t p_nBytes) {
    std::string l_str(p_nBytes, '\0');
    for (size_t l_i = 0; l_i < l_str.size(); ++l_i)
        l_str[l_i] = static_cast<char>((l_i * 131) ^ (l_i >> 9));
    return l_str;
}

TEST(BurnBackEnds, TheStagingTreeIsOnTheDiscByteForByteUnderItsVolumeName) {
    for (const BackEnd& c : kBackEnds) {
        SCOPED_TRACE(c.name);
        BackEndMachine l_pc(c);
        l_pc.Stage(L"Autorun.inf", "[autorun]\r\nOPEN=wscript CDAutorun.vbs\r\n");
        l_pc.Stage(L"Leer.txt", "");
        l_pc.Stage(L"Gro\u00dfe Datei.bin", Patterned(6 * 1024 * 1024 + 123));
        l_pc.Stage(L"Linie 4\\Donn\u00e9es\\Rezept Nr 1.ini", std::string(70000, 'r'));
        l_pc.Stage(L"Linie 4\\Ordner mit \u00dcmlaut\\\u0416\u0443\u0440\u043d\u0430\u043b.log",
                   Patterned(3000));
        l_pc.Machine().MakeDir(L"C:\\Temp\\qvn1\\Linie 4\\Tief\\Leer");
        std::shared_ptr<burn::BurnerInterface> l_pBurner = l_pc.MakeBurner();
        qvtest::ScriptedBoxes l_boxes; // a burn that goes well asks nothing
        ASSERT_EQ(qvtest::BurnFailure(*l_pBurner), "");

        qvtest::TempDir l_extracted;
        ASSERT_TRUE(qvtest::ExtractImage(win::burn::ImageHostPath(L'F'), l_extracted.Path()));
        EXPECT_EQ(
            qvtest::TreeDifferences(l_pc.Machine().HostPath(L"C:\\Temp\\qvn1"), l_extracted.Path()),
            std::vector<std::string>());
        wchar_t l_szLabel[40] = {};
        ASSERT_TRUE(win::GetVolumeInformation(L"F:\\", l_szLabel, 40, nullptr, nullptr, nullptr,
                                              nullptr, 0));
        EXPECT_STREQ(l_szLabel, L"T50123");
    }
}

TEST(BurnBackEnds, ANameTheDiscCannotHoldFailsTheBurnByNameBeforeTheDiscIsSpent) {
    for (const BackEnd& c : kBackEnds) {
        SCOPED_TRACE(c.name);
        BackEndMachine l_pc(c);
        l_pc.Stage(L"a.txt", "a");
        l_pc.Stage(L"Linie 4\\Rezept;2.ini", "[Rezept]\r\n");
        std::shared_ptr<burn::BurnerInterface> l_pBurner = l_pc.MakeBurner();
        qvtest::ScriptedBoxes l_boxes;
        // The Nero burner offers to retry its failed burn; IMAPI2 fails at once.
        if (!c.imapi) l_boxes.Expect(L"Rezept;2.ini", win::IDCANCEL);
        const std::string l_strThrown = qvtest::BurnFailure(*l_pBurner);
        EXPECT_FALSE(l_strThrown.empty());
        const std::wstring l_strShown =
            c.imapi ? win::text::AnsiToWide(l_strThrown) : l_boxes.Handler()->Shown().at(0).strText;
        EXPECT_NE(l_strShown.find(L"Rezept;2.ini"), std::wstring::npos)
            << win::text::WideToUtf8(l_strShown);
        EXPECT_NE(l_strShown.find(L"\";\""), std::wstring::npos)
            << win::text::WideToUtf8(l_strShown);
        EXPECT_TRUE(BackEndMachine::DiscIsBlank());
    }
}

TEST(BurnBackEnds, ACancelDuringTheWriteStopsItAndTheRecorderServesTheNextBurn) {
    for (const BackEnd& c : kBackEnds) {
        SCOPED_TRACE(c.name);
        // A recorder that takes four seconds for the file: the cancel comes long before.
        BackEndMachine l_pc(c, "WriteRate=2097152\n");
        l_pc.Stage(L"Gro\u00dfe Datei.bin", Patterned(8 * 1024 * 1024));
        std::shared_ptr<burn::BurnerInterface> l_pBurner = l_pc.MakeBurner();
        std::atomic<bool> l_bStop{false}, l_bCancelled{false};
        // The save's monitor thread: it cancels once the data are being written.
        std::thread l_monitor([&] {
            while (!l_bStop) {
                if (l_pBurner->IsBusy() &&
                    l_pBurner->GetMessages().find(c.writing) != std::wstring::npos) {
                    l_pBurner->Cancel();
                    l_bCancelled = true;
                    return;
                }
                std::this_thread::yield();
            }
        });
        const std::string l_strThrown = qvtest::BurnFailure(*l_pBurner);
        l_bStop = true;
        l_monitor.join();
        ASSERT_TRUE(l_bCancelled) << l_strThrown;
        EXPECT_EQ(l_strThrown, "Canceled!");
        EXPECT_FALSE(l_pBurner->IsBusy());
        // The write stopped part way: the disc holds less than the file.
        std::error_code l_ec;
        EXPECT_LT(std::filesystem::file_size(win::burn::ImageHostPath(L'F'), l_ec),
                  8u * 1024 * 1024);
        EXPECT_FALSE(l_pc.Machine().Exists(L"F:\\Gro\u00dfe Datei.bin"));

        // A fresh disc in the same recorder takes the next burn.
        ASSERT_EQ(win::burn::InsertMedia(L'F', win::burn::MediaKind::DvdPlusR), 0u);
        std::filesystem::remove(l_pc.Machine().HostPath(L"C:\\Temp\\qvn1\\Gro\u00dfe Datei.bin"));
        l_pc.Stage(L"a.txt", "a");
        std::shared_ptr<burn::BurnerInterface> l_pNext = l_pc.MakeBurner();
        qvtest::ScriptedBoxes l_boxes; // the next burn asks nothing
        EXPECT_EQ(qvtest::BurnFailure(*l_pNext), "");
        EXPECT_EQ(l_pc.Machine().ReadFile(L"F:\\a.txt"), "a");
    }
}

} // namespace
