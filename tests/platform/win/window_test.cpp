/*
 * Runs the window layer through real window procedures and compares what they receive, what is
 * drawn and what the calls return with Windows behaviour. Most tests create windows of a logging
 * class, whose procedure appends a line to a global log for each message of interest; a test
 * clears the log just before the step it examines. Posted keys, timers and menu commands arrive
 * only when the messages are pumped, so pumping comes before the checks. Menus and file dialogs
 * take their answers from a script, in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "sampledialog.h"
#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/resource.h"
#include "win/commdlg.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

// Message numbers, window offsets and flags are part of the Windows binary interface, so a changed
// value stops the build here.
static_assert(WM_NULL == 0 && WM_CREATE == 1 && WM_DESTROY == 2 && WM_SETFOCUS == 7 && WM_KILLFOCUS == 8 &&
              WM_PAINT == 0xF && WM_CLOSE == 0x10 && WM_NCDESTROY == 0x82 && WM_KEYDOWN == 0x100 && WM_CHAR == 0x102 &&
              WM_MOUSEMOVE == 0x200 && WM_LBUTTONDOWN == 0x201 && WM_RBUTTONUP == 0x205 && WM_MBUTTONUP == 0x208 &&
              WM_PASTE == 0x302 && WM_USER == 0x400);
static_assert(GWLP_WNDPROC == -4 && GWL_STYLE == -16 && GWL_EXSTYLE == -20 && GWLP_USERDATA == -21 && GWLP_ID == -12);
static_assert(SWP_NOSIZE == 1 && SWP_NOMOVE == 2 && SWP_NOZORDER == 4 && SWP_NOACTIVATE == 0x10 &&
              SWP_HIDEWINDOW == 0x80 && WH_KEYBOARD == 2 && HC_ACTION == 0 && CF_TEXT == 1 && CF_UNICODETEXT == 13);

// Global because a window procedure is a plain function pointer and cannot capture the test
// object.
std::vector<std::string> gLog;

// Names the window by its title in every log line, so the order of messages across a family of
// windows can be compared as text. Logged messages still go on to DefWindowProcW, except timers
// and the two owner-draw requests, which are answered here.
LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Reading the title below itself sends WM_GETTEXT to this procedure, so text messages must be
    // passed on first or the call would recurse without end.
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH || message == WM_SETTEXT || message == WM_NCCREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    WCHAR name[32] = {};
    GetWindowTextW(window, name, 32);
    const std::string who = trm::ToUtf8(name);
    switch (message) {
    case WM_DESTROY:
        gLog.push_back(who + " destroy");
        break;
    case WM_NCDESTROY:
        gLog.push_back(who + " ncdestroy");
        break;
    case WM_TIMER:
        gLog.push_back(who + " timer " + std::to_string(wParam));
        return 0;
    case WM_SETFOCUS:
        gLog.push_back(who + " setfocus");
        break;
    case WM_KILLFOCUS:
        gLog.push_back(who + " killfocus");
        break;
    case WM_COMMAND:
        // The low word of wParam is the command id; the high word carries a notification code.
        gLog.push_back(who + " command " + std::to_string(LOWORD(wParam)));
        break;
    case WM_MEASUREITEM:
        // The height is returned through the structure that lParam points to; TRUE says the
        // message was handled.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
        gLog.push_back(who + " measure " + std::to_string(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemID));
        return TRUE;
    case WM_DRAWITEM:
        gLog.push_back(who + " draw " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID));
        return TRUE;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowTest : public trm::test::WindowTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the class registered below belongs to the fresh state of
        // this test.
        trm::test::WindowTest::SetUp();
        gLog.clear();
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = LoggingProc;
        info.lpszClassName = u"TestLogger";
        // Sixteen extra bytes hold two pointer-sized values on a 64-bit build, at offsets 0 and 8.
        info.cbWndExtra = 16;
        ASSERT_TRUE(RegisterClassExW(&info));
    }

    // Makes a visible logging window at 10,20 with a size of 200 by 100, as a child when a parent
    // is given. The position of a child counts from its parent's client area.
    HWND Make(const char16_t* name, HWND parent = nullptr, int id = 0) {
        const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        // For a child this parameter carries its id, but for a top-level window it is a menu
        // handle. An id should therefore be given only together with a parent; the default 0 means
        // no menu.
        return CreateWindowExW(0, u"TestLogger", name, style, 10, 20, 200, 100, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

TEST_F(WindowTest, DestroyTellsParentsFirstThenChildrenFirst) {
    HWND top = Make(u"top");
    HWND a = Make(u"a", top, 1);
    Make(u"a1", a, 2);
    Make(u"b", top, 3);
    // Drops the messages caused by creating the windows, so the log holds the destruction alone.
    gLog.clear();
    ASSERT_TRUE(DestroyWindow(top));
    // The focus leaves first, then WM_DESTROY goes parent first and WM_NCDESTROY children first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"top killfocus", "top destroy", "a destroy", "a1 destroy", "b destroy", "a1 ncdestroy",
                                              "a ncdestroy", "b ncdestroy", "top ncdestroy"}));
    EXPECT_FALSE(IsWindow(a));
    // Destroying the top window already took its children, and a dead handle is refused with
    // FALSE.
    EXPECT_FALSE(DestroyWindow(a));
}

TEST_F(WindowTest, FamilyStylesDataAndGeometry) {
    HWND top = Make(u"top");
    HWND child = Make(u"child", top, 42);
    EXPECT_EQ(GetParent(child), top);
    // The id given to Make in the menu parameter is the one looked up here.
    EXPECT_EQ(GetDlgItem(top, 42), child);
    EXPECT_TRUE(IsChild(top, child));
    // The class name is matched without regard to case. A null title, as in the next call, matches
    // any window of the class, while a wrong title finds nothing.
    EXPECT_EQ(FindWindowW(u"testlogger", u"top"), top);
    EXPECT_EQ(FindWindowA("TestLogger", nullptr), top);
    EXPECT_EQ(FindWindowW(u"TestLogger", u"other"), nullptr);

    SetWindowLongPtrW(top, GWLP_USERDATA, 1234);
    // A non-negative index is a byte offset into the extra window memory; 8 plus the size of the
    // value just fits the 16 bytes that SetUp asked for.
    SetWindowLongPtrW(top, 8, 99);  // extra bytes
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtrW(top, 8), 99);
    const LONG_PTR style = GetWindowLongPtrW(top, GWL_STYLE);
    SetWindowLongPtrW(top, GWL_STYLE, style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_FALSE(GetWindowLongPtrW(top, GWL_STYLE) & WS_THICKFRAME);

    // The top window's frame is 3 (caption style) with an 18-pixel caption above the client.
    RECT client;
    GetClientRect(top, &client);
    // The width is 200 less a frame of 3 on each side, giving 194. The height is 100 less the two
    // frames and the caption of 18, giving 76.
    EXPECT_EQ(client.right, 194);
    EXPECT_EQ(client.bottom, 76);
    POINT point{0, 0};
    ClientToScreen(child, &point);
    // The window position, the frame and the child's own offset add up to 23. Vertically it is 20
    // + 21 + 20 = 61, where 21 is the frame plus the caption.
    EXPECT_EQ(point.x, 10 + 3 + 10);
    EXPECT_EQ(point.y, 20 + 21 + 20);
    ScreenToClient(top, &point);
    EXPECT_EQ(point.x, 10);
    // This point lies 5 pixels right of and 5 below the child's top left corner.
    EXPECT_EQ(WindowFromPoint({10 + 3 + 15, 20 + 21 + 25}), child);
    // The flags make the call ignore the zero position and the null sibling, so only the size
    // changes.
    SetWindowPos(child, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER);
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.right - rect.left, 50);

    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    // The result tells whether the window was disabled before the call, so FALSE is right for a
    // window that was enabled.
    EXPECT_FALSE(EnableWindow(top, FALSE));
    EXPECT_FALSE(IsWindowEnabled(top));
    DestroyWindow(top);
}

// The edit's previous procedure, which NoX needs for everything it does not swallow.
WNDPROC gEditProc = nullptr;

// Swallows the letter x; everything else goes to the edit's own procedure.
LRESULT CALLBACK NoX(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR && wParam == u'x')
        return 0;
    // Going through CallWindowProcW rather than DefWindowProcW keeps the edit's own handling of
    // typing and text.
    return CallWindowProcW(gEditProc, window, message, wParam, lParam);
}

std::vector<std::string> gHooked;
bool gSwallowB = false;

// Records each key before deciding about it, so a swallowed key still appears in the list. A
// non-zero result stops the key from reaching the window, and this holds for the press and the
// release of B alike.
LRESULT CALLBACK KeyHook(int code, WPARAM key, LPARAM lParam) {
    // Bit 31 of lParam is set for a release, and bit 30 when the key was already down before this
    // message.
    const bool up = (lParam >> 31) & 1;
    const bool wasDown = (lParam >> 30) & 1;
    gHooked.push_back(std::to_string(key) + (up ? " up" : " down") + (wasDown ? " was-down" : ""));
    if (code == HC_ACTION && gSwallowB && key == 'B')
        return 1;
    return CallNextHookEx(nullptr, code, key, lParam);
}

TEST_F(WindowTest, KeyboardHookSeesTypedKeysAndSubclassingFiltersThem) {
    HWND top = Make(u"top");
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, nullptr, nullptr, nullptr);
    // The call returns the procedure it replaces, which is kept for NoX.
    gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoX)));
    SetFocus(edit);
    gHooked.clear();
    gSwallowB = true;
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, KeyHook, nullptr, 0);
    ASSERT_TRUE(hook);
    const UINT shift = VK_SHIFT;
    // The modifier is pressed before the key and released after it, so 16 encloses 65 in the
    // recorded list and the letter arrives as a capital A.
    trm::PostKeyPress(top, 'A', &shift, 1);
    trm::PostKeyPress(top, 'X');
    trm::PostKeyPress(top, 'B');
    trm::PostKeyPress(top, 'C');
    // Posting only queues the keys. They are addressed to the top window, but the text lands in
    // the edit because it has the focus.
    trm::PumpMessages();
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"Ac");  // x filtered by the subclass, B swallowed by the hook
    // X is here although its letter never reached the text: the hook sees keys, while the subclass
    // filters the character made from them.
    EXPECT_EQ(gHooked, (std::vector<std::string>{"16 down", "65 down", "65 up was-down", "16 up was-down", "88 down",
                                                 "88 up was-down", "66 down", "66 up was-down", "67 down",
                                                 "67 up was-down"}));
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    gHooked.clear();
    trm::PostKeyPress(top, 'D');
    trm::PumpMessages();
    EXPECT_TRUE(gHooked.empty());
    // A negative value would mean that the key is held down.
    EXPECT_GE(GetKeyState(VK_CAPITAL), 0);
    DestroyWindow(top);
}

TEST_F(WindowTest, TimersFireInOrderOnceWhateverTheJump) {
    HWND top = Make(u"top");
    gLog.clear();
    SetTimer(top, 1, 100, nullptr);
    SetTimer(top, 2, 50, nullptr);
    trm::AdvanceClock(40);
    trm::PumpMessages();
    EXPECT_TRUE(gLog.empty());
    // The clock now stands 110 past the start. Timer 2 was due at 50 and timer 1 at 100, so they
    // fire in that order, and the second period of timer 2, also over by then, adds no extra
    // message.
    trm::AdvanceClock(70);
    trm::PumpMessages();
    EXPECT_EQ(gLog, (std::vector<std::string>{"top timer 2", "top timer 1"}));
    gLog.clear();
    trm::AdvanceClock(1000);
    trm::PumpMessages();
    // Ten periods of one timer and twenty of the other have passed, yet each sends a single
    // message.
    EXPECT_EQ(gLog.size(), 2u);
    gLog.clear();
    KillTimer(top, 1);
    trm::AdvanceClock(100);
    trm::PumpMessages();
    EXPECT_EQ(gLog, std::vector<std::string>{"top timer 2"});
    DestroyWindow(top);
}

TEST_F(WindowTest, FocusMovesWithKillThenSet) {
    HWND top = Make(u"top");
    HWND a = Make(u"a", top, 1);
    HWND b = Make(u"b", top, 2);
    SetFocus(a);
    gLog.clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a killfocus", "b setfocus"}));
    DestroyWindow(top);
    // Destroying the family takes the focused child with it and leaves no focus behind.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, ClipboardConvertsTextAndEditsPasteIt) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is already open, so a second attempt is refused.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::u16string text = u"Трасса 1";
    // One more character than the text has, for the terminating zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* out = static_cast<WCHAR*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    GlobalUnlock(block);
    // On success the clipboard owns the block, so the test neither frees it nor writes to it
    // again.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(narrow);
    // Only UTF-16 was stored; the narrow form is derived from it in Windows-1251, one byte for
    // each Cyrillic letter.
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(narrow))), "\xD2\xF0\xE0\xF1\xF1\xE0 1");
    GlobalUnlock(narrow);
    // Closed before the paste below, since an open clipboard refuses another opener.
    CloseClipboard();

    HWND top = Make(u"top");
    HWND edit = CreateWindowExW(0, u"Edit", u"ab", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, nullptr, nullptr, nullptr);
    SendMessageW(edit, EM_LIMITTEXT, 6, 0);
    // Selects the "b", which the paste replaces. One letter stays, so the limit of 6 leaves room
    // for five of the pasted ones.
    SendMessageW(edit, EM_SETSEL, 1, 2);
    SendMessageW(edit, WM_PASTE, 0, 0);
    WCHAR result[16];
    GetWindowTextW(edit, result, 16);
    EXPECT_EQ(std::u16string(result), u"aТрасс");  // cut at the limit
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    // Undo brings back the replaced letter as well as removing the pasted text.
    SendMessageW(edit, EM_UNDO, 0, 0);
    GetWindowTextW(edit, result, 16);
    EXPECT_EQ(std::u16string(result), u"ab");
    DestroyWindow(top);
}

// What a multi-line edit with a vertical scroll bar draws: the bar once its lines overflow
// its box, and its lines from the first one scrolled to; without the overflow, or without the
// style, only the text.
struct EditDrawing {
    bool bar = false;
    int textTop = 0;
};

EditDrawing DrawnEdit(HWND top, HWND edit) {
    // The picture has to be rendered anew each time, or it would show the state before the last
    // scroll.
    trm::RenderWindow(top);
    EditDrawing drawn;
    for (const trm::DrawItem& item : *trm::WindowPicture(edit)) {
        // The bar is recognised by its down arrow.
        drawn.bar = drawn.bar || (item.kind == trm::DrawItem::Kind::FrameControl && item.state == DFCS_SCROLLDOWN);
        if (item.kind == trm::DrawItem::Kind::Text)
            drawn.textTop = item.rect.top;
    }
    return drawn;
}

TEST_F(WindowTest, AMultiLineEditWithAScrollBarScrollsLinesThatOverflowIt) {
    HWND top = Make(u"top");
    const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    // Two lines of the default font fit the box; four do not.
    HWND edit = CreateWindowExW(0, u"Edit", u"one\r\ntwo\r\nthree\r\nfour", style | WS_VSCROLL, 0, 0, 150, 28, top,
                                nullptr, nullptr, nullptr);
    HWND plain = CreateWindowExW(0, u"Edit", u"one\r\ntwo\r\nthree\r\nfour", style, 0, 40, 150, 28, top, nullptr,
                                 nullptr, nullptr);
    const EditDrawing first = DrawnEdit(top, edit);
    EXPECT_TRUE(first.bar);
    EXPECT_FALSE(DrawnEdit(top, plain).bar);

    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(edit, EM_LINESCROLL, 0, 1);
    // Scrolling moves the text up, so the difference is the height of one line. Measuring it keeps
    // the test free of font metrics.
    const int line = first.textTop - DrawnEdit(top, edit).textTop;
    EXPECT_GT(line, 0);
    SendMessageW(edit, EM_LINESCROLL, 0, 10);  // no further than the last line shown at the bottom
    // Four lines with two in view leave 2 as the furthest first line, however large the request.
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_EQ(DrawnEdit(top, edit).textTop, first.textTop - 2 * line);
    SendMessageW(edit, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Scrolls away from the top first, so that the new text has a position to reset.
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
    SetWindowTextW(edit, u"one");  // a new text starts at its top, and fits
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const EditDrawing fits = DrawnEdit(top, edit);
    EXPECT_FALSE(fits.bar);
    EXPECT_EQ(fits.textTop, first.textTop);
    DestroyWindow(top);
}

// A list box with a vertical scroll bar whose items overflow its box draws the bar beside
// them and scrolls: by the bar, the wheel, and by selecting an item out of sight; one whose
// items fit draws none and passes the wheel on.
TEST_F(WindowTest, AListBoxWithAScrollBarScrollsItemsThatOverflowIt) {
    HWND top = Make(u"top");
    // Four items of the default height fit; ten do not.
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 150, 4 * 13,
                                top, nullptr, nullptr, nullptr);
    // Renders before looking, so each call reflects the items present at that moment.
    auto drawsBar = [&] {
        trm::RenderWindow(top);
        const trm::DisplayList& picture = *trm::WindowPicture(list);
        return std::any_of(picture.begin(), picture.end(), [](const trm::DrawItem& item) {
            return item.kind == trm::DrawItem::Kind::FrameControl && item.type == DFC_SCROLL;
        });
    };
    auto topIndex = [&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0); };
    for (const char16_t* text : {u"a", u"b", u"c", u"d"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_FALSE(drawsBar());
    // A turn towards the end changes nothing while all four items fit.
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(topIndex(), 0);
    for (const char16_t* text : {u"e", u"f", u"g", u"h", u"i", u"j"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(drawsBar());

    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(topIndex(), 1);
    // Ten items less the four in view make 6 the last possible top index.
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);  // the last four items fill the box
    EXPECT_EQ(topIndex(), 6);
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    // One notch of the wheel moves three items, from 6 to 3.
    EXPECT_EQ(topIndex(), 3);
    SendMessageW(list, LB_SETCURSEL, 0, 0);  // a choice above the box scrolls it to the top
    EXPECT_EQ(topIndex(), 0);
    SendMessageW(list, LB_SETCURSEL, 8, 0);  // and one below it until it shows at the bottom
    // Item 8 becomes the last of four shown, so the top is 8 - 3 = 5.
    EXPECT_EQ(topIndex(), 5);
    RECT client;
    GetClientRect(list, &client);
    // The bar lies inside the client rectangle, so a point 2 pixels from its right edge hits it. A
    // page is the four items in view, which takes the top from 5 to 1.
    SendMessageW(list, WM_LBUTTONDOWN, 0, MAKELPARAM(client.right - 2, 2));  // a press on the bar pages up
    EXPECT_EQ(topIndex(), 1);
    // The press scrolled the list without choosing the item beneath the pointer.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 8);
    DestroyWindow(top);
}

TEST_F(WindowTest, ResetDropsWindowsAndClassesOfTheTest) {
    HWND top = Make(u"top");
    trm::ResetPlatform();
    EXPECT_FALSE(IsWindow(top));
    WNDCLASSEXW info{};
    EXPECT_FALSE(GetClassInfoExW(nullptr, u"TestLogger", &info));
    // The reset removes classes the test registered, but the built-in ones remain available.
    EXPECT_TRUE(GetClassInfoExW(nullptr, u"Button", &info));
}

TEST_F(WindowTest, PopupMenusAreAnsweredByTheDriver) {
    RecordFailures();
    HWND top = Make(u"top");
    HMENU bar = LoadMenuW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDM_SAMPLE));
    ASSERT_TRUE(bar);
    // The popup belongs to the bar and is destroyed with it, so it needs no DestroyMenu of its
    // own.
    HMENU popup = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuItemID(popup, 3), static_cast<UINT>(ID_S_DELETE));
    EXPECT_TRUE(GetMenuState(popup, ID_S_PASTE, MF_BYCOMMAND) & MF_GRAYED);
    // With MF_OWNERDRAW the last argument is a value for the owner and is not read as a string.
    AppendMenuW(popup, MF_OWNERDRAW, 40010, reinterpret_cast<LPCWSTR>(7));
    // The search by command id goes down into submenus, so calling it on the bar checks an item of
    // the popup.
    CheckMenuItem(bar, ID_S_COPY, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_CHECKED);

    Script("menu 40003\nmenu 40002\nmenu 40001\nmenu cancel\n");
    gLog.clear();
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 5, 5, 0, top, nullptr), ID_S_DELETE);
    // The owner is asked to measure and draw its item. No command appears, since TPM_RETURNCMD
    // hands the id back as the result.
    EXPECT_EQ(gLog, (std::vector<std::string>{"top measure 40010", "top draw 40010"}));
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 5, 5, 0, top, nullptr), 0);  // grayed: refused
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("40002"), std::string::npos) << failures[0];
    gLog.clear();
    // Without TPM_RETURNCMD the result only reports success, and the choice arrives as a posted
    // WM_COMMAND once messages are pumped.
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTBUTTON, 5, 5, 0, top, nullptr));
    trm::PumpMessages();
    EXPECT_EQ(gLog.back(), "top command 40001");
    // The script cancels this menu, which still counts as success.
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTBUTTON, 5, 5, 0, top, nullptr));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(popup));
    DestroyWindow(top);
}

TEST_F(WindowTest, FileDialogsTakeTheDriversPath) {
    Script("file \"/out/spec\"\nfile cancel\n");
    WCHAR buffer[260] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // Each filter is a pair of label and pattern, each ended by a zero; an additional zero closes
    // the list.
    ofn.lpstrFilter = u"Specification files (*.dbf)\0*.dbf\0\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = 260;
    ofn.lpstrDefExt = u"dbf";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    // The scripted path has no extension, so the default one is appended with a dot.
    EXPECT_EQ(std::u16string(buffer), u"/out/spec.dbf");
    // Both offsets count characters from the start of the path: the name begins after the second
    // slash at 5, and the extension after the dot at 10.
    EXPECT_EQ(ofn.nFileOffset, 5);
    EXPECT_EQ(ofn.nFileExtension, 10);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // Zero tells a cancelled dialog from one that failed, as both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// A Russian session's file dialogs, and their question before a file is replaced, are in Russian.
TEST_F(WindowTest, FileDialogsSpeakTheSessionsLanguage) {
    const std::string path = TempDir() + "/kept.dbf";
    // The temporary stream closes at the end of the statement, so the file exists before the
    // dialog checks for it.
    std::ofstream(path) << "kept";
    trm::SetUiLanguage(0x0419);
    // Answering no to the replacement question brings the dialog back, which is why the script
    // needs a third line to cancel it.
    Script("file \"" + path + "\"\nanswer \"kept.dbf уже существует.\" no\nfile cancel\n");
    WCHAR buffer[260] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = 260;
    ofn.Flags = OFN_OVERWRITEPROMPT;
    const BOOL chosen = GetSaveFileNameW(&ofn);
    // Restored before the checks, so a fatal assertion cannot leave the session in Russian.
    trm::SetUiLanguage(0x0409);
    EXPECT_FALSE(chosen);
    const std::vector<std::string> events = EventsOf("filedialog");
    ASSERT_FALSE(events.empty());
    // No title was set in the structure, so this is the dialog's own default in the session's
    // language.
    EXPECT_NE(events.back().find("\"Сохранить как\""), std::string::npos) << events.back();
}

}  // namespace
