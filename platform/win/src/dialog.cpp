// Dialogs: creation from templates, the dialog class's defaults, the dialog manager's
// keyboard, the modal loop, dialog-item helpers, and the user driver's view of a window.
#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/pictureobserver.h"
#include "win/resource.h"
#include "win/text.h"
#include "commctrlimpl.h"
#include "gdiimpl.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// Builds dialogs from templates, runs them modally or modeless, and lets a user driver act on
// them. The CreateDialog and DialogBox entry points read a template and meet in
// CreateDialogFromTemplate, which places the window, makes its controls, sends WM_INITDIALOG and
// announces the window to the driver. From then on DefDlgProcW offers messages to the dialog
// procedure first and falls back to DialogDefaults. What joins these parts is the DialogData kept
// on the Window: saved focus, default id, font, layout units, and the ended flag and result that
// EndDialog writes and RunModal reads. Driver actions arrive through a WindowTarget, and clicks,
// keys and menu commands become posted messages that the message loop handles later.
std::function<void(HWND, const std::string&)>& PictureObserver() {
    static std::function<void(HWND, const std::string&)> observer;
    return observer;
}

// The variable exists for its initializer, which registers the hook at startup; the comma
// expression only supplies a value. After a reset, an observer installed before it is no longer
// called.
const bool gPictureObserverReset = (trm::AddResetHook([] { PictureObserver() = nullptr; }), true);

// A horizontal dialog unit is a quarter of cx: with cx 6, a width of 50 gives 300 / 4 = 75 pixels.
// MulDiv rounds to the nearest pixel instead of truncating.
int DluX(SIZE units, int x) {
    return MulDiv(x, units.cx, 4);
}

// A vertical dialog unit is an eighth of cy: with cy 13, a height of 14 gives 182 / 8 = 22.75,
// rounded to 23 pixels.
int DluY(SIZE units, int y) {
    return MulDiv(y, units.cy, 8);
}

// Null both for a handle with no Window and for a window without dialog state, so callers that
// accept arbitrary windows have to test the result.
DialogData* DataOf(HWND dialog) {
    Window* w = Get(dialog);
    return w ? w->dialog.get() : nullptr;
}

// The units the dialog was laid out in; those of the system's dialog font for a window that was
// not made from a template.
SIZE UnitsOf(HWND dialog) {
    const DialogData* data = DataOf(dialog);
    // Testing cx as well as the pointer covers a DialogData made by SetDialogTemplateId, which
    // sets no units.
    return data && data->units.cx ? data->units : trm::DialogBaseUnits(nullptr);
}

// For these messages the dialog procedure's return value is itself the answer, such as a brush or
// an item index. For others a nonzero return only means "handled" and the answer is read from
// DWLP_MSGRESULT. DefDlgProcW depends on this split.
bool IsSpecialResult(UINT message) {
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           message == WM_INITDIALOG;
}

// IsChild accepts descendants at any depth but not the root itself, hence the separate comparison.
// A null window is never in the tree.
bool InTree(HWND root, HWND window) {
    return window && (window == root || IsChild(root, window));
}

// With a message, the control can decide by the key in question; without one it describes itself
// in general, which is what the default button and selection code asks for.
UINT DlgCode(HWND control, const MSG* msg = nullptr) {
    return static_cast<UINT>(SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The dialog manager looks at the control's own style: a dialog not shown yet still has
// its tab order.
bool Usable(HWND control) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls the dialog manager walks: children, and the children of WS_EX_CONTROLPARENT
// children in their place.
void Walkable(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            // The container itself is never listed, and a hidden or disabled one takes its whole
            // subtree out of the walk. That keeps the controls of a hidden page out of the tab
            // order even though their own styles still say visible.
            if (Usable(child))
                Walkable(child, out);
            continue;
        }
        out.push_back(child);
    }
}

