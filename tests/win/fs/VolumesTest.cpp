/*
 * Checks drive letters, drive types, volume data and free space as set by the text given to the
 * TestMachine. The first two tests query drives and compare the answers with the settings. The
 * last one treats the free space figure as a running balance: writes use it up, overwriting costs
 * nothing and deleting gives it back. Its steps build on each other, so their order can't be
 * changed.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

using namespace win;

TEST(Volumes, DrivesAndTheirTypesComeFromMachineIni) {
    // The text adds drive G; C to F are there without being named.
    qvtest::TestMachine l_machine("[Drives]\nG=remote\n");
    l_machine.MakeDir(L"G:\\");
    wchar_t l_sz[64];
    DWORD l_n = GetLogicalDriveStrings(64, l_sz);
    // Five roots of four characters each, counting the terminator of each, make 20. The length is
    // passed explicitly because the string would otherwise end at its first null.
    EXPECT_EQ(std::wstring(l_sz, l_n), std::wstring(L"C:\\\0D:\\\0E:\\\0F:\\\0G:\\\0", 20));
    // Bit 0 stands for drive A, so C to G are bits 2 to 6.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6));
    struct Case {
        const wchar_t* root;
        UINT type;
    };
    // The type belongs to a root: "C:" is accepted without its backslash, but the folder
    // "C:\Temp\" isn't a root and gets the same answer as the missing drive Q.
    const Case l_cases[] = {{L"C:\\", DRIVE_FIXED},       {L"e:\\", DRIVE_REMOVABLE},
                            {L"F:\\", DRIVE_CDROM},       {L"G:\\", DRIVE_REMOTE},
                            {L"Q:\\", DRIVE_NO_ROOT_DIR}, {L"C:\\Temp\\", DRIVE_NO_ROOT_DIR},
                            {L"C:", DRIVE_FIXED}};
    for (const auto& l_c : l_cases)
        EXPECT_EQ(GetDriveType(l_c.root), l_c.type) << text::WideToUtf8(l_c.root);
    wchar_t l_szLabel[32], l_szFs[32];
    DWORD l_dwSerial = 0;
    ASSERT_TRUE(
        GetVolumeInformation(L"D:\\", l_szLabel, 32, &l_dwSerial, nullptr, nullptr, l_szFs, 32));
    EXPECT_STREQ(l_szLabel, L"DATA");
    EXPECT_STREQ(l_szFs, L"NTFS");
    // A CD-ROM drive without a disc is not ready.
    EXPECT_FALSE(
        GetVolumeInformation(L"F:\\", l_szLabel, 32, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}

TEST(Volumes, AFreeSpaceFigureInMachineIniMakesADriveFull) {
    qvtest::TestMachine l_machine("[Drive E]\nFreeBytes=8192\nTotalBytes=1048576\n");
    DWORD l_spc = 0, l_bps = 0, l_free = 0, l_total = 0;
    ASSERT_TRUE(GetDiskFreeSpace(L"E:\\", &l_spc, &l_bps, &l_free, &l_total));
    // The call reports clusters, not bytes. Sectors per cluster, bytes per sector and clusters are
    // multiplied, in 64 bits so that large drives can't overflow.
    EXPECT_EQ(static_cast<ULONGLONG>(l_spc) * l_bps * l_free, 8192u);
    EXPECT_EQ(static_cast<ULONGLONG>(l_spc) * l_bps * l_total, 1048576u);
    ULARGE_INTEGER l_avail, l_size;
    l_machine.MakeDir(L"E:\\Backup");
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"E:\\Backup", &l_avail, &l_size, nullptr));
    EXPECT_EQ(l_avail.QuadPart, 8192u);
    // Without a figure, the host's real free space answers.
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"C:\\", &l_avail, &l_size, nullptr));
    EXPECT_GT(l_size.QuadPart, 0u);
    // GetDiskFreeSpace refuses a folder without a trailing backslash, while GetDiskFreeSpaceEx
    // accepted the same path above.
    EXPECT_FALSE(GetDiskFreeSpace(L"E:\\Backup", &l_spc, &l_bps, &l_free, &l_total));
    EXPECT_TRUE(GetDiskFreeSpace(L"E:\\Backup\\", &l_spc, &l_bps, &l_free, &l_total));
}

TEST(Volumes, AFreeSpaceFigureIsARealLimitThatFillsInTheMiddleOfAFile) {
    qvtest::TestMachine l_machine("[Drive E]\nFreeBytes=8192\n");
    // What the drive holds before the program first looks is not counted against the figure.
    l_machine.WriteFile(L"E:\\old.bin", std::string(3000, 'o'));
    ULARGE_INTEGER l_free;
    // This first query comes after old.bin was written, so the full 8192 bytes remain despite its
    // 3000.
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"E:\\", &l_free, nullptr, nullptr));
    EXPECT_EQ(l_free.QuadPart, 8192u);

    const std::string l_strChunk(5000, 'x');
    HANDLE l_h = CreateFile(L"E:\\big.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    DWORD l_n = 0;
    EXPECT_TRUE(WriteFile(l_h, l_strChunk.data(), 5000, &l_n, nullptr));
    // The second write is cut off where the drive is full.
    EXPECT_FALSE(WriteFile(l_h, l_strChunk.data(), 5000, &l_n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The first write took 5000 of 8192 bytes, so 3192 were left. The failed call still reports
    // the bytes it stored.
    EXPECT_EQ(l_n, 3192u);
    // Writing over bytes the file has needs no room.
    ASSERT_EQ(SetFilePointer(l_h, 0, nullptr, FILE_BEGIN), 0u);
    // The file is now 8192 bytes long and the write covers offsets 0 to 4999, so it doesn't grow
    // and succeeds on a full drive.
    EXPECT_TRUE(WriteFile(l_h, l_strChunk.data(), 5000, &l_n, nullptr));
    CloseHandle(l_h);
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"E:\\", &l_free, nullptr, nullptr));
    EXPECT_EQ(l_free.QuadPart, 0u);

    EXPECT_FALSE(CopyFile(L"E:\\old.bin", L"E:\\copy.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // A copy that runs out of room must not leave a partial target.
    EXPECT_FALSE(l_machine.Exists(L"E:\\copy.bin"));
    // Removing a file gives its room back.
    ASSERT_TRUE(DeleteFile(L"E:\\big.bin"));
    EXPECT_TRUE(CopyFile(L"E:\\old.bin", L"E:\\copy.bin", TRUE));
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"E:\\", &l_free, nullptr, nullptr));
    // Deleting big.bin returned its 8192 bytes, and the copy then took 3000, which leaves 5192.
    EXPECT_EQ(l_free.QuadPart, 8192u - 3000u);
}
