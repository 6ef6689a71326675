#include "trmhost/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <new>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "trmhost/debugmonitor.h"
#include "trmhost/hosttext.h"

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/notificator.h"
#include "tmtyp/settings.h"
#include "tmtyp/stream.h"
#include "tmtyp/transactions.h"

#include "win/debug.h"
#include "win/errors.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/oleauto.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/shell.h"
#include "win/text.h"

#include <signal.h>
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

// While the session runs, each file a plug-in hands to the system to open is named on standard
// output: the person finds the export there, not in a folder they never chose.
class OpenedFilesTold {
public:
    OpenedFilesTold(std::ostream& out, bool russian);
    ~OpenedFilesTold() { SetOpenedFileListener(nullptr); }
    OpenedFilesTold(const OpenedFilesTold&) = delete;
    OpenedFilesTold& operator=(const OpenedFilesTold&) = delete;
};

// While the session runs, a change of the settings that a failed write did not keep is told.
class SettingsNotKeptTold {
public:
    explicit SettingsNotKeptTold(std::function<void(const std::string&)> tell) { SetSettingsNotKeptListener(std::move(tell)); }
    ~SettingsNotKeptTold() { SetSettingsNotKeptListener(nullptr); }
    SettingsNotKeptTold(const SettingsNotKeptTold&) = delete;
    SettingsNotKeptTold& operator=(const SettingsNotKeptTold&) = delete;
};

// The terminal: prompts go to standard output; a typed line that does not read as an action is
// a failed command, said on standard error as any other is.
class TerminalFeed : public IScriptFeed {
public:
    TerminalFeed(std::istream& in, std::ostream& out, std::function<void(const std::string&)> refused)
        : m_lines(in, &out), m_refused(std::move(refused)) {}
    std::optional<std::string> ReadLine(const std::string& waiting) override { return m_lines.ReadLine(waiting); }
    void Refused(const std::string& error) override { m_refused(error); }
    void Note(const std::string& text) override { m_lines.Note(text); }

private:
    StreamFeed m_lines;
    std::function<void(const std::string&)> m_refused;
};

// The signal that asked the session to end; 0 while none has.
volatile std::sig_atomic_t gEndSignal = 0;
// Set once the session is ending: its document is being saved and must be written whole.
volatile std::sig_atomic_t gEnding = 0;

extern "C" void NoteEndSignal(int number) {
    // The save under way is what the person asked for: killed, it would lose the work.
    if (gEnding != 0)
        return;
    // A second one ends the process at once, as the person asks again.
    if (gEndSignal != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    gEndSignal = number;
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While the session runs, an interrupt, a hang-up or a termination ends it as the end of its
// input does, so that the work is kept: the read that waits for the terminal is cut short (no
// restart), and the host stops before its next action. A signal the session was started to
// ignore stays ignored.
class EndSignalsCaught {
public:
    EndSignalsCaught() {
        gEndSignal = 0;
        gEnding = 0;
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
            m_caught[i] = sigaction(kEndSignals[i], nullptr, &m_previous[i]) == 0 && m_previous[i].sa_handler != SIG_IGN &&
                          sigaction(kEndSignals[i], &action, nullptr) == 0;
        }
    }
    ~EndSignalsCaught() {
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
            if (m_caught[i])
                sigaction(kEndSignals[i], &m_previous[i], nullptr);
        }
        gEndSignal = 0;
        gEnding = 0;
    }
    EndSignalsCaught(const EndSignalsCaught&) = delete;
    EndSignalsCaught& operator=(const EndSignalsCaught&) = delete;

private:
    struct sigaction m_previous[std::size(kEndSignals)] {};
    bool m_caught[std::size(kEndSignals)] = {};
};

std::string SignalName(int number) {
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(number);
    }
}

constexpr HostText kOutOfMemory{"the memory ran out: the session ends, and the document is not saved",
                                "не хватило памяти: сеанс завершён, документ не сохранён"};
constexpr HostText kCannotReadScript{"cannot read the script %1: %2", "не удалось прочитать сценарий %1: %2"};
constexpr HostText kNoActions{"the script %1 holds no actions; nothing was done",
                              "в сценарии %1 нет ни одного действия; ничего не сделано"};
