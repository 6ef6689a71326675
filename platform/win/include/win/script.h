// The action language shared by tests and trmhost, and the driver that plays it.
//
//   command route                 # top level only: run by the script's owner (the host)
//   dialog 1118                   # or dialog "Caption": the actions for that window
//     set 1105 "250"
//     choose 1106 2
//     check 1107 on
//     click 1
//     answer 57703 yes            # blocks nest: a message box inside the dialog
//   end
//   pick 100,0,0                  # pick object 3, move x,y,z, keyword K, type "1.5", enter, esc
//   move 0,50,0 view 0,-1,0       # a pick or move seen along a view direction (default 0,0,-1)
//   clock +100                    # let 100 ms pass on the virtual clock
//
// Each wait takes the next action of the innermost block; an action that does not fit the
// wait leaves it unanswered (a monitor input so left is given up: the answer Gone, which no
// action gives). A dialog block is entered when its window waits (or, for a modeless
// window already open, when any other wait reaches it) and left when the window closes;
// actions left in it then are an error. A window that waits itself when its block is played
// out is an unanswered wait; any other wait leaves the played-out block behind, so a modeless
// window may outlive its block (a later block for it binds again).
//
// Every action, one example each. Ids are control ids ("ok" and "cancel" stand for 1 and 2);
// a row is an index from 0 or the text of its first column; points "x,y" are in the control's
// client area.
//
//   At the top level:
//     command route                  run a host command (its arguments follow the name)
//     picture "Uxctl.dll" 101 "m.png" ru   a module's dialog template shown as laid out, in
//                                    Russian (en: English; left out: the UI language), and
//                                    written as a PNG picture
//     play "gears.trms"              the actions of another script file, played in its place
//                                    (a relative name is looked for beside the playing script)
//     property last                  the properties of an object (number, last or last-N) as
//                                    the property grid lists them (standard output, and the
//                                    event log under "properties")
//     property last "Text height" "3.5"   one property set as typed into the grid
//     edit object 3                  what a double click on an object does: the host's "edit"
//                                    command on it (it is selected, then its edit operation
//                                    runs); last and last-N as for pick object
//   Answers to the waits, in a block or at the top level:
//     dialog 1118 ... end            the actions for the window of that template (or "Caption")
//     answer 57703 yes               a message box by string id, quoted text part or *: ok,
//                                    cancel, yes, no, retry, abort or ignore
//     file "C:\out\pipe.xls"        a file dialog's path; file cancel
//     menu 32771                     a popup menu's item by id or quoted text; menu cancel
//     page ok                        a settings page; page cancel
//     pick 100,0,0                   the entity monitor: a point picked
//     pick object 3                  an object picked
//     pick object last               the object appended last to the active document
//                                    (last-1 the one before it)
//     move 10,20,0                   the cursor moved
//     keyword Length                 a keyword of the prompt
//     type "120.5"                   a value typed
//     enter                          Enter
//     esc                            Esc
//     clock +500                     let time pass: timers fire (a tip shows after 500 ms)
//   On the block's window:
//     close                          the window's close box
//     picture "build/demo/pipe.png"  the window's picture written as a PNG file
//     key ctrl+c                     a key (with shift, ctrl, alt) pressed on the window
//     focus 1105                     the focus to a control
//     set 1105 "250"                 an edit's text (a combo's edit, a scroll bar's position)
//     choose 1106 2                  an item of a combo, list box, list, tree or tab
//     check 1107 on                  a check box or radio button (a list's focused row): on, off
//     click 1                        a left click on a control
//     dblclick 1106 3                a double click (on a list's row or a tree's item)
//     rclick 1106 3                  a right click (on a list's row or a tree's item)
//     cell 1106 3 2                  a click on a list's cell: row, column
//     tick 1106 3 on                 a list row's check box: on, off
//     edit 1106 3 "new name"         a list row's label edited in place
//     expand 1201 "Tubes"            a tree item opened or closed
//     tab 1300 1                     a tab chosen by index or text
//     spin 1108 up                   an up-down control's arrow: up, down
//     scroll 1109 40                 a scroll bar moved to a position (a multi-line edit's: the
//                                    line it shows first)
//     press 1440 35000               a tool bar's button by command id
//     dropdown 1440 35002            a tool bar button's drop-down arrow
//     hover 1105                     the mouse rests on a control (or at a point: hover 1105 4,4);
//                                    tool tips show once the clock passes their delay
//     hover 1106 2 1                 on a list's cell: row, column (0 when left out)
//     hover 1106 header 1            on a list header's column
//     hover 1440 35000               on a tool bar's button by command id
//     drag 1106 1 4                  a list's row dragged with the left button and dropped on
//                                    another (any other control: two points, drag 1105 2,2 40,2)
//     drag 1106 1 4 lower            ... dropped on the lower (or upper) half of the row
//     rdrag 1700 4,4 40,4            the same with the right button (a right drop)
//     wheel 1106 -2                  the mouse wheel over a control by notches, negative
//                                    towards the user (the list scrolls down)
//     choice 1699 3 2 "Steel"        a tree list's cell chosen from its list: row, column, text
//     edit 1699 3 2 "45"             a tree list's cell edited: row, column, text
#pragma once

