// The fresh platform every test starts from: a reset platform with an empty event list, a
// scripted user driver whose unanswered waits fail the test, and a temporary settings folder.
// Modules with more state (documents, database) extend it by deriving.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win/eventlog.h"
#include "win/script.h"

namespace trm::test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Fails the test when the script was not played out.
    void TearDown() override;

    // Queues the actions of a script; a parse error fails the test.
    void Script(const std::string& text);
    ScriptDriver& Driver() { return m_driver; }
    // Plays a script file as trmhost does, from `folder` (where its relative paths point): each
    // top-level command goes to `runCommand`, the other actions answer the waits it makes.
    void PlayScriptFile(const std::string& path, const std::string& folder,
                        const std::function<void(const HostStep&)>& runCommand);
    // The same with the script's actions already parsed (a test may have turned some into checks).
    void PlayActions(std::vector<ScriptAction> actions, const std::string& folder,
                     const std::function<void(const HostStep&)>& runCommand);

    // The settings folder of this test (a POSIX path), also in the environment as
    // TRM_SETTINGS_DIR; removed with everything in it when the test ends.
    const std::string& TempDir() const { return m_tempDir; }

    static std::vector<Event> Events() { return trm::Events(); }
    static std::vector<std::string> EventsOf(std::string_view source) { return trm::EventsOf(source); }

private:
    ScriptDriver m_driver;
    std::string m_tempDir;
};

}  // namespace trm::test
