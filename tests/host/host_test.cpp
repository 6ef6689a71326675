#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "trmhost/host.h"
#include "trmtypes.h"
#include "trmtest/fixture.h"
#include "win/resource.h"
#include "win/shell.h"
#include "win/text.h"

namespace {

using trm::host::HostOptions;
using trm::host::Language;
using Strings = std::vector<std::string>;

TEST(HostArguments, OptionsAreReadAndFaultsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"--host", "inventor", "--lang", "ru", "--doc", "a.tdoc", "--script", "s.trms", "--debug"}, nullptr},
        {{"--host", "dwg", "--lang", "en"}, nullptr},
        {{"--settings"}, "--settings needs a value"},
        {{"--host", "acad"}, "--host takes dwg or inventor, not \"acad\""},
        {{"--lang", "de"}, "--lang takes en or ru, not \"de\""},
        {{"--script"}, "--script needs a value"},
        {{"--doc", ""}, "--doc needs a value"},
        {{"route"}, "unknown argument \"route\""},
        // Said in the language asked for, wherever --lang stands.
        {{"route", "--lang", "ru"}, "неизвестный аргумент \"route\""},
        {{"--lang", "ru", "--host", "acad"}, "--host принимает dwg или inventor, а не \"acad\""},
        {{"--host", "acad", "--lang", "de"}, "--host takes dwg or inventor, not \"acad\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        HostOptions options;
        std::string error;
        EXPECT_EQ(trm::host::ParseArguments(c.args, options, error), c.error == nullptr);
        EXPECT_EQ(error, c.error ? c.error : "");
    }
    HostOptions options;
    std::string error;
    ASSERT_TRUE(trm::host::ParseArguments(cases[1].args, options, error));
    EXPECT_EQ(options.host, trm::kInventorHost);
    EXPECT_EQ(options.language, Language::Russian);
    EXPECT_EQ(options.document, "a.tdoc");
    EXPECT_EQ(options.script, "s.trms");
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(HostOptions().host, trm::kDwgHost);
    ASSERT_TRUE(trm::host::ParseArguments({"--settings", "mine"}, options, error));
    EXPECT_EQ(options.settings, "mine");
}

// The usage says every option, and where a failed command and play differ between a script and
// the terminal, in each language.
TEST(HostArguments, TheUsageNamesEveryOptionInEachLanguage) {
    const std::string english = trm::host::Usage(Language::English), russian = trm::host::Usage(Language::Russian);
    for (const std::string& usage : {english, russian}) {
        for (const char* said : {"--host", "--lang", "--doc", "--script", "--settings", "--debug", "--help", "play \"",
                                 "SIGINT", "TRM_SETTINGS_DIR", "~/.config/trm"})
            EXPECT_NE(usage.find(said), std::string::npos) << said << " in\n" << usage;
    }
    EXPECT_NE(english.find("a script is all or nothing"), std::string::npos);
    EXPECT_NE(russian.find("сценарий выполняется целиком или никак"), std::string::npos);
}

// A script runs on an empty settings folder of its own, whatever folder another run left in
// TRM_SETTINGS_DIR, unless --settings names one; the terminal keeps the folder it was given.
// The variable is given back when the session ends, and the folder of its own is removed.
class HostSettings : public trm::test::PlatformTest {
protected:
    static std::string Folder() {
        const char* folder = std::getenv("TRM_SETTINGS_DIR");
        return folder ? folder : "";
    }
};

TEST_F(HostSettings, AScriptRunsOnSettingsOfItsOwnUnlessNamed) {
    const std::string remembered = TempDir();
    std::ofstream(remembered + "/settings.trm") << "{}";
    HostOptions script;
    script.script = "s.trms";
    std::string own;
    {
        const trm::host::SessionSettings settings(script);
        std::string error;
        EXPECT_TRUE(settings.Ready(error)) << error;
        own = Folder();
        EXPECT_NE(own, remembered);
        EXPECT_TRUE(std::filesystem::is_directory(own));
        EXPECT_TRUE(std::filesystem::is_empty(own));
    }
    EXPECT_EQ(Folder(), remembered);
    EXPECT_FALSE(std::filesystem::exists(own));

    HostOptions named = script;
    named.settings = TempDir() + "/named";
    {
        const trm::host::SessionSettings settings(named);
        EXPECT_EQ(Folder(), named.settings);
    }
    EXPECT_EQ(Folder(), remembered);
    {
        const trm::host::SessionSettings settings{HostOptions()};
        EXPECT_EQ(Folder(), remembered);
    }
}

