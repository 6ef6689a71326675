// The host program: starts the platform, loads the plug-ins, plays the actions of a script or
// of the terminal through the user driver, and runs the commands the actions name.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "trmhost/options.h"
#include "win/types.h"

namespace trm {
class ScriptDriver;
struct HostStep;
struct ScriptAction;
}

namespace trm::host {

struct HostText;

// A command as "help" lists it: its form, what it does, and what it needs when it refuses its
// arguments (empty for a plug-in's command, which says so itself).
struct CommandHelp {
    std::string form;
    std::string text;
    std::string needs;
    // The host kind that alone offers the command ("inventor", "dwg"); empty for both.
    std::string onlyOn = {};
};

// Runs host commands by name. The platform's command registry plugs in here.
class ICommandDispatcher {
public:
    virtual ~ICommandDispatcher() = default;
    // The command's status, or none when this dispatcher knows no command of that name.
    virtual std::optional<HRESULT> Run(const std::u16string& name, const std::vector<std::u16string>& args) = 0;
    // The commands it runs now, keyed by name.
    virtual std::vector<std::pair<std::string, CommandHelp>> Commands() const { return {}; }
    // False for a name it surely does not run, so that a script naming it is refused before it
    // plays; one that cannot tell before it is asked answers true.
    virtual bool Runs(const std::u16string&) const { return true; }
    // Why a command it runs is refused before anything plays (a command of the other host kind):
    // the words it is refused with when it runs; empty when it may play.
    virtual std::string RefusedBeforePlay(const std::u16string&) const { return {}; }
    // Why the command it ran last failed, in words that name the value refused and what was
    // wanted; empty when its status says it all.
    virtual std::string Refusal() const { return {}; }
};

// "E_INVALIDARG" for a status the platform names, else its hexadecimal form.
std::string StatusName(HRESULT status);

// The document of --doc: opened once the plug-ins are loaded (their classes make its objects)
// and saved before they are unloaded. The platform's document manager plugs in here.
class IDocumentSession {
public:
    virtual ~IDocumentSession() = default;
    // Opens the file, or starts a new document for it when there is none; false with a message
    // that names the file and the reason when it cannot be read as a document, or a new one
    // could not be saved there.
    virtual bool Open(const std::string& path, std::string& error) = 0;
    // What the person is told once the document is open: why it cannot be saved, what of it
    // was kept without being read.
    virtual std::vector<std::string> Notices() const { return {}; }
    // What the reader repaired as it read the document that a save of the person's changes
    // would write: told before the save.
    virtual std::vector<std::string> RepairsSaved() const { return {}; }
    // Writes the document back to its file; false with the reason. True with a text in `error`:
    // nothing of the person's was lost, but not all was saved; the text is the person's note.
    virtual bool Save(std::string& error) = 0;
    // Closes the document while the plug-ins whose objects it holds are still loaded.
    virtual void Close() {}
    // From now on each command is followed by the check of what the document's objects must be:
    // what the open document breaks already is among the Notices, said once and not failed.
    virtual void WatchInvariants() {}
    // What the document breaks now that it did not break after the command before, in words
    // naming the object, the invariant and the values; empty while invariants are not watched.
    virtual std::vector<std::string> NewBreaks() { return {}; }
};

// How a plug-in declares TRMInit and TRMUnInit: void, or answering a status. A call through
// another type than the export's own is undefined.
enum class StartUpType { Void, Status };

// Exit codes of the host program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a plug-in did not load, a command failed or was unknown, a wait went unanswered
constexpr int kExitUsage = 2;   // a bad command line or script

class Host {
public:
    // Terminal mode reads actions from `in`; messages go to `err`, prompts to `out`.
    Host(HostOptions options, std::istream& in, std::ostream& out, std::ostream& err);

    // Dispatchers are asked in the order they were added.
    void AddDispatcher(ICommandDispatcher& dispatcher);
    // Without one, --doc names a document nobody opens.
    void SetDocumentSession(IDocumentSession& session);

    const HostOptions& Options() const { return m_options; }

    // The whole session; answers the exit code.
    int Run();

private:
    int RunSession();
    struct Plugin {
        std::u16string name;
        HMODULE module = nullptr;
        StartUpType startUp = StartUpType::Void;
    };

    void ApplyOptions() const;
    void OpenPlatformDatabase(const std::string& settingsFault);
    void ReportReadOnlyDatabase();
    bool LoadPlugins();
    void UnloadPlugins();
    bool PlayActions(ScriptDriver& driver);
    bool RunStep(const HostStep& step);
    bool RunCommand(const std::u16string& name, const std::vector<std::u16string>& args);
    void ReportFailure(const std::u16string& name, HRESULT status, const std::string& refusal);
    void ReportBreaks(const std::u16string& name);
    void ReportEndSignal(int number);
    void Fail(const std::string& text);
    std::string PlaceOfLastAction() const;
    std::string PlaceOf(const ScriptAction* action) const;
    bool AtTerminal() const;
    bool Russian() const;
    // trmhost's own words in the session's language; Say puts them on standard error.
    std::string Words(const HostText& text, const std::vector<std::string>& values = {}) const;
    void Say(const HostText& text, const std::vector<std::string>& values = {}) const;
    std::string HostKindName() const;
    std::string OtherHostHint() const;
    std::string SettingsFolderFault() const;
    std::map<std::string, CommandHelp> CommandList() const;
    void AddOtherHostCommands(std::map<std::string, CommandHelp>& commands);
    void PrintHelp(const std::map<std::string, CommandHelp>& commands) const;
    bool CommandsKnown(ScriptDriver& driver);
    std::string UnknownScriptCommand(const std::u16string& name);
    bool OfOtherHostOnly(const CommandHelp& help) const;
    std::string UnknownCommand(const std::u16string& name, const std::map<std::string, CommandHelp>& commands) const;
    void NotKept(const std::string& text);
    bool OpenDocument();
    void SaveDocument();

    HostOptions m_options;
    std::istream& m_in;
    std::ostream& m_out;
    std::ostream& m_err;
    std::vector<ICommandDispatcher*> m_dispatchers;
    IDocumentSession* m_document = nullptr;
    std::vector<Plugin> m_plugins;
    ScriptDriver* m_driver = nullptr;  // while the session runs
    bool m_failed = false;
    int m_failures = 0;
    std::string m_stoppedBy;  // the signal that stopped a script before its end
    std::string m_failedAt;  // where the first failure was: "line 3", "line 3 of FILE"
};

}  // namespace trm::host
