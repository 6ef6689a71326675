// The host context.
#include "tmtyp/context.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>

#include "tmtyp/calccatalog.h"
#include "tmtyp/database.h"
#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/graphics.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objbase.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/propertygrid.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/transactions.h"
#include "utb/services.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"
#include "win/userdriver.h"
#include "win/window.h"

// The build names the source tree's data folder; a build that does not looks beside the
// working directory.
#ifndef TRM_DATA_DIR
#define TRM_DATA_DIR "data"
#endif

namespace trm {

namespace {

// Implements the platform's host context: main window, messages, settings, commands, progress and
// typed input, writing a log as it goes. What it keeps sits in one ContextState, which a platform
// reset replaces; the window and the settings are then made again on first use. Plug-ins register
// commands through the context, and RunRegisteredCommand finds one by name, tells the event sinks
// and executes it. The analysis command, and edit with arguments, branch off before that lookup.
// Messages are shown with a string id searched for in the calling module.
constexpr const WCHAR* kHostTitle = u"TRM Host";
constexpr const WCHAR* kMainWindowClass = u"TrmHostMainWindow";
constexpr UINT kPlatformIcon = 101;

std::string Quoted(std::u16string_view text) {
    return "\"" + ToUtf8(text) + "\"";
}

void Log(const std::string& text) {
    LogEvent("context", text);
}

// The string of `module`'s table (in the UI language) whose text is `text`; 0 when none is.
UINT FindStringId(HMODULE module, std::u16string_view text) {
    // Empty text is turned away because an unused slot of a string block has length 0 and would
    // match it.
    if (!module || text.empty())
        return 0;
    // A string id has 16 bits and a block holds 16 strings, so blocks 1 to 4096 cover all 65536
    // ids.
    for (UINT block = 1; block <= 4096; ++block) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(block), RT_STRING);
        if (!found)
            continue;
        // A block is a run of strings, each a WORD length followed by that many UTF-16 units
        // without a terminator, so the slots can only be reached by stepping through them in
        // order.
        const auto* words = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
        const std::size_t count = SizeofResource(module, found) / sizeof(WORD);
        std::size_t pos = 0;
        for (UINT index = 0; index < 16 && pos < count; ++index) {
            const std::size_t length = words[pos++];
            // A length that runs past the resource ends the block rather than being read. The
            // subtraction cannot wrap, since `pos` is at most `count` here.
            if (length > count - pos)
                break;
            // The text in slot 5 of block 7 has the id 6 * 16 + 5 = 101.
            if (std::u16string_view(reinterpret_cast<const char16_t*>(words + pos), length) == text)
                return (block - 1) * 16 + index;
            pos += length;
        }
    }
    return 0;
}

// Where the project keeps its data files: TRM_DATA_DIR, else the source tree's data folder.
std::string DataFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("TRM_DATA_DIR"); folder && *folder)
        return folder;
    return TRM_DATA_DIR;
}

// Paths are relative to DataFolder. A number without a file gives null, which getPlatformText
// passes on to its caller.
const char* PlatformFile(INT number) {
    switch (number) {
    case 34: return "templates/spc_simple.xlsx";
    case 35: return "templates/spc_form5.xlsx";
    case 36: return "templates/spc_groupb.xlsx";
    case 42: return "specification/docnames.txt";
    case 102: return "templates/spc_plaz.xlsx";
    default: return nullptr;
    }
}

