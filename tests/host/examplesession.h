// The fixture that plays the shipped example scripts as trmhost plays them (the plug-ins loaded,
// the host of the script's kind, the document saved between sessions) and inspects the document
// the session holds open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/parametricpart.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"

namespace {

using trm::host::HostOptions;
using Strings = std::vector<std::string>;

// What the inspecting command of a session runs while the document is open.
std::function<void(ITmDocument&)> gInspect;

inline void Inspect(TRMVariant*) {
    if (ITmDocument* document = gpTmDocManager->getActiveDocument(); document && gInspect)
        gInspect(*document);
}

class ExampleSession : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The scripts write their pictures to build/demo, here under the test's own folder.
        std::filesystem::create_directories(TempDir() + "/build/demo");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(TempDir());
        gpTmContext->registerCommand(trmCmd(Inspect, u"inspect", 0));
    }

    void TearDown() override {
        gInspect = nullptr;
        std::filesystem::current_path(m_previous);
        PlatformTest::TearDown();
    }

    // Plays the example on the document of the test's folder, then runs `inspect` on the
    // document while the session still holds it open; the host's exit code.
    int Play(const std::string& example, trm::HostIdentity host, const std::string& document,
             std::function<void(ITmDocument&)> inspect = nullptr) {
        return PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + example + "\"\n", host, document,
                        std::move(inspect));
    }

    // The same with the script's text, written to the script file of that name (sessions that
    // run at once each need their own).
    int PlayText(const std::string& text, trm::HostIdentity host, const std::string& document,
                 std::function<void(ITmDocument&)> inspect = nullptr,
                 std::optional<trm::host::Language> language = std::nullopt, const std::string& script = "session") {
        gInspect = std::move(inspect);
        HostOptions options;
        options.host = host;
        options.language = language.value_or(m_language);
        options.document = TempDir() + "/" + document;
        options.script = TempDir() + "/" + script + ".trms";
        options.check = m_check;
        std::ofstream(options.script) << text << "command inspect\n";
        m_err.str("");
        trm::host::Host session(options, m_in, m_out, m_err);
        trm::host::PlatformSession platform;
        platform.Attach(session);
        return session.Run();
    }

    // The steps a person takes next, each checked: `steps` played on the document in a new session
    // (a move and its undo, say), the document opened again, whole as it is opened, and opened by
    // the other kind of host.
    void PlayNextSteps(const std::string& steps, trm::HostIdentity host, const std::string& document) {
        EXPECT_EQ(PlayText(steps, host, document), trm::host::kExitOk) << steps << m_err.str();
        EXPECT_EQ(PlayText("command objects\n", host, document), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(m_err.str().find("as it was opened"), std::string::npos) << m_err.str();
        const trm::HostIdentity other = host == trm::kDwgHost ? trm::kInventorHost : trm::kDwgHost;
        EXPECT_EQ(PlayText("command objects\n", other, document), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(m_err.str().find("as it was opened"), std::string::npos) << m_err.str();
    }

    // The example typed at the terminal line by line (no --script), then `inspect`.
    int PlayTyped(const std::string& example, trm::HostIdentity host, const std::string& document,
                  std::function<void(ITmDocument&)> inspect = nullptr) {
        gInspect = std::move(inspect);
        std::ifstream typed(std::string(TRM_EXAMPLES_DIR) + "/" + example);
        std::ostringstream text;
        text << typed.rdbuf() << "command inspect\n";
        m_in.clear();
        m_in.str(text.str());
        HostOptions options;
        options.host = host;
        options.language = m_language;
        options.document = TempDir() + "/" + document;
        options.check = m_check;
        m_err.str("");
        trm::host::Host session(options, m_in, m_out, m_err);
        trm::host::PlatformSession platform;
        platform.Attach(session);
        return session.Run();
    }

    // What a new trmhost process starts from: nothing of an earlier session in memory.
    void NewProcess() {
        trm::ResetPlatform();
        // Each process plays in the test's folder, with build/demo there for the pictures.
        std::filesystem::create_directories(TempDir() + "/build/demo");
        std::filesystem::current_path(TempDir());
        gpTmContext->registerCommand(trmCmd(Inspect, u"inspect", 0));
    }

    // The calls the parts' scripts made ("EVENT FUNCTION RESULT").
    static Strings ScriptCalls() { return trm::EventsOf("script"); }

    static bool Called(const std::string& call) {
        const Strings calls = ScriptCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::istringstream m_in;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // The language the sessions speak (--lang) unless one is given.
    trm::host::Language m_language = trm::host::Language::English;
    // Whether the sessions check what the document's objects must be after every command: on in
    // every build, off only for a session that meets a fault not mended yet.
    bool m_check = true;

private:
    std::filesystem::path m_previous;
};

// The parametric parts of the document, by their element's name.
// A file's bytes, to tell that a refused session left it as it was.
inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<ITmIfaceEB98CA4F*> PartsNamed(ITmDocument& document, const char16_t* name) {
    std::vector<ITmIfaceEB98CA4F*> parts;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        if (part && part->name == name)
            parts.push_back(part);
    }
    return parts;
}

inline double Number(ITmIfaceEB98CA4F& part, const char16_t* name) {
    TmParamItem item;
    return part.parameters.Find(name, item) ? item.number : -1.0;
}

// The lengths of the document's route tubes, added to `lengths`.
inline void AddTubeLengths(ITmDocument& document, std::vector<double>& lengths) {
    for (ITmIfaceEB98CA4F* tube : PartsNamed(document, u"Pipe"))
        lengths.push_back(Number(*tube, u"rPipeLen"));
}

}  // namespace
