// Whatever stops a save over an existing backup (a full drive, Abort, a cancel, a lost FTP
// server, a refused registry save, the process killed), the previous backup survives whole,
// and nothing half-written lies under a file's name. A restore that fails in the middle of a
// file leaves that file as it was.

#include "backup/QVBackup.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/treecopier/TempNames.h"
#include "foundation/treecopier/TestSeam.h"
#include "tests/backup/job/JobFakes.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;
using Job = qvtest::TestJob<>;
using Files = std::map<std::string, std::string>; // host path below a folder -> bytes
using qvfile::seam::Point;

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE";
constexpr const wchar_t* kSection = L"D:\\Backup\\Line\\";
constexpr const wchar_t* kDevice = L"Ftp://plc:s3cret@10.10.10.1/";

// Every file below the host folder, hidden and temporary names included.
Files Snapshot(const std::string& p_strHost) {
    Files l_files;
    std::error_code l_ec;
    for (auto l_it = stdfs::recursive_directory_iterator(p_strHost, l_ec);
         !l_ec && l_it != stdfs::recursive_directory_iterator(); l_it.increment(l_ec)) {
        const std::string l_strRel = stdfs::relative(l_it->path(), p_strHost).string();
        if (l_it->is_directory()) {
            l_files[l_strRel + "/"] = "";
            continue;
        }
        std::ifstream l_in(l_it->path(), std::ios::binary);
        l_files[l_strRel] = std::string(std::istreambuf_iterator<char>(l_in), {});
    }
    return l_files;
}

void PutSite(const std::string& p_strPath, const std::string& p_strBytes) {
    stdfs::create_directories(stdfs::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary) << p_strBytes;
}

// A machine with a backup on D:\Backup: a folder and a file of C:, a folder of an FTP device,
// a file saved as a whole into the info folder, and a registry key.
class Scenario {
public:
    Scenario()
        : m_peer(m_site.Path() + "/site", "plc", "s3cret"),
          m_machine(m_peer.NetworkIni("10.10.10.1")) {
        InitSettingsPaths();
        Change('1');
    }

    // Another state of the machine and the device, marked by p_c.
    void Change(char p_c) {
        m_machine.WriteFile(L"C:\\Data\\a.dat", std::string("A") + p_c);
        m_machine.WriteFile(L"C:\\Data\\big.bin", std::string(1u << 20, p_c));
        m_machine.WriteFile(L"C:\\Cfg\\m.ini", std::string("M") + p_c);
        m_machine.WriteFile(L"C:\\Cfg\\Computer.xml", std::string("<x") + p_c + "/>");
        PutSite(Site("Param/machine.cfg"), std::string("P") + p_c);
        PutSite(Site("Param/image.bin"), std::string(1u << 20, p_c));
        EXPECT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu", L"Mode", std::wstring(1, p_c)));
    }

    void Queue(Job& p_job) {
        p_job.ftpLookup = [](QVFileListEntry& p_entry) {
            p_entry.strURL = kDevice + p_entry.strFilename;
        };
        p_job.bFakeRegistry = false;
        p_job.AddFile(L"C:\\Data", kSection, L"", 1);
        p_job.AddFile(L"Param", kSection, L"PLC1", 0x41);
        p_job.AddFile(L"C:\\Cfg\\m.ini", kSection, L"", 1);
        p_job.AddFile(L"C:\\Cfg\\Computer.xml", L"D:\\Backup\\Info\\", L"", 0x19);
        p_job.AddRegEntry(kRoot, L"SOFTWARE\\Visu", L"Line", kSection);
    }

    QVBackup::RunResult Save() {
        Job l_job;
        Queue(l_job);
        return l_job.SaveAll();
    }

    // machine.ini for a run, the device's address with it.
    void Reconfigure(const std::string& p_strIni) {
        m_machine.Reconfigure(m_peer.NetworkIni("10.10.10.1") + p_strIni);
        InitSettingsPaths();
    }

    std::string Site(const std::string& p_strRel) const {
        return m_site.Path() + "/site/" + p_strRel;
    }
    Files Backup() const { return Snapshot(m_machine.HostPath(L"D:\\Backup")); }

    qvtest::TempDir m_site;
    qvtest::FtpPeer m_peer;
    qvtest::TestMachine m_machine;
};

enum class Stop { None, CancelInFirst, CancelInLast, LoseServer, HoldSource };

struct FailurePoint {
    const char* name;
    bool bRestore;
    const char* ini; // machine.ini of the failing run
    Stop stop;
    std::vector<std::pair<const wchar_t*, int>> boxes;
};

} // namespace