// A report of the core library's trace reporter, as a plug-in sends it.
void SendTrace() {
    TrmDebugMonitor client;
    client.Connect();
    client.Send(u"ERRRET : ", "routemgr.cpp", 120, kTrmKindError, kTrmColourError);
}

// Records the commands it is asked for and answers those it knows.
class RecordingDispatcher : public trm::host::ICommandDispatcher {
public:
    std::optional<HRESULT> Run(const std::u16string& name, const std::vector<std::u16string>& args) override {
        std::string call = trm::ToUtf8(name);
        for (const auto& arg : args)
            call += " " + trm::ToUtf8(arg);
        calls.push_back(call);
        hosts.push_back(trm::CurrentHost());
        languages.push_back(trm::UiLanguage());
        if (name == u"broken")
            return E_FAIL;
        if (name == u"exhaust")
            throw std::bad_alloc();
        if (name == u"trace")
            SendTrace();
        // A plug-in handing its export to the system to open.
        if (name == u"open" && args.size() == 1)
            ShellExecuteW(nullptr, u"open", args[0].c_str(), nullptr, nullptr, SW_SHOW);
        return name == u"nosuch" ? std::nullopt : std::optional<HRESULT>(S_OK);
    }
    Strings calls;
    std::vector<trm::HostIdentity> hosts;
    std::vector<LANGID> languages;
};

// The process's working folder for a scope: scripts name the scripts they play relative to it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

class HostTest : public trm::test::PlatformTest {
protected:
    int RunScript(const std::string& text, HostOptions options = {}) {
        options.script = TempDir() + "/session.trms";
        std::ofstream(options.script) << text;
        return RunHost(options);
    }

    int RunHost(const HostOptions& options) {
        trm::host::Host host(options, m_in, m_out, m_err);
        host.AddDispatcher(m_dispatcher);
        return host.Run();
    }

    // The plug-ins' entry points write to the debug output.
    static Strings EntryPointLines() { return EventsOf("debug"); }

    std::istringstream m_in;
    std::ostringstream m_out;
    std::ostringstream m_err;
    RecordingDispatcher m_dispatcher;
};

const Strings kLoadAndUnload = {
    "TRMPIPE.DLL process attach\n", "BOMSHEET.DLL process attach\n", "INVOLCA.DLL process attach\n",
    "INVOLCA.DLL process detach\n", "BOMSHEET.DLL process detach\n", "TRMPIPE.DLL process detach\n",
};

TEST_F(HostTest, LoadsThePluginsRunsTheCommandsAndUnloadsInReverse) {
    HostOptions options;
    options.host = trm::kInventorHost;
    options.language = Language::Russian;
    EXPECT_EQ(RunScript("# a session\ncommand route 1 \"two words\"\ncommand Specification\n", options), 0);
    EXPECT_EQ(m_dispatcher.calls, (Strings{"route 1 two words", "Specification"}));
    EXPECT_EQ(m_dispatcher.hosts[0], trm::kInventorHost);
    EXPECT_EQ(m_dispatcher.languages[0], 0x0419);
    EXPECT_EQ(EntryPointLines(), kLoadAndUnload);
    EXPECT_EQ(m_err.str(), "");
}

// A document that only counts its saves.
class CountedDocument : public trm::host::IDocumentSession {
public:
    bool Open(const std::string&, std::string&) override { return true; }
    bool Save(std::string&) override {
        ++saves;
        return true;
    }
    int saves = 0;
};

// Memory that runs out in the middle of a script, or at the terminal, ends the session in words
// with 1: nothing is saved, and the plug-ins are unloaded as at any end.
TEST_F(HostTest, MemoryRunningOutIsSaidAndSavesNothing) {
    for (const bool script : {true, false}) {
        SCOPED_TRACE(script ? "a script" : "the terminal");
        CountedDocument document;
        HostOptions options;
        options.document = TempDir() + "/counted.trmdoc";
        const std::string text = "command route 1\ncommand exhaust\ncommand route 2\n";
        if (script) {
            options.script = TempDir() + "/session.trms";
            std::ofstream(options.script) << text;
        }
        m_in.clear();
        m_in.str(text);
        m_out.str("");
        m_err.str("");
        m_dispatcher.calls.clear();
        trm::ClearEvents();
        trm::host::Host host(options, m_in, m_out, m_err);
        host.AddDispatcher(m_dispatcher);
        host.SetDocumentSession(document);
        EXPECT_EQ(host.Run(), trm::host::kExitFailed);
        EXPECT_EQ(m_err.str(), "trmhost: a new document " + options.document +
                                   " is made\ntrmhost: the memory ran out: the session ends, and the document is not saved\n");
        EXPECT_EQ(document.saves, 0);
        EXPECT_EQ(m_dispatcher.calls, (Strings{"route 1", "exhaust"}));
        EXPECT_EQ(EntryPointLines(), kLoadAndUnload);
    }
}

