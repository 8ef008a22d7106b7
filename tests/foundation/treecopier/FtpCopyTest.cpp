#include "foundation/log/LoggerStream.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/Logging.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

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

class FtpCopy : public ::testing::Test {
protected:
    FtpCopy() : m_peer(m_site.Path() + "/site", "plc", "s3cret") {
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

TEST_F(FtpCopy, ATreeIsDownloadedOverOneLogon) {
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

TEST_F(FtpCopy, ATreeIsUploadedWithItsFoldersOverOneLogon) {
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

TEST_F(FtpCopy, AFileGoesBothWaysAndItsTimeIsRead) {
    GFile l_down;
    ASSERT_TRUE(l_down.Set(Url(L"/Param/machine.cfg")));
    EXPECT_EQ(l_down.GetTime(), (1500000000ULL + 11644473600ULL) * 10000000ULL);
    ASSERT_TRUE(l_down.Copy(L"C:\\Temp\\qvn1"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_down));
    ASSERT_FALSE(l_down.GetErrorOccured()) << win::text::WideToUtf8(l_down.GetErrorMessage());
    EXPECT_EQ(m.ReadFile(L"C:\\Temp\\qvn1\\machine.cfg"), "speed=120");

    m.WriteFile(L"C:\\Data\\new.cfg", "speed=90");
    GFile l_up;
    ASSERT_TRUE(l_up.Set(L"C:\\Data\\new.cfg"));
    ASSERT_TRUE(l_up.Copy(Url(L"/Param/")));
    ASSERT_TRUE(qvtest::WaitForCopy(l_up));
    ASSERT_FALSE(l_up.GetErrorOccured()) << win::text::WideToUtf8(l_up.GetErrorMessage());
    EXPECT_EQ(Get(Site("Param/new.cfg")), "speed=90");
}

TEST_F(FtpCopy, PathExistsReachesFtpAddressesThroughTheCopyLibrary) {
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

TEST_F(FtpCopy, RefusedLogonMissingFolderAndUnknownAddressFailSetWithoutThePassword) {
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

TEST_F(FtpCopy, NamesThatCouldLeaveTheTargetAreRefused) {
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

TEST(FtpServerLoss, TheServerGoingAwayEndsTheCopyWithAnError) {
    qvtest::TempDir l_site;
    for (int l_i = 0; l_i < 8; ++l_i)
        Put(l_site.Path() + "/site/Big/f" + std::to_string(l_i), std::string(1u << 20, 'b'));
    // The data stop in the middle of the second file.
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret", 3u << 19);
    qvtest::TestMachine m(l_peer.NetworkIni("10.10.10.1"));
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
    for (const auto& l_strFile : qvtest::FilesBelow(m.HostPath(L"D:\\Big")))
        EXPECT_EQ(std::filesystem::file_size(m.HostPath(L"D:\\Big") + "/" + l_strFile), 1u << 20)
            << l_strFile << " is left half-written";
    EXPECT_LT(qvtest::FilesBelow(m.HostPath(L"D:\\Big")).size(), 8u);
    // The copy ends at the loss instead of trying every further file.
    EXPECT_EQ(l_tree.GetErrorMessage().find(L"files could not be copied"), std::wstring::npos)
        << win::text::WideToUtf8(l_tree.GetErrorMessage());
}

TEST_F(FtpCopy, AFolderIsDeletedButTheServersRootIsNot) {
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

TEST_F(FtpCopy, FolderTestsAndFolderCreationReachTheServer) {
    EXPECT_TRUE(TreeCopier::FolderExists(Url(L"/Param/Recipes")));
    EXPECT_FALSE(TreeCopier::FolderExists(Url(L"/Param/machine.cfg")));
    EXPECT_TRUE(TreeCopier::CreateDirectoryWithPath(Url(L"/New/Deep/Er")));
    EXPECT_TRUE(std::filesystem::is_directory(Site("New/Deep/Er")));
}

TEST_F(FtpCopy, LinesReachTheProgramsLogWithoutThePassword) {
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
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret", 1u << 20);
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
