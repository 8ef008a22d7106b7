#include "LogFixture.h"

#include "win/fs/Files.h"

namespace {

using qvtest::LogTest;

// Writes one line of each form from a function of known name and returns the line numbers.
namespace sample {
struct Writer {
    static unsigned Message() {
        QV_LOG_MESSAGE(0, L"Backup started");
        return __LINE__ - 1;
    }
    static unsigned Value() {
        unsigned long l_dwError = 1326;
        QV_LOG_VALUE(0, l_dwError);
        return __LINE__ - 1;
    }
    static unsigned Error() {
        QV_LOG_ERROR(L"Cannot open target");
        return __LINE__ - 1;
    }
};
template <typename T> struct Decorator {
    static std::wstring Position() { return QV_LOG_POSITION(); }
};
} // namespace sample

TEST_F(LogTest, WritesTheThreeLineForms) {
    unsigned l_nMessage = sample::Writer::Message();
    unsigned l_nValue = sample::Writer::Value();
    unsigned l_nError = sample::Writer::Error();
    std::vector<std::string> l_lines = Lines();
    ASSERT_EQ(l_lines.size(), 3u);
    EXPECT_EQ(l_lines[0], "2010-Jan-05 12:34:56\t{anonymous}::sample::Writer::Message  line: " +
                              std::to_string(l_nMessage) + "\t\tBackup started");
    EXPECT_EQ(l_lines[1], "2010-Jan-05 12:34:56\t{anonymous}::sample::Writer::Value  line: " +
                              std::to_string(l_nValue) + "\t\tl_dwError\t\t1326");
    EXPECT_EQ(l_lines[2], "2010-Jan-05 12:34:56 ** {anonymous}::sample::Writer::Error  line: " +
                              std::to_string(l_nError) + "\t\tCannot open target");
}

TEST(LogPosition, NamesTheFunctionFromThePrettyText) {
    struct Case {
        const char* pszPretty;
        const wchar_t* pszName;
    };
    const Case l_cases[] = {
        {"void QVBackup::AddFile(const std::wstring&)", L"QVBackup::AddFile"},
        {"QVBackup::QVBackup()", L"QVBackup::QVBackup"},
        {"virtual QVBackup::~QVBackup()", L"QVBackup::~QVBackup"},
        {"static dbg::LogStreamAccess& dbg::LogStreamAccess::Instance()",
         L"dbg::LogStreamAccess::Instance"},
        {"void QVBackupLog<T>::AddFile(int) [with T = QVBackup]",
         L"QVBackupLog<QVBackup>::AddFile"},
        {"std::map<int, std::basic_string<wchar_t> > cfg::Read(int (*)(int)) const", L"cfg::Read"},
        {"bool GVersionInfo::operator<(const GVersionInfo&) const", L"GVersionInfo::operator<"},
        {"int Functor::operator()(int)", L"Functor::operator()"},
        {"Holder::operator bool() const", L"Holder::operator bool"},
        {"int main()", L"main"},
    };
    for (const Case& l_c : l_cases)
        EXPECT_EQ(dbg::FunctionName(l_c.pszPretty), l_c.pszName) << l_c.pszPretty;
    EXPECT_EQ(
        sample::Decorator<int>::Position().find(L"{anonymous}::sample::Decorator<int>::Position"),
        0u);
}

TEST_F(LogTest, TestsTheLevelOfMessagesAndValuesButNotOfErrors) {
    struct Case {
        unsigned nConfigured;
        unsigned nLine;
        bool bWritten;
    };
    const Case l_cases[] = {{0, 0, true}, {0, 3, false}, {3, 0, true},
                            {3, 3, true}, {3, 5, false}, {5, 5, true}};
    for (const Case& l_c : l_cases) {
        Attach(dbg::LoggerStream::kDefaultMaxSize, l_c.nConfigured);
        QV_LOG_MESSAGE(l_c.nLine, L"message");
        QV_LOG_VALUE(l_c.nLine, l_c.nLine);
        dbg::LogMessage(L"pos", l_c.nLine, L"direct");
        QV_LOG_ERROR(L"error");
        std::string l_str = Log();
        EXPECT_EQ(l_str.find("\t\tmessage") != std::string::npos, l_c.bWritten) << l_c.nLine;
        EXPECT_EQ(l_str.find("\t\tl_c.nLine\t\t") != std::string::npos, l_c.bWritten);
        EXPECT_EQ(l_str.find("\t\tdirect") != std::string::npos, l_c.bWritten);
        EXPECT_NE(l_str.find(" ** "), std::string::npos) << "errors are always written";
    }
}

TEST_F(LogTest, WritesValuesByTheirType) {
    bool l_bTrue = true;
    std::wstring l_strText = L"C:\\Data";
    int l_nNegative = -5;
    long l_hr = -2147467259L;
    unsigned int l_uCount = 42;
    const wchar_t* l_pszName = L"Quovane";
    wchar_t l_szPath[] = L"C:\\Temp";
    wchar_t* l_pszPath = l_szPath;
    char l_szAnsi[] = "M\xfcller";
    char* l_pszAnsi = l_szAnsi;
    const char* l_pszNarrow = "narrow";
    wchar_t* l_pszNull = nullptr;
    const void* l_p = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0xAB12));
    QV_LOG_VALUE(0, l_bTrue);
    QV_LOG_VALUE(0, l_strText);
    QV_LOG_VALUE(0, l_nNegative);
    QV_LOG_VALUE(0, l_hr);
    QV_LOG_VALUE(0, l_uCount);
    QV_LOG_VALUE(0, l_pszName);
    QV_LOG_VALUE(0, l_pszPath);
    QV_LOG_VALUE(0, l_pszAnsi);
    QV_LOG_VALUE(0, l_pszNarrow);
    QV_LOG_VALUE(0, l_pszNull);
    QV_LOG_VALUE(0, l_p);
    QV_LOG_NAMED_VALUE(0, L"l_Execute.ErrorOccured()", false);
    const char* l_expected[] = {
        "l_bTrue\t\t1",          "l_strText\t\tC:\\Data",   "l_nNegative\t\t-5",
        "l_hr\t\t-2147467259",   "l_uCount\t\t42",          "l_pszName\t\tQuovane",
        "l_pszPath\t\tC:\\Temp", "l_pszAnsi\t\tM\xfcller",  "l_pszNarrow\t\tnarrow",
        "l_pszNull\t\t",         "l_p\t\t000000000000AB12", "l_Execute.ErrorOccured()\t\t0"};
    std::vector<std::string> l_lines = Lines();
    ASSERT_EQ(l_lines.size(), std::size(l_expected));
    for (size_t l_i = 0; l_i < std::size(l_expected); ++l_i)
        EXPECT_EQ(l_lines[l_i].substr(l_lines[l_i].size() - std::string(l_expected[l_i]).size()),
                  l_expected[l_i]);
}

