#include "foundation/log/LoggerStream.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/Logging.h"
#include "foundation/treecopier/TestSeam.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using qvfile::GFile;
using qvfile::TreeCopier;
using Files = std::set<std::string>;

namespace {

const wchar_t* const kDevice = L"Ftp://plc:s3cret@10.10.10.1";

void Put(const std::string& p_strPath, const std::string& p_strBytes) {
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary) << p_strBytes;
}

std::string Get(const std::string& p_strPath) {
    std::ifstream l_in(p_strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(l_in), {});
}

time_t HostTime(const std::string& p_strHost) {
    struct stat l_st;
    return ::stat(p_strHost.c_str(), &l_st) == 0 ? l_st.st_mtime : 0;
}

// Copies one file into a folder and waits: the copy's error message, empty when it worked.
std::string CopyOneFile(const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    GFile l_file;
    if (!l_file.Set(p_strFrom) || !l_file.Copy(p_strTo))
        return "not started: " + win::text::WideToUtf8(l_file.GetErrorMessage());
    if (!qvtest::WaitForCopy(l_file)) return "never ended";
    return l_file.GetErrorOccured() ? win::text::WideToUtf8(l_file.GetErrorMessage()) : "";
}

qvtest::FtpPeer::Options Mode(bool p_bListOnly) {
    qvtest::FtpPeer::Options l_options;
    l_options.bListOnly = p_bListOnly;
    return l_options;
}

// Every test of the table runs against the full peer and against one that speaks only LIST
// (no MLSD, no MFMT), as many servers in the field do.
class FtpCopy : public ::testing::TestWithParam<bool> {
protected:
    FtpCopy() : m_peer(m_site.Path() + "/site", "plc", "s3cret", Mode(GetParam())) {
        m.Reconfigure(m_peer.NetworkIni("10.10.10.1"));
        Put(Site("Param/machine.cfg"), "speed=120");
        Put(Site("Param/Recipes/r1.rcp"), "recipe");
        Put(Site("Param/Recipes/r2.rcp"), std::string(300000, 'r'));
        std::filesystem::create_directories(Site("Param/Empty"));
        struct timespec l_times[2] = {{1500000000, 0}, {1500000000, 0}};
        ::utimensat(AT_FDCWD, Site("Param/machine.cfg").c_str(), l_times, 0);
    }
    std::string Site(const std::string& p_strRel) const {
        return m_site.Path() + "/site/" + p_strRel;
    }
    static std::wstring Url(const std::wstring& p_strPath) { return kDevice + p_strPath; }

    qvtest::TempDir m_site;
    qvtest::FtpPeer m_peer;
    qvtest::TestMachine m;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Servers, FtpCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p_info) {
                             return p_info.param ? "ListOnly" : "Full";
                         });

TEST_P(FtpCopy, ATreeIsDownloadedOverOneLogon) {
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(Url(L"/Param"))) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(l_tree.GetNumberOfFiles(), 3);
    EXPECT_EQ(l_tree.GetIdxedFilename(0), Url(L"/Param/machine.cfg"));
    EXPECT_EQ(l_tree.GetSize(), 9u + 6 + 300000);
    ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\PLC1\\Param"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    ASSERT_FALSE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\Backup\\PLC1\\Param")),
              (Files{"machine.cfg", "Recipes/r1.rcp", "Recipes/r2.rcp"}));
    EXPECT_TRUE(std::filesystem::is_directory(m.HostPath(L"D:\\Backup\\PLC1\\Param\\Empty")));
    EXPECT_EQ(m.ReadFile(L"D:\\Backup\\PLC1\\Param\\Recipes\\r2.rcp"), std::string(300000, 'r'));
    struct stat l_st;
    ASSERT_EQ(::stat(m.HostPath(L"D:\\Backup\\PLC1\\Param\\machine.cfg").c_str(), &l_st), 0);
    EXPECT_EQ(l_st.st_mtime, 1500000000);
    EXPECT_EQ(m_peer.Logons(), 1);
}

