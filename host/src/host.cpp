#include "trmhost/host.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include "trmhost/debugmonitor.h"

#include "tmtyp/database.h"
#include "tmtyp/stream.h"

#include "win/debug.h"
#include "win/module.h"
#include "win/oleauto.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"

namespace trm::host {

namespace {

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
    {STG_E_INVALIDHEADER, "the file is cut short or damaged: a part of it is missing or not whole"},
    {STG_E_READFAULT, "the file could not be read"},
    {STG_E_WRITEFAULT, "the file could not be written"},
    {STG_E_DOCFILECORRUPT, "the file is damaged"},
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
    driver.SetFailureHandler([this](const std::string& text) {
        m_err << "trmhost: " << text << "\n";
        m_failed = true;
    });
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
        m_err << "trmhost: actions left over:\n" << driver.Leftover();
        m_failed = true;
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
    if (SUCCEEDED(trmUseSettingsDatabase(&error)))
        return;
    m_err << "trmhost: " << ToUtf8(error.GetString())
          << "; this session works on the seed database in memory and keeps none of its database edits\n";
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

bool Host::OpenDocument() {
    if (m_options.document.empty() || !m_document)
        return true;
    std::string error;
    if (m_document->Open(m_options.document, error))
        return true;
    m_err << "trmhost: cannot open the document " << m_options.document << ": " << error << "\n";
    return false;
}

// Only a session that went through saves, so that a failed script leaves the document as it
// found it and runs again from the same start.
void Host::SaveDocument() {
    if (m_options.document.empty() || !m_document || m_failed)
        return;
    std::string error;
    if (m_document->Save(error))
        return;
    m_err << "trmhost: cannot save the document " << m_options.document << ": " << error << "\n";
    m_failed = true;
}

// Plays the top-level actions; false when a command stopped the session.
bool Host::PlayActions(ScriptDriver& driver) {
    for (;;) {
        const HostStep step = driver.HostIdle();
        if (step.kind == HostStep::Kind::End)
            return true;
        // A pumped step has acted on an open window; nothing else is queued, so ask again.
        if (step.kind == HostStep::Kind::Command && !RunCommand(step.command, step.args))
            return false;
    }
}

bool Host::RunCommand(const std::u16string& name, const std::vector<std::u16string>& args) {
    if (name == u"help") {
        PrintHelp();
        return true;
    }
    for (ICommandDispatcher* dispatcher : m_dispatchers) {
        const std::optional<HRESULT> status = dispatcher->Run(name, args);
        if (!status)
            continue;
        if (FAILED(*status)) {
            ReportFailure(name, *status);
            m_failed = true;
        }
        return true;
    }
    m_err << "trmhost: unknown command \"" << ToUtf8(name) << "\" (\"command help\" lists the commands)\n";
    m_failed = true;
    return false;
}

// The status by name, and for a command that refused its arguments what it needs.
void Host::ReportFailure(const std::u16string& name, HRESULT status) const {
    const std::string command = ToUtf8(name);
    m_err << "trmhost: command \"" << command << "\" failed (" << StatusName(status) << ")";
    for (const ICommandDispatcher* dispatcher : m_dispatchers) {
        for (const auto& [known, help] : dispatcher->Commands()) {
            if (known == command && status == E_INVALIDARG && !help.needs.empty())
                m_err << ": " << command << " needs " << help.needs;
        }
    }
    m_err << "\n";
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