#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "win/userdriver.h"

namespace trm {

struct ScriptAction {
    enum class Kind {
        Dialog,    // a block: `number` (template id) or `text` (caption) selects the window; `body`
        Window,    // `window` is performed on the block's window
        Answer,    // message box: `number` string id, or `text` part, or any (`any`); `button` the answer
        File,      // `text` the path; `cancel`
        Menu,      // `number` item id or `text` item text; `cancel`
        Page,      // `cancel` false: OK
        Monitor,   // `monitor` the answer
        Clock,     // `number` ms
        Command,   // `text` the name, `args`
        Callback,  // a test's function in place of an action (see ScriptDriver::On...)
        Picture,   // `text` the module, `number` the dialog template, `args` the PNG file, the language
        Property,  // `monitor.object` the object; `text` the name and `args` the value to set, or none: list
    };
    Kind kind = Kind::Command;
    int line = 0;
    std::string file;    // the script file the line is in; empty for a text given as such
    std::string source;  // the line as written, for messages
    UINT number = 0;
    std::u16string text;
    bool any = false;
    bool cancel = false;
    int button = 0;
    DriverAction window;
    MonitorAnswer monitor;
    std::vector<std::u16string> args;
    std::vector<ScriptAction> body;
    std::function<void(IDriverTarget&)> onWindow;  // a Callback inside a dialog block, run as one action
    std::function<int(const MessageBoxWait&)> onMessageBox;
    std::function<std::optional<std::u16string>(const FileDialogWait&)> onFile;
    std::function<UINT(const MenuWait&)> onMenu;
    std::function<bool(const PageWait&)> onPage;
    std::function<MonitorAnswer(const MonitorWait&)> onMonitor;
};

// A text for a message, cut to its start when it is long (a line of megabytes).
std::string Shortened(const std::string& text);

// The name of `names` a mistyped `word` most likely meant: the one a letter or two away (one
// left out, added, changed or two swapped), the nearest first; empty when none is that near.
std::string LikelyMeant(const std::string& word, const std::vector<std::string>& names);

// A number as a person types it: one finite decimal number and nothing more ("2.5", "-1e3");
// false for "nan", "inf", "" or "2.5mm".
bool ParseFiniteNumber(const std::string& text, double& value);
// A whole number as a person types it: an optional minus and decimal digits, within int
// ("12", "-1"); false for "1e3", "2.5", "12abc" or one out of range.
bool ParseWholeNumber(const std::string& text, int& value);
// The largest size of a coordinate or a move a person may give: the geometry squares and sums
// them, and a larger one would leave no room for that.
inline constexpr double kLargestCoordinate = 1e9;
// "x,y,z": three such numbers, none larger in size than kLargestCoordinate.
bool ParseCoordinates(const std::string& text, double& x, double& y, double& z);

// An object as scripts name it: its number, "last" (the object appended last to the active
// document) or "last-N" (the N-th before it, MonitorAnswer::kLastObject - N); false for
// anything else.
bool ParseObjectNumber(const std::string& text, int& object);

// Parses a whole script. On an error returns false with "line N: reason" in `error`. `file`
// names the script file the text comes from, if any: a "play" of it again is refused, and a
// relative name it plays is looked for in its folder. A line that is not UTF-8 is refused; a
// byte order mark before the first is passed over.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error,
                 const std::string& file = "");