TEST_P(FtpCopy, ATreeIsUploadedWithItsFoldersOverOneLogon) {
    m.WriteFile(L"C:\\Data\\a.dat", "alpha");
    m.WriteFile(L"C:\\Data\\Sub\\b.dat", "bravo");
    m.MakeDir(L"C:\\Data\\Sub\\Empty");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Data"));
    ASSERT_TRUE(l_tree.Copy(Url(L"/Restore/Data/")));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    ASSERT_FALSE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(qvtest::FilesBelow(Site("Restore/Data")), (Files{"a.dat", "Sub/b.dat"}));
    EXPECT_EQ(Get(Site("Restore/Data/Sub/b.dat")), "bravo");
    EXPECT_TRUE(std::filesystem::is_directory(Site("Restore/Data/Sub/Empty")));
    EXPECT_EQ(m_peer.Logons(), 1);
}

TEST_P(FtpCopy, AFileGoesBothWaysAndItsTimeIsRead) {
    GFile l_down;
    ASSERT_TRUE(l_down.Set(Url(L"/Param/machine.cfg")));
    EXPECT_EQ(l_down.GetTime(), (1500000000ULL + 11644473600ULL) * 10000000ULL);
    ASSERT_TRUE(l_down.Copy(L"C:\\Temp\\qvn1"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_down));
    ASSERT_FALSE(l_down.GetErrorOccured()) << win::text::WideToUtf8(l_down.GetErrorMessage());
    EXPECT_EQ(m.ReadFile(L"C:\\Temp\\qvn1\\machine.cfg"), "speed=120");

    m.WriteFile(L"C:\\Data\\new.cfg", "speed=90");
    ASSERT_EQ(CopyOneFile(L"C:\\Data\\new.cfg", Url(L"/Param/")), "");
    EXPECT_EQ(Get(Site("Param/new.cfg")), "speed=90");
}

TEST_P(FtpCopy, PathExistsReachesFtpAddressesThroughTheCopyLibrary) {
    EXPECT_TRUE(PathExists(Url(L"/Param/machine.cfg")));
    EXPECT_TRUE(PathExists(Url(L"/Param/Recipes")));
    EXPECT_FALSE(PathExists(Url(L"/Param/missing.cfg")));
}

struct FailCase {
    const wchar_t* address;
    const wchar_t* messagePart;
};
const FailCase kFailures[] = {
    {L"Ftp://plc:wrong@10.10.10.1/Param", L"(12015)"}, // refused logon
    {L"Ftp://plc:s3cret@10.10.10.1/NoSuchFolder", L"NoSuchFolder"},
    {L"Ftp://plc:s3cret@10.10.10.9/Param", L"10.10.10.9 cannot be reached"}, // not mapped
};

TEST_P(FtpCopy, RefusedLogonMissingFolderAndUnknownAddressFailSetWithoutThePassword) {
    for (const auto& c : kFailures) {
        TreeCopier l_tree;
        EXPECT_FALSE(l_tree.Set(c.address));
        const std::wstring l_strMessage = l_tree.GetErrorMessage();
        EXPECT_NE(l_strMessage.find(c.messagePart), std::wstring::npos)
            << win::text::WideToUtf8(l_strMessage);
        EXPECT_EQ(l_strMessage.find(L"s3cret"), std::wstring::npos);
        EXPECT_EQ(l_strMessage.find(L"wrong"), std::wstring::npos);
        GFile l_file;
        EXPECT_FALSE(l_file.Set(std::wstring(c.address) + L"/machine.cfg"));
    }
}

TEST_P(FtpCopy, NamesThatCouldLeaveTheTargetAreRefused) {
    Put(Site("Evil/..\\escape.txt"), "x");
    Put(Site("Evil/C:boot.ini"), "x");
    Put(Site("Evil/good.txt"), "good");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(Url(L"/Evil")));
    EXPECT_EQ(l_tree.GetNumberOfFiles(), 1);
    ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\Evil"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_TRUE(l_tree.GetErrorOccured());
    EXPECT_EQ(m.ReadFile(L"D:\\Backup\\Evil\\good.txt"), "good");
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\")), (Files{"Backup/Evil/good.txt"}));
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"C:\\")), Files{});
}

