/*
 * Checks what a file stream with and without delete-on-release does to other opens, and to the
 * file once the stream is gone. Each case reads through the stream, tries two readers while it
 * lives, then releases it and looks for the file.
 */
#include "win/com/Stream.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SHCreateStreamOnFileEx, DeleteOnReleaseDeletesTheFileAndKeepsOutOpensThatDoNotShareDelete) {
    struct Case {
        const char* what;
        win::DWORD grfMode;
        win::DWORD dwReaderError; // of a reader sharing read only, while the stream lives
        bool bFileStays;
    };
    const Case kCases[] = {
        {"a plain stream", win::STGM_READ | win::STGM_SHARE_DENY_NONE, win::ERROR_SUCCESS, true},
        {"delete on release",
         win::STGM_READ | win::STGM_SHARE_DENY_NONE | win::STGM_DELETEONRELEASE,
         win::ERROR_SHARING_VIOLATION, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        qvtest::TestMachine l_machine;
        l_machine.WriteFile(L"C:\\Temp\\stage.dat", "staged");
        std::shared_ptr<win::IStream> l_pStream;
        ASSERT_EQ(win::SHCreateStreamOnFileEx(L"C:\\Temp\\stage.dat", c.grfMode,
                                              win::FILE_ATTRIBUTE_NORMAL, win::FALSE, nullptr,
                                              &l_pStream),
                  win::S_OK);
        // Eight zeroed bytes for six read, so the text stays terminated for the comparison.
        char l_szData[8] = {};
        win::ULONG l_nRead = 0;
        EXPECT_EQ(l_pStream->Read(l_szData, 6, &l_nRead), win::S_OK);
        EXPECT_STREQ(l_szData, "staged");

        // Delete-on-release makes the stream hold delete access, and a reader that does not share
        // delete then meets a sharing violation.
        win::HANDLE l_h =
            win::CreateFile(L"C:\\Temp\\stage.dat", win::GENERIC_READ, win::FILE_SHARE_READ,
                            nullptr, win::OPEN_EXISTING, 0, nullptr);
        // The last error counts only after a failed open; a valid handle stands for ERROR_SUCCESS.
        EXPECT_EQ(l_h == win::INVALID_HANDLE_VALUE ? win::GetLastError() : win::ERROR_SUCCESS,
                  c.dwReaderError);
        if (l_h != win::INVALID_HANDLE_VALUE) win::CloseHandle(l_h);
        // A reader that shares delete gets in either way.
        l_h = win::CreateFile(L"C:\\Temp\\stage.dat", win::GENERIC_READ,
                              win::FILE_SHARE_READ | win::FILE_SHARE_DELETE, nullptr,
                              win::OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(l_h, win::INVALID_HANDLE_VALUE);
        win::CloseHandle(l_h);

        // Drops the test's reference, which releases the stream and triggers the deletion.
        l_pStream.reset();
        EXPECT_EQ(l_machine.Exists(L"C:\\Temp\\stage.dat"), c.bFileStays);
    }
}

} // namespace