// The range 0 to -1 selects the whole text, so typing after a keyboard move replaces the old
// content. Controls that do not report DLGC_HASSETSEL are left alone.
void SelectAllIfEdit(HWND control) {
    if (DlgCode(control) & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

HWND FirstTabItem(HWND dialog) {
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

void RestoreFocus(HWND dialog) {
    DialogData* data = DataOf(dialog);
    // The saved control may have been destroyed, hidden or disabled since it was recorded, so it
    // is checked again here; if it no longer qualifies, the first tab stop takes its place.
    HWND target = data && InTree(dialog, data->savedFocus) && Usable(data->savedFocus) ? data->savedFocus
                                                                                        : FirstTabItem(dialog);
    if (target)
        SetFocus(target);
}

// Asks the controls themselves instead of using defaultId, so it also finds a button that got its
// default style from the template. The first one in walk order wins.
HWND FindDefaultButton(HWND dialog) {
    std::vector<HWND> controls;
    Walkable(dialog, controls);
    for (HWND control : controls) {
        if (DlgCode(control) & DLGC_DEFPUSHBUTTON)
            return control;
    }
    return nullptr;
}

void SetDefaultId(HWND dialog, UINT id) {
    DialogData* data = DataOf(dialog);
    if (!data)
        return;
    // Looked up before any style changes: once the new button is default too, the search could
    // return either of them.
    HWND old = FindDefaultButton(dialog);
    HWND button = GetDlgItem(dialog, static_cast<int>(id));
    if (old && old != button)
        SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // Only a control that reports itself as a plain push button gets the default look; a check box
    // or an edit with this id keeps its style. The id is recorded below in either case.
    if (button && (DlgCode(button) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    data->defaultId = id;
}

LRESULT DefaultId(HWND dialog) {
    DialogData* data = DataOf(dialog);
    // An id set through DM_SETDEFID wins over the button styles, and zero counts as not set. The
    // high word DC_HASDEFID tells the caller that the low word is a real id; a result of 0 means
    // there is no default.
    if (data && data->defaultId)
        return MAKELRESULT(data->defaultId, DC_HASDEFID);
    if (HWND button = FindDefaultButton(dialog))
        return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
    return 0;
}

// The parameters have two meanings, selected by the low word of lParam: nonzero makes wParam the
// handle of the control to focus, zero makes wParam a direction, where nonzero means backwards.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND target;
    if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND current = GetFocus();
        // Focus outside this dialog is no starting point, so the search then begins at the first
        // tab stop, or at the last when going backwards.
        target = GetNextDlgTabItem(dialog, InTree(dialog, current) ? current : nullptr, wParam != 0);
    }
    if (!target)
        return;
    SetFocus(target);
    SelectAllIfEdit(target);
}

LRESULT DialogDefaults(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogData* data = DataOf(dialog);
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing is turned into a Cancel click, and ending the dialog is left to its procedure. A
        // disabled Cancel button blocks closing; a dialog with no such button still gets the
        // command, with a null control handle.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        return DefaultId(dialog);
    case DM_SETDEFID:
        SetDefaultId(dialog, static_cast<UINT>(wParam));
        return TRUE;
    case WM_NEXTDLGCTL:
        NextControl(dialog, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        // Deactivation records the focused control and activation returns to it, so switching away
        // and back keeps the user's place. When the dialog itself has the focus there is no
        // control to remember, and the earlier value stays.
        if (LOWORD(wParam) != WA_INACTIVE)
            RestoreFocus(dialog);
        else if (data && InTree(dialog, GetFocus()) && GetFocus() != dialog)
            data->savedFocus = GetFocus();
        return 0;
    case WM_SETFOCUS:
        // The dialog window does not keep the focus for itself but passes it on to a control, if
        // there is one that can take it.
        RestoreFocus(dialog);
        return 0;
    case WM_KILLFOCUS:
        return 0;
    case WM_ERASEBKGND: {
        // The message goes through the dialog's own window procedure, which gives the dialog
        // procedure the chance to supply the background brush. A null answer falls back to the
        // button face colour.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_SETFONT:
        if (data)
            data->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(data ? data->font : nullptr);
    case WM_NCDESTROY:
        // The font that CreateDialogFromTemplate creates ends up here and is released with the
        // dialog. The controls share the handle, and WM_NCDESTROY comes after the child windows
        // are gone. Clearing the field keeps WM_GETFONT from returning a deleted handle.
        if (data && data->font)
            DeleteObject(data->font);
        if (data)
            data->font = nullptr;
        return DefWindowProcW(dialog, message, wParam, lParam);
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Registers the dialog class and the basic controls during static initialization, before a
// template can ask for them. The name "#32770" is the string form of the atom 0x8002 (32770)
// behind WC_DIALOG. DLGWINDOWEXTRA reserves the per-window slots that the DWLP_ indexes address;
// with a smaller value DefDlgProcW could not store its procedure or message result.
const bool gDialogClass = [] {
    WNDCLASSEXW dialogClass{};
    dialogClass.cbSize = sizeof dialogClass;
    dialogClass.style = CS_DBLCLKS | CS_SAVEBITS;
    dialogClass.lpfnWndProc = DefDlgProcW;
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.lpszClassName = u"#32770";
    trm::RegisterSystemClass(dialogClass);
    trm::RegisterBasicControls();
    return true;
}();

// A match among the direct children is preferred to a deeper one; after that the search is depth
// first in sibling order. With visibleOnly, hidden children are skipped together with everything
// below them.
HWND DescendantById(HWND parent, int id, bool visibleOnly) {
    if (HWND direct = GetDlgItem(parent, id); direct && (!visibleOnly || IsWindowVisible(direct)))
        return direct;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (visibleOnly && !IsWindowVisible(child))
            continue;
        if (HWND deep = DescendantById(child, id, visibleOnly))
            return deep;
    }
    return nullptr;
}

// Pages of a tab control reuse control ids: the control of the page shown is the one meant.
HWND DescendantById(HWND parent, int id) {
    // The second pass also accepts hidden controls, which lets Perform answer "is hidden" instead
    // of claiming that the control does not exist.
    if (HWND shown = DescendantById(parent, id, true))
        return shown;
    return DescendantById(parent, id, false);
}

bool ParseId(const trm::DriverArg& arg, int& id) {
    const std::string text = trm::ToUtf8(arg.text);
    if (text == "ok" || text == "OK") {
        id = IDOK;
        return true;
    }
    if (text == "cancel" || text == "Cancel") {
        id = IDCANCEL;
        return true;
    }
    char* end = nullptr;
    // Base 0 accepts the usual C prefixes: "1000" and "0x3E8" both give 1000, while "010" is octal
    // and gives 8.
    const long value = std::strtol(text.c_str(), &end, 0);
    // Text left over after the number refuses the whole argument, so "12a" is not taken as 12.
    // Empty text needs its own test because strtol stops at once and *end is then already zero.
    if (text.empty() || *end)
        return false;
    id = static_cast<int>(value);
    return true;
}

}  // namespace

// Posts a click at the middle of the client area, for example (37, 11) in a 75 by 23 button. The
// messages are queued, so the control has not yet reacted when this returns. With `twice` the
// order is press, release, second press or double click, release.
void trm::detail::PostClick(HWND control, UINT down, UINT up, bool twice) {
    RECT client;
    GetClientRect(control, &client);
    const POINT center{client.right / 2, client.bottom / 2};
    PostClickAt(control, center, down, up);
    if (!twice)
        return;
    // The second press is a double click only where the window's class asks for double clicks;
    // elsewhere it arrives as a second plain press, as on the system.
    const LPARAM at = MAKELPARAM(center.x, center.y);
    const WPARAM buttons = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    const bool doubleClicks = GetClassLongPtrW(control, GCL_STYLE) & CS_DBLCLKS;
    PostMessageW(control, doubleClicks ? WM_LBUTTONDBLCLK : down, buttons, at);
    PostMessageW(control, up, 0, at);
}

namespace {

// The driver's handle on one window. It stores only the HWND and looks up the rest on each call,
// so it can be asked about a window that has since gone. DriverTargetOf creates it and the Window
// owns it.
class WindowTarget : public trm::IDriverTarget {
public:
    explicit WindowTarget(HWND window) : m_window(window) {}

    UINT TemplateId() const override { return trm::DialogTemplateId(m_window); }

    std::u16string Caption() const override {
        Window* w = Get(m_window);
        return w ? w->text : std::u16string();
    }

    bool Perform(const trm::DriverAction& action, std::string& error) override {
        // This test also serves the shared target for unknown windows, which holds a null handle
        // and therefore refuses every action here.
        if (!IsWindow(m_window))
            return Refuse(error, Said("the window is gone", "окна больше нет"));
        // Applies to all verbs. A window disabled because it owns a running modal dialog cannot be
        // driven until that dialog ends.
        if (!IsWindowEnabled(m_window))
            return Refuse(error, Said("the window is disabled", "окно недоступно"));
        // The verbs from here to "menubar" address the window as a whole. Those after them need a
        // control id as their first argument.
        if (action.verb == "close") {
            PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        if (action.verb == "key")
            return Key(action, error);
        if (action.verb == "picture")
            return Picture(action, error);
        if (action.verb == "menubar")
            return MenuBarItem(action, error);
        if (action.args.empty())
            return Refuse(error, action.verb + Said(" needs a control id", ": нужен номер элемента управления"));
        int id = 0;
        if (!ParseId(action.args[0], id))
            return Refuse(error, "'" + trm::ToUtf8(action.args[0].text) + Said("' is not a control id", "' — не номер элемента управления"));
        HWND control = DescendantById(m_window, id);
        const std::string name = Said("control ", "элемент управления ") + std::to_string(id);
        if (!control)
            return Refuse(error, Said("no " + name, "нет: " + name));
        if (!IsWindowVisible(control))
            return Refuse(error, name + Said(" is hidden", " скрыт"));
        // A disabled control takes no input, but the mouse may still rest on it (its tool tip).
        for (HWND w = control; w && w != m_window && action.verb != "hover"; w = GetParent(w)) {
            if (!IsWindowEnabled(w))
                return Refuse(error, name + Said(" is disabled", " недоступен"));
        }
        return OnControl(control, name, action, error);
    }

private:
    // Always returns false, so a failing check can set the message and leave in one statement.
    static bool Refuse(std::string& error, std::string text) {
        error = std::move(text);
        return false;
    }

    // The driver's words in the session's language.
    static std::string Said(const std::string& english, const std::string& russian) {
        return PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? russian : english;
    }

    bool Key(const trm::DriverAction& action, std::string& error) {
        if (action.args.size() != 1)
            return Refuse(error, Said("key takes one key name", "key нужно одно имя клавиши"));
        UINT key = 0;
        // Room for three modifiers; ParseKeyName fills the array and reports in `count` how many
        // are in use.
        UINT modifiers[3];
        int count = 0;
        if (!trm::ParseKeyName(action.args[0].text, key, modifiers, count))
            return Refuse(error, Said("unknown key '", "неизвестная клавиша '") + trm::ToUtf8(action.args[0].text) + "'");
        trm::PostKeyPress(m_window, key, modifiers, count);
        return true;
    }

    // An item's text as the menu shows it, without its mnemonic mark and its accelerator.
    static std::u16string ShownItemText(HMENU menu, int position) {
        WCHAR buffer[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), buffer, 256, MF_BYPOSITION);
        std::u16string text;
        // For "&Open\tCtrl+O" this yields "Open": the tab ends the shown part and the ampersand
        // only marks the mnemonic.
        for (const WCHAR* c = buffer; *c && *c != u'\t'; ++c) {
            if (*c != u'&')
                text += *c;
        }
        return text;
    }

    // The pop-ups from `menu` down to the command item wanted (by id, or by its shown text), in
    // `path`; false when no command item of the menu is it.
    static bool FindMenuItem(HMENU menu, const trm::DriverArg& wanted, UINT id, std::vector<HMENU>& path, UINT& found) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                // The pop-up is pushed before descending and popped when its branch has no match,
                // so on success `path` holds exactly the chain from the bar down to the item,
                // outermost first.
                path.push_back(sub);
                if (FindMenuItem(sub, wanted, id, path, found))
                    return true;
                path.pop_back();
                continue;
            }
            const UINT item = GetMenuItemID(menu, i);
            // Id 0 belongs to separators and -1 is what GetMenuItemID gives for an entry without a
            // command id. Skipping both keeps a wanted id of 0 from matching a separator. A quoted
            // argument is compared with the shown text, and the whole text has to be equal.
            if (item != 0 && item != static_cast<UINT>(-1) &&
                (wanted.quoted ? ShownItemText(menu, i) == wanted.text : item == id)) {
                found = item;
                return true;
            }
        }
        return false;
    }

    static int PositionOfPopup(HMENU menu, HMENU popup) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (GetSubMenu(menu, i) == popup)
                return i;
        }
        return -1;
    }

    // "menubar ID|"TEXT"": the person opens the window's menu bar and the pop-ups down to the
    // item, each prepared by its owner as it opens, and clicks the item.
    bool MenuBarItem(const trm::DriverAction& action, std::string& error) {
        HMENU bar = GetMenu(m_window);
        if (!bar)
            return Refuse(error, Said("the window has no menu bar", "у окна нет строки меню"));
        int id = 0;
        // A quoted argument skips ParseId, so an item whose text is "12" can be chosen by its
        // text. The id then stays 0 and FindMenuItem does not look at it.
        if (action.args.size() != 1 || (!action.args[0].quoted && !ParseId(action.args[0], id)))
            return Refuse(error, Said("menubar takes an item id or a quoted item text", "menubar нужен номер пункта или текст пункта в кавычках"));
        std::vector<HMENU> path;
        UINT found = 0;
        const std::string named = Said("menu bar item ", "пункт строки меню ") + trm::ToUtf8(action.args[0].text);
        if (!FindMenuItem(bar, action.args[0], static_cast<UINT>(id), path, found))
            return Refuse(error, Said("the window's menu bar has no ", "в строке меню окна нет: ") + named);
        // A grayed pop-up does not open, whatever its items' states.
        HMENU parent = bar;
        for (HMENU popup : path) {
            const int at = PositionOfPopup(parent, popup);
            if (GetMenuState(parent, static_cast<UINT>(at), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))
                return Refuse(error, named + Said(" is disabled: its menu " + trm::ToUtf8(ShownItemText(parent, at)) + " is",
                                                   " недоступен: недоступно его меню " + trm::ToUtf8(ShownItemText(parent, at))));
            // Sent, not posted: the owner often enables or grays items in this handler, and the
            // state tests that follow must see the result. The pop-ups are prepared from the
            // outside in, as when a person opens them.
            SendMessageW(m_window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
            parent = popup;
        }
        if (GetMenuState(bar, found, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))
            return Refuse(error, named + Said(" is disabled", " недоступен"));
        trm::LogEvent("menu", "menu bar -> " + std::to_string(found));
        // Posted so that a command which opens a modal dialog does not hold up the driver's call.
        // The high word 0 marks the command as coming from a menu.
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(found, 0), 0);
        return true;
    }

    bool Picture(const trm::DriverAction& action, std::string& error) {
        if (action.args.size() != 1 || !action.args[0].quoted)
            return Refuse(error, Said("picture takes a quoted file name", "picture нужно имя файла в кавычках"));
        const std::string path = trm::ToUtf8(action.args[0].text);
        if (!trm::RenderWindowToPng(m_window, path))
            return Refuse(error, Said("its picture cannot be written to ", "его рисунок нельзя записать в ") + path);
        // The observer hears of a picture only after the file has been written.
        if (PictureObserver())
            PictureObserver()(m_window, path);
        return true;
    }

    bool OnControl(HWND control, const std::string& name, const trm::DriverAction& action, std::string& error) {
        // Handled before the control is asked, so a control cannot take over this verb. The other
        // verbs are offered first, which lets a list interpret "click" with a row before the
        // generic click at the centre is used.
        if (action.verb == "focus") {
            SetFocus(control);
            return true;
        }
        std::string reason;
        const LRESULT answer = OfferAction(control, action, reason);
        if (answer == TRM_ACTION_DONE)
            return true;
        // A refusal is final: the control understood the verb but cannot do it, so the generic
        // mouse action is not tried and the control's own reason is reported.
        if (answer == TRM_ACTION_REFUSED)
            return Refuse(error, name + ": " + reason);
        if (action.verb == "click") {
            PostClick(control, WM_LBUTTONDOWN, WM_LBUTTONUP, false);
            return true;
        }
        if (action.verb == "dblclick") {
            PostClick(control, WM_LBUTTONDOWN, WM_LBUTTONUP, true);
            return true;
        }
        if (action.verb == "rclick") {
            PostClick(control, WM_RBUTTONDOWN, WM_RBUTTONUP, false);
            return true;
        }
        if (action.verb == "hover" || action.verb == "drag" || action.verb == "rdrag" || action.verb == "wheel")
            return Mouse(control, action, error);
        WCHAR className[64];
        GetClassNameW(control, className, 64);
        return Refuse(error, name + " (" + trm::ToUtf8(className) + Said(") does not take '", ") не принимает '") + action.verb + "'");
    }

    // A control that does not take the action hands it to the controls placed in it (a tool
    // bar put over a placeholder static, for example).
    static LRESULT OfferAction(HWND control, const trm::DriverAction& action, std::string& reason) {
        // The message carries the addresses of the action and of the caller's string, which is
        // valid only because SendMessageW returns after the control has answered; a posted message
        // would leave the control with dangling pointers.
        const LRESULT answer = SendMessageW(control, WM_TRM_DRIVERACTION, reinterpret_cast<WPARAM>(&action),
                                            reinterpret_cast<LPARAM>(&reason));
        if (answer != TRM_ACTION_NOTUNDERSTOOD)
            return answer;
        // Only direct children are asked, in sibling order. The first one that understands the
        // verb decides, even when its answer is a refusal.
        for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const LRESULT inner = SendMessageW(child, WM_TRM_DRIVERACTION, reinterpret_cast<WPARAM>(&action),
                                               reinterpret_cast<LPARAM>(&reason));
            if (inner != TRM_ACTION_NOTUNDERSTOOD)
                return inner;
        }
        return answer;
    }

    // The mouse verbs any control takes, with points of its client area ("x,y"); controls with
    // rows (lists) take rows in their place and answer before this.
    static bool Mouse(HWND control, const trm::DriverAction& action, std::string& error) {
        // The first argument is the control id that Perform has already resolved, so the counts
        // below include it: wheel needs two arguments, a drag three, and hover one or two.
        const auto& args = action.args;
        if (action.verb == "wheel") {
            int notches = 0;
            if (args.size() != 2 || !ArgNumber(args[1], notches) || notches == 0)
                return Refuse(error, Said("wheel takes a number of notches, negative towards the user",
                                            "wheel нужно число щелчков колеса, отрицательное — к себе"));
            PostWheel(control, notches);
            return true;
        }
        if (action.verb == "hover") {
            RECT client;
            GetClientRect(control, &client);
            // The centre is the default and stays in place when only the id is given; ArgPoint
            // replaces it when a point follows.
            POINT at{client.right / 2, client.bottom / 2};
            if (args.size() > 2 || (args.size() == 2 && !ArgPoint(args[1], at)))
                return Refuse(error, Said("hover takes a point x,y of the control or nothing", "hover нужна точка x,y элемента или ничего"));
            PostMouseAt(control, at, WM_MOUSEMOVE, 0);
            return true;
        }
        POINT from{};
        POINT to{};
        if (args.size() != 3 || !ArgPoint(args[1], from) || !ArgPoint(args[2], to))
            return Refuse(error, action.verb + Said(" takes two points x,y of the control", " нужны две точки x,y элемента"));
        PostDragAt(control, from, to, action.verb == "rdrag");
        return true;
    }

    HWND m_window;
};