constexpr HostText kNoDebugMonitor{"no debug monitor could be made; trace reports stay unseen",
                                   "не удалось создать монитор отладки; отчёты трассировки не видны"};
constexpr HostText kActionsLeft{"actions left over:\n%1", "остались невыполненные действия:\n%1"};
constexpr HostText kSeedDatabase{"%1; this session works on the seed database in memory, and a change to its materials, "
                                 "styles or catalogue is refused, as none can be kept",
                                 "%1; этот сеанс работает с исходной базой данных в памяти, и изменение её материалов, "
                                 "стилей или каталога отклоняется, так как не может быть сохранено"};
constexpr HostText kCannotLoad{"cannot load %1 from %2", "не удалось загрузить %1 из %2"};
constexpr HostText kDidNotStart{"%1 did not start (%2)", "%1 не запустился (%2)"};
constexpr HostText kNewDocument{"a new document %1 is made", "создаётся новый документ %1"};
constexpr HostText kNotSavedStopped{"the document was not saved: the script was stopped by %1",
                                    "документ не сохранён: сценарий остановлен сигналом %1"};
constexpr HostText kNotSavedFailed{"the document was not saved: %1 failed", "документ не сохранён: сбой — %1"};
constexpr HostText kTheScript{"the script", "сценарий"};
constexpr HostText kLinePlace{"line %1", "строка %1"};
constexpr HostText kOfFile{" of %1", " файла %1"};
constexpr HostText kCannotSave{"cannot save the document %1: %2", "не удалось сохранить документ %1: %2"};
constexpr HostText kUnknownCommand{"unknown command \"%1\" (\"command help\" lists the commands)",
                                   "неизвестная команда \"%1\" (\"command help\" перечисляет команды)"};
constexpr HostText kUnknownCommandMeant{"unknown command \"%1\" (did you mean \"%2\"? \"command help\" lists the commands)",
                                        "неизвестная команда \"%1\" (может быть, имелась в виду \"%2\"? \"command help\" "
                                        "перечисляет команды)"};
constexpr HostText kUnknownCommandMeantOther{"unknown command \"%1\" (did you mean \"%2\" of --host %3?)",
                                             "неизвестная команда \"%1\" (может быть, имелась в виду \"%2\" из --host %3?)"};
constexpr HostText kOtherHostCommand{"\"%1\" is no command of the %2 host (--host %3 offers it)",
                                     "\"%1\" — не команда хоста %2 (её даёт --host %3)"};
constexpr HostText kCommandsHeading{"Commands (\"command NAME ARGS\" in a script or at the prompt):",
                                    "Команды (\"command ИМЯ АРГУМЕНТЫ\" в сценарии или в приглашении):"};
constexpr HostText kScriptActionsHeading{"Script actions:", "Действия сценария:"};
constexpr HostText kHelpCommand{"list the commands and the script actions (also trmhost --help)",
                                "перечислить команды и действия сценария (также trmhost --help)"};
constexpr HostText kOnlyOnHost{" (on the %1 host only: --host %2)", " (только на хосте %1: --host %2)"};
constexpr HostText kCommandFailed{"command \"%1\" failed", "команда \"%1\" не выполнена"};
constexpr HostText kBrokeInvariant{"command \"%1\" broke an invariant of the document: %2",
                                   "команда \"%1\" нарушила правило документа: %2"};
constexpr HostText kCommandNeeds{"%1 needs %2", "%1 требует: %2"};
constexpr HostText kNotOffered{"the %1 host, or what the command works on, does not offer what it needs",
                               "хост %1 или то, с чем работает команда, не даёт ей нужного"};
constexpr HostText kOtherHost{" (--host inventor plays the Inventor-type host)",
                              " (--host inventor запускает хост типа Inventor)"};
constexpr HostText kInventorKind{"Inventor-type", "типа Inventor"};
constexpr HostText kDwgKind{"DWG-type", "типа DWG"};
constexpr HostText kSignalEndsSession{"%1 ends the session; the document keeps what was done",
                                      "%1 завершает сеанс; документ сохраняет то, что было сделано"};
constexpr HostText kSignalStopsScript{"%1 stopped the script", "%1 остановил сценарий"};
constexpr HostText kAfterPlace{" after %1", " после: %1"};
constexpr HostText kSettingsUseless{"the settings folder %1 is of no use: %2; the settings of this session are not kept",
                                    "папка настроек %1 непригодна: %2; настройки этого сеанса не сохраняются"};
