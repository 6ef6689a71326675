// The user driver: the one place that answers every wait for a person, so that tests,
// host scripts and a person at the terminal drive the plug-ins the same way.
// The virtual clock lives here too: nothing in the platform reads the real time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace trm {

// One argument of a window action; `quoted` tells "2" (a text) from 2 (an index or id).
struct DriverArg {
    std::u16string text;
    bool quoted = false;
};

// A generic window action: a verb ("set", "choose", "check", "click", "key", or any verb a
// window class understands) and its arguments, e.g. {"set", {"1105", "250"}}.
struct DriverAction {
    std::string verb;
    std::vector<DriverArg> args;
};

// What the driver sees of an open window. The window system implements it.
class IDriverTarget {
public:
    virtual ~IDriverTarget() = default;
    virtual UINT TemplateId() const = 0;  // 0 for a window not built from a template
    virtual std::u16string Caption() const = 0;
    // Performs the action as a person would (messages and notifications included).
    // Returns false with the reason in `error` when the window cannot do it.
    virtual bool Perform(const DriverAction& action, std::string& error) = 0;
};

// ---- The waits ----

// A dialog's loop has nothing left to do. Called by the loop of the window itself (modal,
// or a modeless window that runs its own loop).
struct DialogWait {
    IDriverTarget& window;
    bool modal = true;
};

// What the loop does next: pump and ask again, or give up the dialog (end it as cancelled).
enum class IdleAnswer { Acted, Abandon };

struct MessageBoxWait {
    std::u16string text;
    std::u16string caption;
    UINT style = 0;     // MB_* of win/msgbox.h
    UINT stringId = 0;  // the string the text was loaded from, when the caller knows it
};

struct FileDialogWait {
    bool save = false;
    std::u16string title;
    std::u16string filter;  // "Text files (*.txt)|*.txt|..." as the caller gave it
    std::u16string defaultName;
};

struct MenuItemInfo {
    UINT id = 0;
    std::u16string text;  // as in the menu: "&Copy\tCtrl+C"
};

struct MenuWait {
    std::vector<MenuItemInfo> items;
};

struct PageWait {
    std::u16string title;
};

struct MonitorWait {
    std::u16string prompt;
    std::vector<std::u16string> keywords;  // the keywords the input accepts
};

struct MonitorAnswer {
    enum class Kind {
        Point,    // a point picked at x,y,z
        Object,   // object number `object` picked
        Move,     // the cursor moved to x,y,z (over object number `object` when it is not 0)
        Keyword,  // `text` is one of the wait's keywords
        Value,    // `text` was typed
        Enter,
        Esc,
        Pumped,   // the driver acted on an open window; see whether the input was cancelled, then ask again
        Gone,     // nobody is there to answer (no driver, a script played out): the input is given up
    };
    // `object` of "pick object last": the object appended last to the active document;
    // "last-N" is kLastObject - N, the N-th object before it.
    static constexpr int kLastObject = -1;

    Kind kind = Kind::Esc;
    double x = 0, y = 0, z = 0;
    int object = 0;
    std::u16string text;
    // The direction the view looks along at a point, a pick or a move (into the screen).
    double viewX = 0, viewY = 0, viewZ = -1;
};

// Answers every wait for a person. A wait nothing answers is reported through ReportFailure
// and given the cancelling answer (see below; a monitor input gets Gone, which a person's Esc
// never gives), so nothing ever hangs.
class IUserDriver {
public:
    virtual ~IUserDriver() = default;

    // The window system tells the driver which dialogs are open, so that actions can reach a
    // modeless window while another wait (a pick loop, the host) is running.
    virtual void WindowOpened(IDriverTarget& window) = 0;
    virtual void WindowClosed(IDriverTarget& window) = 0;

    virtual IdleAnswer DialogIdle(const DialogWait& wait) = 0;
    virtual int MessageBox(const MessageBoxWait& wait) = 0;                               // a button id
    virtual std::optional<std::u16string> FileDialog(const FileDialogWait& wait) = 0;  // none: cancel
    virtual UINT PopupMenu(const MenuWait& wait) = 0;                                   // 0: cancel
    virtual bool SettingsPage(const PageWait& wait) = 0;                                // true: OK
    virtual MonitorAnswer MonitorInput(const MonitorWait& wait) = 0;

    // A fault seen while answering (an unanswered wait, a refused action, a wrong answer).
    virtual void ReportFailure(const std::string& text) = 0;
};

// The installed driver; null installs the default one, which answers nothing and reports
// every wait (to stderr and the event log, source "driver").
void SetUserDriver(IUserDriver* driver);
IUserDriver& GetUserDriver();

// The cancelling answers, shared by every driver.
int CancellingButton(UINT messageBoxStyle);  // IDCANCEL, IDNO or the box's only button
MonitorAnswer EscAnswer();
MonitorAnswer GoneAnswer();  // a monitor input nobody answers

// Texts naming a wait, as failure reports and terminal prompts show it.
std::string DescribeWait(const DialogWait& wait);
std::string DescribeWait(const MessageBoxWait& wait);
std::string DescribeWait(const FileDialogWait& wait);
std::string DescribeWait(const MenuWait& wait);
std::string DescribeWait(const PageWait& wait);
std::string DescribeWait(const MonitorWait& wait);
std::string DescribeWindow(const IDriverTarget& window);  // dialog 1118 "Pipe"
// What follows the words naming a message box or a menu, for a sentence that declines them
// (Russian: "у окна сообщения ...", "в контекстном меню ...").
std::string DescribeMessageBoxDetails(const MessageBoxWait& wait);  // "Done" (caption "Export", OK)
std::string DescribeMenuItems(const MenuWait& wait);               // [1 "Cut", 2 "Copy"]

// ---- The virtual clock (ms since the platform was reset) ----

ULONGLONG ClockNow();
// Lets `ms` pass: every listener is called once with the new time (timers fire from there).
void AdvanceClock(ULONGLONG ms);
using ClockListener = std::function<void(ULONGLONG now)>;
int AddClockListener(ClockListener listener);  // returns an id for RemoveClockListener
void RemoveClockListener(int id);

}  // namespace trm