HWND OwnerRoot(HWND parent) {
    // A parent may be a control or a child page, but what a modal dialog has to disable is the
    // top-level window around it. No parent gives no owner.
    return parent ? GetAncestor(parent, GA_ROOT) : nullptr;
}

RECT Placement(const trm::DialogTemplate& tpl, SIZE units, HWND parent, DWORD style, HMENU menu) {
    // A Window that is never created, filled only with what the frame calculation needs, so the
    // outer size is known before CreateWindowExW is called.
    Window probe;
    probe.style = style;
    probe.exStyle = tpl.exStyle;
    probe.menu = menu;
    const int frame = FrameWidth(probe);
    // The template gives the client size, and the frame is added on both sides: 200 units at cx 6
    // are 300 pixels, and with a frame of 3 the window is 306 wide. TopInset provides the top
    // edge, so only the bottom frame is added to the height.
    const int width = DluX(units, tpl.cx) + 2 * frame;
    const int height = DluY(units, tpl.cy) + TopInset(probe) + frame;
    POINT origin{DluX(units, tpl.x), DluY(units, tpl.y)};
    // A top-level dialog's position is relative to its parent's client area and has to become
    // screen coordinates. DS_ABSALIGN says it is in screen coordinates already, and a child's
    // position stays in its parent's client coordinates.
    if (!(style & WS_CHILD) && parent && !(style & DS_ABSALIGN)) {
        POINT base{0, 0};
        ClientToScreen(parent, &base);
        origin.x += base.x;
        origin.y += base.y;
    }
    // Centering replaces the origin computed above. The area is the owner's top-level window, a
    // child dialog's parent client area, or the work area when there is no parent. In an area from
    // 0 to 1000, a width of 300 starts at 350.
    if (style & DS_CENTER) {
        RECT area;
        if (parent && !(style & WS_CHILD))
            GetWindowRect(OwnerRoot(parent), &area);
        else if (parent)
            GetClientRect(parent, &area);
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        origin = {area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
    }
    return {origin.x, origin.y, origin.x + width, origin.y + height};
}

HFONT TemplateFont(const trm::DialogTemplate& tpl) {
    if (!tpl.hasFont)
        return nullptr;
    // Points become pixels at 96 per inch: 9 points give 12 and 8 points give 10.67, rounded to
    // 11. The negative height asks for the character height without internal leading.
    return CreateFontW(-MulDiv(tpl.pointSize, 96, 72), 0, 0, 0, tpl.weight ? tpl.weight : FW_NORMAL, tpl.italic, 0, 0,
                       tpl.charset, 0, 0, 0, 0, tpl.typeface.c_str());
}

// An ordinal in place of a control's text names a resource in the module. A resource that fails to
// load leaves the static without a picture and does not fail the dialog.
void SetPicture(HWND control, HINSTANCE instance, const trm::DialogControlTemplate& c) {
    if (!c.text.IsOrdinal())
        return;
    const DWORD type = c.style & SS_TYPEMASK;
    LPCWSTR name = MAKEINTRESOURCEW(c.text.ordinal);
    if (type == SS_BITMAP) {
        if (HBITMAP bitmap = LoadBitmapW(instance, name))
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    } else if (type == SS_ICON) {
        if (HICON icon = LoadIconW(instance, name))
            SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
}

bool CreateControls(HWND dialog, HINSTANCE instance, const trm::DialogTemplate& tpl, HFONT font, SIZE units) {
    for (const trm::DialogControlTemplate& c : tpl.controls) {
        const std::u16string text = c.text.IsOrdinal() ? std::u16string() : c.text.name;
        const void* data = c.creationData.empty() ? nullptr : c.creationData.data();
        // A control is forced to be a child whatever its template style says. WS_EX_NOPARENTNOTIFY
        // keeps the dialog from receiving WM_PARENTNOTIFY for each control as it is made.
        HWND control = CreateWindowExW(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), text.c_str(),
                                       (c.style | WS_CHILD) & ~WS_POPUP, DluX(units, c.x), DluY(units, c.y),
                                       DluX(units, c.cx), DluY(units, c.cy),
                                       dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), instance,
                                       const_cast<void*>(data));
        if (!control) {
            trm::LogEvent("dialog", "control " + std::to_string(static_cast<int>(c.id)) + " of class \"" +
                                        trm::ToUtf8(c.className) + "\" could not be created");
            // One missing control normally fails the whole dialog, and the caller then destroys it
            // together with the controls made so far. DS_NOFAILCREATE accepts the gap and goes on
            // with the next control.
            if (!(tpl.style & DS_NOFAILCREATE))
                return false;
            continue;
        }
        SetPicture(control, instance, c);
        // Controls draw with their own font, so each is told explicitly. The stock font stands in
        // when the template names none.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    return true;
}

HWND CreateFromData(HINSTANCE instance, const void* data, HWND parent, DLGPROC proc, LPARAM param, UINT id) {
    trm::DialogTemplate tpl;
    // An in-memory template carries no size: the reader stops at its last control.
    if (!data || !trm::ReadDialogTemplate(data, 1u << 20, tpl))
        return nullptr;
    return trm::CreateDialogFromTemplate(instance, tpl, parent, proc, param, id);
}

INT_PTR RunModal(HWND dialog, HWND owner) {
    if (!dialog)
        return -1;
    // Remembers whether the owner was enabled on entry, so that the enabling after the loop undoes
    // only what was done here.
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner)
        EnableWindow(owner, FALSE);
    DialogData* data = DataOf(dialog);
    // Set only now, after WM_INITDIALOG has run. EndDialog called from that message therefore
    // leaves the owner alone, but its ended flag is already set and the loop below does not start.
    data->modal = true;
    if (!IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    const bool idleMessages = !(GetWindowLongPtrW(dialog, GWL_STYLE) & DS_NOIDLEMSG);
    // Each message may destroy the dialog or end it. The window test has to come first because
    // DataOf gives null once the window is gone.
    while (IsWindow(dialog) && !DataOf(dialog)->ended) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message is posted again because an outer message loop also has to see
                // it. The dialog itself ends as if cancelled.
                PostQuitMessage(static_cast<int>(msg.wParam));
                EndDialog(dialog, IDCANCEL);
                break;
            }
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // The queue is emptied before the idle part is reached, so the owner and the driver
            // are called only when no input is waiting.
            continue;
        }
        if (idleMessages && owner)
            SendMessageW(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dialog));
        // The owner's WM_ENTERIDLE handler may have ended or destroyed the dialog, and the driver
        // must not be asked about it then.
        if (!IsWindow(dialog) || DataOf(dialog)->ended)
            break;
        // The state is tested again after the driver returns: a result set while it was working
        // must not be overwritten with IDCANCEL.
        if (trm::DriverIdle(dialog, true) == trm::IdleAnswer::Abandon && IsWindow(dialog) && !DataOf(dialog)->ended)
            EndDialog(dialog, IDCANCEL);
    }
    // Read before DestroyWindow, because the result lives in the window's DialogData. A dialog
    // destroyed by other code counts as cancelled.
    const INT_PTR result = IsWindow(dialog) ? DataOf(dialog)->result : IDCANCEL;
    // Enabled before the dialog is destroyed: a disabled owner could not take over the activation,
    // which would go to some other window.
    if (disabledOwner)
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (owner && IsWindow(owner) && !GetActiveWindow())
        SetActiveWindow(owner);
    return result;
}

}  // namespace