// A typed value: blanks around a decimal number with "." or "," as separator, nothing else.
std::optional<double> ParseTyped(std::u16string_view typed) {
    std::string text = ToUtf8(typed);
    // "12,5" is read as 12.5. There is no grouping of thousands: "1,234.5" becomes "1.234.5", the
    // conversion stops at the second point and the rest makes the text invalid.
    for (char& c : text)
        if (c == ',')
            c = '.';
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    // The finite test refuses the "inf" and "nan" that strtod accepts, and numbers that overflow,
    // such as 1e999.
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

class Progress final : public ITmProgress {
public:
    void setRange(INT low, INT high) override { Log("progress range " + std::to_string(low) + " " + std::to_string(high)); }
    void setPos(INT position) override { Log("progress position " + std::to_string(position)); }
    void end() override { Log("progress end"); }
};

// Everything the context holds; a platform reset makes a fresh one.
struct ContextState {
    // Shared ownership lets a command that is executing outlive its own replacement or removal
    // from this map.
    std::map<std::u16string, std::shared_ptr<trmCmd>> commands;
    // Kept in step with `commands`: registerCommand writes both maps and ForgetCommandsOf erases
    // from both.
    std::map<std::u16string, std::u16string> commandModules;  // the module that registered each
    // A stack of the registered commands now executing, the innermost last.
    std::vector<std::u16string> running;
    // Set from outside through SetHostCommandsRunning; RunCommand does not touch it.
    std::vector<std::u16string> hostRunning;
    DWORD flagsWord = 0;
    INT displayMode = 0;
    int openDialogs = 0;
    // createProgress hands out raw pointers, so each meter has its own allocation and stays put
    // when the vector grows. The meters live until the next reset.
    std::vector<std::unique_ptr<Progress>> progress;
    // Null until PlatformSettings is first called.
    std::shared_ptr<SettingsStore> settings;
    // getPlatformText returns pointers into these strings. Map nodes do not move, so asking for
    // one number leaves the texts of the others valid.
    std::map<INT, std::u16string> platformTexts;
    HWND mainWindow = nullptr;
    std::u16string lastShown;
};

// Built on first use, so it is ready even for a call made during the static initialisation of
// another file.
ContextState& State() {
    static ContextState state;
    return state;
}

SettingsStore& Settings() {
    return *PlatformSettings();
}

// The host's own commands that plug-ins hear of through their event sinks; the stand-in's
// drawing needs none of them to do anything more.
bool IsHostCommand(std::u16string_view name) {
    return name == u"update" || name == u"edit" || name == u"matchProperties";
}

// The host's top-level window, made on first use (a platform reset drops every window).
HWND MainWindow() {
    // A reference to the stored handle, so the assignment below remembers the new window. IsWindow
    // catches a handle whose window has been destroyed since.
    HWND& window = State().mainWindow;
    if (window && IsWindow(window))
        return window;
    // The class is registered once, though windows may be made several times. A failed
    // registration is remembered as well, and each later call then answers null.
    static const ATOM windowClass = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = DefWindowProcW;
        description.lpszClassName = kMainWindowClass;
        return RegisterSystemClass(description);
    }();
    if (!windowClass)
        return nullptr;
    window = CreateWindowExW(0, kMainWindowClass, kHostTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768,
                             nullptr, nullptr, nullptr, nullptr);
    return window;
}

TRMVariant ArgumentOf(const std::vector<std::u16string>& args) {
    // One argument is passed as plain text, several as an array of texts; a command must be ready
    // for both. With no arguments this is not called and the command gets a null pointer.
    if (args.size() == 1)
        return TRMVariant(args.front().c_str());
    TrmArray<TrmStringW> texts;
    for (const std::u16string& arg : args)
        texts.Add(TrmStringW(arg.c_str()));
    return TRMVariant(texts);
}

HRESULT RunCommand(trmCmd& command, std::u16string_view name, TRMVariant* argument) {
    if (!command.isAvailable()) {
        Log("command " + Quoted(name) + " is not available");
        return E_ACCESSDENIED;
    }
    std::vector<std::u16string>& running = State().running;
    // The name is on the stack only while Execute runs, so a command that asks getRunningCommands
    // finds itself there, after any command that started it. A refused command never appears.
    running.emplace_back(name);
    const HRESULT status = command.Execute(argument);
    running.pop_back();
    return status;
}

class TmContext final : public ITmContext {
public:
    HWND getMainWindow() override {
        Log("getMainWindow");
        return MainWindow();
    }

    LONG getHostKind() override {
        Log("getHostKind");
        return CurrentHost().kind;
    }

    LONG getHostFlavour() override {
        Log("getHostFlavour");
        return CurrentHost().flavour;
    }

    DWORD getFlagsWord() override {
        Log("getFlagsWord");
        return State().flagsWord;
    }

    ITrmGraphics* getHostObject() override {
        Log("getHostObject");
        return trmHostGraphics();
    }

    LPCWSTR getHostTitle(INT) override {
        Log("getHostTitle");
        return kHostTitle;
    }

