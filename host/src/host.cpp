#include "trmhost/host.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "win/debug.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"

namespace trm::host {

namespace {

// Loaded in this order, unloaded in the reverse one.
constexpr const char16_t* kPlugins[] = {u"TrmPipe.dll", u"Bomsheet.dll", u"Involca.dll"};

using StartUpProc = void (*)();

void CallExport(HMODULE module, const char* name) {
    if (const FARPROC proc = GetProcAddress(module, name))
        ProcAs<StartUpProc>(proc)();
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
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

}  // namespace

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
        if (!ReadFile(m_options.script, script)) {
            m_err << "trmhost: cannot read the script " << m_options.script << "\n";
            return kExitUsage;
        }
        if (!driver.Queue(script))
            return kExitUsage;
    }
    DriverInstalled installed(driver);
    m_driver = &driver;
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
    UnloadPlugins();
    m_driver = nullptr;
    return m_failed ? kExitFailed : kExitOk;
}

void Host::ApplyOptions() const {
    SetCurrentHost(m_options.host);
    const bool russian = m_options.language == Language::Russian;
    SetUiLanguage(russian ? MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA) : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    SetDebugEcho(m_options.debug);
}

bool Host::LoadPlugins() {
    for (const char16_t* name : kPlugins) {
        const HMODULE module = LoadLibraryW(name);
        if (!module) {
            m_err << "trmhost: cannot load " << ToUtf8(name) << " from " << ModuleFolder() << "\n";
            return false;
        }
        m_plugins.push_back({name, module});
        CallExport(module, "TRMInit");
    }
    return true;
}

void Host::UnloadPlugins() {
    while (!m_plugins.empty()) {
        const HMODULE module = m_plugins.back().module;
        CallExport(module, "TRMUnInit");
        FreeLibrary(module);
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

// "play FILE": the actions of another script are played next, so that one script can play
// the scripts of several commands.
bool Host::PlayScript(const std::vector<std::u16string>& args) {
    std::string text;
    const std::string path = args.size() == 1 ? ToUtf8(args[0]) : std::string();
    if (path.empty() || !ReadFile(path, text)) {
        m_err << "trmhost: play takes a script file it can read\n";
        m_failed = true;
        return true;
    }
    if (!m_driver || !m_driver->QueueNext(text))
        m_failed = true;
    return true;
}

bool Host::RunCommand(const std::u16string& name, const std::vector<std::u16string>& args) {
    if (name == u"play")
        return PlayScript(args);
    for (ICommandDispatcher* dispatcher : m_dispatchers) {
        const std::optional<HRESULT> status = dispatcher->Run(name, args);
        if (!status)
            continue;
        if (FAILED(*status)) {
            m_err << "trmhost: command \"" << ToUtf8(name) << "\" failed (0x" << std::hex
                  << static_cast<DWORD>(*status) << std::dec << ")\n";
            m_failed = true;
        }
        return true;
    }
    m_err << "trmhost: unknown command \"" << ToUtf8(name) << "\"\n";
    m_failed = true;
    return false;
}

}  // namespace trm::host