namespace trm {

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& tpl, HWND parent, DLGPROC proc, LPARAM param,
                              UINT templateId) {
    DWORD style = tpl.style;
    if ((style & WS_CHILD) && !parent)
        return nullptr;
    HMENU menu = nullptr;
    // Loaded before Placement, whose top inset depends on the menu. In a child window the menu
    // parameter is the control id, so a child dialog gets no menu.
    if (!tpl.menu.IsNone() && !(style & WS_CHILD))
        menu = LoadMenuW(instance, tpl.menu.IsOrdinal() ? MAKEINTRESOURCEW(tpl.menu.ordinal) : tpl.menu.name.c_str());
    HFONT font = TemplateFont(tpl);
    const SIZE units = DialogBaseUnits(font);
    const RECT placement = Placement(tpl, units, parent, style, menu);
    LPCWSTR className = WC_DIALOG;
    if (!tpl.windowClass.IsNone())
        className = tpl.windowClass.IsOrdinal() ? MAKEINTRESOURCEW(tpl.windowClass.ordinal) : tpl.windowClass.name.c_str();
    // WS_VISIBLE is held back until the controls exist and WM_INITDIALOG has run, so a half-built
    // dialog is never shown.
    HWND dialog = CreateWindowExW(tpl.exStyle, className, tpl.caption.c_str(), style & ~WS_VISIBLE, placement.left,
                                  placement.top, placement.right - placement.left, placement.bottom - placement.top,
                                  parent, (style & WS_CHILD) ? nullptr : menu, instance, nullptr);
    if (!dialog) {
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    Window* w = Get(dialog);
    // Attached only after CreateWindowExW returns. Messages sent during creation, WM_CREATE among
    // them, therefore find neither dialog state nor a procedure, and the dialog procedure does not
    // see them.
    w->dialog = std::make_unique<DialogData>();
    w->dialog->templateId = templateId;
    w->dialog->proc = proc;
    w->dialog->units = units;
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    // Hands the font over to the dialog, which deletes it on WM_NCDESTROY. From here on the error
    // paths destroy only the window and do not touch the font.
    if (font)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!CreateControls(dialog, instance, tpl, font, units)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    HWND first = FirstTabItem(dialog);
    // A nonzero answer asks for the focus to be set to `first`; zero means that the procedure has
    // placed it itself or wants none set. The procedure may also destroy the dialog here, hence
    // the test that follows.
    const LRESULT focusIt = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog))
        return nullptr;
    if (focusIt && first) {
        // Recorded even when the dialog stays hidden, so RestoreFocus can start at this control
        // once the window is shown and activated.
        DataOf(dialog)->savedFocus = first;
        if (IsWindowVisible(dialog) || (style & WS_VISIBLE)) {
            SetFocus(first);
            SelectAllIfEdit(first);
        }
    }
    if (style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOWNORMAL);
    if (IsWindow(dialog))
        ShowToDriver(dialog);
    // Showing the window and announcing it to the driver both run other code, so the dialog may be
    // gone by now; the caller gets null instead of a dead handle.
    return IsWindow(dialog) ? dialog : nullptr;
}