TEST_P(FtpCopy, ADownloadMakesNoDeviceNames) {
    Put(Site("Dev/aux.c"), "device");
    Put(Site("Dev/Nul"), "device");
    Put(Site("Dev/good.txt"), "good");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(Url(L"/Dev")));
    ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\Dev"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_TRUE(l_tree.GetErrorOccured());
    EXPECT_EQ(l_tree.GetErrorCode(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_NE(l_tree.GetErrorMessage().find(L"2 files could not be copied"), std::wstring::npos)
        << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\")), (Files{"Backup/Dev/good.txt"}));
}

TEST(FtpServerLoss, TheServerGoingAwayEndsTheCopyWithAnError) {
    qvtest::TempDir l_site;
    for (int l_i = 0; l_i < 8; ++l_i)
        Put(l_site.Path() + "/site/Big/f" + std::to_string(l_i), std::string(1u << 20, 'b'));
    // The data stop in the middle of the second file.
    qvtest::FtpPeer::Options l_options;
    l_options.nHoldAfterBytes = 3u << 19;
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret", l_options);
    qvtest::TestMachine m(l_peer.NetworkIni("10.10.10.1"));
    // The second file replaces one the folder has: it stays as it was.
    m.WriteFile(L"D:\\Big\\f1", "old");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(std::wstring(kDevice) + L"/Big"));
    ASSERT_TRUE(l_tree.Copy(L"D:\\Big"));
    // Once the first file is in, the server goes.
    ASSERT_TRUE(
        qvtest::WaitFor([&] { return m.Exists(L"D:\\Big\\f0") || l_tree.GetCopyComplete(); }));
    ASSERT_FALSE(l_tree.GetCopyComplete()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    l_peer.Kill();
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_TRUE(l_tree.GetErrorOccured());
    EXPECT_EQ(m.ReadFile(L"D:\\Big\\f1"), "old");
    for (const auto& l_strFile : qvtest::FilesBelow(m.HostPath(L"D:\\Big"))) {
        if (l_strFile == "f1") continue;
        EXPECT_EQ(std::filesystem::file_size(m.HostPath(L"D:\\Big") + "/" + l_strFile), 1u << 20)
            << l_strFile << " is left half-written";
    }
    EXPECT_LT(qvtest::FilesBelow(m.HostPath(L"D:\\Big")).size(), 8u);
    // The copy ends at the loss instead of trying every further file.
    EXPECT_EQ(l_tree.GetErrorMessage().find(L"files could not be copied"), std::wstring::npos)
        << win::text::WideToUtf8(l_tree.GetErrorMessage());
}

TEST(FtpServerLoss, AServerThatCannotBeReachedEndsTheCopyAtOnce) {
    qvtest::TempDir l_site;
    for (int l_i = 0; l_i < 4; ++l_i)
        Put(l_site.Path() + "/site/Param/f" + std::to_string(l_i), "data");
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret");
    // What the network is once the tree has been listed.
    struct Case {
        const char* pszNetwork;
        const wchar_t* pszCode;
    };
    const Case kCases[] = {
        {"[Ping]\n10.10.10.1=answer 1\n", L"(10061)"}, // answers pings, no FTP port
        {"[Network]\n10.10.10.1:21=drop\n", L"(10060)"},
        {"", L"(10065)"}, // the address is gone
    };
    for (const Case& l_c : kCases) {
        SCOPED_TRACE(l_c.pszNetwork);
        qvtest::TestMachine m(l_peer.NetworkIni("10.10.10.1"));
        TreeCopier l_tree;
        l_tree.SetCopyOptions(qvfile::GFileOperationClass::DefaultOptions); // skips failed files
        ASSERT_TRUE(l_tree.Set(std::wstring(kDevice) + L"/Param"));
        ASSERT_EQ(l_tree.GetNumberOfFiles(), 4);
        m.Reconfigure(l_c.pszNetwork);
        ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\Param"));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        EXPECT_TRUE(l_tree.GetErrorOccured());
        // One failure ends it, with the reason, not one failure per file.
        const std::wstring l_strMessage = l_tree.GetErrorMessage();
        EXPECT_NE(l_strMessage.find(L"The address 10.10.10.1 cannot be reached."),
                  std::wstring::npos)
            << win::text::WideToUtf8(l_strMessage);
        EXPECT_NE(l_strMessage.find(l_c.pszCode), std::wstring::npos)
            << win::text::WideToUtf8(l_strMessage);
        EXPECT_EQ(l_strMessage.find(L"files could not be copied"), std::wstring::npos)
            << win::text::WideToUtf8(l_strMessage);
        EXPECT_EQ(l_strMessage.find(L"s3cret"), std::wstring::npos);
        EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\")), Files{});
        // A new object finds the same at once.
        TreeCopier l_again;
        EXPECT_FALSE(l_again.Set(std::wstring(kDevice) + L"/Param"));
        EXPECT_NE(l_again.GetErrorMessage().find(L"cannot be reached."), std::wstring::npos)
            << win::text::WideToUtf8(l_again.GetErrorMessage());
    }
}

TEST_P(FtpCopy, AFolderIsDeletedButTheServersRootIsNot) {
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(Url(L"/Param")));
    EXPECT_TRUE(l_tree.Delete()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_FALSE(std::filesystem::exists(Site("Param")));
    Put(Site("keep.txt"), "k");
    TreeCopier l_root;
    l_root.Set(Url(L"/"));
    EXPECT_FALSE(l_root.Delete());
    EXPECT_TRUE(std::filesystem::exists(Site("keep.txt")));
}

TEST_P(FtpCopy, FolderTestsAndFolderCreationReachTheServer) {
    EXPECT_TRUE(TreeCopier::FolderExists(Url(L"/Param/Recipes")));
    EXPECT_FALSE(TreeCopier::FolderExists(Url(L"/Param/machine.cfg")));
    EXPECT_TRUE(TreeCopier::CreateDirectoryWithPath(Url(L"/New/Deep/Er")));
    EXPECT_TRUE(std::filesystem::is_directory(Site("New/Deep/Er")));
}

TEST_P(FtpCopy, LinesReachTheProgramsLogWithoutThePassword) {
    auto l_pStream = dbg::LoggerStream::Create(L"copytest.log", dbg::LoggerStream::kDefaultMaxSize);
    qvfile::SetLoggerStream(l_pStream);
    qvfile::SetLogLevel(3);
    TreeCopier l_refused;
    l_refused.Set(L"Ftp://plc:wrong@10.10.10.1/Param");
    GFile l_file;
    ASSERT_TRUE(l_file.Set(Url(L"/Param/machine.cfg")));
    ASSERT_TRUE(l_file.Copy(L"F:\\Disc")); // a CD-ROM drive: the copy fails
    ASSERT_TRUE(qvtest::WaitForCopy(l_file));
    qvfile::SetLoggerStream(nullptr);
    qvfile::SetLogLevel(0);
    const std::string l_strLog = m.ReadFile(L"C:\\Temp\\copytest.log");
    EXPECT_NE(l_strLog.find("530"), std::string::npos) << l_strLog;
    EXPECT_NE(l_strLog.find(" ** qvfile::GAbstractFile::SetError  line: "), std::string::npos);
    EXPECT_NE(l_strLog.find("F:\\Disc"), std::string::npos);
    EXPECT_EQ(l_strLog.find("wrong"), std::string::npos);
    EXPECT_EQ(l_strLog.find("s3cret"), std::string::npos);
}

TEST(FtpServerLoss, DeletingTheObjectStopsATransferInTheMiddle) {
    qvtest::TempDir l_site;
    Put(l_site.Path() + "/site/Big/image.bin", std::string(8u << 20, 'b'));
    // The data stop after 1 MiB of the 8.
    qvtest::FtpPeer::Options l_options;
    l_options.nHoldAfterBytes = 1u << 20;
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret", l_options);
    qvtest::TestMachine m(l_peer.NetworkIni("10.10.10.1"));
    auto l_pFile = std::make_unique<GFile>();
    ASSERT_TRUE(l_pFile->Set(std::wstring(kDevice) + L"/Big/image.bin"));
    ASSERT_TRUE(l_pFile->Copy(L"D:\\Big"));
    ASSERT_TRUE(qvtest::WaitFor(
        [&] { return l_pFile->GetProgressInPercent() > 0 || l_pFile->GetCopyComplete(); }));
    ASSERT_FALSE(l_pFile->GetCopyComplete()) << win::text::WideToUtf8(l_pFile->GetErrorMessage());
    l_pFile.reset(); // stops the transfer and joins the worker at once
    EXPECT_FALSE(m.Exists(L"D:\\Big\\image.bin"));
}

TEST_P(FtpCopy, DotFilesAndNamesWithLeadingBlanksComeBack) {
    Put(Site("Param/.hidden"), "dot");
    Put(Site("Param/ lead.cfg"), "blank");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(Url(L"/Param")));
    ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\Param"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    ASSERT_FALSE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(m.ReadFile(L"D:\\Backup\\Param\\.hidden"), "dot");
    EXPECT_EQ(m.ReadFile(L"D:\\Backup\\Param\\ lead.cfg"), "blank");
}

