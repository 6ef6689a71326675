#include "trmhost/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "trmhost/debugmonitor.h"

#include "tmtyp/database.h"
#include "tmtyp/notificator.h"
#include "tmtyp/settings.h"
#include "tmtyp/stream.h"
#include "tmtyp/transactions.h"

#include "win/debug.h"
#include "win/module.h"
#include "win/oleauto.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/shell.h"
#include "win/text.h"

#include <unistd.h>

namespace trm::host {

namespace {

// The lines of the platform's notification list, as each stands: a command's new lines are those
// not there before it (the list may be cleared and its handles start again).
std::vector<std::pair<ULONGLONG, std::u16string>> NotificationLines() {
    std::vector<std::pair<ULONGLONG, std::u16string>> lines;
    if (gpTmNotificator) {
        for (const TmNotificationLine& line : gpTmNotificator->lines())
            lines.emplace_back(line.handle, std::u16string(line.text.GetString()));
    }
    return lines;
}

// The problem reports a command posted to the notification list are said on standard output, as
// the list shows them to a person: a group's lines under it.
void TellNewNotifications(const std::vector<std::pair<ULONGLONG, std::u16string>>& before, std::ostream& out) {
    if (!gpTmNotificator)
        return;
    for (const TmNotificationLine& line : gpTmNotificator->lines()) {
        const std::pair<ULONGLONG, std::u16string> key(line.handle, std::u16string(line.text.GetString()));
        if (std::find(before.begin(), before.end(), key) != before.end())
            continue;
        out << "trmhost: notification: " << (line.parent ? "  " : "") << ToUtf8(key.second) << "\n";
    }
}

struct PluginModule {
    const char16_t* name;
    StartUpType startUp;
};

// Loaded in this order, unloaded in the reverse one.
constexpr PluginModule kPlugins[] = {
    {u"TrmPipe.dll", StartUpType::Void},
    {u"Bomsheet.dll", StartUpType::Status},
    {u"Involca.dll", StartUpType::Void},
};

// Calls the export if the module has it; its status, S_OK for one that answers none.
HRESULT CallExport(HMODULE module, StartUpType type, const char* name) {
    const FARPROC proc = GetProcAddress(module, name);
    if (!proc)
        return S_OK;
    if (type == StartUpType::Status)
        return ProcAs<HRESULT (*)()>(proc)();
    ProcAs<void (*)()>(proc)();
    return S_OK;
}

// Puts the driver that was there before back however the session ends.
class DriverInstalled {
public:
    explicit DriverInstalled(IUserDriver& driver) : m_previous(GetUserDriver()) { SetUserDriver(&driver); }
    ~DriverInstalled() { SetUserDriver(&m_previous); }
    DriverInstalled(const DriverInstalled&) = delete;
    DriverInstalled& operator=(const DriverInstalled&) = delete;

private:
    IUserDriver& m_previous;
};

// What a file a plug-in hands to the system to open is, by its extension.
std::string KindOfFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".txt")
        return "a text file";
    if (extension == ".xls" || extension == ".xlsx")
        return "a workbook";
    if (extension == ".dbf")
        return "a DBF table";
    return "a file";
}

// While the session runs, each file a plug-in hands to the system to open is named on standard
// output: the person finds the export there, not in a folder they never chose.
class OpenedFilesTold {
public:
    explicit OpenedFilesTold(std::ostream& out) {
        SetOpenedFileListener([&out](const std::string& path) {
            out << "trmhost: " << KindOfFile(path) << " to look at: " << path << "\n";
        });
    }
    ~OpenedFilesTold() { SetOpenedFileListener(nullptr); }
    OpenedFilesTold(const OpenedFilesTold&) = delete;
    OpenedFilesTold& operator=(const OpenedFilesTold&) = delete;
};

struct NamedStatus {
    HRESULT status;
    const char* name;
};