TEST(SafeSave, EveryFailurePointLeavesThePreviousBackupWhole) {
    const FailurePoint l_points[] = {
        {"disk full in the middle of a large file",
         false,
         "[Drive D]\nFreeBytes=524288\n",
         Stop::None,
         {{L"KBytes are needed!", win::IDCONTINUE}, {L"(112)", win::IDABORT}}},
        {"a full drive ignored",
         false,
         "[Drive D]\nFreeBytes=524288\n",
         Stop::None,
         {{L"KBytes are needed!", win::IDCONTINUE}, {L"(112)", win::IDIGNORE}}},
        {"Abort at the error question",
         false,
         "",
         Stop::HoldSource,
         {{L"m.ini\r\n", win::IDABORT}}},
        {"cancel during the first entry", false, "", Stop::CancelInFirst, {}},
        {"cancel during the last entry", false, "", Stop::CancelInLast, {}},
        {"the FTP server lost during the download",
         false,
         "",
         Stop::LoseServer,
         {{L"Param", win::IDABORT}}},
        {"the registry save refused",
         false,
         "[Privileges]\nWithheld=SeBackupPrivilege\n",
         Stop::None,
         {}},
        {"a restore's drive full in the middle of a file",
         true,
         "[Drive C]\nFreeBytes=524288\n",
         Stop::None,
         {{L"(112)", win::IDABORT}}},
        {"the FTP server lost during a restore's upload",
         true,
         "",
         Stop::LoseServer,
         {{L"Param", win::IDABORT}}},
    };
    for (const FailurePoint& c : l_points) {
        SCOPED_TRACE(c.name);
        Scenario l_scenario;
        // The previous backup, and the order its objects are copied in.
        std::vector<std::wstring> l_order;
        {
            Job l_job;
            l_scenario.Queue(l_job);
            qvfile::seam::SetHook([&](Point p_point, unsigned long long) {
                const std::wstring l_strStatus = l_job.GetStatus();
                if (p_point == Point::File && (l_order.empty() || l_order.back() != l_strStatus))
                    l_order.push_back(l_strStatus);
            });
            qvtest::ScriptedBoxes l_boxes;
            ASSERT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
            qvfile::seam::SetHook(nullptr);
        }
        ASSERT_GE(l_order.size(), 3u);
        const Files l_before = l_scenario.Backup();
        l_scenario.Change(c.bRestore ? '9' : '2');
        l_scenario.Reconfigure(c.ini);
        const std::string l_strBigBefore = l_scenario.m_machine.ReadFile(L"C:\\Data\\big.bin");
        const Files l_siteBefore = Snapshot(l_scenario.Site("Param"));

        Job l_job;
        l_scenario.Queue(l_job);
        win::HANDLE l_hHeld = win::INVALID_HANDLE_VALUE;
        if (c.stop == Stop::HoldSource)
            l_hHeld = win::CreateFile(L"C:\\Cfg\\m.ini", win::GENERIC_READ, 0, nullptr,
                                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
        qvfile::seam::SetHook([&](Point p_point, unsigned long long) {
            if (p_point != Point::Bytes) return;
            const std::wstring l_strStatus = l_job.GetStatus();
            if ((c.stop == Stop::CancelInFirst && l_strStatus == l_order.front()) ||
                (c.stop == Stop::CancelInLast && l_strStatus == l_order.back()))
                l_job.SetCancel(true);
            if (c.stop == Stop::LoseServer && l_strStatus.find(L"Param") != std::wstring::npos)
                l_scenario.m_peer.Kill();
        });
        qvtest::ScriptedBoxes l_boxes;
        for (const auto& l_box : c.boxes) l_boxes.Expect(l_box.first, l_box.second);
        const QVBackup::RunResult l_result = c.bRestore ? l_job.RestoreAll() : l_job.SaveAll();
        qvfile::seam::SetHook(nullptr);
        if (l_hHeld != win::INVALID_HANDLE_VALUE) win::CloseHandle(l_hHeld);

        EXPECT_EQ(l_result, QVBackup::RunResult::Failed);
        EXPECT_EQ(l_scenario.Backup(), l_before);
        if (!c.bRestore) continue;
        // The machine's file and the device's, where the restore failed, are as they were.
        if (c.stop == Stop::LoseServer) {
            EXPECT_EQ(Snapshot(l_scenario.Site("Param"))["image.bin"],
                      l_siteBefore.at("image.bin"));
        } else {
            EXPECT_EQ(l_scenario.m_machine.ReadFile(L"C:\\Data\\big.bin"), l_strBigBefore);
            EXPECT_EQ(Snapshot(l_scenario.m_machine.HostPath(L"C:\\Data")).size(), 2u);
        }
    }
}

struct KillPoint {
    const char* name;
    Point point;
    bool bThenRestore;
};

TEST(SafeSave, AKilledSaveIsWholeAgainAfterTheNextSaveOrRestore) {
    const KillPoint l_points[] = {
        {"killed in the middle of the copy, then a save", Point::Bytes, false},
        {"killed between the swap's renames, then a save", Point::Swap, false},
        {"killed between the swap's renames, then a restore", Point::Swap, true},
    };
    for (const KillPoint& c : l_points) {
        SCOPED_TRACE(c.name);
        Scenario l_scenario;
        {
            qvtest::ScriptedBoxes l_boxes;
            ASSERT_EQ(l_scenario.Save(), QVBackup::RunResult::Complete);
        }
        const Files l_before = l_scenario.Backup();
        l_scenario.Change('2');
        pid_t l_pid = ::fork();
        ASSERT_GE(l_pid, 0);
        if (l_pid == 0) {
            qvfile::seam::SetHook([&](Point p_point, unsigned long long p_n) {
                if (p_point == c.point && (p_point != Point::Bytes || p_n > (1u << 19)))
                    ::kill(::getpid(), SIGKILL);
            });
            qvtest::ScriptedBoxes l_boxes;
            (void)l_scenario.Save();
            ::_exit(0);
        }
        int l_nStatus = 0;
        ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
        ASSERT_TRUE(WIFSIGNALED(l_nStatus));
        const Files l_left = l_scenario.Backup();
        if (c.point == Point::Bytes) {
            // The previous backup is there as it was, the build beside it.
            for (const auto& l_file : l_before) EXPECT_EQ(l_left.at(l_file.first), l_file.second);
        } else {
            // One folder is out of the way, its replacement not yet in its place.
            EXPECT_TRUE(l_left.count(win::text::WideToUtf8(qvfile::SwapJournalName()) + "/"));
        }

        qvtest::ScriptedBoxes l_boxes;
        if (c.bThenRestore) {
            l_scenario.Change('9');
            Job l_restore;
            l_scenario.Queue(l_restore);
            ASSERT_EQ(l_restore.RestoreAll(), QVBackup::RunResult::Complete);
            // The save the kill stopped had its backup complete: it is the one restored.
            EXPECT_EQ(l_scenario.m_machine.ReadFile(L"C:\\Data\\a.dat"), "A2");
            EXPECT_EQ(l_scenario.m_machine.ReadFile(L"C:\\Cfg\\Computer.xml"), "<x2/>");
            std::wstring l_strMode;
            EXPECT_TRUE(RegReadString(kRoot, L"SOFTWARE\\Visu", L"Mode", l_strMode));
            EXPECT_EQ(l_strMode, L"2");
        } else {
            l_scenario.Change('3');
            ASSERT_EQ(l_scenario.Save(), QVBackup::RunResult::Complete);
            EXPECT_EQ(l_scenario.m_machine.ReadFile(L"D:\\Backup\\Line\\Data\\a.dat"), "A3");
            EXPECT_EQ(l_scenario.m_machine.ReadFile(L"D:\\Backup\\Info\\Computer.xml"), "<x3/>");
        }
        // Nothing of the stopped run is left: the backup has the layout of the first one.
        Files l_after = l_scenario.Backup();
        EXPECT_EQ(l_after.size(), l_before.size());
        for (const auto& l_file : l_after)
            EXPECT_EQ(l_before.count(l_file.first), 1u) << l_file.first;
    }
}

TEST(SafeSave, ADriveRootTargetSwapsEachFolderItWritesDirectlyBelowIt) {
    qvtest::TestMachine l_machine;
    InitSettingsPaths();
    l_machine.WriteFile(L"C:\\Data\\a.dat", "new");
    l_machine.WriteFile(L"C:\\top.ini", "new top");
    l_machine.WriteFile(L"E:\\Data\\a.dat", "old");
    l_machine.WriteFile(L"E:\\Data\\stale.dat", "from an older save");
    l_machine.WriteFile(L"E:\\top.ini", "old top");
    l_machine.WriteFile(L"E:\\Other\\keep.txt", "not the run's");
    auto l_queue = [](QVBackup& p_job) {
        p_job.AddFile(L"C:\\Data\\a.dat", L"E:\\", L"", 1);
        p_job.AddFile(L"C:\\top.ini", L"E:\\", L"", 1);
    };
    {
        // A failed run over the stick leaves it as it was.
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"(32)", win::IDABORT);
        win::HANDLE l_h = win::CreateFile(L"C:\\top.ini", win::GENERIC_READ, 0, nullptr,
                                          win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
        const Files l_before = Snapshot(l_machine.HostPath(L"E:\\"));
        QVBackup l_job;
        l_queue(l_job);
        EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
        win::CloseHandle(l_h);
        EXPECT_EQ(Snapshot(l_machine.HostPath(L"E:\\")), l_before);
    }
    qvtest::ScriptedBoxes l_boxes;
    QVBackup l_job;
    l_queue(l_job);
    ASSERT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(l_machine.ReadFile(L"E:\\Data\\a.dat"), "new");
    EXPECT_FALSE(l_machine.Exists(L"E:\\Data\\stale.dat")); // the folder is the new save's
    EXPECT_EQ(l_machine.ReadFile(L"E:\\top.ini"), "new top");
    EXPECT_EQ(l_machine.ReadFile(L"E:\\Other\\keep.txt"), "not the run's");
    EXPECT_EQ(Snapshot(l_machine.HostPath(L"E:\\")).size(), 5u); // 3 files, 2 folders
}