TEST_P(FtpCopy, AnUploadReplacesAFileInOneStepAndKeepsItsTime) {
    m.WriteFile(L"C:\\Data\\machine.cfg", "speed=90");
    struct timespec l_times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m.HostPath(L"C:\\Data\\machine.cfg").c_str(), l_times, 0), 0);
    ASSERT_EQ(CopyOneFile(L"C:\\Data\\machine.cfg", Url(L"/Param/")), "");
    EXPECT_EQ(Get(Site("Param/machine.cfg")), "speed=90");
    EXPECT_EQ(HostTime(Site("Param/machine.cfg")), 1600000000);
    EXPECT_EQ(qvtest::FilesBelow(Site("Param")),
              (Files{"Recipes/r1.rcp", "Recipes/r2.rcp", "machine.cfg"}));
}

TEST_P(FtpCopy, AnUploadCutOffLeavesTheOldFileAndTheNextCopyRemovesWhatItLeft) {
    m.WriteFile(L"C:\\Data\\r2.rcp", std::string(8u << 20, 'n'));
    // The server goes in the middle of the upload.
    qvfile::seam::SetHook([&](qvfile::seam::Point p_point, unsigned long long p_n) {
        if (p_point == qvfile::seam::Point::Bytes && p_n > (1u << 20)) m_peer.Kill();
    });
    GFile l_up;
    ASSERT_TRUE(l_up.Set(L"C:\\Data\\r2.rcp"));
    ASSERT_TRUE(l_up.Copy(Url(L"/Param/Recipes/")));
    ASSERT_TRUE(qvtest::WaitForCopy(l_up));
    qvfile::seam::SetHook(nullptr);
    EXPECT_TRUE(l_up.GetErrorOccured());
    EXPECT_EQ(Get(Site("Param/Recipes/r2.rcp")), std::string(300000, 'r'));
    // The part the server took lies under another name, which a listing does not show.
    EXPECT_EQ(qvtest::FilesBelow(Site("Param/Recipes")).size(), 3u);

    qvtest::FtpPeer l_again(m_site.Path() + "/site", "plc", "s3cret", Mode(GetParam()));
    m.Reconfigure(l_again.NetworkIni("10.10.10.1"));
    TreeCopier l_listing;
    ASSERT_TRUE(l_listing.Set(Url(L"/Param/Recipes")));
    EXPECT_EQ(l_listing.GetNumberOfFiles(), 2);
    m.WriteFile(L"C:\\Data\\r3.rcp", "three");
    ASSERT_EQ(CopyOneFile(L"C:\\Data\\r3.rcp", Url(L"/Param/Recipes/")), "");
    EXPECT_EQ(qvtest::FilesBelow(Site("Param/Recipes")), (Files{"r1.rcp", "r2.rcp", "r3.rcp"}));
}