    INT getDisplayMode() override {
        Log("getDisplayMode");
        return State().displayMode;
    }

    HICON getIcon(UINT id) override {
        Log("getIcon " + std::to_string(id));
        static const char gIconImage = 0;  // the icon's identity; the window system draws none yet
        return id == kPlatformIcon ? reinterpret_cast<HICON>(const_cast<char*>(&gIconImage)) : nullptr;
    }

    // noinline keeps the function in a frame of its own, so that the return address lies in the
    // module that asked for the message; Ask then searches that module's string table.
    __attribute__((noinline)) void showMessage(LPCWSTR text, UINT flags) override {
        Log("showMessage " + Quoted(View(text)) + " " + std::to_string(flags));
        State().lastShown = View(text);
        // Only the icon bits are passed on, so the box has just an OK button: MB_YESNO with
        // MB_ICONWARNING, 0x34, becomes 0x30.
        Ask(__builtin_return_address(0), text, MB_OK | (flags & MB_ICONMASK));
    }

    __attribute__((noinline)) INT messageBox(LPCWSTR text, UINT style) override {
        const int answer = Ask(__builtin_return_address(0), text, style);
        Log("messageBox " + Quoted(View(text)) + " " + std::to_string(style) + " -> " + ButtonName(answer));
        return answer;
    }

    __attribute__((noinline)) INT askUser(LPCWSTR text, UINT style) override {
        // The button bits are replaced and the rest kept: MB_OKCANCEL with MB_ICONQUESTION, 0x21,
        // becomes 0x24. The log shows the style as it was passed in.
        const UINT question = (style & ~MB_TYPEMASK) | MB_YESNO;
        const int answer = Ask(__builtin_return_address(0), text, question);
        Log("askUser " + Quoted(View(text)) + " " + std::to_string(style) + " -> " + ButtonName(answer));
        return answer;
    }

    void showHelp(LPCWSTR topic, HWND owner) override {
        Log("showHelp " + Quoted(View(topic)) + (owner ? " with owner" : ""));
        LogEvent("help", ToUtf8(View(topic)));
    }

    ITmSettingsSection* getSettingsSection(LPCWSTR name) override {
        Log("getSettingsSection " + Quoted(View(name)));
        return NewSettingsSection(PlatformSettings(), std::u16string(View(name)));
    }

    void enterDialog(INT) override {
        Log("enterDialog");
        ++State().openDialogs;
    }

    void leaveDialog() override {
        // A leave without a matching enter is logged and otherwise ignored, so the count never
        // goes below zero.
        int& open = State().openDialogs;
        if (open == 0) {
            Log("leaveDialog without enterDialog");
            return;
        }
        Log("leaveDialog");
        --open;
    }

    // The list is emptied first, so old values do not survive; a list without values answers
    // S_FALSE, which is still a success code.
    HRESULT readValueList(LPCWSTR section, LPCWSTR key, TrmArray<TrmStringW>& values) override {
        Log("readValueList " + Quoted(View(section)) + " " + Quoted(View(key)));
        values.RemoveAll();
        const std::vector<std::u16string> list = Settings().ReadList(View(section), View(key));
        for (const std::u16string& value : list)
            values.Add(TrmStringW(value.c_str()));
        return list.empty() ? S_FALSE : S_OK;
    }

    HRESULT writeValueList(LPCWSTR section, LPCWSTR key, LPCWSTR text, INT flags, INT limit) override {
        Log("writeValueList " + Quoted(View(section)) + " " + Quoted(View(key)) + " " + Quoted(View(text)) + " " +
            std::to_string(flags) + " " + std::to_string(limit));
        if (!text)
            return E_POINTER;
        // Of the flags only bit 0 reaches the settings store; the others appear in the log alone.
        Settings().AddToList(View(section), View(key), View(text), flags & 1, limit);
        return S_OK;
    }

    LPCWSTR getPlatformText(INT number) override {
        Log("getPlatformText " + std::to_string(number));
        const char* file = PlatformFile(number);
        if (!file)
            return nullptr;
        // The path is built again on each call, so a changed data folder takes effect, and a
        // pointer returned earlier for the same number must not be relied on.
        std::u16string& text = State().platformTexts[number];
        text = ToWindowsPath(DataFolder() + "/" + file);
        return text.c_str();
    }