TEST_F(HostTest, UnknownCommandStopsTheSessionWithAMessage) {
    EXPECT_EQ(RunScript("command nosuch\ncommand route\n"), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: unknown command \"nosuch\" (\"command help\" lists the commands)\n");
    EXPECT_EQ(m_dispatcher.calls, Strings{"nosuch"});
    EXPECT_EQ(EntryPointLines(), kLoadAndUnload);
}

TEST_F(HostTest, FailedCommandOrStrayActionFailsTheRun) {
    EXPECT_EQ(RunScript("command broken\ncommand route\n"), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: command \"broken\" failed (E_FAIL, 0x80004005)\n");
    EXPECT_EQ(m_dispatcher.calls, (Strings{"broken", "route"}));

    m_err.str("");
    EXPECT_EQ(RunScript("pick 1,2,3\n"), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("pick 1,2,3"), std::string::npos) << m_err.str();
}

TEST_F(HostTest, PlayRunsAnotherScriptsActionsNext) {
    std::ofstream(TempDir() + "/inner.trms") << "command route 2\ncommand route 3\n";
    EXPECT_EQ(RunScript("command route 1\nplay \"" + TempDir() + "/inner.trms\"\ncommand route 4\n"), 0)
        << m_err.str();
    EXPECT_EQ(m_dispatcher.calls, (Strings{"route 1", "route 2", "route 3", "route 4"}));

    EXPECT_EQ(RunScript("play \"" + TempDir() + "/absent.trms\"\n"), trm::host::kExitUsage);
    EXPECT_NE(m_err.str().find("play cannot read"), std::string::npos) << m_err.str();
}