constexpr HostText kSettingsUselessSeed{
    "the settings folder %1 is of no use: %2; the settings of this session are not kept, and it works on the seed "
    "database in memory: a change to its materials, styles or catalogue is refused, as none can be kept",
    "папка настроек %1 непригодна: %2; настройки этого сеанса не сохраняются, и он работает с исходной базой данных "
    "в памяти: изменение её материалов, стилей или каталога отклоняется, так как не может быть сохранено"};
constexpr HostText kSettingsIsFile{"it is a file, not a folder", "это файл, а не папка"};
constexpr HostText kSettingsNotMade{"it cannot be made", "её нельзя создать"};
constexpr HostText kSettingsNotWritable{"it cannot be written (%1)", "в неё нельзя записывать (%1)"};
constexpr HostText kToLookAt{"%1 to look at: %2", "%1 для просмотра: %2"};
constexpr HostText kTextFile{"a text file", "текстовый файл"};
constexpr HostText kWorkbook{"a workbook", "книга Excel"};
constexpr HostText kDbfTable{"a DBF table", "таблица DBF"};
constexpr HostText kSomeFile{"a file", "файл"};

}  // namespace

// In one pass: a value that holds a mark itself is said as it is.
std::string Worded(const HostText& text, bool russian, const std::vector<std::string>& values) {
    const std::string_view words = russian ? text.russian : text.english;
    std::string said;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t index = i + 1 < words.size() && words[i] == '%' ? static_cast<std::size_t>(words[i + 1] - '1') : values.size();
        if (index < values.size()) {
            said += values[index];
            ++i;
        } else {
            said += words[i];
        }
    }
    return said;
}

namespace {

// What a file a plug-in hands to the system to open is, by its extension.
const HostText& KindOfFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".txt")
        return kTextFile;
    if (extension == ".xls" || extension == ".xlsx")
        return kWorkbook;
    if (extension == ".dbf")
        return kDbfTable;
    return kSomeFile;
}

OpenedFilesTold::OpenedFilesTold(std::ostream& out, bool russian) {
    SetOpenedFileListener([&out, russian](const std::string& path) {
        out << "trmhost: " << Worded(kToLookAt, russian, {Worded(KindOfFile(path), russian), path}) << "\n";
    });
}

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

// Memory running out is said in words and fails the session: what it was doing is given up, the
// document is not saved, and what was saved before stays as it was.
int Host::Run() {
    try {
        return RunSession();
    } catch (const std::bad_alloc&) {
        m_err << "trmhost: " << Words(kOutOfMemory) << std::endl;
    }
    // The document goes first, as at a session's end: objects of a plug-in cannot outlive its code.
    try {
        if (m_document)
            m_document->Close();
        UnloadPlugins();
    } catch (const std::bad_alloc&) {
    }
    return kExitFailed;
}

