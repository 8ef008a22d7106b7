// The FTP component against a real FTP server as a device of the component network: the
// device found at one of its addresses, the base folder below any login folder, and transfers
// into subfolders and back that always start from the base folder.

#include "components/QVComponentFTP.h"

#include "foundation/error/QVErrorInternal.h"
#include "tests/components/ftp/FtpDeviceMachine.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using Components::QVComponentFTP;
using qvtest::FtpDeviceMachine;

// Runs QVComponentFTP's connecting, transfers, deletes, renames and path handling against a test
// server, and checks the outcome in the server's host folder, on the test PC and in the log. Put
// lays out the server's files, the component moves them, and Get, ReadFile or NamesIn show what
// arrived. Connected sets the item name before it connects and returns null when that fails, so a
// test checks the pointer first. Many tests make several calls on one connection, where a folder
// or an error left by one call could disturb the next.
std::unique_ptr<QVComponentFTP> Connected() {
    auto l_pFtp = std::make_unique<QVComponentFTP>();
    l_pFtp->SetItemName(L"elau_ftp");
    if (!l_pFtp->Connect()) return nullptr;
    return l_pFtp;
}

// Lists one level only, folders included. A set makes the comparison independent of the listing
// order; a missing folder throws and fails the test.
std::set<std::string> NamesIn(const std::string& p_strHostFolder) {
    std::set<std::string> l_names;
    for (const auto& l_entry : std::filesystem::directory_iterator(p_strHostFolder))
        l_names.insert(l_entry.path().filename().string());
    return l_names;
}

TEST(ComponentFtpConnect, TheDeviceIsFoundAtOneOfItsAddressesAndAStaleTemporaryOneCleared) {
    struct Case {
        const char* addresses;
        const char* tmpAddress;
        bool connects;
        const char* tmpAfter;
    } const kCases[] = {
        // The device answers at the second of ADDR's addresses: the scan's address is stale.
        {"172.16.17.10;172.16.17.20", "172.16.17.30", true, ""},
        {"172.16.17.10,172.16.17.20", "", true, ""},
        // It answers at the temporary address only: kept.
        {"172.16.17.10", "172.16.17.20", true, "172.16.17.20"},
        // Nowhere: nothing cleared.
        {"172.16.17.10;172.16.17.11", "172.16.17.12", false, "172.16.17.12"},
        {"", "", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.addresses) + " + " + c.tmpAddress);
        qvtest::FtpDevice l_device;
        l_device.strAddresses = c.addresses;
        l_device.strTmpAddress = c.tmpAddress;
        FtpDeviceMachine l_m(l_device);
        // Creates the base folder "firmware", which the machine itself does not make. Without it
        // Connect would fail even at the right address.
        l_m.Put("firmware/x", "");
        QVComponentFTP l_ftp;
        // Differs in case from the ELAU_FTP key of the temporary address, and Connected uses lower
        // case, so the item has to be found in any case.
        l_ftp.SetItemName(L"Elau_Ftp");
        EXPECT_EQ(l_ftp.Connect(), c.connects);
        EXPECT_EQ(l_ftp.IsConnected(), c.connects);
        EXPECT_EQ(win::text::WideToUtf8(l_ftp.GetTmpAddress()), c.tmpAfter);
        // Exactly one logon per successful Connect: trying the addresses must not log on twice.
        EXPECT_EQ(l_m.Peer().Logons(), c.connects ? 1 : 0);
        EXPECT_TRUE(l_m.Pc().Logged(c.connects ? "l_bSuccess\t\t1"
                                               : "Components::QVComponentFTP::Connect"));
        // The password must stay out of the log whether Connect succeeds or fails.
        EXPECT_FALSE(l_m.Pc().Logged("s3cret!"));
    }
}