TEST_P(FtpCopy, AMissingTargetFolderIsPathNotFoundWithoutTheCreateOption) {
    m.WriteFile(L"C:\\Data\\a.dat", "a");
    GFile l_up;
    l_up.SetCopyOptions(static_cast<qvfile::GFileOperationClass::CopyOptions>(
        qvfile::GFileOperationClass::Overwrite | qvfile::GFileOperationClass::ContinueOnError));
    ASSERT_TRUE(l_up.Set(L"C:\\Data\\a.dat"));
    ASSERT_TRUE(l_up.Copy(Url(L"/NoSuch/Deeper/")));
    ASSERT_TRUE(qvtest::WaitForCopy(l_up));
    EXPECT_TRUE(l_up.GetErrorOccured());
    EXPECT_NE(l_up.GetErrorMessage().find(L"(3)"), std::wstring::npos)
        << win::text::WideToUtf8(l_up.GetErrorMessage());
    EXPECT_FALSE(std::filesystem::exists(Site("NoSuch")));
}

TEST_P(FtpCopy, AServerThatStopsAnsweringFailsWithinTheCopyObjectsTimeout) {
    m_peer.Freeze();
    const auto l_start = std::chrono::steady_clock::now();
    TreeCopier l_tree;
    l_tree.SetTimeout(1);
    EXPECT_FALSE(l_tree.Set(Url(L"/Param")));
    EXPECT_LT(std::chrono::steady_clock::now() - l_start, std::chrono::seconds(15));
    EXPECT_NE(l_tree.GetErrorMessage().find(L"(12002)"), std::wstring::npos)
        << win::text::WideToUtf8(l_tree.GetErrorMessage());
}