int Host::RunSession() {
    ApplyOptions();
    ScriptDriver driver;
    m_driver = &driver;
    driver.SetFailureHandler([this](const std::string& text) { Fail(text); });
    TerminalFeed terminal(m_in, m_out, [this](const std::string& error) { Fail(error); });
    if (m_options.script.empty()) {
        driver.SetFeed(&terminal);
    } else {
        std::string script;
        std::string error;
        if (!ReadScriptFile(m_options.script, script, error)) {
            Say(kCannotReadScript, {m_options.script, error});
            return kExitUsage;
        }
        if (!driver.Queue(std::move(script), m_options.script))
            return kExitUsage;
        // Nothing to play: the document is left as it is, not saved again.
        if (driver.PlayedOut() && !m_options.help) {
            Say(kNoActions, {m_options.script});
            return kExitOk;
        }
    }
    DriverInstalled installed(driver);
    const OpenedFilesTold opened(m_out, Russian());
    const EndSignalsCaught signals;
    const std::string settingsFault = SettingsFolderFault();
    // The plug-ins look for the debug monitor as they start: it comes first.
    DebugMonitor monitor(m_err);
    if (m_options.debug && !monitor.Start())
        Say(kNoDebugMonitor);
    // The plug-ins may read the database as they start.
    OpenPlatformDatabase(settingsFault);
    if (m_options.help) {
        const bool loaded = LoadPlugins();
        std::map<std::string, CommandHelp> commands = CommandList();
        UnloadPlugins();
        if (loaded)
            AddOtherHostCommands(commands);
        PrintHelp(commands);
        return loaded ? kExitOk : kExitFailed;
    }
    // A settings folder of no use was said at the start: none of its writes was to be kept.
    const bool settingsUseless = !settingsFault.empty();
    const SettingsNotKeptTold notKept([this, settingsUseless](const std::string& text) {
        if (!settingsUseless)
            NotKept(text);
    });
    if (!LoadPlugins() || !CommandsKnown(driver) || !OpenDocument()) {
        UnloadPlugins();
        return kExitFailed;
    }
    const bool finished = PlayActions(driver);
    // From here on the session ends as it is: further signals wait for the save.
    gEnding = 1;
    if (gEndSignal != 0)
        ReportEndSignal(gEndSignal);
    else if (finished && !driver.PlayedOut()) {
        std::string left = driver.Leftover();
        left.pop_back();
        Fail(Words(kActionsLeft, {left}));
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
// in memory, which refuses every change in words, as none could be kept (the file is left for
// the person to look at). A settings folder of no use is said once: when it is also why there is
// no database to open, with what that costs, not again in the database's own words.
void Host::OpenPlatformDatabase(const std::string& settingsFault) {
    TrmStringW error;
    const HRESULT status = trmUseSettingsDatabase(&error);
    std::error_code ignored;
    const bool noDatabase = FAILED(status) && !std::filesystem::exists(trmSettingsDatabasePath(), ignored);
    if (!settingsFault.empty()) {
        Say(noDatabase ? kSettingsUselessSeed : kSettingsUseless, {SettingsFolder(), settingsFault});
        if (noDatabase)
            return;
    }
    if (status == S_FALSE)
        ReportReadOnlyDatabase();
    if (SUCCEEDED(status))
        return;
    Say(kSeedDatabase, {ToUtf8(error.GetString())});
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
        // Said as memory running out wherever it does, not as a library that is missing.
        if (!module && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
            throw std::bad_alloc();
        if (!module) {
            Say(kCannotLoad, {ToUtf8(plugin.name), ModuleFolder()});
            return false;
        }
        m_plugins.push_back({plugin.name, module, plugin.startUp});
        if (const HRESULT status = CallExport(module, plugin.startUp, "TRMInit"); FAILED(status))
            Say(kDidNotStart, {ToUtf8(plugin.name), StatusName(status)});
    }
    return true;
}

void Host::UnloadPlugins() {
    while (!m_plugins.empty()) {
        const Plugin& plugin = m_plugins.back();
        CallExport(plugin.module, plugin.startUp, "TRMUnInit");
        trm::ForgetCommandsOf(plugin.module);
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
        Say(kNewDocument, {m_options.document});
    if (m_options.check)
        m_document->WatchInvariants();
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
        if (!m_stoppedBy.empty())
            Say(kNotSavedStopped, {m_stoppedBy});
        else
            Say(kNotSavedFailed, {m_failedAt.empty() ? Words(kTheScript) : m_failedAt});
        return;
    }
    for (const std::string& repair : m_document->RepairsSaved())
        m_err << "trmhost: " << repair << "\n";
    std::string error;
    if (m_document->Save(error)) {
        if (!error.empty())
            m_err << "trmhost: " << error << "\n";
        return;
    }
    Say(kCannotSave, {m_options.document, error});
    m_failed = true;
}

// Plays the top-level actions; false when a command or a signal stopped the session.
bool Host::PlayActions(ScriptDriver& driver) {
    for (;;) {
        if (gEndSignal != 0)
            return false;
        const HostStep step = driver.HostIdle();
        if (gEndSignal != 0)
            return false;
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
    // What the mistake broke went with it: the next command is judged against the document as
    // it stands again.
    if (m_options.check && m_document)
        m_document->NewBreaks();
    // Nor does the mistake take the undo of the command before it.
    if (gpTmTransManager->commandsBegun() != begun)
        gpTmTransManager->discardCommand();
    return true;
}

bool Host::RunCommand(const std::u16string& name, const std::vector<std::u16string>& args) {
    if (name == u"help") {
        PrintHelp(CommandList());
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
        ReportBreaks(name);
        return true;
    }
    Fail(UnknownCommand(name, CommandList()));
    return false;
}

// The commands a script names are known before any plays: a mistyped one on its last line plays
// nothing. The plug-ins are loaded by now, and their commands registered.
bool Host::CommandsKnown(ScriptDriver& driver) {
    if (AtTerminal())
        return true;
    return driver.ReadThroughCommands([this](const ScriptAction& action) -> std::string {
        if (action.text == u"help")
            return "";
        for (const ICommandDispatcher* dispatcher : m_dispatchers) {
            if (dispatcher->Runs(action.text))
                return dispatcher->RefusedBeforePlay(action.text);
        }
        return UnknownScriptCommand(action.text);
    });
}

// A command registered on both host kinds that only the other one can carry out.
bool Host::OfOtherHostOnly(const CommandHelp& help) const {
    return !help.onlyOn.empty() && help.onlyOn != (m_options.host == kInventorHost ? "inventor" : "dwg");
}

// A script that names a command it cannot play plays nothing, so the plug-ins may go: the other
// host kind's are loaded in their place to tell a command of that host from a mistyped one.
std::string Host::UnknownScriptCommand(const std::u16string& name) {
    std::map<std::string, CommandHelp> commands = CommandList();
    UnloadPlugins();
    AddOtherHostCommands(commands);
    const std::string typed = ToUtf8(name);
    const auto found = commands.find(typed);
    if (found != commands.end() && OfOtherHostOnly(found->second))
        return Words(kOtherHostCommand, {Shortened(typed), HostKindName(), found->second.onlyOn});
    return UnknownCommand(name, commands);
}

// Names the command of `commands` a mistyped one most likely meant, and the host it needs.
std::string Host::UnknownCommand(const std::u16string& name, const std::map<std::string, CommandHelp>& commands) const {
    const std::string typed = ToUtf8(name);
    std::vector<std::string> names;
    for (const auto& [known, help] : commands)
        names.push_back(known);
    const std::string meant = LikelyMeant(typed, names);
    if (meant.empty())
        return Words(kUnknownCommand, {Shortened(typed)});
    const CommandHelp& help = commands.at(meant);
    if (OfOtherHostOnly(help))
        return Words(kUnknownCommandMeantOther, {Shortened(typed), meant, help.onlyOn});
    return Words(kUnknownCommandMeant, {Shortened(typed), meant});
}

// A change of the settings that was not kept is lost work: a script so played failed, and a
// session at the terminal ends with 1, though the command that made it keeps what it did.
void Host::NotKept(const std::string& text) {
    if (!AtTerminal()) {
        Fail(text);
        return;
    }
    m_err << "trmhost: " << text << "\n";
    m_failed = true;
}

// The refusal in words when the command gave them; else the status by name, and for a command
// that refused its arguments what it needs, or for one the host kind cannot serve which host.
void Host::ReportFailure(const std::u16string& name, HRESULT status, const std::string& refusal) {
    const std::string command = ToUtf8(name);
    std::string text = Words(kCommandFailed, {command});
    if (!refusal.empty()) {
        Fail(text + ": " + refusal);
        return;
    }
    text += " (" + StatusName(status) + ")";
    for (const ICommandDispatcher* dispatcher : m_dispatchers) {
        for (const auto& [known, help] : dispatcher->Commands()) {
            if (known == command && status == E_INVALIDARG && !help.needs.empty())
                text += ": " + Words(kCommandNeeds, {command, help.needs});
        }
    }
    if (status == E_NOTIMPL)
        text += ": " + Words(kNotOffered, {HostKindName()}) + OtherHostHint();
    Fail(text);
}

// What the command broke of what the document's objects must be fails it, as a refusal does.
void Host::ReportBreaks(const std::u16string& name) {
    if (!m_options.check || !m_document)
        return;
    for (const std::string& broken : m_document->NewBreaks())
        Fail(Words(kBrokeInvariant, {ToUtf8(name), broken}));
}

// A session ended by a signal ends as its input would: at the terminal the document keeps what
// was done; a script, all or nothing, did not go through and leaves the document as it was.
void Host::ReportEndSignal(int number) {
    const std::string name = SignalName(number);
    if (AtTerminal()) {
        Say(kSignalEndsSession, {name});
        m_failed = true;
        return;
    }
    const std::string place = PlaceOfLastAction();
    m_err << "trmhost: " << Words(kSignalStopsScript, {name}) << (place.empty() ? "" : Words(kAfterPlace, {place}))
          << "\n";
    m_failed = true;
    ++m_failures;
    m_stoppedBy = name;
}

// Every failure is said on standard error; the first one's line is kept for the last word: the
// line the failure was told at (an action inside a dialog block), else the top-level action.
void Host::Fail(const std::string& text) {
    m_err << "trmhost: " << text << "\n";
    if (!m_failed) {
        const ScriptAction* failing = m_driver ? m_driver->FailingAction() : nullptr;
        m_failedAt = failing ? PlaceOf(failing) : PlaceOfLastAction();
    }
    m_failed = true;
    ++m_failures;
}

std::string Host::PlaceOfLastAction() const {
    return PlaceOf(m_driver ? m_driver->LastTopLevelAction() : nullptr);
}

// "line 3" of the script, or "line 3 of FILE" of a script it played.
std::string Host::PlaceOf(const ScriptAction* action) const {
    if (!action || action->line <= 0)
        return "";
    std::string place = Words(kLinePlace, {std::to_string(action->line)});
    if (!action->file.empty() && action->file != m_options.script)
        place += Words(kOfFile, {action->file});
    return place;
}

bool Host::Russian() const {
    return m_options.language == Language::Russian;
}

std::string Host::Words(const HostText& text, const std::vector<std::string>& values) const {
    return Worded(text, Russian(), values);
}

void Host::Say(const HostText& text, const std::vector<std::string>& values) const {
    m_err << "trmhost: " << Words(text, values) << "\n";
}

bool Host::AtTerminal() const {
    return m_options.script.empty();
}

std::string Host::HostKindName() const {
    return Words(m_options.host == kInventorHost ? kInventorKind : kDwgKind);
}

std::string Host::OtherHostHint() const {
    return m_options.host == kInventorHost ? "" : Words(kOtherHost);
}

// Why settings cannot be kept, said once at the start rather than found missing next time; empty
// when the folder serves.
std::string Host::SettingsFolderFault() const {
    const std::string folder = SettingsFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return Words(std::filesystem::exists(folder, error) ? kSettingsIsFile : kSettingsNotMade);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return Words(kSettingsNotWritable, {std::strerror(errno)});
    return {};
}

std::map<std::string, CommandHelp> Host::CommandList() const {
    std::map<std::string, CommandHelp> commands;
    commands["help"] = {"help", Words(kHelpCommand), ""};
    for (const ICommandDispatcher* dispatcher : m_dispatchers) {
        for (const auto& [name, help] : dispatcher->Commands())
            commands.emplace(name, help);
    }
    return commands;
}

// The plug-ins register some commands on one host kind only (the specification's settings on the
// Inventor-type host): they are listed too, with the host they need.
void Host::AddOtherHostCommands(std::map<std::string, CommandHelp>& commands) {
    const bool inventor = m_options.host == kInventorHost;
    SetCurrentHost(inventor ? kDwgHost : kInventorHost);
    const bool loaded = LoadPlugins();
    const std::map<std::string, CommandHelp> other = CommandList();
    UnloadPlugins();
    SetCurrentHost(m_options.host);
    if (!loaded)
        return;
    for (auto [name, help] : other) {
        help.onlyOn = inventor ? "dwg" : "inventor";
        commands.emplace(name, std::move(help));
    }
}

void Host::PrintHelp(const std::map<std::string, CommandHelp>& commands) const {
    m_out << Words(kCommandsHeading) << "\n";
    for (const auto& [name, help] : commands) {
        m_out << "  " << help.form << "\n      " << help.text;
        if (OfOtherHostOnly(help))
            m_out << Words(kOnlyOnHost, {Words(help.onlyOn == "inventor" ? kInventorKind : kDwgKind), help.onlyOn});
        m_out << "\n";
    }
    m_out << Words(kScriptActionsHeading) << "\n";
    for (const ScriptVerbHelp& verb : ScriptVerbs())
        m_out << "  " << verb.form << "\n      " << verb.Text() << "\n";
}

}  // namespace trm::host
