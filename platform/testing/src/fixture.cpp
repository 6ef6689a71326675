#include "trmtest/fixture.h"

#include <cstdlib>
#include <filesystem>

namespace trm::test {

void PlatformTest::SetUp() {
    ResetPlatform();  // empties the event list too
    m_driver.SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "user driver: " << text; });
    SetUserDriver(&m_driver);

    std::string pattern = (std::filesystem::temp_directory_path() / "trmtest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary settings folder";
    m_tempDir = pattern;
    setenv("TRM_SETTINGS_DIR", m_tempDir.c_str(), 1);
}

void PlatformTest::TearDown() {
    if (!m_driver.PlayedOut())
        ADD_FAILURE() << "the script was not played out; left:\n" << m_driver.Leftover();
    SetUserDriver(nullptr);
    unsetenv("TRM_SETTINGS_DIR");
    if (!m_tempDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_tempDir, ignored);
    }
}

void PlatformTest::Script(const std::string& text) {
    m_driver.Queue(text);  // a parse error reaches the failure handler
}

}  // namespace trm::test