// Where a script's text is read up to: the offset of the next line and its number.
struct ScriptCursor {
    std::size_t at = 0;
    int line = 1;
    bool AtEnd(const std::string& text) const { return at > text.size(); }
};
// Parses the script's lines from `cursor` on until `most` top-level actions are complete or the
// text ends, moving `cursor` past them; as ParseScript otherwise (a played file is read whole).
bool ParseScriptPart(const std::string& text, ScriptCursor& cursor, std::size_t most, std::vector<ScriptAction>& actions,
                     std::string& error, const std::string& file);
// The whole text of a script file; false with the reason (a folder, no file, a failed read).
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// One line of help per action of the language: its form and what it does, in English and in
// Russian (the host's "help").
struct ScriptVerbHelp {
    const char* form;
    const char* text;
    const char* russian;
    // What it does in the user interface's language.
    const char* Text() const;
};
const std::vector<ScriptVerbHelp>& ScriptVerbs();

// Parses line by line (the terminal's way): complete actions become available once every block
// they open is closed. `topLevel` false parses the inside of a dialog block (no `command`).
class ScriptParser {
public:
    explicit ScriptParser(bool topLevel = true, int firstLine = 1);
    bool AddLine(const std::string& line, std::string& error);  // false: the line is refused
    bool InBlock() const { return !m_open.empty(); }
    std::vector<ScriptAction> Take();
    bool Finish(std::string& error);  // false when a block is left open

private:
    std::string Read(const std::string& line, int number);  // the reason of a refusal, or empty
    std::string CloseBlock();
    void Append(ScriptAction action);

    bool m_topLevel;
    int m_line;
    std::vector<ScriptAction> m_done;
    std::vector<ScriptAction> m_open;  // the dialog blocks being read, outermost first
};

// Where the terminal mode gets its lines from: asked whenever a wait finds no action left.
class IScriptFeed {
public:
    virtual ~IScriptFeed() = default;
    // The next line, told what is waited for; none at the end of input.
    virtual std::optional<std::string> ReadLine(const std::string& waiting) = 0;
    // A line that could not be parsed; the feed is asked again.
    virtual void Refused(const std::string& error) = 0;
    // A word to the person that is no failure (a typed line that answers no question asked).
    virtual void Note(const std::string&) {}
};

// A feed reading lines from a stream, writing prompts and refusals to `out` (may be null).
class StreamFeed : public IScriptFeed {
public:
    StreamFeed(std::istream& in, std::ostream* out) : m_in(in), m_out(out) {}
    std::optional<std::string> ReadLine(const std::string& waiting) override;
    void Refused(const std::string& error) override;
    void Note(const std::string& text) override;

private:
    std::istream& m_in;
    std::ostream* m_out;
};

// What the host does next when it is idle (see ScriptDriver::HostIdle).
struct HostStep {
    enum class Kind { Command, Pumped, End };
    Kind kind = Kind::End;
    std::u16string command;
    std::vector<std::u16string> args;
};

class ScriptDriver : public IUserDriver {
public:
    ScriptDriver();
    ~ScriptDriver() override;

    // Queues the actions of a script after those already queued. A parse error is reported
    // (errors and failure handler) and queues nothing. `file` names the script's file, if any.
    // The text is kept and parsed a part at a time as it plays.
    bool Queue(std::string text, const std::string& file = "");
    void Queue(std::vector<ScriptAction> actions);