// One target per window, made on first request and owned by the Window, so the reference is good
// only while that window exists. Unknown handles share one target that refuses every action.
IDriverTarget& DriverTargetOf(HWND window) {
    static WindowTarget gone(nullptr);
    Window* w = Get(window);
    if (!w)
        return gone;
    if (!w->target)
        w->target = std::make_unique<WindowTarget>(window);
    return *w->target;
}

IdleAnswer DriverIdle(HWND window, bool modal) {
    // A window that has vanished is reported as abandoned without asking the driver.
    if (!IsWindow(window))
        return IdleAnswer::Abandon;
    return GetUserDriver().DialogIdle({DriverTargetOf(window), modal});
}

void ShowToDriver(HWND window) {
    Window* w = Get(window);
    if (!w || w->shownToDriver)
        return;
    // Set before the driver is called, so a nested call for the same window does not announce it
    // twice. The flag also pairs the notices: WindowClosed is sent only for a window that was
    // opened to the driver.
    w->shownToDriver = true;
    GetUserDriver().WindowOpened(DriverTargetOf(window));
}

void HideFromDriver(HWND window) {
    Window* w = Get(window);
    if (!w || !w->shownToDriver)
        return;
    w->shownToDriver = false;
    // The target is certain to exist, because the flag is set only in ShowToDriver, which creates
    // it through DriverTargetOf.
    GetUserDriver().WindowClosed(*w->target);
}