constexpr NamedStatus kStatusNames[] = {
    {S_FALSE, "S_FALSE"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_POINTER, "E_POINTER"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_ABORT, "E_ABORT"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {DISP_E_TYPEMISMATCH, "not a value of its kind"},
    {static_cast<HRESULT>(0x8004BA10), "saved by a newer version"},
    {static_cast<HRESULT>(0x8004BA11), "not a document of this program"},
    {STG_E_INVALIDHEADER, "the file is cut short or damaged: a part of it is missing or not whole"},
    {STG_E_READFAULT, "the file could not be read"},
    {STG_E_WRITEFAULT, "the file could not be written"},
    {STG_E_DOCFILECORRUPT, "the file is damaged"},
    {STG_E_ACCESSDENIED, "the file is read-only"},
    {STG_E_LOCKVIOLATION, "another session holds the file"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no such file"},
    {HRESULT_FROM_WIN32(ERROR_DIRECTORY), "it is a folder, not a file"},
};

}  // namespace

std::string StatusName(HRESULT status) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    for (const NamedStatus& named : kStatusNames) {
        if (named.status == status)
            return std::string(named.name) + ", " + hex;
    }
    return hex;
}

Host::Host(HostOptions options, std::istream& in, std::ostream& out, std::ostream& err)
    : m_options(std::move(options)), m_in(in), m_out(out), m_err(err) {}

void Host::AddDispatcher(ICommandDispatcher& dispatcher) {
    m_dispatchers.push_back(&dispatcher);
}

void Host::SetDocumentSession(IDocumentSession& session) {
    m_document = &session;
}

int Host::Run() {
    ApplyOptions();
    ScriptDriver driver;
    m_driver = &driver;
    driver.SetFailureHandler([this](const std::string& text) { Fail(text); });
    StreamFeed terminal(m_in, &m_out);
    if (m_options.script.empty()) {
        driver.SetFeed(&terminal);
    } else {
        std::string script;
        std::string error;
        if (!ReadScriptFile(m_options.script, script, error)) {
            m_err << "trmhost: cannot read the script " << m_options.script << ": " << error << "\n";
            return kExitUsage;
        }
        if (!driver.Queue(script, m_options.script))
            return kExitUsage;
        // Nothing to play: the document is left as it is, not saved again.
        if (driver.PlayedOut() && !m_options.help) {
            m_err << "trmhost: the script " << m_options.script << " holds no actions; nothing was done\n";
            return kExitOk;
        }
    }
    DriverInstalled installed(driver);
    const OpenedFilesTold opened(m_out);
    CheckSettingsFolder();
    // The plug-ins look for the debug monitor as they start: it comes first.
    DebugMonitor monitor(m_err);
    if (m_options.debug && !monitor.Start())
        m_err << "trmhost: no debug monitor could be made; trace reports stay unseen\n";
    // The plug-ins may read the database as they start.
    OpenPlatformDatabase();
    if (m_options.help) {
        const bool loaded = LoadPlugins();
        PrintHelp();
        UnloadPlugins();
        return loaded ? kExitOk : kExitFailed;
    }
    if (!LoadPlugins() || !OpenDocument()) {
        UnloadPlugins();
        return kExitFailed;
    }
    const bool finished = PlayActions(driver);
    if (finished && !driver.PlayedOut()) {
        std::string left = driver.Leftover();
        left.pop_back();
        Fail("actions left over:\n" + left);
    }
    SaveDocument();
    // The document goes first: objects of a plug-in cannot outlive its code.
    if (m_document)
        m_document->Close();
    UnloadPlugins();
    return m_failed ? kExitFailed : kExitOk;
}

void Host::ApplyOptions() const {
    SetCurrentHost(m_options.host);
    const bool russian = m_options.language == Language::Russian;
    SetUiLanguage(russian ? MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA) : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    SetDebugEcho(m_options.debug);
}

// The person's database of earlier sessions; when it is refused, the session works on the seed
// in memory and its database edits are not kept (the file is left for the person to look at).
void Host::OpenPlatformDatabase() {
    TrmStringW error;
    const HRESULT status = trmUseSettingsDatabase(&error);
    if (status == S_FALSE)
        ReportReadOnlyDatabase();
    if (SUCCEEDED(status))
        return;
    m_err << "trmhost: " << ToUtf8(error.GetString())
          << (m_options.language == Language::Russian
                  ? "; этот сеанс работает с исходной базой данных в памяти и не сохраняет ни одного её изменения\n"
                  : "; this session works on the seed database in memory and keeps none of its database edits\n");
}