// The base folder is the login folder plus DIR1, or DIR1 itself when it is already absolute:
// "/home/ftp" with "firmware" gives "/home/ftp/firmware". A server that ends its PWD reply with a
// slash has that slash kept in the result.
TEST(ComponentFtpConnect, TheBaseFolderIsFoundBelowAnyLoginFolderAndTransfersReturnToIt) {
    struct Case {
        const char* login;
        bool pwdSlash;
        const char* baseDir;
        const char* hostBase; // below the login folder
        const char* basePwd;  // empty: Connect fails
    } const kCases[] = {
        {"", false, "", "", "/"},
        {"", false, "firmware", "firmware/", "/firmware"},
        {"", true, "firmware", "firmware/", "/firmware/"},
        {"/home/ftp", false, "", "", "/home/ftp"},
        {"/home/ftp", true, "", "", "/home/ftp/"},
        {"/home/ftp", false, "firmware", "firmware/", "/home/ftp/firmware"},
        {"/home/ftp", true, "firmware", "firmware/", "/home/ftp/firmware/"},
        {"/home/ftp", false, "/home/ftp/firmware", "firmware/", "/home/ftp/firmware"},
        {"/home/ftp", false, "missing", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.baseDir + (c.pwdSlash ? " /" : ""));
        qvtest::FtpDevice l_device;
        l_device.strBaseDir = c.baseDir;
        l_device.peer.strLoginDir = c.login;
        l_device.peer.bPwdSlash = c.pwdSlash;
        FtpDeviceMachine l_m(l_device);
        // One file in the base folder and one two levels down let the downloads below switch
        // between them.
        l_m.Put(std::string(c.hostBase) + "a.txt", "base");
        l_m.Put(std::string(c.hostBase) + "sub/deeper/b.txt", "deep");
        auto l_pFtp = Connected();
        if (!*c.basePwd) {
            EXPECT_EQ(l_pFtp, nullptr);
            EXPECT_TRUE(l_m.Pc().Logged("Components::QVComponentFTP::Connect"));
            continue;
        }
        ASSERT_NE(l_pFtp, nullptr);
        EXPECT_EQ(win::text::WideToUtf8(l_pFtp->GetBaseFolderOnServer()), c.basePwd);
        EXPECT_TRUE(l_pFtp->FileDownload(L"sub\\deeper\\b.txt", L"C:\\Temp\\b.txt"));
        // The download before went into sub\deeper, where there is no a.txt, so this one succeeds
        // only from the base folder.
        EXPECT_TRUE(l_pFtp->FileDownload(L"a.txt", L"C:\\Temp\\a.txt"));
        // The leading backslash and the "." drop out, which leaves sub\deeper\b.txt.
        EXPECT_TRUE(l_pFtp->FileDownload(L"\\sub\\.\\deeper\\b.txt", L"C:\\Temp\\b2.txt"));
        EXPECT_EQ(l_m.Machine().ReadFile(L"C:\\Temp\\a.txt"), "base");
        EXPECT_EQ(l_m.Machine().ReadFile(L"C:\\Temp\\b2.txt"), "deep");
        // The folder is logged by its last part alone, as a path is entered one folder at a time.
        EXPECT_TRUE(l_m.Pc().Logged("Change FTP Directory : deeper"));
    }
}

// The reply has the success code 257 but no quoted path, so the code alone must not be enough for
// Connect.
TEST(ComponentFtpConnect, APwdReplyWithoutAFolderFailsTheConnect) {
    qvtest::FtpDevice l_device;
    l_device.peer.strPwdReply = "257 here, somewhere";
    FtpDeviceMachine l_m(l_device);
    EXPECT_EQ(Connected(), nullptr);
    EXPECT_TRUE(l_m.Pc().Logged("\t\t12003\r\n"));
}

// m_m is declared before m_pFtp and so is destroyed after it: the server outlives the connection
// that uses it.
class ComponentFtpTransfer : public ::testing::Test {
protected:
    ComponentFtpTransfer() : m_m(Device()) {}
    static qvtest::FtpDevice Device() {
        qvtest::FtpDevice l_device;
        l_device.peer.strLoginDir = "/home/ftp";
        l_device.peer.bListOnly = true; // renames only onto a free name
        return l_device;
    }
    // The base folder has to exist before Connected runs. A failed ASSERT here keeps the test body
    // from running with a null m_pFtp.
    void SetUp() override {
        std::filesystem::create_directories(m_m.Home() + "/firmware");
        m_pFtp = Connected();
        ASSERT_NE(m_pFtp, nullptr);
    }
    FtpDeviceMachine m_m;
    std::unique_ptr<QVComponentFTP> m_pFtp;
};