    ITmDatabase* getDatabase() override {
        Log("getDatabase");
        return trmPlatformDatabase();
    }

    ITmDrawContext* getDrawContext() override {
        Log("getDrawContext");
        return trmPlatformDrawContext();
    }

    ITmTempDisplay* createTempDisplay() override {
        Log("createTempDisplay");
        return trmContextTempDisplay();
    }

    // The other form returns a pointer without adding a reference; this one adds a reference that
    // the caller has to release.
    HRESULT createTempDisplay(ITmTempDisplay** display) override {
        if (!display)
            return E_POINTER;
        *display = createTempDisplay();
        if (!*display)
            return E_OUTOFMEMORY;
        (*display)->AddRef();
        return S_OK;
    }

    HRESULT registerCommand(const trmCmd& command) override {
        const std::u16string name(View(command.m_name));
        Log("registerCommand " + Quoted(name) + " " + std::to_string(command.m_flags));
        if (name.empty())
            return E_INVALIDARG;
        // The record is copied, so the caller's may go away. A second registration under the same
        // name replaces the first.
        State().commands[name] = std::make_shared<trmCmd>(command);
        // The return address tells which module is registering. ForgetCommandsOf later uses this
        // name to remove the module's commands.
        State().commandModules[name] = ModuleName(ModuleFromAddress(__builtin_return_address(0)));
        return S_OK;
    }

    HRESULT addEventsSink(ITmEventsSink* sink, INT reserved, UINT mask) override {
        Log("addEventsSink " + std::to_string(mask));
        return TmAddEventsSink(sink, reserved, mask);
    }

    HRESULT removeEventsSink(ITmEventsSink* sink, INT reserved) override {
        Log("removeEventsSink");
        return TmRemoveEventsSink(sink, reserved);
    }

    __attribute__((noinline)) void reportNewerVersion(LPCWSTR name, DWORD version) override {
        // The version is packed as two 16-bit halves, the high one first: 0x00020005 is shown as
        // 2.5.
        const std::string numbers = std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
        Log("reportNewerVersion " + Quoted(View(name)) + " " + numbers);
        const std::u16string text = u"\"" + std::u16string(View(name)) +
                                    u"\" was saved by a newer version of the program (" + FromUtf8(numbers) +
                                    u") and cannot be read.";
        ShowMessageBox(nullptr, text, kHostTitle, MB_OK | MB_ICONWARNING);
    }

    // The context owns the meter and the caller must not delete it. Both numbers are only logged.
    ITmProgress* createProgress(INT a, INT b) override {
        Log("createProgress " + std::to_string(a) + " " + std::to_string(b));
        auto& meters = State().progress;
        meters.push_back(std::make_unique<Progress>());
        return meters.back().get();
    }

    HRESULT measureValue(double& value, LPCWSTR prompt, INT kind, INT) override {
        Log("measureValue " + Quoted(View(prompt)) + " " + std::to_string(kind));
        const std::optional<double> typed = TypedValue(View(prompt));
        if (!typed) {
            Log("measureValue cancelled");
            return E_ABORT;
        }
        // Angles are typed in degrees and returned in radians, so 180 gives pi; values of other
        // kinds are returned as typed. When nothing valid was typed, `value` is left untouched.
        value = kind == kTmMeasureAngle ? *typed * std::numbers::pi / 180.0 : *typed;
        Log("measureValue -> " + ToUtf8(TRMVariant(value).ToText().GetString()));
        return S_OK;
    }

    HRESULT runCommand(LPCWSTR name, INT a, INT b, INT c, INT d) override {
        const std::u16string command(View(name));
        Log("runCommand " + Quoted(command) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
            std::to_string(c) + " " + std::to_string(d));
        // The four numbers are only logged, and the command runs without arguments. A name that
        // nobody handles comes back as nullopt and turns into E_INVALIDARG.
        return RunRegisteredCommand(command, {}).value_or(E_INVALIDARG);
    }