// Said once at the start; each change the session then tries is refused in words as it comes.
void Host::ReportReadOnlyDatabase() {
    if (m_options.language == Language::Russian)
        m_err << "trmhost: в базу данных " << trmSettingsDatabasePath()
              << " нельзя записывать: этот сеанс читает её, а изменение её материалов, стилей или каталога отклоняется\n";
    else
        m_err << "trmhost: the database " << trmSettingsDatabasePath()
              << " cannot be written: this session reads it, and a change to its materials, styles or catalogue is "
                 "refused\n";
}

bool Host::LoadPlugins() {
    for (const PluginModule& plugin : kPlugins) {
        const HMODULE module = LoadLibraryW(plugin.name);
        if (!module) {
            m_err << "trmhost: cannot load " << ToUtf8(plugin.name) << " from " << ModuleFolder() << "\n";
            return false;
        }
        m_plugins.push_back({plugin.name, module, plugin.startUp});
        if (const HRESULT status = CallExport(module, plugin.startUp, "TRMInit"); FAILED(status))
            m_err << "trmhost: " << ToUtf8(plugin.name) << " did not start (" << StatusName(status) << ")\n";
    }
    return true;
}

void Host::UnloadPlugins() {
    while (!m_plugins.empty()) {
        const Plugin& plugin = m_plugins.back();
        CallExport(plugin.module, plugin.startUp, "TRMUnInit");
        FreeLibrary(plugin.module);
        m_plugins.pop_back();
    }
}

// A mistyped name would make a new document without a word: it is said at the start.
bool Host::OpenDocument() {
    if (m_options.document.empty() || !m_document)
        return true;
    std::error_code ignored;
    // A link that leads nowhere makes the file it names.
    const bool made = !std::filesystem::exists(std::filesystem::status(m_options.document, ignored));
    std::string error;
    if (!m_document->Open(m_options.document, error)) {
        m_err << "trmhost: " << error << "\n";
        return false;
    }
    if (made)
        m_err << "trmhost: a new document " << m_options.document << " is made\n";
    for (const std::string& notice : m_document->Notices())
        m_err << "trmhost: " << notice << "\n";
    return true;
}

// A script is all or nothing: only one that went through saves, so that a failed script leaves
// the document as it found it and runs again from the same start, and says so. At the terminal
// each failed command has been undone, and the document keeps what succeeded.
void Host::SaveDocument() {
    if (m_options.document.empty() || !m_document)
        return;
    if (m_failed && !AtTerminal()) {
        m_err << "trmhost: the document was not saved: " << (m_failedAt.empty() ? "the script" : m_failedAt)
              << " failed\n";
        return;
    }
    std::string error;
    if (m_document->Save(error))
        return;
    m_err << (m_options.language == Language::Russian ? "trmhost: не удалось сохранить документ "
                                                       : "trmhost: cannot save the document ")
          << m_options.document << ": " << error << "\n";
    m_failed = true;
}

// Plays the top-level actions; false when a command stopped the session.
bool Host::PlayActions(ScriptDriver& driver) {
    for (;;) {
        const HostStep step = driver.HostIdle();
        if (step.kind == HostStep::Kind::End)
            return true;
        // A pumped step has acted on an open window; nothing else is queued, so ask again.
        if (step.kind == HostStep::Kind::Command && !RunStep(step))
            return false;
    }
}

// A script stops at an unknown command. At the terminal a person's mistake costs no work: the
// command's changes are undone when it fails, and the session goes on.
bool Host::RunStep(const HostStep& step) {
    if (!AtTerminal())
        return RunCommand(step.command, step.args);
    const int failures = m_failures;
    const INT begun = gpTmTransManager->commandsBegun();
    gpTmTransManager->startTransaction();
    RunCommand(step.command, step.args);
    if (m_failures == failures) {
        gpTmTransManager->endTransaction();
        return true;
    }
    gpTmTransManager->abortTransaction();
    // Nor does the mistake take the undo of the command before it.
    if (gpTmTransManager->commandsBegun() != begun)
        gpTmTransManager->discardCommand();
    return true;
}