// The pattern matches without regard to case, so drive.BIN counts for *.bin, while the folder
// Folder.bin is left out. A listed name that is skipped does not fail the download.
TEST_F(ComponentFtpTransfer, APatternDownloadsTheMatchesIntoTheLocalFolderUnderTheirOwnNames) {
    m_m.Put("firmware/fw/MC4.bin", "mc4");
    m_m.Put("firmware/fw/drive.BIN", "drive");
    m_m.Put("firmware/fw/readme.txt", "no");
    m_m.Put("firmware/fw/Folder.bin/x", "a folder");
    // On the host this is a single file name with backslashes in it. Joined to C:\Temp\Fw as a
    // Windows path it would lead to C:\Temp\evil.bin, which is the place checked below.
    m_m.Put("firmware/fw/x\\..\\..\\evil.bin", "a listed name that is no file name");
    m_m.Machine().MakeDir(L"C:\\Temp\\Fw");
    EXPECT_TRUE(m_pFtp->FileDownload(L"fw\\*.bin", L"C:\\Temp\\Fw\\*.bin"));
    EXPECT_EQ(NamesIn(m_m.Machine().HostPath(L"C:\\Temp\\Fw")),
              (std::set<std::string>{"MC4.bin", "drive.BIN"}));
    EXPECT_EQ(m_m.Machine().ReadFile(L"C:\\Temp\\Fw\\drive.BIN"), "drive");
    EXPECT_FALSE(m_m.Machine().Exists(L"C:\\Temp\\evil.bin"));
    EXPECT_TRUE(m_m.Pc().Logged("no plain file name is skipped: \"x\\..\\..\\evil.bin\""));

    // Into a folder named as such; nothing matched is a failure.
    m_m.Machine().MakeDir(L"C:\\Temp\\Ini");
    m_m.Put("firmware/fw/mc4.INI", "ini");
    EXPECT_TRUE(m_pFtp->FileDownload(L"fw\\*.ini", L"C:\\Temp\\Ini"));
    EXPECT_EQ(m_m.Machine().ReadFile(L"C:\\Temp\\Ini\\mc4.INI"), "ini");
    EXPECT_FALSE(m_pFtp->FileDownload(L"fw\\*.xyz", L"C:\\Temp\\Fw"));
    EXPECT_EQ(m_pFtp->GetLastFtpError(), win::ERROR_FILE_NOT_FOUND);
}

TEST_F(ComponentFtpTransfer, APatternWithAFailedFileFailsAndNamesIt) {
    m_m.Put("firmware/a.bin", "a");
    m_m.Put("firmware/b.bin", "b");
    // b.bin cannot be put in place: a folder holds its name.
    m_m.Machine().MakeDir(L"C:\\Temp\\Fw\\b.bin");
    // The result is false although a.bin arrived: one failed file fails the pattern, but files
    // already in place stay.
    EXPECT_FALSE(m_pFtp->FileDownload(L"*.bin", L"C:\\Temp\\Fw"));
    EXPECT_EQ(m_m.Machine().ReadFile(L"C:\\Temp\\Fw\\a.bin"), "a");
    EXPECT_TRUE(m_m.Pc().Logged("Not downloaded of *.bin: b.bin"));
    // Nothing of the download is left beside it.
    EXPECT_EQ(NamesIn(m_m.Machine().HostPath(L"C:\\Temp\\Fw")),
              (std::set<std::string>{"a.bin", "b.bin"}));
}

