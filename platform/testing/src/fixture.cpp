/*
 * Gives each test a freshly reset platform, a scripted driver in the user's place and a settings
 * folder of its own. A script is either queued in the driver as text, or parsed from a file and
 * played at once, with the driver handing back one step at a time until it reports the end. A
 * script with steps left over fails the test, so TearDown asks the driver about them before
 * detaching it.
 */
#include "trmtest/fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "win/resource.h"

namespace trm::test {

void PlatformTest::SetUp() {
    ResetPlatform();  // empties the event list too
    m_driver.SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "user driver: " << text; });
    SetUserDriver(&m_driver);

    // mkdtemp writes the real name over the X's, so the pattern has to be a writable string. On
    // failure the assertion leaves SetUp before m_tempDir is assigned, which is why TearDown tests
    // it for empty before removing anything.
    std::string pattern = (std::filesystem::temp_directory_path() / "trmtest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary settings folder";
    m_tempDir = pattern;
    setenv("TRM_SETTINGS_DIR", m_tempDir.c_str(), 1);
}

void PlatformTest::TearDown() {
    if (!m_driver.PlayedOut())
        ADD_FAILURE() << "the script was not played out; left:\n" << m_driver.Leftover();
    SetUserDriver(nullptr);
    // A test's session language is its own: the next test, with a fixture or without, starts in English.
    SetUiLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    unsetenv("TRM_SETTINGS_DIR");
    if (!m_tempDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_tempDir, ignored);
    }
}

void PlatformTest::PlayScriptFile(const std::string& path, const std::string& folder,
                                  const std::function<void(const HostStep&)>& runCommand) {
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no script " << path;
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(ParseScript(text.str(), actions, error)) << path << ", " << error;
    PlayActions(std::move(actions), folder, runCommand);
}

void PlatformTest::PlayActions(std::vector<ScriptAction> actions, const std::string& folder,
                               const std::function<void(const HostStep&)>& runCommand) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process: relative names resolve against this
    // folder while the steps run, and the previous one is put back after the End step.
    std::filesystem::current_path(folder);
    m_driver.Queue(std::move(actions));
    for (HostStep step = m_driver.HostIdle(); step.kind != HostStep::Kind::End; step = m_driver.HostIdle()) {
        if (step.kind == HostStep::Kind::Command)
            runCommand(step);
    }
    std::filesystem::current_path(previous);
}

void PlatformTest::Script(const std::string& text) {
    m_driver.Queue(text);  // a parse error reaches the failure handler
}

}  // namespace trm::test
