// c:\Computer.dat: the record's bytes, pinned, and a write that fails keeping the old record.

#include "machineconfig/QVComputerDat.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/fs/FileException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Hex(const std::string& p_strBytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string l_str;
    for (unsigned char l_c : p_strBytes) {
        l_str += kDigits[l_c >> 4];
        l_str += kDigits[l_c & 15];
    }
    return l_str;
}

QVComputerDat Record12345() {
    QVComputerDat l_dat;
    l_dat.SetCellControllerAddress({10, 1, 2, 3});
    l_dat.SetMachineNumber(12345);
    return l_dat;
}

// Words 0-9: marker 0x5143, 10, 1, 2, 3, 48, 57, 0, correction 0xA5 - 0xFF = 0xFFA6, marker;
// check word (sum 0xA2A5) ^ 0x5AC3 = 0xF866 at bytes 128 and 129; the rest zero.
const std::string kGolden12345 = "4351"
                                 "0a00010002000300"
                                 "30003900"
                                 "0000"
                                 "a6ff"
                                 "4351" +
                                 std::string(2 * (128 - 20), '0') + "66f8" +
                                 std::string(2 * (192 - 130), '0');

TEST(QVComputerDat, TheRecordHasItsPinnedBytes) {
    qvtest::TestMachine l_machine;
    EXPECT_EQ(QVComputerDat::GetFileName(), L"c:\\Computer.dat");
    Record12345().Write();
    const std::string l_strBytes = l_machine.ReadFile(L"C:\\Computer.dat");
    ASSERT_EQ(l_strBytes.size(), 192u);
    EXPECT_EQ(Hex(l_strBytes), kGolden12345);

    auto l_contents = QVComputerDat::Decode(l_strBytes);
    ASSERT_TRUE(l_contents.has_value());
    EXPECT_EQ(l_contents->address, (QVComputerDat::Address{10, 1, 2, 3}));
    EXPECT_EQ(l_contents->nMachineNumber, 12345u);
    EXPECT_TRUE(l_contents->bCheckRight);
    // The low bytes of words 0 to 9 add up to the byte-sum constant.
    unsigned l_nSum = 0;
    for (int l_i = 0; l_i < 10; ++l_i) l_nSum += static_cast<unsigned char>(l_strBytes[2 * l_i]);
    EXPECT_EQ(l_nSum % 256, QVComputerDat::kByteSum);

    std::string l_strDamaged = l_strBytes;
    l_strDamaged[12] = 49; // machine number low byte
    EXPECT_FALSE(QVComputerDat::Decode(l_strDamaged)->bCheckRight);
    EXPECT_FALSE(QVComputerDat::Decode(l_strBytes.substr(0, 191)).has_value());
    EXPECT_FALSE(QVComputerDat::Decode(std::string(192, '\0')).has_value());
}

std::set<std::string> NamesInRootOfC(const qvtest::TestMachine& p_machine) {
    std::set<std::string> l_names;
    for (const auto& l_entry : std::filesystem::directory_iterator(p_machine.HostPath(L"C:\\")))
        l_names.insert(l_entry.path().filename().string());
    return l_names;
}

// The drive fills in the middle of the record: a child process may write files of 100 bytes
// at most, as a full disk lets it. The old record must come through whole.
TEST(QVComputerDat, AWriteThatFailsMidwayKeepsTheOldRecord) {
    qvtest::TestMachine l_machine;
    const std::string l_strOld(192, 'o');
    l_machine.WriteFile(L"C:\\Computer.dat", l_strOld);
    const auto l_before = NamesInRootOfC(l_machine);
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit l_limit = {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &l_limit);
        try {
            Record12345().Write();
        } catch (const win::CFileException& l_e) {
            ::_exit(l_e.m_strFileName == L"c:\\Computer.dat" && l_e.m_lOsError != 0 ? 0 : 2);
        }
        ::_exit(1); // written although the drive was full
    }
    int l_nStatus = -1;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    ASSERT_TRUE(WIFEXITED(l_nStatus));
    EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.dat"), l_strOld);
    EXPECT_EQ(NamesInRootOfC(l_machine), l_before) << "no temporary file left behind";
}

TEST(QVComputerDat, AFileThatCannotBeCreatedRaisesTheFileError) {
    qvtest::TestMachine l_machine("[Drive C]\nReadOnly=1\n");
    try {
        Record12345().Write();
        FAIL() << "written on a read-only drive";
    } catch (const win::CFileException& l_e) {
        EXPECT_EQ(l_e.m_lOsError, static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
        EXPECT_EQ(l_e.m_strFileName, L"c:\\Computer.dat");
    }
    EXPECT_FALSE(l_machine.Exists(L"C:\\Computer.dat"));
}

} // namespace