TEST_F(ComponentFtpTransfer, UploadsOfAFileAndOfAPatternIntoASubfolder) {
    m_m.Put("firmware/sub/keep", "");
    // The server cannot store a file over this folder, which gives the refused upload further
    // down.
    m_m.Put("firmware/sub/c.bin/x", "a folder where c.bin would go");
    m_m.Machine().WriteFile(L"C:\\Temp\\Up\\a.bin", "A");
    m_m.Machine().WriteFile(L"C:\\Temp\\Up\\b.BIN", "B");
    m_m.Machine().WriteFile(L"C:\\Temp\\Up\\note.txt", "N");
    m_m.Machine().WriteFile(L"C:\\Temp\\new.ini", "new");

    EXPECT_TRUE(m_pFtp->FileUpload(L"C:\\Temp\\new.ini", L"sub\\new.ini"));
    EXPECT_EQ(m_m.Get("firmware/sub/new.ini"), "new");
    EXPECT_TRUE(m_pFtp->FileUpload(L"C:\\Temp\\Up\\*.bin", L"sub\\*.bin"));
    EXPECT_EQ(m_m.Get("firmware/sub/a.bin"), "A");
    EXPECT_EQ(m_m.Get("firmware/sub/b.BIN"), "B");
    EXPECT_EQ(m_m.Get("firmware/sub/note.txt"), "<missing>");
    EXPECT_FALSE(m_pFtp->FileUpload(L"C:\\Temp\\Up\\*.xyz", L"sub\\*.bin"));

    // One of the matches refused: the upload fails, the others are put.
    m_m.Machine().WriteFile(L"C:\\Temp\\Up\\c.bin", "C");
    // With a.bin gone from the server, finding it again shows that the second upload put it there
    // and not the first.
    std::filesystem::remove(m_m.Home() + "/firmware/sub/a.bin");
    EXPECT_FALSE(m_pFtp->FileUpload(L"C:\\Temp\\Up\\*.bin", L"sub\\*.bin"));
    EXPECT_EQ(m_m.Get("firmware/sub/a.bin"), "A");
    // The error and the reply code of the refused c.bin are still there after the whole pattern
    // has run.
    EXPECT_EQ(m_pFtp->GetLastFtpError(), win::ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(m_pFtp->GetLastFtpReplyCode(), 550);

    // A missing remote folder is no place to put a file.
    EXPECT_FALSE(m_pFtp->FileUpload(L"C:\\Temp\\new.ini", L"nowhere\\new.ini"));
    // The file must not land in the base folder when its own folder cannot be entered.
    EXPECT_EQ(m_m.Get("firmware/new.ini"), "<missing>");
    EXPECT_EQ(m_m.Peer().Logons(), 1);
}

TEST_F(ComponentFtpTransfer, DeleteAndRenameTakePathsBelowTheBaseFolder) {
    m_m.Put("firmware/a.txt", "base");
    m_m.Put("firmware/sub/a.txt", "sub");
    m_m.Put("firmware/sub/new.tmp", "new");
    m_m.Put("firmware/sub/new.ini", "old");
    EXPECT_TRUE(m_pFtp->FileDownload(L"sub\\a.txt", L"C:\\Temp\\a.txt"));
    // The last transfer left the connection in sub: the delete is still below the base folder.
    EXPECT_TRUE(m_pFtp->FileDelete(L"a.txt"));
    EXPECT_EQ(m_m.Get("firmware/a.txt"), "<missing>");
    EXPECT_EQ(m_m.Get("firmware/sub/a.txt"), "sub");
    EXPECT_FALSE(m_pFtp->FileDelete(L"a.txt"));
    EXPECT_EQ(m_pFtp->GetLastFtpReplyCode(), 550);

    // This server renames only onto a free name, and says so.
    EXPECT_FALSE(m_pFtp->FileRename(L"sub\\new.tmp", L"sub\\new.ini"));
    EXPECT_EQ(m_pFtp->GetLastFtpError(), win::ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(m_pFtp->GetLastFtpReply(),
              L"550 Cannot create a file when that file already exists.");
    // On such a server the caller must delete the target before the rename.
    EXPECT_TRUE(m_pFtp->FileDelete(L"sub\\new.ini"));
    EXPECT_TRUE(m_pFtp->FileRename(L"sub\\new.tmp", L"sub\\new.ini"));
    EXPECT_EQ(m_m.Get("firmware/sub/new.ini"), "new");
    // A success resets the last error, so the earlier refusal does not linger.
    EXPECT_EQ(m_pFtp->GetLastFtpError(), 0u);
    EXPECT_FALSE(m_pFtp->FileRename(L"..\\a.txt", L"a.txt"));
    // "sub\.." is back at the base and the next ".." climbs above it. The path is refused although
    // it would end at a file that exists.
    EXPECT_FALSE(m_pFtp->FileDelete(L"sub\\..\\..\\firmware\\sub\\new.ini"));
    EXPECT_EQ(m_m.Get("firmware/sub/new.ini"), "new");
}

// The server stops after 1000 of 200000 bytes, so the download is cut midway. The new data must
// collect under another name and replace big.bin only when complete.
TEST(ComponentFtpCut, ADownloadCutByTheDeviceKeepsTheOldLocalFile) {
    qvtest::FtpDevice l_device;
    l_device.peer.nHoldAfterBytes = 1000; // the data stop there, until the device goes
    FtpDeviceMachine l_m(l_device);
    l_m.Machine().WriteFile(L"C:\\Temp\\Fw\\big.bin", "the old firmware");
    l_m.Put("firmware/big.bin", std::string(200000, 'n'));
    auto l_pFtp = Connected();
    ASSERT_NE(l_pFtp, nullptr);
    const std::string l_strFolder = l_m.Machine().HostPath(L"C:\\Temp\\Fw");
    // True once a file other than big.bin holds data, which means the transfer has really begun.
    const auto l_arrived = [&] {
        for (const auto& l_entry : std::filesystem::directory_iterator(l_strFolder))
            if (l_entry.path().filename() != "big.bin" && l_entry.file_size() > 0) return true;
        return false;
    };
    // Waits for the first data, at most about 1000 times 5 ms, then ends the server in any case so
    // that the download is not left hanging.
    std::thread l_killer([&] {
        for (int l_n = 0; l_n < 1000 && !l_arrived(); ++l_n)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        l_m.Peer().Kill();
    });
    const bool l_bDownloaded = l_pFtp->FileDownload(L"big.bin", L"C:\\Temp\\Fw\\big.bin");
    // The thread is joined before the result is checked, as it uses locals of this test.
    l_killer.join();
    EXPECT_FALSE(l_bDownloaded);
    EXPECT_EQ(l_m.Machine().ReadFile(L"C:\\Temp\\Fw\\big.bin"), "the old firmware");
    EXPECT_EQ(NamesIn(l_strFolder), std::set<std::string>{"big.bin"});
}

// A ".." removes the folder before it, so "a\..\x" becomes "x"; with no folder left to remove the
// path throws. Names that merely contain dots, such as "..x", stay as they are.
TEST(ComponentFtpPaths, NormalisePathDropsDotsAndRefusesToClimbAboveTheBase) {
    struct Case {
        const wchar_t* path;
        const wchar_t* normal; // null: refused
    } const kCases[] = {
        {L".\\dir\\.\\file", L"dir\\file"},
        {L"\\a\\b", L"a\\b"},
        {L"a/b\\\\c", L"a\\b\\c"},
        {L"a\\..\\x", L"x"},
        {L"..x\\x..", L"..x\\x.."},
        {L"", L""},
        {L"..\\x", nullptr},
        {L"a\\..\\..\\x", nullptr},
        {L"../x", nullptr},
    };
    for (const auto& c : kCases) {
        if (c.normal) {
            EXPECT_EQ(QVComponentFTP::NormalisePath(c.path), c.normal);
            continue;
        }
        EXPECT_THROW(QVComponentFTP::NormalisePath(c.path), QVErrorInternal);
    }
}

TEST(ComponentFtpPaths, WithoutAConnectionEveryTransferFails) {
    FtpDeviceMachine l_m;
    QVComponentFTP l_ftp;
    l_ftp.SetItemName(L"ELAU_FTP");
    // The local file exists, so the upload below cannot fail for lack of a source.
    l_m.Machine().WriteFile(L"C:\\Temp\\a", "a");
    EXPECT_FALSE(l_ftp.FileDownload(L"a", L"C:\\Temp\\b"));
    EXPECT_FALSE(l_ftp.FileUpload(L"C:\\Temp\\a", L"a"));
    EXPECT_FALSE(l_ftp.FileDelete(L"a"));
    EXPECT_FALSE(l_ftp.FileRename(L"a", L"b"));
    EXPECT_FALSE(l_ftp.IsAlive());
}

} // namespace