    TrmArray<TrmStringW> getRunningCommands() override {
        Log("getRunningCommands");
        TrmArray<TrmStringW> names;
        // The host's commands come first, then the registered ones from the outermost to the
        // innermost.
        for (const std::u16string& name : State().hostRunning)
            names.Add(TrmStringW(name.c_str()));
        for (const std::u16string& name : State().running)
            names.Add(TrmStringW(name.c_str()));
        return names;
    }

private:
    // A message box for the module at `caller`, with the string id of the text when the
    // module's string table holds it.
    static int Ask(const void* caller, LPCWSTR text, UINT style) {
        const std::u16string_view view = View(text);
        return ShowMessageBox(nullptr, view, kHostTitle, style, FindStringId(ModuleFromAddress(caller), view));
    }

    static std::optional<double> TypedValue(std::u16string_view prompt) {
        IUserDriver& driver = GetUserDriver();
        for (;;) {
            // A Pumped answer carries no reply, so the question is put again. Any other answer
            // ends the loop: text that is not a number is reported and then treated like a
            // cancelled input, without a second try.
            const MonitorAnswer answer = driver.MonitorInput({std::u16string(prompt), {}});
            if (answer.kind == MonitorAnswer::Kind::Pumped)
                continue;
            if (answer.kind != MonitorAnswer::Kind::Value)
                return std::nullopt;
            if (const std::optional<double> value = ParseTyped(answer.text))
                return value;
            driver.ReportFailure("the typed value \"" + ToUtf8(answer.text) + "\" is not a number");
            return std::nullopt;
        }
    }
};

TmContext gContext;

const bool gResetHookAdded = [] {
    // Assigning a new state keeps the address that State returns, so references to it survive,
    // while progress meters and platform texts handed out earlier are destroyed.
    AddResetHook([] { State() = ContextState(); });
    return true;
}();

// The runtime's integer switches are the host's settings.
bool ReadIntSwitch(std::u16string_view section, std::u16string_view key, INT& value) {
    std::u16string text;
    if (!PlatformSettings()->Read(section, key, text))
        return false;
    const std::string digits = ToUtf8(text);
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    // The whole text must be a decimal number: "12x" stops at the x and is refused. On false,
    // `value` keeps what it had.
    if (digits.empty() || *end != '\0')
        return false;
    value = static_cast<INT>(number);
    return true;
}

const bool gIntSwitchReaderSet = [] {
    SetIntSwitchReader(ReadIntSwitch);
    return true;
}();

// "edit object N", what a double click on an object does: the object is selected (shown
// highlighted), the host's "edit" command is heard by the event sinks and runs the object's
// own edit operation. The edit is one transaction: a part whose script reports its edit given
// up leaves the document as it was, what its script wrote back included.
HRESULT EditObject(const std::vector<std::u16string>& args) {
    int number = 0;
    if (args.size() != 2 || args[0] != u"object" || !ParseObjectNumber(ToUtf8(args[1]), number))
        return E_INVALIDARG;
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    ITmObject* object = document ? document->objectByNumber(number) : nullptr;
    auto* entity = dynamic_cast<ITmEntity*>(object);
    if (!entity) {
        // A missing document, an unknown number and an object that is not an entity all end here.
        // A text from KeptUnreadRefusal takes the place of the general message and changes the
        // status returned.
        const std::string kept = KeptUnreadRefusal(number, "edited", "изменить");
        const bool russian = PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
        const std::string missing = russian ? "в активном документе нет такого объекта" : "the active document has no such entity";
        GetUserDriver().ReportFailure("edit object " + ToUtf8(args[1]) + ": " + (kept.empty() ? missing : kept));
        // Refused in words already: no second word that the arguments were wrong.
        return kept.empty() ? E_INVALIDARG : E_ABORT;
    }
    // The edit may erase the object; it lives until the edit is over.
    const TComPtr<ITmObject> held(object);
    // Taken before the edit, because the highlight has to be removed by this id afterwards,
    // whatever the edit did to the object.
    const trmWorkID id = object->getWorkID();
    Log("edit object " + ToUtf8(args[1]) + " " + ToUtf8(View(id.ToString())));
    gpTmObjManager->highlightObject(id, 0);
    // The sinks are told before the transaction starts, so their handling of the command lies
    // outside it.
    TmFireCommand(u"edit", false);
    gpTmTransManager->startTransaction();
    const HRESULT status = entity->onEdit(TmGePoint3d(), 0);
    const auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object);
    // The choice between abort and end rests on the part's own report, not on `status`, which is
    // just returned. An entity that is not such a part always ends its transaction.
    if (part && TmPartEditCancelled(*part))
        gpTmTransManager->abortTransaction();
    else
        gpTmTransManager->endTransaction();
    gpTmObjManager->unhighlightObject(id);
    return status;
}

}  // namespace

