// One QApplication for the dialog tests, offscreen unless the caller chose a platform.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_pApp = std::make_unique<QApplication>(m_nArgc, m_argv);
    }
    void TearDown() override { m_pApp.reset(); }

private:
    int m_nArgc = 1;
    char m_szName[16] = "test_app_ui";
    char* m_argv[2] = {m_szName, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

::testing::Environment* const g_pQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
