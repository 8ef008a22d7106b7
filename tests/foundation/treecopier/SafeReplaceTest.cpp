// A copy that fails, is stopped or is killed never leaves a half-written file under a file's
// name, nor harms the file it was to replace.

#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TestSeam.h"
#include "foundation/treecopier/TreeCopier.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using qvfile::GFile;
using qvfile::TreeCopier;
using Files = std::set<std::string>;

namespace {

// The contents of the file to be replaced. They differ from what the tests copy, so a lost or
// half-replaced file is noticed.
const std::string kOld = "the previous backup's file";

// Copies C:\Src\image.bin into D:\T, where image.bin is already, and waits.
unsigned long CopyOver(GFile& p_file) {
    // Returns 0 for a finished copy and the error number for a failed one. ~0ul stands for a copy
    // that did not start or end, or whose message has no number, so it matches none of the
    // expected codes.
    if (!p_file.Set(L"C:\\Src\\image.bin") || !p_file.Copy(L"D:\\T")) return ~0ul;
    if (!qvtest::WaitForCopy(p_file)) return ~0ul;
    if (!p_file.GetErrorOccured()) return 0;
    const std::wstring l_str = p_file.GetErrorMessage();
    // The number is taken from the last opening parenthesis, as a path earlier in the message may
    // contain one too. A message ending in "(112)" gives 112, the value of ERROR_DISK_FULL.
    const size_t l_nOpen = l_str.rfind(L'(');
    return l_nOpen == std::wstring::npos ? ~0ul
                                         : std::wcstoul(l_str.c_str() + l_nOpen + 1, nullptr, 10);
}

// One way for a copy to fail. The ini text configures the machine, and an empty function in
// "before" means that nothing else has to be set up.
struct FailureCase {
    const char* name;
    const char* ini;
    size_t nSourceBytes;
    std::function<void(GFile&)> before; // sets the failure up
    unsigned long dwCode;
};

// Opens an existing file and keeps it open. The share flags state what others may still do with
// it, and the caller must close the handle.
void HoldOpen(const wchar_t* p_pszPath, win::DWORD p_dwShare, win::HANDLE& p_h) {
    p_h = win::CreateFile(p_pszPath, win::GENERIC_READ, p_dwShare, nullptr, win::OPEN_EXISTING,
                          win::FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(SafeReplace, AFailedOrStoppedCopyLeavesTheOldFileByteForByte) {
    // Lives outside the loop because the last case's function stores its handle here by reference
    // and the loop closes it.
    win::HANDLE l_hHeld = win::INVALID_HANDLE_VALUE;
    const FailureCase l_cases[] = {
        // The drive fills in the middle of the new file.
        {"disk full", "[Drive D]\nFreeBytes=1048576\n", 3u << 20, nullptr, win::ERROR_DISK_FULL},
        // Stopped after the first block of a file larger than one.
        {"cancel", "", 20u << 20,
         [](GFile& p_file) {
             // The hook runs during the copy and cancels it from there, so the stop falls in the
             // middle of the file without depending on timing. It refers to the loop's GFile and
             // has to be removed before that object goes.
             qvfile::seam::SetHook([&p_file](qvfile::seam::Point p_point, unsigned long long) {
                 if (p_point == qvfile::seam::Point::Bytes) p_file.Cancel();
             });
         },
         win::ERROR_OPERATION_ABORTED},
        {"target held without delete sharing", "", 4096,
         [&](GFile&) {
             // Others may read and write the old file but not delete it, and replacing it takes
             // its name away.
             HoldOpen(L"D:\\T\\image.bin", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, l_hHeld);
         },
         win::ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : l_cases) {
        // For the full drive, 3 MB (3145728 bytes) are to go where only 1048576 are free.
        qvtest::TestMachine m(c.ini);
        m.WriteFile(L"C:\\Src\\image.bin", std::string(c.nSourceBytes, 'n'));
        m.WriteFile(L"D:\\T\\image.bin", kOld);
        GFile l_file;
        // Runs after both files are written, since the held file must exist to be opened, and
        // before the copy starts.
        if (c.before) c.before(l_file);
        EXPECT_EQ(CopyOver(l_file), c.dwCode) << c.name;
        qvfile::seam::SetHook(nullptr);
        if (l_hHeld != win::INVALID_HANDLE_VALUE) win::CloseHandle(l_hHeld);
        l_hHeld = win::INVALID_HANDLE_VALUE;
        EXPECT_EQ(m.ReadFile(L"D:\\T\\image.bin"), kOld) << c.name;
        // The failed copy must also clear up after itself: a leftover temporary file would be
        // listed here beside image.bin.
        EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\T")), Files{"image.bin"}) << c.name;
    }
}

struct SharingCase {
    const wchar_t* held;
    win::DWORD dwShare;
    bool bFails;
};

TEST(SafeReplace, FilesHeldOpenWithoutSharingFailWithTheSharingViolation) {
    // A source that others may not read fails, and so does a target that lacks write or delete
    // sharing. Only the target held with all three flags can be replaced while it is open.
    const SharingCase l_cases[] = {
        {L"C:\\Src\\image.bin", win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE, true},
        {L"D:\\T\\image.bin", win::FILE_SHARE_READ | win::FILE_SHARE_DELETE, true},
        {L"D:\\T\\image.bin", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, true},
        {L"D:\\T\\image.bin", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
         false},
    };
    for (const auto& c : l_cases) {
        qvtest::TestMachine m;
        m.WriteFile(L"C:\\Src\\image.bin", "new");
        m.WriteFile(L"D:\\T\\image.bin", kOld);
        win::HANDLE l_h = win::INVALID_HANDLE_VALUE;
        HoldOpen(c.held, c.dwShare, l_h);
        // Without this check a handle that was never opened would let the copy succeed for the
        // wrong reason.
        ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
        GFile l_file;
        EXPECT_EQ(CopyOver(l_file), c.bFails ? win::ERROR_SHARING_VIOLATION : 0u)
            << win::text::WideToUtf8(c.held) << " " << c.dwShare;
        win::CloseHandle(l_h);
        EXPECT_EQ(m.ReadFile(L"D:\\T\\image.bin"), c.bFails ? kOld : "new");
    }
}

TEST(SafeReplace, WhatAKilledCopyLeftIsHiddenAndRemovedByTheNextCopyIntoItsFolder) {
    qvtest::TestMachine m;
    m.WriteFile(L"C:\\Src\\image.bin", std::string(1u << 20, 'n'));
    m.WriteFile(L"C:\\Src\\other.bin", "other");
    m.WriteFile(L"D:\\T\\image.bin", kOld);
    // The copy runs in a child process so that it can be killed for real. SIGKILL cannot be
    // caught, so no destructor or clean-up code gets a chance to remove the unfinished file.
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        // Killed once the new file's bytes are written, before it takes its name.
        qvfile::seam::SetHook([](qvfile::seam::Point p_point, unsigned long long) {
            if (p_point == qvfile::seam::Point::Bytes) ::kill(::getpid(), SIGKILL);
        });
        GFile l_file;
        CopyOver(l_file);
        ::_exit(0);
    }
    int l_nStatus = 0;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    // Had the hook not been reached, the child would have ended normally through _exit and the
    // checks below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(l_nStatus));
    EXPECT_EQ(m.ReadFile(L"D:\\T\\image.bin"), kOld);
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\T")).size(), 2u); // and the one left
    TreeCopier l_listing;
    ASSERT_TRUE(l_listing.Set(L"D:\\T"));
    // The host folder holds two files, but TreeCopier lists one, so a leftover is not carried into
    // further copies.
    ASSERT_EQ(l_listing.GetNumberOfFiles(), 1);
    EXPECT_EQ(l_listing.GetIdxedFilename(0), L"D:\\T\\image.bin");

    GFile l_next;
    // A different file is copied this time, which shows that the clean-up goes by the folder and
    // not by the name of the file being replaced.
    ASSERT_TRUE(l_next.Set(L"C:\\Src\\other.bin"));
    ASSERT_TRUE(l_next.Copy(L"D:\\T"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_next));
    EXPECT_FALSE(l_next.GetErrorOccured());
    EXPECT_EQ(qvtest::FilesBelow(m.HostPath(L"D:\\T")), (Files{"image.bin", "other.bin"}));
}