TEST_F(LogTest, MasksCredentialsOfAddresses) {
    struct Case {
        const wchar_t* pszText;
        const char* pszLogged;
    };
    const Case l_cases[] = {
        {L"Target ftp://service:s3cret@10.10.10.1/C%3A/Backup",
         "Target ftp://***:***@10.10.10.1/C%3A/Backup"},
        {L"FTP:///a:b@c:d@1.2.3.4/x and http://u:p@host/y",
         "FTP:///***:***@1.2.3.4/x and http://***:***@host/y"},
        {L"ftp://anonymous@1.2.3.4/x", "ftp://anonymous@1.2.3.4/x"},
        {L"no address: a@b", "no address: a@b"},
        {L"Copy \"ftp://u:p@1.2.3.4/x\" to C:\\y", "Copy \"ftp://***:***@1.2.3.4/x\" to C:\\y"},
        {L"ftp://u:pa'ss@1.2.3.4/x", "ftp://***:***@1.2.3.4/x"},
        {L"ftp://u:pa\"ss@1.2.3.4/x", "ftp://***:***@1.2.3.4/x"},
        {L"ftp://u:<pass>@1.2.3.4/x", "ftp://***:***@1.2.3.4/x"},
        {L"ftp://u:p\u00e4ss@1.2.3.4/x", "ftp://***:***@1.2.3.4/x"},
    };
    for (const Case& l_c : l_cases) QV_LOG_MESSAGE(0, l_c.pszText);
    std::wstring l_strUrl = L"ftp://admin:pw@10.0.0.2/";
    QV_LOG_VALUE(0, l_strUrl);
    std::vector<std::string> l_lines = Lines();
    const size_t l_nCases = sizeof l_cases / sizeof l_cases[0];
    ASSERT_EQ(l_lines.size(), l_nCases + 1);
    for (size_t l_i = 0; l_i < l_nCases; ++l_i) {
        std::string l_strExpected = std::string("\t\t") + l_cases[l_i].pszLogged;
        EXPECT_EQ(l_lines[l_i].substr(l_lines[l_i].size() - l_strExpected.size()), l_strExpected);
    }
    EXPECT_EQ(l_lines[l_nCases].find("pw"), std::string::npos);
    EXPECT_NE(l_lines[l_nCases].find("ftp://***:***@10.0.0.2/"), std::string::npos);
}