void SetDialogTemplateId(HWND dialog, UINT templateId) {
    Window* w = Get(dialog);
    if (!w)
        return;
    // Gives dialog state to a window that was not made from a template, so that DialogTemplateId
    // can report an id for it.
    if (!w->dialog)
        w->dialog = std::make_unique<DialogData>();
    w->dialog->templateId = templateId;
}

UINT DialogTemplateId(HWND dialog) {
    DialogData* data = DataOf(dialog);
    return data ? data->templateId : 0;
}

SIZE DialogBaseUnits(HFONT font) {
    const FontInfo info = FontOf(font);
    // Dividing by 26, adding 1 and halving gives the rounded average over 52 letters: a width of
    // 312 gives (12 + 1) / 2 = 6, and 338 gives (13 + 1) / 2 = 7. The height is used as it is.
    return {(detail::AlphabetWidth(info) / 26 + 1) / 2, info.height};
}

bool PictureOfTemplate(HMODULE module, UINT templateId, const std::string& path) {
    // No dialog procedure is passed, so the picture shows the controls as the template defines
    // them, without what WM_INITDIALOG code would fill in.
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), nullptr, nullptr, 0);
    if (!dialog)
        return false;
    const bool written = RenderWindowToPng(dialog, path);
    if (written && PictureObserver())
        PictureObserver()(dialog, path);
    DestroyWindow(dialog);
    return written;
}

