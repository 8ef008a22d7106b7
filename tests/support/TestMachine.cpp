/*
 * Builds a machine root on the host: machine.ini beside a drives folder with one subfolder per
 * drive letter, and servers/<server>/<share> for network paths. The constructor makes the folders,
 * then Reconfigure writes machine.ini and attaches the emulation to the root; the destructor
 * detaches before it deletes. The file helpers all go through HostPath and touch the host's files
 * directly. ScriptedBoxes and TempDir likewise undo in their destructors what their constructors
 * set up.
 */
#include "tests/support/TestMachine.h"

#include "win/machine/Machine.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvtest {

namespace {

std::string MakeTempDir(const char* p_pszPrefix) {
    const char* l_pszTmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X in place, so it
    // needs this writable string: "/tmp/qvmachine.XXXXXX" comes back as the name of the folder
    // made.
    std::string l_strTemplate =
        std::string(l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp") + "/" + p_pszPrefix + "XXXXXX";
    if (!::mkdtemp(&l_strTemplate[0])) throw std::runtime_error("cannot make a temporary folder");
    return l_strTemplate;
}

} // namespace

std::string TestMachine::DefaultIni() {
    // The text ends inside [Drive D], so extra text has to open with a section header of its own
    // or its keys land in that section.
    return "[Machine]\n"
           "ComputerName=QVTEST\n"
           "ProgramPath=C:\\Quovane\\Quovane.exe\n"
           "WindowsDirectory=C:\\Windows\n"
           "UserName=Service\n"
           "\n"
           "[Environment]\n"
           "TEMP=C:\\Temp\n"
           "TMP=C:\\Temp\n"
           "windir=C:\\Windows\n"
           "SystemRoot=C:\\Windows\n"
           "COMPUTERNAME=QVTEST\n"
           "\n"
           "[Drives]\n"
           "C=fixed\n"
           "D=fixed\n"
           "E=removable\n"
           "F=cdrom\n"
           "\n"
           "[Drive C]\n"
           "Label=SYSTEM\n"
           "[Drive D]\n"
           "Label=DATA\n";
}

TestMachine::TestMachine(const std::string& p_strExtraIni) : m_strRoot(MakeTempDir("qvmachine.")) {
    namespace fs = std::filesystem;
    // F gets no folder, being the drive without a disc.
    for (const char* l_psz :
         {"drives/C/Quovane", "drives/C/Windows", "drives/C/Temp", "drives/D", "drives/E"})
        fs::create_directories(m_strRoot + "/" + l_psz);
    Reconfigure(p_strExtraIni);
}

TestMachine::~TestMachine() {
    win::machine::Detach();
    std::error_code l_ec;
    std::filesystem::remove_all(m_strRoot, l_ec);
}

void TestMachine::Reconfigure(const std::string& p_strExtraIni) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Attach is called.
    std::ofstream(m_strRoot + "/machine.ini", std::ios::binary) << DefaultIni() << "\n"
                                                                << p_strExtraIni;
    Attach();
}

void TestMachine::Attach() {
    std::string l_strProblem = win::machine::Attach(m_strRoot);
    if (!l_strProblem.empty()) throw std::runtime_error("test machine: " + l_strProblem);
}

// "D:\Backup\a.ini" gives <root>/drives/D/Backup/a.ini, and "\\FILESRV\Backup\m1" gives
// <root>/servers/FILESRV/Backup/m1. Only the drive letter is case-folded; the other elements keep
// the spelling given, which matters on a case-sensitive host. An empty path throws, and so does a
// server without a share, through at().
std::string TestMachine::HostPath(const std::wstring& p_strWinPath) const {
    std::vector<std::wstring> l_parts = win::path::SplitElements(p_strWinPath);
    if (l_parts.empty()) throw std::invalid_argument("empty path");
    std::string l_str;
    size_t l_nFirst = 0;
    if (p_strWinPath.size() > 1 && p_strWinPath[0] == L'\\' && p_strWinPath[1] == L'\\') {
        l_str = m_strRoot + "/servers/" + win::text::WideToUtf8(l_parts.at(0)) + "/" +
                win::text::WideToUtf8(l_parts.at(1));
        l_nFirst = 2;
    } else {
        l_str = m_strRoot + "/drives/" + static_cast<char>(win::text::FoldCase(l_parts[0][0]));
        l_nFirst = 1;
    }
    for (size_t l_i = l_nFirst; l_i < l_parts.size(); ++l_i)
        l_str += "/" + win::text::WideToUtf8(l_parts[l_i]);
    return l_str;
}

void TestMachine::WriteFile(const std::wstring& p_strWinPath, const std::string& p_strBytes) const {
    std::filesystem::path l_path = HostPath(p_strWinPath);
    std::filesystem::create_directories(l_path.parent_path());
    std::ofstream l_out(l_path, std::ios::binary | std::ios::trunc);
    l_out << p_strBytes;
    // A file that could not be opened ends here too, since a failed stream stays failed.
    if (!l_out) throw std::runtime_error("cannot write " + l_path.string());
}

std::string TestMachine::ReadFile(const std::wstring& p_strWinPath) const {
    // A missing file reads as "", the same as an empty one; Exists tells them apart.
    std::ifstream l_in(HostPath(p_strWinPath), std::ios::binary);
    std::stringstream l_buf;
    l_buf << l_in.rdbuf();
    return l_buf.str();
}

bool TestMachine::Exists(const std::wstring& p_strWinPath) const {
    return std::filesystem::exists(HostPath(p_strWinPath));
}

void TestMachine::MakeDir(const std::wstring& p_strWinPath) const {
    std::filesystem::create_directories(HostPath(p_strWinPath));
}

ScriptedBoxes::ScriptedBoxes()
    : m_pHandler(
          std::make_shared<win::ScriptedMessageBoxHandler>([](const std::wstring& p_strWhat) {
              ADD_FAILURE() << win::text::WideToUtf8(p_strWhat);
          })) {
    // The handler replaced here goes back in the destructor, so nested objects have to end in
    // reverse order, as locals do.
    m_pPrevious = win::SetMessageBoxHandler(m_pHandler);
}

ScriptedBoxes::~ScriptedBoxes() {
    win::SetMessageBoxHandler(m_pPrevious);
    EXPECT_EQ(m_pHandler->Pending(), 0u) << "expected message boxes were never shown";
}

ScriptedBoxes& ScriptedBoxes::Expect(const std::wstring& p_strTextPart, int p_nAnswer) {
    m_pHandler->Expect(p_strTextPart, p_nAnswer);
    return *this;
}

TempDir::TempDir() : m_strPath(MakeTempDir("qvtemp.")) {}

TempDir::~TempDir() {
    // The overload with an error code does not throw, which a destructor must not do.
    std::error_code l_ec;
    std::filesystem::remove_all(m_strPath, l_ec);
}

} // namespace qvtest