std::shared_ptr<SettingsStore> PlatformSettings() {
    ContextState& state = State();
    if (state.settings)
        return state.settings;
    // The store is kept even when loading fails, so the failure is reported once per state and
    // SettingsError can still give its text.
    state.settings = std::make_shared<SettingsStore>();
    if (!state.settings->Load(SettingsFolder())) {
        Log(state.settings->Error());
        std::fprintf(stderr, "trm: %s\n", state.settings->Error().c_str());
    }
    return state.settings;
}

// An empty optional means that the name is unknown, as distinct from a command that ran and
// failed. The built-in branches come first, so a plug-in's command named "analysis" is not reached
// here, and one named "edit" is reached only without arguments.
std::optional<HRESULT> RunRegisteredCommand(std::u16string_view name, const std::vector<std::u16string>& args) {
    // The calculation catalogue is the platform's own: "analysis NAME" runs a calculator.
    if (name == u"analysis")
        return RunAnalysisCommand(args);
    if (name == u"edit" && !args.empty())
        return EditObject(args);
    const auto& commands = State().commands;
    const auto found = commands.find(std::u16string(name));
    const bool own = IsHostCommand(name);
    if (found == commands.end() && !own)
        return std::nullopt;
    // Held here, so that the command may replace its own registration while it runs.
    const std::shared_ptr<trmCmd> command = found == commands.end() ? nullptr : found->second;
    Log("run " + Quoted(name));
    // A string_view need not end in a null character, which TmFireCommand needs from a plain
    // pointer.
    const std::u16string terminated(name);
    // The sinks hear the name before RunCommand asks isAvailable, so they are also told of a
    // command that is then refused.
    TmFireCommand(terminated.c_str(), false);
    // For a host command that no plug-in has registered, telling the sinks was all there is to do.
    if (!command)
        return S_OK;
    if (args.empty())
        return RunCommand(*command, name, nullptr);
    TRMVariant argument = ArgumentOf(args);
    return RunCommand(*command, name, &argument);
}

// The list is sorted by name, because the map is. A command without a recorded module gets an
// empty module name.
std::vector<RegisteredCommand> RegisteredCommands() {
    std::vector<RegisteredCommand> list;
    const ContextState& state = State();
    for (const auto& [name, command] : state.commands) {
        const auto module = state.commandModules.find(name);
        list.push_back({name, module == state.commandModules.end() ? std::u16string() : module->second});
    }
    return list;
}

void ForgetCommandsOf(HMODULE module) {
    ContextState& state = State();
    const std::u16string name = ModuleName(module);
    // Modules are matched by name, not by handle. The walk goes over one map and erases from the
    // other inside the predicate, so the iteration is not disturbed.
    std::erase_if(state.commandModules, [&](const auto& entry) {
        if (entry.second != name)
            return false;
        state.commands.erase(entry.first);
        return true;
    });
}

void SetFlagsWord(DWORD flags) {
    State().flagsWord = flags;
}

void SetDisplayMode(INT mode) {
    State().displayMode = mode;
}

void SetHostCommandsRunning(std::vector<std::u16string> names) {
    State().hostRunning = std::move(names);
}

std::u16string LastShownMessage() {
    return State().lastShown;
}

void ForgetShownMessage() {
    State().lastShown.clear();
}

int OpenDialogCount() {
    return State().openDialogs;
}

std::string SettingsError() {
    // Reads the state directly instead of calling PlatformSettings, so asking for the error does
    // not load the settings; before the first load the answer is empty.
    const auto& settings = State().settings;
    return settings ? settings->Error() : std::string();
}

}  // namespace trm

// The context object has no fields of its own, so this pointer stays valid through a reset, which
// only replaces the state behind it.
ITmContext* gpTmContext = &trm::gContext;