// A relative name a script plays is looked for beside that script, wherever trmhost runs.
TEST_F(HostTest, PlayLooksForAFileBesideThePlayingScript) {
    std::filesystem::create_directory(TempDir() + "/scripts");
    std::ofstream(TempDir() + "/scripts/outer.trms") << "play \"inner.trms\"\n";
    std::ofstream(TempDir() + "/scripts/inner.trms") << "command route 2\n";
    std::ofstream(TempDir() + "/inner.trms") << "command route 9\n";
    const WorkingFolder folder(TempDir());
    HostOptions options;
    options.script = "scripts/outer.trms";
    EXPECT_EQ(RunHost(options), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(m_dispatcher.calls, Strings{"route 2"});
}

// Scripts that each play the next, thousands deep, would take the stack: the chain is refused
// past a depth, by name, before anything loads; a chain within it plays.
TEST_F(HostTest, AChainOfPlayedScriptsIsRefusedPastItsDepth) {
    const std::string chain = TempDir() + "/chain";
    std::filesystem::create_directory(chain);
    auto write = [&](int length) {
        for (int i = 0; i < length; ++i) {
            std::ofstream script(chain + "/p" + std::to_string(i) + ".trms");
            script << (i + 1 < length ? "play \"p" + std::to_string(i + 1) + ".trms\"\n" : "command route\n");
        }
    };
    // Played from the chain's folder, as a person would.
    const WorkingFolder folder(chain);
    HostOptions options;
    options.script = "p0.trms";
    write(32);
    EXPECT_EQ(RunHost(options), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(m_dispatcher.calls, Strings{"route"});

    write(5000);
    EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
    const std::string error = m_err.str();
    EXPECT_NE(error.find("line 1: play of 'p32.trms' is refused: scripts may play one another at most 32 deep\n"),
              std::string::npos)
        << error;
    EXPECT_EQ(m_dispatcher.calls.size(), 1u);

    // Within the depth, a file playing two that each play two more ...: 2^16 plays in all.
    for (int i = 0; i < 16; ++i) {
        const std::string next = "play \"q" + std::to_string(i + 1) + ".trms\"\n";
        std::ofstream(chain + "/q" + std::to_string(i) + ".trms") << next << next;
    }
    std::ofstream(chain + "/q16.trms") << "command route\n";
    options.script = "q0.trms";
    m_err.str("");
    EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
    EXPECT_NE(m_err.str().find("is refused: one script may play at most 10000 files in all"), std::string::npos)
        << m_err.str();
}

// Scripts that play themselves, or each other, would play for ever: the cycle is refused before
// anything loads, naming each file on the way and its line.
TEST_F(HostTest, APlayCycleIsRefusedNamingTheFilesAndLines) {
    for (const char* name : {"trmhost-self-play.trms", "trmhost-mutual-a.trms", "trmhost-mutual-b.trms"})
        std::filesystem::copy_file(std::string(TRM_HOST_RESOURCES_DIR) + "/" + name, TempDir() + "/" + name);
    const WorkingFolder folder(TempDir());
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"trmhost-self-play.trms",
         "trmhost: script: line 1: trmhost-self-play.trms is already being played: "
         "a script that plays itself never ends\n"},
        {"trmhost-mutual-a.trms",
         "trmhost: script: line 1: trmhost-mutual-b.trms, line 1: trmhost-mutual-a.trms is already being played: "
         "a script that plays itself never ends\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_err.str("");
        HostOptions options;
        options.script = c.script;
        EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
        EXPECT_EQ(m_err.str(), c.error);
    }
    EXPECT_TRUE(EntryPointLines().empty());
}

// A folder opens as a stream on POSIX and reads as nothing: as a script, or one that "play" names,
// it is refused by name.
TEST_F(HostTest, AFolderGivenAsAScriptIsRefusedByName) {
    std::filesystem::create_directory(TempDir() + "/adir");
    std::filesystem::copy_file(std::string(TRM_HOST_RESOURCES_DIR) + "/trmhost-play-folder.trms",
                               TempDir() + "/trmhost-play-folder.trms");
    const WorkingFolder folder(TempDir());
    HostOptions options;
    options.script = "trmhost-play-folder.trms";
    EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
    EXPECT_EQ(m_err.str(), "trmhost: script: line 1: play cannot read 'adir': it is a folder, not a script\n");

    m_err.str("");
    options.script = "adir";
    EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
    EXPECT_EQ(m_err.str(), "trmhost: cannot read the script adir: it is a folder, not a script\n");
    EXPECT_TRUE(EntryPointLines().empty());
}

// A script of nothing but comments does nothing, says so, and loads no plug-in.
TEST_F(HostTest, AnEmptyScriptDoesNothingAndSaysSo) {
    for (const char* text : {"", "# only a comment\n\n"}) {
        m_err.str("");
        EXPECT_EQ(RunScript(text), trm::host::kExitOk);
        EXPECT_EQ(m_err.str(),
                  "trmhost: the script " + TempDir() + "/session.trms holds no actions; nothing was done\n");
    }
    EXPECT_TRUE(EntryPointLines().empty());
    EXPECT_TRUE(m_dispatcher.calls.empty());
}

// A line of megabytes is shown by its start in a message.
TEST_F(HostTest, ALongScriptLineIsCutInItsMessage) {
    EXPECT_EQ(RunScript(std::string(1 << 20, 'x') + "\n"), trm::host::kExitUsage);
    EXPECT_LT(m_err.str().size(), 400u) << m_err.str().substr(0, 400);
    EXPECT_NE(m_err.str().find("... (1048576 characters)'"), std::string::npos) << m_err.str().substr(0, 400);

    m_err.str("");
    EXPECT_EQ(RunScript("pick 1,2," + std::string(1 << 20, '3') + "\n"), trm::host::kExitUsage);
    EXPECT_LT(m_err.str().size(), 600u) << m_err.str().substr(0, 600);
}

// Scripts are UTF-8: one with a byte order mark plays; one in another code page is refused at its
// line rather than storing its bytes as replacement characters.
TEST_F(HostTest, AScriptIsReadAsUtf8) {
    const std::string resources = TRM_HOST_RESOURCES_DIR;
    HostOptions options;
    options.script = resources + "/trmhost-script-bom.trms";
    EXPECT_EQ(RunHost(options), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(m_dispatcher.calls, Strings{"objects"});

    options.script = resources + "/trmhost-script-cp1251.trms";
    EXPECT_EQ(RunHost(options), trm::host::kExitUsage);
    EXPECT_EQ(m_err.str(), "trmhost: script: line 1: the line is not UTF-8 text (byte 0xCF at column 88); a script is "
                           "read as UTF-8\n");
    EXPECT_EQ(m_dispatcher.calls.size(), 1u);
}

// At the terminal a mistyped or failed command is reported on standard error, the session goes
// on, and the exit status says that something failed.
TEST_F(HostTest, AtTheTerminalAFailedCommandIsReportedAndTheSessionGoesOn) {
    m_in.str("command broken\ncomand route\ncommand nosuch\ncommand route\n");
    EXPECT_EQ(RunHost(HostOptions()), trm::host::kExitFailed);
    EXPECT_EQ(m_dispatcher.calls, (Strings{"broken", "nosuch", "route"}));
    EXPECT_EQ(m_err.str(), "trmhost: command \"broken\" failed (E_FAIL, 0x80004005)\n"
                           "trmhost: line 2: unknown action 'comand' (did you mean 'command'?)\n"
                           "trmhost: unknown command \"nosuch\" (\"command help\" lists the commands)\n");
    EXPECT_EQ(m_out.str().find("unknown"), std::string::npos) << m_out.str();

    // A mistyped line alone fails the session too.
    m_in.clear();
    m_in.str("comand route\n");
    m_err.str("");
    EXPECT_EQ(RunHost(HostOptions()), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: line 1: unknown action 'comand' (did you mean 'command'?)\n");
}

// A file a plug-in hands to the system to open is named, with what it is, on standard output.
TEST_F(HostTest, AFileHandedToTheSystemIsNamed) {
    const WorkingFolder folder(TempDir());
    EXPECT_EQ(RunScript("command open \"bends.TXT\"\ncommand open \"" + TempDir() + "/spec.xlsx\"\n"), 0)
        << m_err.str();
    EXPECT_EQ(m_out.str(), "trmhost: a text file to look at: " + TempDir() + "/bends.TXT\n"
                           "trmhost: a workbook to look at: " + TempDir() + "/spec.xlsx\n");
}

// A settings folder that is a file keeps nothing, its database included: said once, at the start,
// in one line and not again in the database's own words.
TEST_F(HostTest, ASettingsFolderThatIsAFileIsSaidAtTheStart) {
    const std::string file = TempDir() + "/settings-file";
    std::ofstream(file) << "not a folder";
    setenv("TRM_SETTINGS_DIR", file.c_str(), 1);
    const int exit = RunScript("command route\n");
    setenv("TRM_SETTINGS_DIR", TempDir().c_str(), 1);
    EXPECT_EQ(exit, trm::host::kExitOk);
    EXPECT_EQ(m_err.str(), "trmhost: the settings folder " + file +
                               " is of no use: it is a file, not a folder; the settings of this session are not kept, "
                               "and it works on the seed database in memory: a change to its materials, styles or "
                               "catalogue is refused, as none can be kept\n");
}

TEST_F(HostTest, BadScriptIsRefusedBeforeAnythingLoads) {
    EXPECT_EQ(RunScript("dialog 1118\n  click 1\n"), trm::host::kExitUsage);
    HostOptions missing;
    missing.script = TempDir() + "/absent.trms";
    EXPECT_EQ(RunHost(missing), trm::host::kExitUsage);
    EXPECT_NE(m_err.str().find("trmhost: cannot read the script"), std::string::npos) << m_err.str();
    EXPECT_TRUE(EntryPointLines().empty());
}

// A verb mistyped inside a dialog block is no window's verb: found as the script is read, at its
// line, with the action likely meant, before any plug-in loads or any command plays.
TEST_F(HostTest, AnActionMistypedInADialogBlockPlaysNothing) {
    const struct {
        const char* script;
        const char* said;
    } cases[] = {
        {"command route\ndialog 1118\n  cilck 1\nend\n", "line 3: unknown action 'cilck' (did you mean 'click'?)"},
        {"command route\ndialog 1118\n  click 1\nendd\n", "line 4: unknown action 'endd' (did you mean 'end'?)"},
        {"command route\ndialog 1118\n  dilaog 6\n    click 1\n  end\nend\n",
         "line 3: unknown action 'dilaog' (did you mean 'dialog'?)"},
        {"command route\ndialog 1118\n  frobnicate 3\nend\n", "line 3: unknown action 'frobnicate'"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.script);
        m_err.str("");
        EXPECT_EQ(RunScript(each.script), trm::host::kExitUsage);
        EXPECT_EQ(m_err.str(), std::string("trmhost: script: ") + each.said + "\n");
    }
    EXPECT_TRUE(m_dispatcher.calls.empty());
    EXPECT_TRUE(EntryPointLines().empty());
}

TEST_F(HostTest, DebugShowsThePluginsTraceReportsOnStandardError) {
    EXPECT_EQ(RunScript("command trace\n"), 0);
    EXPECT_EQ(m_err.str(), "");

    HostOptions options;
    options.debug = true;
    EXPECT_EQ(RunScript("command trace\n", options), 0);
    EXPECT_NE(m_err.str().find("] ERRRET :  (routemgr.cpp:120)\n"), std::string::npos) << m_err.str();
}

TEST_F(HostTest, TerminalModeReadsActionsUntilTheInputEnds) {
    m_in.str("command route\ncommand Involca\n");
    EXPECT_EQ(RunHost(HostOptions()), 0);
    EXPECT_EQ(m_dispatcher.calls, (Strings{"route", "Involca"}));
}

}  // namespace