void SetPictureObserver(std::function<void(HWND window, const std::string& path)> observer) {
    PictureObserver() = std::move(observer);
}

// Lets the code that runs a modeless dialog learn that EndDialog was called, since that only hides
// the window. `result` is left unchanged while the dialog has not ended.
bool DialogEnded(HWND dialog, INT_PTR* result) {
    DialogData* data = DataOf(dialog);
    if (!data || !data->ended)
        return false;
    if (result)
        *result = data->result;
    return true;
}

}  // namespace trm

namespace trm::detail {

void ForgetDriverWindow(Window& window) {
    trm::HideFromDriver(window.handle);
}

}  // namespace trm::detail

// ---- Creation ----

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    trm::DialogTemplate tpl;
    if (!trm::LoadDialogTemplate(instance, templateName, tpl))
        return nullptr;
    // A template named by a string has no numeric id, so it is recorded as 0, the same value
    // DialogTemplateId gives for a window without dialog state.
    const UINT id = IS_INTRESOURCE(templateName) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName)) : 0;
    return trm::CreateDialogFromTemplate(instance, tpl, parent, proc, param, id);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
    return CreateFromData(instance, dialogTemplate, parent, proc, param, 0);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // The dialog is created with the same top-level owner that RunModal disables. A dialog that
    // cannot be created, or is destroyed during WM_INITDIALOG, gives -1.
    HWND owner = OwnerRoot(parent);
    HWND dialog = CreateDialogParamW(instance, templateName, owner, proc, param);
    return dialog ? RunModal(dialog, owner) : -1;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
    HWND owner = OwnerRoot(parent);
    HWND dialog = CreateDialogIndirectParamW(instance, dialogTemplate, owner, proc, param);
    return dialog ? RunModal(dialog, owner) : -1;
}

// Records the result and hides the dialog but does not destroy it. For a modal dialog RunModal
// sees the flag, reads the result and destroys the window; a modeless one remains until its
// creator does so.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogData* data = DataOf(dialog);
    if (!data)
        return FALSE;
    data->result = result;
    data->ended = true;
    if (data->modal) {
        HWND owner = GetWindow(dialog, GW_OWNER);
        // Comes before the hide, so that the owner can receive the activation when the dialog
        // disappears.
        if (owner)
            EnableWindow(owner, TRUE);
    }
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT CALLBACK DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        // Cleared for each message, so a procedure that handles one without setting a result
        // returns 0 and not a value left from an earlier message.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the window, and its result slot cannot be read any
        // more.
        if (!IsWindow(dialog))
            return handled;
        if (handled)
            return IsSpecialResult(message) ? handled : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        // Unhandled messages of this group need the system's default answer. WM_INITDIALOG is left
        // out because its default is 0, below, which means that no focus is to be set.
        if (IsSpecialResult(message) && message != WM_INITDIALOG && message != WM_CTLCOLORDLG)
            return DefWindowProcW(dialog, message, wParam, lParam);
    }
    if (message == WM_INITDIALOG)
        return 0;
    return DialogDefaults(dialog, message, wParam, lParam);
}

// ---- The dialog manager's keyboard ----