    // Callbacks in place of actions, queued in order with the script's actions.
    // OnDialog queues a block for the window holding one action: the function, run when the
    // window first waits. It acts through the target (Perform) and should end the dialog.
    void OnDialog(UINT templateId, std::function<void(IDriverTarget&)> fn);
    void OnDialog(const std::u16string& caption, std::function<void(IDriverTarget&)> fn);
    void OnMessageBox(std::function<int(const MessageBoxWait&)> fn);
    void OnFileDialog(std::function<std::optional<std::u16string>(const FileDialogWait&)> fn);
    void OnPopupMenu(std::function<UINT(const MenuWait&)> fn);
    void OnSettingsPage(std::function<bool(const PageWait&)> fn);
    void OnMonitorInput(std::function<MonitorAnswer(const MonitorWait&)> fn);

    // Terminal mode: when the actions run out, lines are read from the feed (null: none).
    // A window that waits with nothing queued for it then takes its actions from the feed
    // without a `dialog` line.
    void SetFeed(IScriptFeed* feed);

    // Every fault is collected and passed to the handler (tests make it a test failure).
    void SetFailureHandler(std::function<void(const std::string&)> handler);
    const std::vector<std::string>& Errors() const { return m_errors; }

    // The host's wait: runs the top-level actions up to the next `command`. Clock steps and
    // actions on open modeless windows return Pumped (the host pumps its queue and asks again).
    HostStep HostIdle();

    // True when every queued action was taken (open blocks included).
    bool PlayedOut() const;
    // The actions not yet taken, one per line ("line 7: pick 1,2,3").
    std::string Leftover() const;
    // The top-level action taken last (a command, a dialog block), or none before the first.
    const ScriptAction* LastTopLevelAction() const;
    // While a failure is reported: the action it is told at (an action inside a block, say),
    // or none when the failure is no one action's.
    const ScriptAction* FailingAction() const { return m_failingAction; }
    // Reads through the top-level commands still to play, a part at a time, and asks `refusal`
    // of each; the first refused is reported ("line N: " and the reason) and false answered.
    bool ReadThroughCommands(const std::function<std::string(const ScriptAction&)>& refusal);

    void WindowOpened(IDriverTarget& window) override;
    void WindowClosed(IDriverTarget& window) override;
    IdleAnswer DialogIdle(const DialogWait& wait) override;
    int MessageBox(const MessageBoxWait& wait) override;
    std::optional<std::u16string> FileDialog(const FileDialogWait& wait) override;
    UINT PopupMenu(const MenuWait& wait) override;
    bool SettingsPage(const PageWait& wait) override;
    MonitorAnswer MonitorInput(const MonitorWait& wait) override;
    void ReportFailure(const std::string& text) override;

private:
    struct Frame;
    struct Wait;
    struct Resolution;
    // What waits to be played after the top level: a script's text from its cursor on, or
    // actions queued behind it (when `text` is empty).
    struct Pending {
        std::string text;
        ScriptCursor cursor;
        std::string file;
        std::vector<ScriptAction> actions;
    };

    bool TakePending();
    void ReportFailureAt(const ScriptAction& action, const std::string& text);

    Resolution Resolve(const Wait& wait);
    bool Take(const Wait& wait, Resolution& resolution);
    bool Fits(const ScriptAction& action, const Wait& wait) const;
    bool RefusedAtTheTerminal(const Wait& wait);
    void Perform(const ScriptAction& action, IDriverTarget& window);
    void TakePicture(const ScriptAction& action);
    void UseProperty(const ScriptAction& action);
    bool Refill(const Wait& wait);
    std::optional<int> TypedAnswer(const Wait& wait, const MessageBoxWait& box);
    void Unanswered(const Wait& wait, const Resolution& resolution);
    bool IsBound(const IDriverTarget* window) const;
    IDriverTarget* OpenWindowFor(const ScriptAction& block) const;

    std::vector<std::unique_ptr<Frame>> m_frames;  // the top level first, then the entered blocks
    std::deque<Pending> m_pending;
    std::vector<IDriverTarget*> m_openWindows;
    std::vector<std::string> m_errors;
    std::function<void(const std::string&)> m_onFailure;
    IScriptFeed* m_feed = nullptr;
    bool m_feedEnded = false;
    int m_feedLine = 1;
    std::string m_fedLine;  // the last line typed at the terminal, as typed
    const ScriptAction* m_failingAction = nullptr;
    std::string m_scriptFile;  // of the first script queued
};

}  // namespace trm
