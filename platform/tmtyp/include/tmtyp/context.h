// `gpTmContext`, the host as the plug-ins see it: which host this is, its main window, the
// commands it runs by name, the event sinks, messages and questions, help, settings sections
// and value lists, platform texts, icons, the open-dialog count, the database, progress
// meters and measuring. Every call is recorded in the event log under the source "context".
//
// Messages and questions go to the user driver as message boxes. The string id a script
// answers them by ("answer 57703 yes") is found in the string table of the module that asked,
// when the text is one of its strings as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tmtyp/command.h"
#include "tmtyp/settings.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

struct ITmDatabase;
struct IEntityMonitor;
class ITmDrawContext;
class ITmTempDisplay;
class ITrmGraphics;

// A progress meter of createProgress; it records what it is told in the event log.
class ITmProgress {
public:
    virtual void setRange(INT low, INT high) = 0;
    virtual void setPos(INT position) = 0;
    virtual void end() = 0;

protected:
    ~ITmProgress() = default;
};

// Kinds of measureValue.
inline constexpr INT kTmMeasureDistance = 1;
inline constexpr INT kTmMeasureAngle = 4;  // typed in degrees, answered in radians

class ITmContext {
public:
    // The host's main window, a visible top-level window "TRM Host".
    virtual HWND getMainWindow() = 0;
    // Kind and flavour of the host the host program plays (win/hostidentity.h).
    virtual LONG getHostKind() = 0;
    virtual LONG getHostFlavour() = 0;
    // The platform flags word: bit 0x400000 the drafting variant, 0x20000000 the second variant.
    virtual DWORD getFlagsWord() = 0;
    // The host's graphics object for temporary markers (tmtyp/graphics.h), with a new reference
    // for the caller.
    virtual ITrmGraphics* getHostObject() = 0;
    virtual LPCWSTR getHostTitle(INT reserved = 0) = 0;
    virtual INT getDisplayMode() = 0;
    // The small icon 101 of the platform; null for another id.
    virtual HICON getIcon(UINT id) = 0;

    // A message with an OK button.
    virtual void showMessage(LPCWSTR text, UINT flags = 0) = 0;
    // A message box of the style (MB_*); answers the button id.
    virtual INT messageBox(LPCWSTR text, UINT style) = 0;
    // A question (MB_YESNO with an icon); answers IDYES or IDNO.
    virtual INT askUser(LPCWSTR text, UINT style) = 0;
    // Recorded in the event log under the source "help" as the topic.
    virtual void showHelp(LPCWSTR topic, HWND owner = nullptr) = 0;

    // A new reference to the section; never null.
    virtual ITmSettingsSection* getSettingsSection(LPCWSTR name) = 0;
    virtual void enterDialog(INT reserved = 0) = 0;
    virtual void leaveDialog() = 0;
    // The list newest first; S_FALSE (and an empty list) when there is none.
    virtual HRESULT readValueList(LPCWSTR section, LPCWSTR key, TrmArray<TrmStringW>& values) = 0;
    // Puts `text` first; `flags` 1 drops an equal older value; a positive `limit` caps the list.
    virtual HRESULT writeValueList(LPCWSTR section, LPCWSTR key, LPCWSTR text, INT flags, INT limit) = 0;
    // 42 the document-names file, 34/35/36/102 the specification template workbooks (Windows
    // paths into the project's data folder); null for another number.
    virtual LPCWSTR getPlatformText(INT number) = 0;

    // The platform database with a reference for the caller; null when there is none.
    virtual ITmDatabase* getDatabase() = 0;
    // The platform's input monitor (tmtyp/monitor.h): an ITmDrawContext that is also the
    // IEntityMonitor other callers hold. Borrowed: it lives as long as the platform.
    virtual ITmDrawContext* getDrawContext() = 0;
    // A new temporary display (tmtyp/tempdisplay.h). Borrowed: the platform holds it until it is
    // reset and the caller keeps its own reference. The second form gives the caller one.
    virtual ITmTempDisplay* createTempDisplay() = 0;
    virtual HRESULT createTempDisplay(ITmTempDisplay** display) = 0;

    // Keeps a copy of the record under its name (a later record of the same name replaces it).
    virtual HRESULT registerCommand(const trmCmd& command) = 0;
    // The sink registry of tmtyp/events.h: sinks are called in the order they were added.
    virtual HRESULT addEventsSink(ITmEventsSink* sink, INT reserved, UINT mask) = 0;
    virtual HRESULT removeEventsSink(ITmEventsSink* sink, INT reserved) = 0;
    // Tells the user that `name` was written by a newer version ((major << 16) | minor).
    virtual void reportNewerVersion(LPCWSTR name, DWORD version) = 0;
    virtual ITmProgress* createProgress(INT a, INT b) = 0;
    // A value the user types at the prompt; S_OK, or E_ABORT when the input was cancelled.
    virtual HRESULT measureValue(double& value, LPCWSTR prompt, INT kind, INT reserved) = 0;
    // Runs a registered command or one of the host's own; E_INVALIDARG for an unknown name.
    virtual HRESULT runCommand(LPCWSTR name, INT a, INT b, INT c, INT d) = 0;
    // Names of the commands running now, the innermost last.
    virtual TrmArray<TrmStringW> getRunningCommands() = 0;

protected:
    ~ITmContext() = default;
};

extern ITmContext* gpTmContext;

namespace trm {

// Runs the command `name` as the host's command line does. The event sinks hear of it first
// (onCommand with the name and false). The host's own commands ("update", "edit",
// "matchProperties") end there; a registered one is asked whether it is available
// (E_ACCESSDENIED when not), then runs Execute with no argument, one text, or a text array for
// several. None when no command has that name.
std::optional<HRESULT> RunRegisteredCommand(std::u16string_view name, const std::vector<std::u16string>& args);

// A command of the registry and the module that registered it ("TrmPipe.dll"; empty when unknown).
struct RegisteredCommand {
    std::u16string name;
    std::u16string module;
};
// The registered commands, in the order of their names.
std::vector<RegisteredCommand> RegisteredCommands();
// Takes out the commands `module` registered: a module set free leaves none that would call into it.
void ForgetCommandsOf(HMODULE module);

// Settings of the host that tests and the host program choose; ResetPlatform brings back 0.
void SetFlagsWord(DWORD flags);
void SetDisplayMode(INT mode);
// Host commands that count as running besides the registered ones (the in-place editor
// "tmipedit", for example).
void SetHostCommandsRunning(std::vector<std::u16string> names);

// The words of the last message shown (showMessage) since ForgetShownMessage: an object that
// refuses a host's edit of it shows why, and the host's refusal quotes the same words.
std::u16string LastShownMessage();
void ForgetShownMessage();
// How many dialogs are between enterDialog and leaveDialog.
int OpenDialogCount();
// The reason the settings file was refused; empty when it was read (or not yet needed).
std::string SettingsError();

}  // namespace trm