namespace {

bool ArrowKey(WPARAM key) {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

void PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A disabled button only beeps. A missing button still produces the command with a null
    // handle, which is why Escape works in a dialog that has no Cancel button.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void Enter(HWND dialog) {
    HWND focus = GetFocus();
    // A focused push button is pressed in preference to the default one. From any other control,
    // Enter goes to the default button.
    if (InTree(dialog, focus) && focus != dialog && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        PressButton(dialog, GetDlgCtrlID(focus));
        return;
    }
    // Sent through the dialog so that its procedure can answer with another id. Without
    // DC_HASDEFID the low word means nothing, and IDOK is used.
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    PressButton(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

bool Keyboard(HWND dialog, LPMSG msg) {
    const UINT code = DlgCode(msg->hwnd, msg);
    // False does not drop the key: IsDialogMessageW then dispatches it to the control as usual.
    // True means that it has been used up here.
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        SendMessageW(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
        return true;
    case VK_RETURN:
        Enter(dialog);
        return true;
    case VK_ESCAPE:
        PressButton(dialog, IDCANCEL);
        return true;
    default:
        break;
    }
    if (!ArrowKey(msg->wParam) || (code & DLGC_WANTARROWS))
        return false;
    const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
    HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, previous);
    // GetNextDlgGroupItem returns the control itself when it is alone in its group. The key counts
    // as handled, so an arrow does not reach a control that has not asked for it.
    if (!next || next == msg->hwnd)
        return true;
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    // The arrow keys select as well as move in a radio group. The click comes after the focus
    // change and lets the button check itself and notify the dialog as if pressed.
    if (DlgCode(next) & DLGC_RADIOBUTTON)
        SendMessageW(next, BM_CLICK, 0, 0);
    return true;
}

}  // namespace

// TRUE means that the message has been fully dealt with, including translation and dispatch, so
// the caller must not dispatch it again. FALSE is given only for a message that does not belong to
// this dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog) || !InTree(dialog, msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN && Keyboard(dialog, msg))
        return TRUE;
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// ---- Dialog items ----

HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<int>(GetWindowLongPtrW(child, GWLP_ID)) == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    Window* w = Get(control);
    // Only a child window has a control id; a top-level window gives 0.
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

int SetDlgCtrlID(HWND control, int id) {
    return static_cast<int>(SetWindowLongPtrW(control, GWLP_ID, id));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    return SetWindowTextW(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax) {
    // Emptied first, so the caller has a valid empty string even when the control does not exist.
    if (buffer && bufferMax > 0)
        buffer[0] = 0;
    return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, bufferMax));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // not.
    const std::string text = isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(value);
    return SetDlgItemTextW(dialog, id, trm::FromUtf8(text).c_str());
}

// Returns 0 on failure, which is also a valid value, so only `translated` tells them apart. A
// signed negative comes back as its unsigned bit pattern: "-5" gives 4294967291, which the caller
// casts back to int.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    WCHAR buffer[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextW(dialog, id, buffer, 64);
    std::string text = trm::ToUtf8(buffer);
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return 0;
    // Only surrounding spaces are removed: " 42 " becomes "42", while "4 2" is refused below
    // because the conversion stops at the inner space.
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // value would otherwise make a good number look bad.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    const bool fits = isSigned ? value >= INT32_MIN && value <= INT32_MAX : value >= 0 && value <= UINT32_MAX;
    // The sign test catches "-0" in unsigned mode, whose value of 0 would pass the range check.
    if (*end || errno || !fits || (!isSigned && text[0] == '-'))
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // Ids in the range with no control are skipped. A checkId outside the range clears the whole
    // group.
    for (int id = firstId; id <= lastId; ++id) {
        if (HWND button = GetDlgItem(dialog, id))
            SendMessageW(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> controls;
    Walkable(dialog, controls);
    auto isStop = [](HWND c) { return Usable(c) && (GetWindowLongPtrW(c, GWL_STYLE) & WS_TABSTOP); };
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(controls.size());
    auto at = std::find(controls.begin(), controls.end(), control);
    // With no starting control, or one that the walk does not list, the search takes the first
    // stop, or the last one when going backwards.
    if (!control || at == controls.end()) {
        if (previous) {
            auto last = std::find_if(controls.rbegin(), controls.rend(), isStop);
            return last == controls.rend() ? nullptr : *last;
        }
        auto first = std::find_if(controls.begin(), controls.end(), isStop);
        return first == controls.end() ? nullptr : *first;
    }
    const std::ptrdiff_t index = at - controls.begin();
    // Running up to and including `count` brings the search back to the starting control, so a
    // lone tab stop returns itself. Null means that the dialog has no usable tab stop.
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // Adding count before the second remainder handles C++'s negative remainders: with 5
        // controls, one step back from index 0 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4, the last
        // one.
        HWND candidate = controls[static_cast<std::size_t>(((previous ? index - step : index + step) % count + count) % count)];
        if (isStop(candidate))
            return candidate;
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> controls;
    Walkable(dialog, controls);
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end())
        return nullptr;
    // A group runs from a control with WS_GROUP up to, but not including, the next one that has
    // it. The backward scan may stop on the control itself; the forward scan starts after it, so
    // its own WS_GROUP does not end the group at once.
    auto groupStart = it;
    while (groupStart != controls.begin() && !(GetWindowLongPtrW(*groupStart, GWL_STYLE) & WS_GROUP))
        --groupStart;
    auto groupEnd = it + 1;
    while (groupEnd != controls.end() && !(GetWindowLongPtrW(*groupEnd, GWL_STYLE) & WS_GROUP))
        ++groupEnd;
    std::vector<HWND> group(groupStart, groupEnd);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(group.size());
    const std::ptrdiff_t at = std::find(group.begin(), group.end(), control) - group.begin();
    // Unlike the tab search this stops before returning to the start, wraps only within the group
    // and ignores WS_TABSTOP. When no other member is usable, the starting control is returned.
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        HWND candidate = group[static_cast<std::size_t>(((previous ? at - step : at + step) % count + count) % count)];
        if (Usable(candidate))
            return candidate;
    }
    return control;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect)
        return FALSE;
    // With units of 6 by 13, the rectangle {0, 0, 50, 14} becomes {0, 0, 75, 23}. Each edge is
    // scaled and rounded separately.
    const SIZE units = UnitsOf(dialog);
    *rect = {DluX(units, rect->left), DluY(units, rect->top), DluX(units, rect->right), DluY(units, rect->bottom)};
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const SIZE units = trm::DialogBaseUnits(nullptr);
    return MAKELONG(units.cx, units.cy);
}