TEST_F(LogTest, WritesACharacterWithoutOneByteFormAsQuestionMarkAndGoesOn) {
    QV_LOG_MESSAGE(0, L"M\u00fcller \u4e2d");
    QV_LOG_MESSAGE(0, L"next");
    std::vector<std::string> l_lines = Lines();
    ASSERT_EQ(l_lines.size(), 2u);
    EXPECT_NE(l_lines[0].find("M\xfcller ?"), std::string::npos);
    EXPECT_NE(l_lines[1].find("\t\tnext"), std::string::npos);
    EXPECT_FALSE(m_pStream->HasFailed());
}

TEST_F(LogTest, WritesNothingWithoutAStreamAndAfterDetach) {
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    QV_LOG_MESSAGE(0, L"before set-up");
    QV_LOG_ERROR(L"error before set-up");
    dbg::LogStreamAccess::Instance().SetStream(m_pStream);
    QV_LOG_MESSAGE(0, L"attached");
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    QV_LOG_MESSAGE(0, L"detached");
    std::vector<std::string> l_lines = Lines();
    ASSERT_EQ(l_lines.size(), 1u);
    EXPECT_NE(l_lines[0].find("attached"), std::string::npos);
}

TEST(LogStream, WithoutTempDropsEveryLineSilently) {
    qvtest::TestMachine l_machine("[Environment]\nTEMP=C:\\Missing\n");
    auto l_pStream = dbg::LoggerStream::Create(L"Test.log", 1000);
    EXPECT_FALSE(l_pStream->IsOpen());
    l_pStream->Write(L"line\r\n");
    EXPECT_FALSE(l_pStream->HasFailed());
    EXPECT_FALSE(l_machine.Exists(L"C:\\Missing\\Test.log"));
}

TEST(LogStream, LogsToTheProgramsNameInTemp) {
    qvtest::TestMachine l_machine("[Machine]\nProgramPath=C:\\Quovane\\QUOVANE.EXE\n");
    EXPECT_EQ(dbg::LoggerStream::ProgramLogFileName(), L"QUOVANE.log");
    auto l_pStream = dbg::LoggerStream::Create();
    EXPECT_EQ(l_pStream->GetPath(), L"C:\\Temp\\QUOVANE.log");
    const std::pair<const wchar_t*, const wchar_t*> l_previous[] = {
        {L"C:\\Temp\\Quovane.log", L"C:\\Temp\\Quovane_old.log"},
        {L"C:\\App.log\\Quovane.log", L"C:\\App.log\\Quovane_old.log"},
        {L"C:\\Temp\\my.logger.log", L"C:\\Temp\\my.logger_old.log"},
        {L"C:\\a.b\\Quovane", L"C:\\a.b\\Quovane_old"},
    };
    for (const auto& l_c : l_previous)
        EXPECT_EQ(dbg::LoggerStream::PreviousPath(l_c.first), l_c.second) << l_c.first;
}

} // namespace