bool Host::RunCommand(const std::u16string& name, const std::vector<std::u16string>& args) {
    if (name == u"help") {
        PrintHelp();
        return true;
    }
    const auto notifications = NotificationLines();
    for (ICommandDispatcher* dispatcher : m_dispatchers) {
        const std::optional<HRESULT> status = dispatcher->Run(name, args);
        if (!status)
            continue;
        TellNewNotifications(notifications, m_out);
        if (FAILED(*status))
            ReportFailure(name, *status, dispatcher->Refusal());
        return true;
    }
    Fail("unknown command \"" + Shortened(ToUtf8(name)) + "\" (\"command help\" lists the commands)");
    return false;
}

// The refusal in words when the command gave them; else the status by name, and for a command
// that refused its arguments what it needs, or for one the host kind cannot serve which host.
void Host::ReportFailure(const std::u16string& name, HRESULT status, const std::string& refusal) {
    const std::string command = ToUtf8(name);
    std::string text = "command \"" + command + "\" failed";
    if (!refusal.empty()) {
        Fail(text + ": " + refusal);
        return;
    }
    text += " (" + StatusName(status) + ")";
    for (const ICommandDispatcher* dispatcher : m_dispatchers) {
        for (const auto& [known, help] : dispatcher->Commands()) {
            if (known == command && status == E_INVALIDARG && !help.needs.empty())
                text += ": " + command + " needs " + help.needs;
        }
    }
    if (status == E_NOTIMPL)
        text += ": the " + HostKindName() + " host, or what the command works on, does not offer what it needs" +
                OtherHostHint();
    Fail(text);
}

// Every failure is said on standard error; the first one's line is kept for the last word.
void Host::Fail(const std::string& text) {
    m_err << "trmhost: " << text << "\n";
    if (!m_failed)
        m_failedAt = PlaceOfLastAction();
    m_failed = true;
    ++m_failures;
}

// "line 3" of the script, or "line 3 of FILE" of a script it played.
std::string Host::PlaceOfLastAction() const {
    const ScriptAction* action = m_driver ? m_driver->LastTopLevelAction() : nullptr;
    if (!action || action->line <= 0)
        return "";
    std::string place = "line " + std::to_string(action->line);
    if (!action->file.empty() && action->file != m_options.script)
        place += " of " + action->file;
    return place;
}

bool Host::AtTerminal() const {
    return m_options.script.empty();
}

std::string Host::HostKindName() const {
    return m_options.host == kInventorHost ? "Inventor-type" : "DWG-type";
}

std::string Host::OtherHostHint() const {
    return m_options.host == kInventorHost ? "" : " (--host inventor plays the Inventor-type host)";
}

// Settings that cannot be kept are said once, at the start, not found missing next time.
void Host::CheckSettingsFolder() const {
    const std::string folder = SettingsFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string reason;
    if (!std::filesystem::is_directory(folder, error))
        reason = std::filesystem::exists(folder, error) ? "it is a file, not a folder" : "it cannot be made";
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        reason = std::string("it cannot be written (") + std::strerror(errno) + ")";
    if (!reason.empty())
        m_err << "trmhost: the settings folder " << folder << " is of no use: " << reason
              << "; the settings of this session are not kept\n";
}

void Host::PrintHelp() const {
    std::map<std::string, CommandHelp> commands;
    commands["help"] = {"help", "list the commands and the script actions (also trmhost --help)", ""};
    for (const ICommandDispatcher* dispatcher : m_dispatchers) {
        for (const auto& [name, help] : dispatcher->Commands())
            commands.emplace(name, help);
    }
    m_out << "Commands (\"command NAME ARGS\" in a script or at the prompt):\n";
    for (const auto& [name, help] : commands)
        m_out << "  " << help.form << "\n      " << help.text << "\n";
    m_out << "Script actions:\n";
    for (const ScriptVerbHelp& verb : ScriptVerbs())
        m_out << "  " << verb.form << "\n      " << verb.text << "\n";
}

}  // namespace trm::host
