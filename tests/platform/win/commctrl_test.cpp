/*
 * Drives the common controls (list view, tree, tab, tool bar, tool tips, image lists, rich edit,
 * up-down and progress) through one sample dialog and checks what they report, store and paint.
 * Fill loads the controls, SampleProc turns what the dialog is told into text through Describe,
 * and the shared Notes list keeps it in order of arrival. Tests either set a script and call Run
 * for a modal dialog, or call Open and then send messages or use Act. Notes are cleared after
 * filling, so the expected lists hold only what the test itself caused. Layout and pixel checks
 * rest on the column widths, texts and image colours set up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "resources/commctrl.h"
#include "sampledialog.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/richedit.h"
#include "win/text.h"

namespace {

// The layouts other modules fill byte by byte.
static_assert(sizeof(TBBUTTON) == 32 && offsetof(TBBUTTON, fsState) == 8 && offsetof(TBBUTTON, dwData) == 16 &&
              offsetof(TBBUTTON, iString) == 24);
// The first 20 bytes are four ints, two bytes and a word; four bytes of padding then put lParam at
// 24. The text length at 40 is padded out to the full 48.
static_assert(sizeof(TBBUTTONINFOW) == 48 && offsetof(TBBUTTONINFOW, lParam) == 24 &&
              offsetof(TBBUTTONINFOW, pszText) == 32);
// In order: the header, the text pointer, the 80-character buffer of 160 bytes, the module handle,
// the flags, four bytes of padding and lParam, 216 bytes altogether.
static_assert(sizeof(NMTTDISPINFOW) == 24 + 8 + 160 + 8 + 4 + 4 + 8);
// Notification codes are negative numbers carried in an unsigned field, hence the casts.
static_assert(TTN_NEEDTEXTW == static_cast<UINT>(-530) && TTN_GETDISPINFOW == TTN_NEEDTEXTW &&
              LVN_ITEMCHANGED == static_cast<UINT>(-101) && LVN_BEGINDRAG == static_cast<UINT>(-109) &&
              LVN_COLUMNCLICK == static_cast<UINT>(-108) && TVN_SELCHANGEDW == static_cast<UINT>(-451) &&
              TBN_DROPDOWN == static_cast<UINT>(-710) && TCN_SELCHANGE == static_cast<UINT>(-551) &&
              NM_CLICK == static_cast<UINT>(-2) && NM_RCLICK == static_cast<UINT>(-5) &&
              HDN_ENDTRACKW == static_cast<UINT>(-327) && HDN_DIVIDERDBLCLICKW == static_cast<UINT>(-325));
// A module that sends or compares the bare number depends on these values, so a changed constant
// stops the build here.
static_assert(LVM_INSERTCOLUMNW == 0x1061 && LVM_SUBITEMHITTEST == 0x1039 && LVM_GETSUBITEMRECT == 0x1038 &&
              TVM_INSERTITEMW == 0x1132 && TB_ADDBUTTONSW == 0x444 && TB_GETBUTTONINFOW == 0x43F &&
              TTM_ADDTOOLW == 0x432 && TCM_INSERTITEMW == 0x133E && EM_SETOLECALLBACK == 0x446 &&
              EM_GETTEXTEX == 0x45E && EM_SETEDITSTYLE == 0x4CC);

// The bar is not found in the template under this id; MakeToolbar creates it. Driver scripts name
// it by the same number.
constexpr int kToolbarId = 1609;
// Tests work out button places from this: the button at index i of a row starts at i * 23, and its
// middle is 11 pixels further on.
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 23;  // 16-pixel images with a 7-pixel margin

// Everything the sample dialog was told, as "control CODE details".
std::vector<std::string>& Notes() {
    // Lives as long as the process, so SetUp, Open and WM_INITDIALOG clear it to keep one test's
    // notes out of the next.
    static std::vector<std::string> notes;
    return notes;
}

// Searches the table from the top for the first equal code. A code it does not hold becomes a
// signed number, so 0xFFFFFFF6 reads "-10" in a failing comparison.
std::string CodeName(UINT code) {
    static const std::pair<UINT, const char*> names[] = {
        {NM_CLICK, "NM_CLICK"},
        {NM_DBLCLK, "NM_DBLCLK"},
        {NM_RCLICK, "NM_RCLICK"},
        {NM_RETURN, "NM_RETURN"},
        {NM_SETFOCUS, "NM_SETFOCUS"},
        {NM_KILLFOCUS, "NM_KILLFOCUS"},
        {LVN_ITEMCHANGING, "LVN_ITEMCHANGING"},
        {LVN_ITEMCHANGED, "LVN_ITEMCHANGED"},
        {LVN_INSERTITEM, "LVN_INSERTITEM"},
        {LVN_DELETEITEM, "LVN_DELETEITEM"},
        {LVN_DELETEALLITEMS, "LVN_DELETEALLITEMS"},
        {LVN_COLUMNCLICK, "LVN_COLUMNCLICK"},
        {LVN_BEGINDRAG, "LVN_BEGINDRAG"},
        {LVN_ITEMACTIVATE, "LVN_ITEMACTIVATE"},
        {LVN_BEGINLABELEDITW, "LVN_BEGINLABELEDIT"},
        {LVN_ENDLABELEDITW, "LVN_ENDLABELEDIT"},
        {LVN_KEYDOWN, "LVN_KEYDOWN"},
        {HDN_ITEMCLICKW, "HDN_ITEMCLICK"},
        {HDN_BEGINTRACKW, "HDN_BEGINTRACK"},
        {HDN_TRACKW, "HDN_TRACK"},
        {HDN_ENDTRACKW, "HDN_ENDTRACK"},
        {HDN_ITEMCHANGINGW, "HDN_ITEMCHANGING"},
        {HDN_ITEMCHANGEDW, "HDN_ITEMCHANGED"},
        {HDN_DIVIDERDBLCLICKW, "HDN_DIVIDERDBLCLICK"},
        {TVN_SELCHANGINGW, "TVN_SELCHANGING"},
        {TVN_SELCHANGEDW, "TVN_SELCHANGED"},
        {TVN_ITEMEXPANDINGW, "TVN_ITEMEXPANDING"},
        {TVN_ITEMEXPANDEDW, "TVN_ITEMEXPANDED"},
        {TVN_DELETEITEMW, "TVN_DELETEITEM"},
        {TCN_SELCHANGING, "TCN_SELCHANGING"},
        {TCN_SELCHANGE, "TCN_SELCHANGE"},
        {TBN_DROPDOWN, "TBN_DROPDOWN"},
        {TTN_GETDISPINFOW, "TTN_GETDISPINFO"},
        {TTN_SHOW, "TTN_SHOW"},
        {TTN_POP, "TTN_POP"},
        {UDN_DELTAPOS, "UDN_DELTAPOS"},
    };
    for (const auto& [value, name] : names) {
        if (value == code)
            return name;
    }
    return std::to_string(static_cast<int>(code));
}

// Builds one note: the sender's id, a space, the code's name, then details that depend on the
// code. The cast of lParam is valid because each of these records begins with an NMHDR; the code
// decides which larger record lies behind it. The id comes first because NotesOf filters by it.
std::string Describe(const NMHDR& header, LPARAM lParam) {
    std::string text = std::to_string(header.idFrom) + " " + CodeName(header.code);
    const UINT code = header.code;
    if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED) {
        const auto& note = *reinterpret_cast<const NMLISTVIEW*>(lParam);
        // States are printed as decimal bit sums. LVIS_FOCUSED is 1 and LVIS_SELECTED is 2, so a
        // row that gains both reads "0>3".
        text += " " + std::to_string(note.iItem) + " " + std::to_string(note.uOldState) + ">" +
                std::to_string(note.uNewState);
    } else if (code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK || code == LVN_ITEMACTIVATE) {
        // Several controls send these click codes with different records. The row and column are
        // read just for the list, whose record is NMITEMACTIVATE; a click in the tree or the tab
        // stays a bare "NM_CLICK".
        if (header.idFrom == IDC_C_LIST) {
            const auto& note = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            text += " " + std::to_string(note.iItem) + "," + std::to_string(note.iSubItem);
        }
    } else if (code == TVN_SELCHANGEDW || code == TVN_SELCHANGINGW) {
        const auto& note = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // The number is the item data Fill stored, so "12" stands for Valve. The action tells what
        // caused the change, such as TVC_BYMOUSE.
        text += " " + std::to_string(note.itemNew.lParam) + " by " + std::to_string(note.action);
    } else if (code == TVN_ITEMEXPANDINGW || code == TVN_ITEMEXPANDEDW) {
        const auto& note = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
        text += " " + std::to_string(note.itemNew.lParam);
    } else if (code == LVN_BEGINDRAG) {
        const auto& note = *reinterpret_cast<const NMLISTVIEW*>(lParam);
        text += " " + std::to_string(note.iItem) + " at " + std::to_string(note.ptAction.x) + "," +
                std::to_string(note.ptAction.y);
    } else if (code == LVN_COLUMNCLICK) {
        // For a column click the column is in iSubItem; iItem says nothing about it.
        text += " " + std::to_string(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
    } else if (code == TBN_DROPDOWN) {
        text += " " + std::to_string(reinterpret_cast<const NMTOOLBARW*>(lParam)->iItem);
    } else if (code == LVN_ENDLABELEDITW) {
        const auto& note = *reinterpret_cast<const NMLVDISPINFOW*>(lParam);
        // A null text pointer means that the edit was abandoned; reading it as text would
        // dereference null.
        text += " " + (note.item.pszText ? trm::ToUtf8(note.item.pszText) : std::string("(cancelled)"));
    } else if (code == UDN_DELTAPOS) {
        const auto& note = *reinterpret_cast<const NMUPDOWN*>(lParam);
        text += " " + std::to_string(note.iPos) + "+" + std::to_string(note.iDelta);
    }
    return text;
}

// Makes one wide bitmap of count images side by side, opaque and in a single colour except for one
// mask-coloured pixel per image. That pixel shows whether masking worked. Colours are 0xRRGGBB
// here, the reverse of a COLORREF; the grey 0xC0C0C0 reads the same both ways and so matches
// RGB(192, 192, 192).
HBITMAP Strip(int count, int width, int height, DWORD colour, DWORD mask) {
    trm::Image image;
    image.width = count * width;
    image.height = height;
    // The width is widened before the multiplication, so the product is not computed as an int.
    image.pixels.assign(static_cast<std::size_t>(image.width) * height, 0xFF000000u | colour);
    // Index i * width lies in the top row. With 16-pixel images the marked pixels are at x 0, 16,
    // 32 and so on.
    for (int i = 0; i < count; ++i)
        image.pixels[static_cast<std::size_t>(i) * width] = 0xFF000000u | mask;  // each image's top left corner
    return trm::CreateBitmapFromImage(image);
}

// The tool bar the sample dialog builds over its placeholder: buttons 201..206 with a check
// button, a check group of two and a drop-down; normal images red, disabled ones blue.
HWND MakeToolbar(HWND dialog) {
    HWND placeholder = GetDlgItem(dialog, IDC_C_TOOLBAR);
    RECT place;
    GetWindowRect(placeholder, &place);
    // A RECT is treated as two points and moved from screen to dialog coordinates, because a child
    // window is placed relative to its parent.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    // Created hidden and with no size; its extent is known only after the buttons have been added.
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                   CCS_NOPARENTALIGN,
                               0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kToolbarId)), nullptr,
                               nullptr);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 1);
    HIMAGELIST disabled = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 1);
    HBITMAP red = Strip(6, 16, 16, 0xFF0000, 0xC0C0C0);
    HBITMAP blue = Strip(6, 16, 16, 0x0000FF, 0xC0C0C0);
    // Adding copies the pixels into the list, so both strips can be deleted straight afterwards.
    // The grey given here becomes transparent.
    ImageList_AddMasked(images, red, RGB(192, 192, 192));
    ImageList_AddMasked(disabled, blue, RGB(192, 192, 192));
    DeleteObject(red);
    DeleteObject(blue);
    // Each record starts with image index, command id, state and style. 203 and 204 stand next to
    // each other and form one check group; 206 lacks TBSTATE_ENABLED, which gives the tests a
    // disabled button.
    const TBBUTTON buttons[] = {
        {0, 201, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},     {1, 202, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0},
        {2, 203, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, 0}, {3, 204, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, 0},
        {4, 205, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, 0},   {5, 206, 0, BTNS_BUTTON, {}, 0, 0},
    };
    // The bar has to know the record size before it is handed an array of records.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    SendMessageW(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
    SendMessageW(bar, TB_ADDBUTTONSW, 6, reinterpret_cast<LPARAM>(buttons));
    SIZE size{};
    // Asks the bar how much room its buttons take. Only the placeholder's corner is used; its own
    // width and height are ignored.
    SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    SetWindowPos(bar, nullptr, place.left, place.top, size.cx, size.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
    // Left visible, the placeholder would occupy the same spot as the bar.
    ShowWindow(placeholder, SW_HIDE);
    return bar;
}

// Gives every control the content the tests count on. The list columns end at x 80, 130 and 190,
// its rows carry item data 100 to 102, and the tree items carry 1, 11, 12 and 2. Changing any of
// these shifts expected notes, rectangles and hit tests further down.
void Fill(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // The first argument is a mask, so this bit alone changes and other extended styles stay as
    // they are.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const char16_t* headings[] = {u"Name", u"Size", u"Note"};
    const int widths[] = {80, 50, 60};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, widths[i], const_cast<LPWSTR>(headings[i]), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    const char16_t* rows[][3] = {{u"Pipe", u"57", u"straight"}, {u"Elbow", u"90", u"bent"}, {u"Tee", u"3", u"branch"}};
    for (int row = 0; row < 3; ++row) {
        // The insertion supplies the first column's text and the row's item data; the other cells
        // need a message of their own.
        LVITEMW item{LVIF_TEXT | LVIF_PARAM, row, 0, 0, 0, const_cast<LPWSTR>(rows[row][0]), 0, 0, 100 + row, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int sub = 1; sub < 3; ++sub) {
            // The mask may stay zero: this message takes the row from wParam and reads the
            // sub-item and text from the record.
            LVITEMW text{0, 0, sub, 0, 0, const_cast<LPWSTR>(rows[row][sub]), 0, 0, 0, 0};
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
        }
    }
    HWND tree = GetDlgItem(dialog, IDC_C_TREE);
    // Returns the new item's handle, so that a later call can hang children under it. TVI_LAST
    // keeps the order of the calls.
    auto add = [&](HTREEITEM parent, const char16_t* text, LPARAM value) {
        TVINSERTSTRUCTW insert{parent, TVI_LAST, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0, 0, value}};
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    };
    HTREEITEM fittings = add(TVI_ROOT, u"Fittings", 1);
    add(fittings, u"Flange", 11);
    add(fittings, u"Valve", 12);
    add(TVI_ROOT, u"Tubes", 2);
    HWND tab = GetDlgItem(dialog, IDC_C_TAB);
    for (const char16_t* text : {u"General", u"Sizes", u"Notes"}) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, -1, 0};
        // Index 9 is past the tabs there are, a request to append, so the tabs keep the order of
        // the list.
        SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    MakeToolbar(dialog);
    SetDlgItemTextW(dialog, IDC_C_RICH, u"DN 50");
    // Range 0 to 10 with 5 in the middle leaves room to step both ways, as the up-down test does.
    SendDlgItemMessageW(dialog, IDC_C_SPIN, UDM_SETRANGE32, 0, 10);
    SendDlgItemMessageW(dialog, IDC_C_SPIN, UDM_SETPOS32, 0, 5);
    // UpDownAndProgress starts stepping from this 40.
    SendDlgItemMessageW(dialog, IDC_C_PROGRESS, PBM_SETPOS, 40, 0);
}

// The sample dialog's procedure. It records what the controls tell it and answers the few messages
// that need an answer; its TRUE or FALSE says whether a message was handled, and a real result has
// to go through DWLP_MSGRESULT.
INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Fill(dialog);
        Notes().clear();  // what filling told is not the person's doing
        return TRUE;
    case WM_NOTIFY: {
        // The same pointer is read first as the common header and then, inside Describe, as the
        // full record.
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        Notes().push_back(Describe(header, lParam));
        // The list keeps an edited label only if the result is TRUE. Returning TRUE from a dialog
        // procedure does not pass that on, so the result is stored in the window as well.
        if (header.code == LVN_ENDLABELEDITW)
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        // Command 203 is the one button given a tip text. The tool tip test relies on 202 staying
        // without one.
        if (header.code == TTN_GETDISPINFOW && header.idFrom == 203)
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = const_cast<LPWSTR>(u"Bends");
        // Everything but the end of a label edit goes back as not handled, which lets the
        // "changing" notifications of list, tree and tab go ahead.
        return header.code == LVN_ENDLABELEDITW;
    }
    case WM_MOUSEWHEEL:  // a wheel its control left to its parent
        Notes().push_back("dialog WM_MOUSEWHEEL " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)));
        return TRUE;
    case WM_VSCROLL:
        // Scroll messages from other windows are swallowed without a note. The low word is the
        // scroll code and the high word the new position.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_C_SPIN))
            Notes().push_back("spin WM_VSCROLL " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The id becomes the result of DialogBoxParamW, which the tests compare with IDOK.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        // Commands from other controls, such as the edit boxes, are swallowed so that they do not
        // clutter the notes.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kToolbarId))
            Notes().push_back("command " + std::to_string(LOWORD(wParam)) + " code " + std::to_string(HIWORD(wParam)));
        return TRUE;
    default:
        return FALSE;
    }
}

// Offers two ways to the same dialog. Run is modal and needs a script set beforehand whose last
// step closes the dialog; Open returns a live window that the test drives itself and destroys at
// the end.
class CommCtrlTest : public trm::test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Notes().clear();
    }
    // Blocks until EndDialog. Notes are last cleared in WM_INITDIALOG, before the dialog hands out
    // the focus, so a focus note can appear at the start of a run.
    INT_PTR Run() {
        return DialogBoxParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_COMMCTRL), nullptr, SampleProc, 0);
    }
    // Clears the notes again after showing, so whatever creation and the first focus caused is
    // gone. The list already has the focus by then, which is why tests using Open expect no
    // NM_SETFOCUS from it at first.
    HWND Open() {
        HWND dialog = CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_COMMCTRL), nullptr,
                                         SampleProc, 0);
        ShowWindow(dialog, SW_SHOW);
        Notes().clear();
        return dialog;
    }
    // Performs a driver action on the dialog as a script would, and lets it be delivered.
    static void Act(HWND dialog, const trm::DriverAction& action) {
        // Perform writes its reason into this string when it refuses; the expectation prints it,
        // so a failing action explains itself.
        std::string error;
        EXPECT_TRUE(trm::DriverTargetOf(dialog).Perform(action, error)) << error;
        trm::PumpMessages();
    }
    // Notes from one control only.
    static std::vector<std::string> NotesOf(int id) {
        std::vector<std::string> out;
        // The space after the id keeps 160 from matching notes of 1601. The prefix is cut off
        // again, leaving the code and its details.
        const std::string prefix = std::to_string(id) + " ";
        for (const std::string& note : Notes()) {
            if (note.rfind(prefix, 0) == 0)
                out.push_back(note.substr(prefix.size()));
        }
        return out;
    }
};

// A person choosing rows: focus first, then the old row loses selection and focus, the new
// one gains them (each change asked, then told), then the click; a double click activates.
TEST_F(CommCtrlTest, ListViewRowsChosenNotifyInOrder) {
    // The rows are chosen by index 1, then by the text of row 2, then by a double click on row 0,
    // column 2, and last by a right click on row 1, column 1.
    Script(R"(
        dialog 600
          choose 1601 1
          choose 1601 "Tee"
          dblclick 1601 0 2
          rclick 1601 1 1
          click ok
        end
    )");
    ASSERT_EQ(Run(), IDOK);
    // The whole list must match, so an extra or reordered notification fails too. Each choice
    // moves the 3 (selected and focused) from the old row to the new one before the click is told;
    // the final NM_KILLFOCUS comes from the click on OK.
    const std::vector<std::string> expected = {
        "NM_SETFOCUS",
        "LVN_ITEMCHANGING 1 0>3", "LVN_ITEMCHANGED 1 0>3", "NM_CLICK 1,0",
        "LVN_ITEMCHANGING 1 3>0", "LVN_ITEMCHANGED 1 3>0",
        "LVN_ITEMCHANGING 2 0>3", "LVN_ITEMCHANGED 2 0>3", "NM_CLICK 2,0",
        "LVN_ITEMCHANGING 2 3>0", "LVN_ITEMCHANGED 2 3>0",
        "LVN_ITEMCHANGING 0 0>3", "LVN_ITEMCHANGED 0 0>3", "NM_CLICK 0,2", "NM_DBLCLK 0,2", "LVN_ITEMACTIVATE 0,2",
        "LVN_ITEMCHANGING 0 3>0", "LVN_ITEMCHANGED 0 3>0",
        "LVN_ITEMCHANGING 1 0>3", "LVN_ITEMCHANGED 1 0>3", "NM_RCLICK 1,1",
        "NM_KILLFOCUS",
    };
    EXPECT_EQ(NotesOf(IDC_C_LIST), expected);
}

// Check boxes, label editing and the header: each through the driver, as a person does it.
TEST_F(CommCtrlTest, ListViewCheckBoxesLabelsAndHeader) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // With check boxes on, each row gets a state image: unchecked is image 1, stored as 1 << 12 =
    // 4096, and checked is image 2, stored as 2 << 12 = 8192.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    Act(dialog, {"tick", {{u"1601"}, {u"2"}, {u"on"}}});
    // The true goes with an argument given as text, the way a script puts it in quotes.
    Act(dialog, {"edit", {{u"1601"}, {u"0"}, {u"Tube", true}}});
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    WCHAR text[32] = {};
    // The row goes in wParam; the record supplies sub-item 0, the buffer and its size of 32
    // characters.
    LVITEMW item{0, 0, 0, 0, 0, text, 32, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(text), u"Tube");
    // The editor must be gone once the label has been taken over.
    EXPECT_FALSE(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
    // Ticking changes just the state image, 4096 to 8192, without selecting the row. The new label
    // is reported as an item change whose state stays the same, hence "0>0".
    const std::vector<std::string> expected = {
        "LVN_ITEMCHANGING 2 4096>8192", "LVN_ITEMCHANGED 2 4096>8192", "NM_CLICK 2,0", "LVN_BEGINLABELEDIT",
        "NM_KILLFOCUS",  // the editor takes the focus
        "LVN_ENDLABELEDIT Tube", "LVN_ITEMCHANGING 0 0>0", "LVN_ITEMCHANGED 0 0>0", "NM_SETFOCUS",
    };
    EXPECT_EQ(NotesOf(IDC_C_LIST), expected);

    // The header: a click on a caption is a column click; a divider dragged resizes.
    Notes().clear();
    // The header is a window of its own inside the list. Its notes reach the dialog under id 0,
    // while the column click carries the list's id.
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(header);
    // x 100 falls inside the second column, which runs from 80 to 130.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    // x 79 is one pixel short of the divider at 80 and still takes hold of it. The release at 99
    // gives a width of 99: the pointer's distance from the column's left edge at 0, not 80 plus
    // the 20 moved.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(79, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(99, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(99, 5));
    // The item change comes after HDN_ENDTRACK, so the new width is applied on release and not
    // while the divider is being dragged.
    const std::vector<std::string> headerNotes = {"0 HDN_ITEMCLICK", "1601 LVN_COLUMNCLICK 1", "0 HDN_BEGINTRACK",
                                                  "0 HDN_TRACK", "0 HDN_ENDTRACK", "0 HDN_ITEMCHANGING",
                                                  "0 HDN_ITEMCHANGED"};
    EXPECT_EQ(Notes(), headerNotes);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 99);
    DestroyWindow(dialog);
}

// A press on a row that moves past the drag distance begins a drag instead of a click.
TEST_F(CommCtrlTest, ListViewDragBeginsInsteadOfAClick) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // The header is 19 pixels high and a row 17, so row 1 covers y 36 to 52 and this y is 41.
    const int y = 19 + 17 + 5;  // row 1
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, y + 1));  // within the drag distance
    // Twelve pixels down is far enough to count as a drag.
    SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, y + 12));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(20, y + 12));
    // The press itself selects the row. The drag then reports the point of the press, 20,41,
    // rather than where the pointer had got to, and the release adds no NM_CLICK.
    const std::vector<std::string> expected = {"LVN_ITEMCHANGING 1 0>3", "LVN_ITEMCHANGED 1 0>3",
                                               "LVN_BEGINDRAG 1 at 20," + std::to_string(y)};
    EXPECT_EQ(NotesOf(IDC_C_LIST), expected);
    DestroyWindow(dialog);
}

// The list's own drop handling, as a grid that moves rows has it: the row under the release.
WNDPROC gListProc = nullptr;
// Put in front of the list's own procedure. On a release it records the row under the pointer,
// then passes this and every other message on, so the list still behaves as usual. The note starts
// with the list's id so that NotesOf finds it.
LRESULT CALLBACK DropRecorder(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONUP) {
        LVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The answer is written into hit; iItem is -1 when no row lies there.
        SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        Notes().push_back(std::to_string(IDC_C_LIST) + " dropped on " + std::to_string(hit.iItem));
    }
    return CallWindowProcW(gListProc, list, message, wParam, lParam);
}

// The driver's drag: pressed on one row (chosen by index or text), carried past the drag
// distance onto another and released there.
TEST_F(CommCtrlTest, DriverDragsARowOntoAnother) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // The old procedure has to be kept before the list gets its next message, because DropRecorder
    // forwards to it.
    gListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DropRecorder)));
    // Presses on the row whose text is "Pipe", row 0, and lets go over row 2.
    Act(dialog, {"drag", {{u"1601"}, {u"Pipe", true}, {u"2"}}});
    const std::vector<std::string> notes = NotesOf(IDC_C_LIST);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], "LVN_ITEMCHANGING 0 0>3");
    EXPECT_EQ(notes[1], "LVN_ITEMCHANGED 0 0>3");
    // The driver chooses the exact point within the row, so the test compares just the part before
    // the coordinates.
    EXPECT_EQ(notes[2].rfind("LVN_BEGINDRAG 0 at ", 0), 0u) << notes[2];
    EXPECT_EQ(notes[3], "dropped on 2");
    DestroyWindow(dialog);
}

// The wheel scrolls a list three rows a notch; a control that leaves the wheel passes it on
// to its parent.
TEST_F(CommCtrlTest, DriverWheelScrollsAndPassesOn) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // Adds 27 rows to the three from Fill. Without rows beyond the box the list would have nowhere
    // to scroll.
    for (int row = 3; row < 30; ++row) {
        LVITEMW item{LVIF_TEXT, row, 0, 0, 0, const_cast<LPWSTR>(u"Bend"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Negative notches scroll down: two of them bring row 2 * 3 = 6 to the top, and one notch back
    // brings row 3.
    Act(dialog, {"wheel", {{u"1601"}, {u"-2"}}});
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 6);
    Act(dialog, {"wheel", {{u"1601"}, {u"1"}}});
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 3);
    Notes().clear();
    // This control has no use for the wheel. One notch counts 120, so -1 reaches the dialog as
    // -120.
    Act(dialog, {"wheel", {{u"1606"}, {u"-1"}}});
    EXPECT_EQ(Notes(), std::vector<std::string>{"dialog WM_MOUSEWHEEL -120"});
    DestroyWindow(dialog);
}

// Mouse verbs the control cannot do are refused with the reason.
TEST_F(CommCtrlTest, DriverRefusesMouseVerbsItCannotDo) {
    HWND dialog = Open();
    // Each case pairs an action with a part of the expected reason. They cover a count of zero, a
    // row and columns beyond the three that exist, one point where two are needed, and a word in
    // place of a point.
    const struct {
        trm::DriverAction action;
        const char* reason;
    } cases[] = {
        {{"wheel", {{u"1601"}, {u"0"}}}, "wheel takes a number of notches"},
        {{"drag", {{u"1601"}, {u"0"}, {u"9"}}}, "has no row '9'"},
        {{"hover", {{u"1601"}, {u"header"}, {u"7"}}}, "has no header column 7"},
        {{"hover", {{u"1601"}, {u"1"}, {u"5"}}}, "has no column 5"},
        {{"rdrag", {{u"1605"}, {u"1,1"}}}, "rdrag takes two points x,y"},
        {{"hover", {{u"1605"}, {u"left"}}}, "hover takes a point x,y"},
    };
    for (const auto& c : cases) {
        std::string error;
        // A refusal is a false return with the reason in error; nothing is thrown.
        EXPECT_FALSE(trm::DriverTargetOf(dialog).Perform(c.action, error)) << c.action.verb;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    trm::PumpMessages();
    DestroyWindow(dialog);
}

// Rectangles and hit tests of a report view with small images, check boxes and a header.
TEST_F(CommCtrlTest, ListViewRectanglesAndHitTests) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    const int header = 19;
    const int row = 17;  // the text and the 16-pixel images with a pixel to spare

    // The rectangle is input as well as output: left holds the wanted part and top the sub-item,
    // while the row is in wParam. Column 2 starts at 80 + 50 = 130 and ends at 190; row 1 runs
    // from 19 + 17 = 36 to 53.
    RECT cell{LVIR_BOUNDS, 2, 0, 0};
    ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
    EXPECT_EQ(cell.left, 130);
    EXPECT_EQ(cell.right, 190);
    EXPECT_EQ(cell.top, header + row);
    EXPECT_EQ(cell.bottom, header + 2 * row);
    RECT whole{LVIR_BOUNDS, 0, 0, 0};  // sub-item 0 stands for the whole row
    SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&whole));
    EXPECT_EQ(whole.right, 190);
    // This message takes the part in left and has no sub-item to be given.
    RECT icon{LVIR_ICON, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    EXPECT_EQ(icon.right - icon.left, 16);
    // The label starts where the 16-pixel image ends and stops at the first column's edge, 80.
    RECT label{LVIR_LABEL, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    EXPECT_EQ(label.left, 16);
    EXPECT_EQ(label.right, 80);

    // A point to test with the row, column and flags it should give; item -1 means that no row is
    // hit.
    struct Case {
        POINT point;
        int item;
        int subItem;
        UINT flags;
    };
    // For example, 150 lies in the third column (130 to 190) and y 19 + 34 + 3 = 56 in row 2 (53
    // to 69). The rows end at 70, so y 73 hits nothing, and y 5 is in the header, reported as
    // above the rows.
    const Case cases[] = {
        {{5, header + 3}, 0, 0, LVHT_ONITEMICON},
        {{40, header + row + 3}, 1, 0, LVHT_ONITEMLABEL},
        {{150, header + 2 * row + 3}, 2, 2, LVHT_ONITEMLABEL},
        {{95, header + 3}, 0, 1, LVHT_ONITEMLABEL},
        {{40, header + 3 * row + 3}, -1, 0, LVHT_NOWHERE},
        {{40, 5}, -1, 0, LVHT_ABOVE},
    };
    for (const Case& c : cases) {
        LVHITTESTINFO hit{c.point, 0, -7, 0};
        EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.flags, c.flags) << c.point.x << "," << c.point.y;
        // Where no row is hit the sub-item is not compared.
        if (c.item >= 0) {
            EXPECT_EQ(hit.iSubItem, c.subItem) << c.point.x << "," << c.point.y;
        }
    }
    // A plain hit test sees only the first column without full-row selection.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0);
    // x 95 is in the second column, past the first column's edge at 80. The same point misses
    // without full-row selection and finds row 0 once the style is back.
    LVHITTESTINFO plain{{95, header + 3}, 0, 0, 0};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&plain)), -1);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&plain)), 0);
    DestroyWindow(dialog);
    ImageList_Destroy(small);
}

// A report whose columns or rows overflow its box shows a scroll bar for each, as the window
// system's list view does, and keeps its rows out of the bars: the columns beyond the box are
// reached by the bar's arrow and track, and a cell acted on is scrolled into sight.
TEST_F(CommCtrlTest, ListViewScrollBarsReachColumnsAndRowsBeyondItsBox) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    // Paints the dialog and counts the scroll arrows in the list's own picture. A bar has two
    // arrows, so 0, 2 and 4 stand for no bar, one bar and both. The painting must come first, or
    // the picture would still show the earlier state.
    auto arrows = [&] {
        trm::RenderWindow(dialog);
        const trm::DisplayList& picture = *trm::WindowPicture(list);
        return std::count_if(picture.begin(), picture.end(), [](const trm::DrawItem& item) {
            return item.kind == trm::DrawItem::Kind::FrameControl && item.type == DFC_SCROLL;
        });
    };
    // The list's origin is how far its content has been moved, so x is the horizontal scroll in
    // pixels.
    auto scrolledX = [&] {
        POINT origin{};
        SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        return static_cast<int>(origin.x);
    };
    auto press = [&](int x, int y) { SendMessageW(list, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); };
    RECT client;
    // Measured before any bar appears. These edges are therefore those of the full box, and points
    // just inside them fall on the bars shown later.
    GetClientRect(list, &client);
    EXPECT_EQ(arrows(), 0);  // three rows and three columns fit
    // The first two columns take 130 pixels, so the total is 130 + right - 30 = right + 100.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, client.right - 30);  // the columns 100 pixels wider than the box
    EXPECT_EQ(arrows(), 2);
    // One press on the arrow scrolls by 8 pixels.
    press(client.right - 2, client.bottom - 2);  // the right arrow: a line
    EXPECT_EQ(scrolledX(), 8);
    // A whole page would go too far, so the scroll stops at the 100 pixels of overflow.
    press(client.right - 40, client.bottom - 2);  // the track right of the middle: a page, as far as the end
    EXPECT_EQ(scrolledX(), 100);
    LVHITTESTINFO underBar{{10, client.bottom - 2}, 0, 0, 0};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&underBar)), -1);

    // Nine more rows make twelve, which no longer fit, and the vertical bar joins the horizontal
    // one.
    for (int row = 3; row < 12; ++row) {
        LVITEMW item{LVIF_TEXT, row, 0, 0, 0, const_cast<LPWSTR>(u"Row"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(arrows(), 4);
    const int across = GetSystemMetrics(SM_CXVSCROLL);
    const int rowHeight = 17;
    // Only whole rows count: the box height less header and horizontal bar, divided by the row
    // height with the remainder dropped.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0),
              (client.bottom - 19 - GetSystemMetrics(SM_CYHSCROLL)) / rowHeight);
    // The vertical bar ends above the horizontal one, so the down arrow is looked for that much
    // higher.
    press(client.right - 2, client.bottom - GetSystemMetrics(SM_CYHSCROLL) - 2);  // the down arrow: a row
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 1);
    SendMessageW(list, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(scrolledX(), 0);
    Act(dialog, {"cell", {{u"1601"}, {u"0"}, {u"2"}}});  // the person scrolls to the last column's cell
    // The vertical bar now covers part of the box, so the end of the scroll has moved from 100 to
    // 100 plus that bar's width.
    EXPECT_EQ(scrolledX(), 100 + across);
    DestroyWindow(dialog);
}

// Items, sub-items, item data and deletion: what is stored comes back, and deletion is told.
TEST_F(CommCtrlTest, ListViewItemsDataAndDeletion) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    WCHAR text[8] = {};
    // Asks for the text of row 1, column 2. The item data belongs to the row as a whole, so 100 +
    // 1 comes back although a sub-item was named.
    LVITEMW item{LVIF_TEXT | LVIF_PARAM, 1, 2, 0, 0, text, 8, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), u"bent");
    EXPECT_EQ(item.lParam, 101);
    // Searches by item data; starting from -1 includes the first row.
    LVFINDINFOW find{LVFI_PARAM, nullptr, 102, {0, 0}, 0};
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
    // This message reads just the state and its mask, with the row in wParam. Without the focus
    // bit the change is noted as "0>2" instead of "0>3".
    LVITEMW select{0, 0, 0, LVIS_SELECTED, LVIS_SELECTED, nullptr, 0, 0, 0, 0};
    SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // Removing row 0 moves the later rows up, and the selection goes with its row from index 2 to
    // 1.
    SendMessageW(list, LVM_DELETEITEM, 0, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // The single deletion gives one LVN_DELETEITEM. Clearing the list gives LVN_DELETEALLITEMS
    // first and then one for each of the two rows left.
    const std::vector<std::string> expected = {"LVN_ITEMCHANGING 2 0>2", "LVN_ITEMCHANGED 2 0>2", "LVN_DELETEITEM",
                                               "LVN_DELETEALLITEMS", "LVN_DELETEITEM", "LVN_DELETEITEM"};
    EXPECT_EQ(NotesOf(IDC_C_LIST), expected);
    DestroyWindow(dialog);
}

// An owner-drawn report view: measured once by its owner, each row drawn by it with the
// row's rectangle, item data and selection.
TEST_F(CommCtrlTest, OwnerDrawnListIsMeasuredAndDrawnByItsOwner) {
    struct Seen {
        std::vector<DRAWITEMSTRUCT> draws;
        int measures = 0;
    };
    // Static because the window procedure below is a lambda without captures, the kind that
    // converts to a plain function pointer. It is reset next, so a repeated run starts from
    // nothing.
    static Seen seen;
    seen = Seen();
    WNDCLASSEXW owner{};
    owner.cbSize = sizeof owner;
    owner.lpszClassName = u"OwnerOfList";
    owner.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_MEASUREITEM) {
            ++seen.measures;
            // The owner sets the row height. With 16 here, row 1 starts at 19 + 16 = 35 rather
            // than at the usual 36.
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            // The record is copied because the pointer is good just for the duration of the
            // message.
            seen.draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    RegisterClassExW(&owner);
    HWND parent = CreateWindowExW(0, u"OwnerOfList", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    // For a child window the menu argument is its id, which comes back as CtlID 7 in the draw
    // record.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 0,
                                200, 100, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // The measuring happens while the list is being created, before it has any rows.
    EXPECT_GE(seen.measures, 1);
    LVCOLUMNW column{LVCF_WIDTH, 0, 120, nullptr, 0, 0, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int row = 0; row < 2; ++row) {
        // Row 1 is inserted already selected and row 0 is not. Item data 40 and 41 tell the two
        // draw records apart.
        LVITEMW item{LVIF_TEXT | LVIF_PARAM | LVIF_STATE, row, 0, row ? LVIS_SELECTED : 0u, LVIS_SELECTED,
                     const_cast<LPWSTR>(u"x"), 0, 0, 40 + row, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Drops anything drawn while the rows were added. UpdateWindow then paints at once, without a
    // message loop, and gives one record per row.
    seen.draws.clear();
    UpdateWindow(list);
    ASSERT_EQ(seen.draws.size(), 2u);
    EXPECT_EQ(seen.draws[1].CtlType, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(seen.draws[1].CtlID, 7u);
    EXPECT_EQ(seen.draws[1].itemID, 1u);
    EXPECT_EQ(seen.draws[1].itemData, 41u);
    EXPECT_EQ(seen.draws[1].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    EXPECT_EQ(seen.draws[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(seen.draws[1].rcItem.top, 19 + 16);
    EXPECT_EQ(seen.draws[1].rcItem.bottom - seen.draws[1].rcItem.top, 16);
    DestroyWindow(parent);
}

// The tree: a chosen item is selected by the mouse (asked, then told), its button expands it,
// a right click is a notification; the tree answers walks and hit tests.
TEST_F(CommCtrlTest, TreeViewChooseExpandAndWalk) {
    // Valve is a child of Fittings, so its parent has to be expanded before it can be clicked.
    Script(R"(
        dialog 600
          expand 1602 "Fittings"
          choose 1602 "Valve"
          rclick 1602 "Tubes"
          click ok
        end
    )");
    ASSERT_EQ(Run(), IDOK);
    const std::string byMouse = " by " + std::to_string(TVC_BYMOUSE);
    // Expanding changes no selection but still ends in NM_CLICK. The right click on Tubes gives
    // NM_RCLICK alone and leaves Valve selected.
    const std::vector<std::string> expected = {
        "NM_SETFOCUS", "TVN_ITEMEXPANDING 1", "TVN_ITEMEXPANDED 1", "NM_CLICK",
        "TVN_SELCHANGING 12" + byMouse, "TVN_SELCHANGED 12" + byMouse, "NM_CLICK", "NM_RCLICK", "NM_KILLFOCUS",
    };
    EXPECT_EQ(NotesOf(IDC_C_TREE), expected);

    HWND dialog = Open();
    HWND tree = GetDlgItem(dialog, IDC_C_TREE);
    // One step through the tree in the direction given by the flag; null comes back where there is
    // no such item. The root query needs no starting item.
    auto next = [&](HTREEITEM item, UINT flag) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
    };
    // Reads back the number Fill attached to an item, so handles can be compared by known values.
    auto value = [&](HTREEITEM item) {
        TVITEMW out{TVIF_PARAM, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&out));
        return out.lParam;
    };
    HTREEITEM root = next(nullptr, TVGN_ROOT);
    EXPECT_EQ(value(root), 1);
    EXPECT_EQ(value(next(root, TVGN_CHILD)), 11);
    EXPECT_EQ(value(next(next(root, TVGN_CHILD), TVGN_NEXT)), 12);
    EXPECT_EQ(value(next(root, TVGN_NEXT)), 2);
    EXPECT_FALSE(next(next(root, TVGN_NEXT), TVGN_NEXT));
    // Collapsed, the second row is the second root; expanded, the first child.
    TVHITTESTINFO hit{{40, 20}, 0, nullptr};
    // The point 40,20 stays the same for both tests; what changes is the item shown in the second
    // row.
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(value(hit.hItem), 2);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(value(hit.hItem), 11);
    // Far enough to the left to fall on the first root's expand button instead of its label.
    hit.pt = {9, 8};
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    EXPECT_TRUE(NotesOf(IDC_C_TREE).empty());  // messages of the program are not notified
    // Deleting TVI_ROOT empties the tree, collapsed branches included. Fill made four items, hence
    // four notes.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(NotesOf(IDC_C_TREE).size(), 4u);  // TVN_DELETEITEM for each
    DestroyWindow(dialog);
}

// Tabs: a click asks TCN_SELCHANGING, then tells TCN_SELCHANGE; the program's own change
// tells nothing.
TEST_F(CommCtrlTest, TabChoiceNotifiesChangingThenChange) {
    // The first choice goes by index, the second by caption; both must notify alike.
    Script(R"(
        dialog 600
          tab 1603 2
          choose 1603 "Sizes"
          click ok
        end
    )");
    ASSERT_EQ(Run(), IDOK);
    const std::vector<std::string> expected = {"TCN_SELCHANGING", "TCN_SELCHANGE", "NM_CLICK",
                                               "TCN_SELCHANGING", "TCN_SELCHANGE", "NM_CLICK"};
    EXPECT_EQ(NotesOf(IDC_C_TAB), expected);
    HWND dialog = Open();
    HWND tab = GetDlgItem(dialog, IDC_C_TAB);
    // Setting the selection returns the index selected before, here the first tab.
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Notes().empty());
    DestroyWindow(dialog);
}

// Tool-bar buttons: commands arrive with code 0; check buttons and check groups keep their
// state; the drop-down arrow notifies; a disabled button refuses the driver.
TEST_F(CommCtrlTest, ToolbarButtonsCommandsAndStates) {
    // The press on 206 is meant to be refused. The refusal is collected in failures, and the
    // script still goes on to click OK.
    RecordFailures();
    Script(R"(
        dialog 600
          press 1609 201
          press 1609 202
          press 1609 203
          press 1609 204
          dropdown 1609 205
          press 1609 206
          click ok
        end
    )");
    ASSERT_EQ(Run(), IDOK);
    const std::vector<std::string> expected = {"command 201 code 0", "command 202 code 0", "command 203 code 0",
                                               "command 204 code 0", "TBN_DROPDOWN 205"};
    std::vector<std::string> seen;
    // Commands are gathered first and the bar's notifications after them, so TBN_DROPDOWN stands
    // last here whatever its place in time.
    for (const std::string& note : Notes()) {
        if (note.rfind("command", 0) == 0)
            seen.push_back(note);
    }
    for (const std::string& note : NotesOf(kToolbarId))
        seen.push_back(note);
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("button 206 is disabled"), std::string::npos) << failures[0];

    HWND dialog = Open();
    HWND bar = GetDlgItem(dialog, kToolbarId);
    // Looks a button up by command id, not by position. An unknown id such as 999 gives -1.
    auto state = [&](int id) { return SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(id), 0); };
    SendMessageW(bar, TB_CHECKBUTTON, 203, TRUE);
    SendMessageW(bar, TB_CHECKBUTTON, 204, TRUE);  // the group's other button lets go
    // Just the enabled bit is left: checking 204 took the check from 203.
    EXPECT_EQ(state(203), TBSTATE_ENABLED);
    EXPECT_EQ(state(204), TBSTATE_ENABLED | TBSTATE_CHECKED);
    SendMessageW(bar, TB_HIDEBUTTON, 201, TRUE);
    EXPECT_EQ(state(201), TBSTATE_ENABLED | TBSTATE_HIDDEN);
    EXPECT_EQ(state(999), -1);
    // Ids can be swapped, records read back whole.
    SendMessageW(bar, TB_SETCMDID, 1, 212);
    // TB_GETBUTTON goes by position. Index 1 was command 202, and its check style is unchanged
    // under the new id.
    TBBUTTON record{};
    SendMessageW(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.idCommand, 212);
    EXPECT_EQ(record.fsStyle, BTNS_CHECK);
    WCHAR text[16] = {};
    // The message finds the button by command id and returns its index, so 205 gives 4. The first
    // field must hold the record's size.
    TBBUTTONINFOW info{sizeof info, TBIF_STYLE | TBIF_STATE | TBIF_TEXT, 0, 0, 0, 0, 0, 0, text, 16};
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 205, reinterpret_cast<LPARAM>(&info)), 4);
    EXPECT_EQ(info.fsStyle, BTNS_DROPDOWN);
    info.cbSize = 40;  // a record of the wrong size is refused
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 205, reinterpret_cast<LPARAM>(&info)), -1);
    // Index 0 is button 201. It was hidden above but still counted, so removing it takes the count
    // from six to five.
    SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 5);
    DestroyWindow(dialog);
}

// Wrap states end rows: thirteen buttons wrapped after the 6th and the 9th make a bar six
// buttons wide and three high; the disabled list paints a disabled button, the hot list the
// button under the cursor.
TEST_F(CommCtrlTest, ToolbarRowsAndImageListsAsPainted) {
    HWND dialog = Open();
    HWND bar = GetDlgItem(dialog, kToolbarId);
    // The buttons after a deleted one move up, so removing index 0 until none is left empties the
    // bar.
    while (SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    std::vector<TBBUTTON> buttons;
    for (int i = 0; i < 13; ++i) {
        // A wrapped button is the last of its row. Indices 5 and 8 split the thirteen into rows of
        // six, three and four, which gives a width of 6 * 23 = 138 and a height of 3 * 23 = 69.
        const BYTE wrap = (i == 5 || i == 8) ? TBSTATE_WRAP : 0;
        // The image lists hold six images, so the index starts over after every sixth button.
        buttons.push_back({i % 6, 300 + i, static_cast<BYTE>(TBSTATE_ENABLED | wrap), BTNS_BUTTON, {}, 0, 0});
    }
    SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SIZE size{};
    SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(size.cx, 6 * kButtonWidth);
    EXPECT_EQ(size.cy, 3 * kButtonHeight);
    EXPECT_EQ(SendMessageW(bar, TB_GETROWS, 0, 0), 3);
    // Index 9 comes right after the second wrap, so it opens the third row at the left edge, y 46.
    RECT ninth{};
    SendMessageW(bar, TB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&ninth));
    EXPECT_EQ(ninth.left, 0);
    EXPECT_EQ(ninth.top, 2 * kButtonHeight);

    // The bar still has the size of its first six buttons and needs the new one before it is
    // rendered.
    SetWindowPos(bar, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    HIMAGELIST hot = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 1);
    HBITMAP green = Strip(6, 16, 16, 0x00FF00, 0xC0C0C0);
    ImageList_AddMasked(hot, green, RGB(192, 192, 192));
    DeleteObject(green);
    SendMessageW(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
    // Command 301 is at index 1. The pointer goes to x 2 * 23 + 5 = 51, which is over index 2, so
    // the first three buttons show the normal, the disabled and the hot image.
    SendMessageW(bar, TB_ENABLEBUTTON, 301, FALSE);
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(kButtonWidth * 2 + 5, 5));
    const trm::Image image = trm::RenderWindow(bar);
    // Takes the pixel in the middle of a first-row button, well inside its image, and drops the
    // alpha byte.
    auto centre = [&](int index) { return image.At(index * kButtonWidth + 11, 11) & 0xFFFFFF; };
    EXPECT_EQ(centre(0), 0xFF0000u);  // normal
    EXPECT_EQ(centre(1), 0x0000FFu);  // disabled
    EXPECT_EQ(centre(2), 0x00FF00u);  // hot
    DestroyWindow(dialog);
    // Destroyed after the dialog, so the bar does not outlive the list it paints from.
    ImageList_Destroy(hot);
}

// An upright bar whose groups a separator parts: the separator ends the fourth button's row and
// lies across the bar below it, never beside the button; the next group starts under it.
TEST_F(CommCtrlTest, ToolbarSeparatorEndingARowPartsTheRows) {
    HWND dialog = Open();
    HWND bar = GetDlgItem(dialog, kToolbarId);
    while (SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    const BYTE wrapped = TBSTATE_ENABLED | TBSTATE_WRAP;
    // Button 404 carries no wrap state; the separator after it does. The two therefore share a row
    // as far as the wrap states go, and the expectations show that the separator is still laid out
    // below the button.
    const TBBUTTON buttons[] = {
        {0, 401, wrapped, BTNS_BUTTON, {}, 0, 0},         {1, 402, wrapped, BTNS_BUTTON, {}, 0, 0},
        {2, 403, wrapped, BTNS_BUTTON, {}, 0, 0},         {3, 404, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
        {0, 0, wrapped, BTNS_SEP, {}, 0, 0},              {4, 405, wrapped, BTNS_BUTTON, {}, 0, 0},
        {5, 406, wrapped, BTNS_BUTTON, {}, 0, 0},
    };
    SendMessageW(bar, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    // Positions count the separator too, so index 4 is the separator and command 405 is at index
    // 5.
    auto box = [&](int index) {
        RECT rect{};
        SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        return rect;
    };
    const RECT fourth = box(3);
    const RECT separator = box(4);
    const RECT fifth = box(5);
    EXPECT_EQ(separator.left, 0);
    EXPECT_EQ(separator.right, kButtonWidth);
    // The separator touches the button above and, further down, the button below it, so no gap or
    // overlap is left between the groups.
    EXPECT_EQ(separator.top, fourth.bottom);
    EXPECT_GT(separator.bottom, separator.top);
    EXPECT_EQ(fifth.left, 0);
    EXPECT_EQ(fifth.top, separator.bottom);
    SIZE size{};
    SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(size.cx, kButtonWidth);
    // Index 6 is the last button. The reported height has to include the separator and end exactly
    // at that button's lower edge.
    EXPECT_EQ(size.cy, box(6).bottom);

    SetWindowPos(bar, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    const trm::Image image = trm::RenderWindow(bar);
    // The etched line across the gap differs from the gap's own colour above it.
    const int middle = (separator.top + separator.bottom) / 2;
    const int x = kButtonWidth / 2;
    // The row just above the middle of the gap must show the line; the gap's first row serves as
    // the plain colour to compare with.
    EXPECT_NE(image.At(x, middle - 1) & 0xFFFFFF, image.At(x, separator.top) & 0xFFFFFF);
    DestroyWindow(dialog);
}

// Tool tips: a relayed hover asks the tool's window for the text after the initial delay;
// a button press hides the tip; a tracking tip is shown where its owner puts it.
TEST_F(CommCtrlTest, ToolTipsRelayedAndTracking) {
    HWND dialog = Open();
    HWND bar = GetDlgItem(dialog, kToolbarId);
    // This tip window belongs to the bar, which made it because of TBSTYLE_TOOLTIPS.
    HWND tips = reinterpret_cast<HWND>(SendMessageW(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tips);
    // x 23 + 5 = 28 lies over the second button, command 202.
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(kButtonWidth + 5, 5));
    // 400 milliseconds fall short of the initial delay; the 100 added below complete the 500.
    trm::AdvanceClock(400);
    trm::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(tips));
    trm::AdvanceClock(100);
    trm::PumpMessages();
    // The tool bar's parent was asked for the text of command 202 and answered nothing: no tip.
    ASSERT_FALSE(Notes().empty());
    // A bar's tip request names the command id as its sender, not the bar's own id.
    EXPECT_EQ(Notes()[0], "202 TTN_GETDISPINFO");
    EXPECT_FALSE(IsWindowVisible(tips));
    // Moving on to command 203, whose text the parent gives, shows it.
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(2 * kButtonWidth + 5, 5));
    // The pointer is over another button now, so the full delay is allowed for again before
    // looking.
    trm::AdvanceClock(500);
    trm::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(tips));
    WCHAR tipText[32] = {};
    GetWindowTextW(tips, tipText, 32);
    EXPECT_EQ(std::u16string(tipText), u"Bends");
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 * kButtonWidth + 5, 5));  // a press hides it
    EXPECT_FALSE(IsWindowVisible(tips));
    // Completes the click, so the button is not left held down while the second tip window is
    // tested.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(2 * kButtonWidth + 5, 5));

    // A tool with its own text, relayed by hand, shown and hidden by a press.
    TTTOOLINFOW tool{sizeof tool, TTF_IDISHWND, dialog, reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IDC_C_LIST)),
                     {}, nullptr, const_cast<LPWSTR>(u"Rows of the route"), 0, nullptr};
    // A second tip window that the test feeds itself. The dialog owns it, so it goes when the
    // dialog is destroyed.
    HWND own = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, dialog, nullptr, nullptr, nullptr);
    SendMessageW(own, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A message put together by hand. Its window is the list, the same handle the tool was
    // registered with under TTF_IDISHWND, and that is how the tip finds the tool.
    MSG move{GetDlgItem(dialog, IDC_C_LIST), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {0, 0}};
    SendMessageW(own, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    trm::AdvanceClock(500);
    trm::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(own));
    WCHAR shown[64] = {};
    GetWindowTextW(own, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"Rows of the route");
    MSG press = move;
    // Everything but the message number stays the same, so the press lands on the tool whose tip
    // is showing.
    press.message = WM_LBUTTONDOWN;
    SendMessageW(own, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&press));
    EXPECT_FALSE(IsWindowVisible(own));

    // A tracking tool ignores the hover delay and appears on TTM_TRACKACTIVATE. TTF_ABSOLUTE puts
    // it exactly where it is told. Dialog and id 77 together identify it in later messages.
    TTTOOLINFOW track{sizeof track, TTF_TRACK | TTF_ABSOLUTE, dialog, 77, {}, nullptr, const_cast<LPWSTR>(u"125 mm"), 0,
                      nullptr};
    SendMessageW(own, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&track));
    // The position is set before activation, so the tip first appears in the right place.
    SendMessageW(own, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 200));
    SendMessageW(own, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&track));
    RECT where{};
    GetWindowRect(own, &where);
    EXPECT_TRUE(IsWindowVisible(own));
    EXPECT_EQ(where.left, 300);
    EXPECT_EQ(where.top, 200);
    // A shown tip follows a new position without being activated again.
    SendMessageW(own, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 210));
    GetWindowRect(own, &where);
    EXPECT_EQ(where.left, 320);
    // A new text for the shown tip replaces the old one and leaves the caller's text alone.
    const std::u16string newer = u"130 mm";
    track.lpszText = const_cast<LPWSTR>(newer.c_str());
    // The tool is found by the window and id in the record; only its text is new.
    SendMessageW(own, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&track));
    GetWindowTextW(own, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"130 mm");
    EXPECT_EQ(newer, u"130 mm");
    SendMessageW(own, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&track));
    EXPECT_FALSE(IsWindowVisible(own));
    DestroyWindow(dialog);
}

// Label tips: with LVS_EX_LABELTIP, the mouse resting on a caption or a cell that its column
// cuts shows the whole text in the list's tip; on a text that fits, nothing.
TEST_F(CommCtrlTest, LabelTipsShowCutCaptionsAndCellsWhole) {
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, IDC_C_LIST);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_LABELTIP, LVS_EX_LABELTIP);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(u"Half product making");
    // Forty pixels are too few for this caption or for the cell text set below; column 0 keeps its
    // 80, enough for "Name".
    column.cx = 40;
    SendMessageW(list, LVM_SETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<LPWSTR>(u"Rolled products");
    SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
    // Rests the mouse at the given place, lets the delay pass and returns the visible tip's text,
    // a space and the name of the case. The name makes a failed comparison say which case it was;
    // without a tip the result starts with the space.
    const auto tipAfter = [&](const char* where, std::vector<trm::DriverArg> args) {
        Act(dialog, {"hover", std::move(args)});
        trm::PumpMessages();
        trm::AdvanceClock(500);
        trm::PumpMessages();
        std::u16string shown;
        // Looks through all top-level windows, since the test holds no handle to the list's tip.
        // The callback has no captures, so the string to fill travels as its parameter.
        EnumWindows(
            [](HWND window, LPARAM found) -> BOOL {
                WCHAR kind[32] = {};
                GetClassNameW(window, kind, 32);
                WCHAR text[64] = {};
                // A text length of zero counts as no tip, so an empty tip window leaves shown
                // empty.
                if (std::u16string(kind) == TOOLTIPS_CLASSW && IsWindowVisible(window) && GetWindowTextW(window, text, 64))
                    *reinterpret_cast<std::u16string*>(found) = text;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&shown));
        return trm::ToUtf8(shown) + " " + where;
    };
    EXPECT_EQ(tipAfter("header", {{u"1601"}, {u"header"}, {u"1"}}), "Half product making header");
    EXPECT_EQ(tipAfter("cell", {{u"1601"}, {u"0"}, {u"1"}}), "Rolled products cell");
    // "Name" fits, so no tip may appear, and the tip of the cell before must have gone as well.
    EXPECT_EQ(tipAfter("fitting", {{u"1601"}, {u"header"}, {u"0"}}), " fitting");
    DestroyWindow(dialog);
}

// Image lists: a strip is cut into images, the mask colour is transparent, icons and drawing
// carry the pixels; removal and the drag image.
TEST_F(CommCtrlTest, ImageListsCutMaskDrawAndDrag) {
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 4, 1);
    // Three images of 16 pixels make a strip 48 wide, which the list cuts back into three. The
    // value returned on adding is the index of the first new image.
    HBITMAP strip = Strip(3, 16, 15, 0x336699, 0xC0C0C0);
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(192, 192, 192)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    const trm::Image* second = trm::ImageListImage(list, 1);
    ASSERT_TRUE(second);
    // The top byte is the alpha, and zero means fully transparent.
    EXPECT_EQ(second->At(0, 0) >> 24, 0u);  // the mask colour: transparent
    EXPECT_EQ(second->At(1, 0), 0xFF336699u);
    // The icon is an object of its own and is destroyed separately from the list.
    HICON icon = ImageList_GetIcon(list, 2, ILD_NORMAL);
    ASSERT_TRUE(trm::ImageOf(icon));
    EXPECT_EQ(trm::ImageOf(icon)->At(5, 5), 0xFF336699u);
    DestroyIcon(icon);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
    // The bitmap first held by the context is kept and selected back later, because a bitmap
    // cannot be deleted while it is selected.
    HGDIOBJ old = SelectObject(memory, canvas);
    // Drawn at 2,2, so the image's masked corner lands on that pixel and canvas pixel 5,5 shows
    // image pixel 3,3.
    ASSERT_TRUE(ImageList_Draw(list, 0, memory, 2, 2, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(memory, 2, 2), RGB(0, 0, 0));           // transparent corner: the black canvas
    // GetPixel returns a COLORREF with red in the low byte, so the colour is written with RGB here
    // and not as 0x336699.
    EXPECT_EQ(GetPixel(memory, 5, 5), RGB(0x33, 0x66, 0x99));  // the image
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    // Two images are left, so index 5 is refused and nothing is removed.
    EXPECT_FALSE(ImageList_Remove(list, 5));

    // The point 3,4 is the spot inside the image that sticks to the pointer. Moving to 30,40
    // therefore puts the image's corner at 30 - 3 = 27 and 40 - 4 = 36.
    ASSERT_TRUE(ImageList_BeginDrag(list, 1, 3, 4));
    HWND window = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ImageList_DragEnter(window, 10, 10);
    ImageList_DragMove(30, 40);
    trm::DragImageState drag = trm::DragState();
    EXPECT_TRUE(drag.entered);
    EXPECT_EQ(drag.position.x, 27);
    EXPECT_EQ(drag.position.y, 36);
    ImageList_DragLeave(window);
    ImageList_EndDrag();
    EXPECT_FALSE(trm::DragState().dragging);
    // Index -1 removes every image but keeps the list itself.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_TRUE(ImageList_Destroy(list));
    // The handle is no longer valid after the first call, and the second must say so instead of
    // succeeding.
    EXPECT_FALSE(ImageList_Destroy(list));
    DeleteObject(strip);
    DestroyWindow(window);
}

// An OLE callback that counts its references and builds a two-item menu.
class Callback : public IRichEditOleCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        // No interface is handed out through here, so this path adds no reference.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Does not delete at zero, because the tests create this object on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                LPOLEINPLACEFRAMEINFO) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
    // Keeps the arguments of the latest call, even when it offers no menu, so a test can tell
    // which request came last. The range is copied because the pointer belongs to the caller.
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD type, LPOLEOBJECT, CHARRANGE* range, HMENU* menu) override {
        selectionType = type;
        selection = *range;
        if (type & GCM_RIGHTMOUSEDROP)
            return S_FALSE;  // no menu for a drop, as the tube editor answers
        *menu = CreatePopupMenu();
        AppendMenuW(*menu, MF_STRING, 50001, u"Cut");
        AppendMenuW(*menu, MF_STRING, 50002, u"Copy");
        return S_OK;
    }
    // Starts at one for the test's own reference; anything above that is held by the control.
    ULONG references = 1;
    WORD selectionType = 0xFFFF;
    CHARRANGE selection{};
};

// The rich edit: edit style, the callback held and let go, undoable replacement, text in
// UTF-16, paste and selection queries, and the callback's context menu.
TEST_F(CommCtrlTest, RichEditMessagesAndOleCallback) {
    HWND dialog = Open();
    HWND rich = GetDlgItem(dialog, IDC_C_RICH);
    // The answer is the edit style as it stands after the change.
    EXPECT_EQ(SendMessageW(rich, EM_SETEDITSTYLE, SES_EMULATESYSEDIT, SES_EMULATESYSEDIT), SES_EMULATESYSEDIT);
    Callback callback;
    EXPECT_TRUE(SendMessageW(rich, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&callback)));
    // The control took a reference of its own, 1 to 2.
    EXPECT_EQ(callback.references, 2u);

    SendMessageW(rich, EM_SETSEL, 3, 5);  // "50"
    // A selection of more than one character is reported as text and as several characters.
    EXPECT_EQ(SendMessageW(rich, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
    // 1200 is the code page of UTF-16. "DN 50" has five characters of two bytes, hence 10; the
    // selection does not matter to this count.
    GETTEXTLENGTHEX length{GTL_NUMBYTES | GTL_PRECISE, 1200};
    EXPECT_EQ(SendMessageW(rich, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0), 10);
    WCHAR selected[8] = {};
    // The buffer size is given in bytes, but the answer counts characters without the terminator:
    // 2 for "50".
    GETTEXTEX get{sizeof selected, GT_SELECTION, 1200, nullptr, nullptr};
    EXPECT_EQ(SendMessageW(rich, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(std::u16string(selected), u"50");
    // TRUE makes the replacement undoable, which the next two messages need.
    SendMessageW(rich, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"80"));
    WCHAR text[16] = {};
    GetWindowTextW(rich, text, 16);
    EXPECT_EQ(std::u16string(text), u"DN 80");
    EXPECT_TRUE(SendMessageW(rich, EM_CANUNDO, 0, 0));
    SendMessageW(rich, EM_UNDO, 0, 0);
    GetWindowTextW(rich, text, 16);
    EXPECT_EQ(std::u16string(text), u"DN 50");
    // Start and end alike leave a bare caret, reported as an empty selection.
    SendMessageW(rich, EM_SETSEL, 2, 2);
    EXPECT_EQ(SendMessageW(rich, EM_SELECTIONTYPE, 0, 0), SEL_EMPTY);

    EXPECT_FALSE(SendMessageW(rich, EM_CANPASTE, 0, 0));  // an empty clipboard
    SendMessageW(rich, EM_SETSEL, 0, 2);
    SendMessageW(rich, WM_COPY, 0, 0);
    EXPECT_TRUE(SendMessageW(rich, EM_CANPASTE, 0, 0));
    // The clipboard still holds the copied text, so the refusal that follows comes from the
    // read-only state alone.
    SendMessageW(rich, EM_SETREADONLY, TRUE, 0);
    EXPECT_FALSE(SendMessageW(rich, EM_CANPASTE, 0, 0));

    // A right click asks the callback for the menu; the chosen command goes to the parent.
    Script("menu 50002");
    // The driver's answer was set just before, because the menu waits for a choice while this
    // message is being handled.
    SendMessageW(rich, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(rich), MAKELPARAM(50, 50));
    EXPECT_EQ(callback.selectionType, SEL_TEXT | SEL_MULTICHAR);
    // "DN" is still selected from the copy above, and read-only text can have a context menu too.
    EXPECT_EQ(callback.selection.cpMin, 0);
    EXPECT_EQ(callback.selection.cpMax, 2);
    MSG msg{};
    bool commanded = false;
    // The chosen command was posted, so it is taken from the queue. The filter removes command
    // messages and leaves the others; the loop empties them even after a match.
    while (PeekMessageW(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        commanded = commanded || LOWORD(msg.wParam) == 50002;
    EXPECT_TRUE(commanded);

    DestroyWindow(dialog);
    // The callback is a local variable, so the control has to be gone, with its reference dropped,
    // before the test returns.
    EXPECT_EQ(callback.references, 1u);  // the control let its reference go
}

// A selection dragged with the right button and dropped asks the callback for the drop's
// menu (GCM_RIGHTMOUSEDROP); without one nothing moves and no context menu follows. A right
// click that does not move is the context menu.
TEST_F(CommCtrlTest, RichEditRightDropAsksForTheDropMenu) {
    HWND dialog = Open();
    HWND rich = GetDlgItem(dialog, IDC_C_RICH);
    Callback callback;
    SendMessageW(rich, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&callback));
    SendMessageW(rich, EM_SETSEL, 3, 5);  // "50"
    // The press at x 30 is on the selected "50" and the release at x 80 is beyond the text.
    Act(dialog, {"rdrag", {{u"1605"}, {u"30,6"}, {u"80,6"}}});
    // The callback remembers the latest request, so the drop flag still being there also proves
    // that no plain context menu was asked for afterwards.
    EXPECT_EQ(callback.selectionType, SEL_TEXT | SEL_MULTICHAR | GCM_RIGHTMOUSEDROP);
    EXPECT_EQ(callback.selection.cpMin, 3);
    EXPECT_EQ(callback.selection.cpMax, 5);
    WCHAR text[16] = {};
    GetWindowTextW(rich, text, 16);
    EXPECT_EQ(std::u16string(text), u"DN 50");

    // Set after the drag: the drop opens no menu that would use up this answer.
    Script("menu cancel");
    Act(dialog, {"rclick", {{u"1605"}}});
    EXPECT_EQ(callback.selectionType, SEL_TEXT | SEL_MULTICHAR);
    DestroyWindow(dialog);
}

// Up-down and progress: an arrow asks UDN_DELTAPOS, moves, shows the number in the buddy and
// tells the parent; a progress bar steps and starts again past its end.
TEST_F(CommCtrlTest, UpDownAndProgress) {
    Script(R"(
        dialog 600
          spin 1607 up
          spin 1607 down
          spin 1607 down
          click ok
        end
    )");
    ASSERT_EQ(Run(), IDOK);
    // Each step gives three notes: the position with the change asked for, then scroll code 4
    // (SB_THUMBPOSITION) and code 8 (SB_ENDSCROLL), both with the new position. From 5 the steps
    // lead to 6, back to 5 and on to 4.
    const std::vector<std::string> expected = {
        "1607 UDN_DELTAPOS 5+1", "spin WM_VSCROLL 4 6", "spin WM_VSCROLL 8 6",
        "1607 UDN_DELTAPOS 6+-1", "spin WM_VSCROLL 4 5", "spin WM_VSCROLL 8 5",
        "1607 UDN_DELTAPOS 5+-1", "spin WM_VSCROLL 4 4", "spin WM_VSCROLL 8 4",
    };
    std::vector<std::string> spins;
    // Both kinds are picked in one pass, so their order relative to each other is checked as well.
    for (const std::string& note : Notes()) {
        if (note.rfind("1607", 0) == 0 || note.rfind("spin", 0) == 0)
            spins.push_back(note);
    }
    EXPECT_EQ(spins, expected);

    HWND dialog = Open();
    HWND spin = GetDlgItem(dialog, IDC_C_SPIN);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), GetDlgItem(dialog, IDC_C_NUMBER));
    WCHAR text[16] = {};
    GetDlgItemTextW(dialog, IDC_C_NUMBER, text, 16);
    EXPECT_EQ(std::u16string(text), u"5");
    // The buddy's text counts as the position: the number typed there is read back by the up-down
    // control. LOWORD takes the position; the high word reports errors.
    SetDlgItemTextW(dialog, IDC_C_NUMBER, u"8");
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 8);
    HWND progress = GetDlgItem(dialog, IDC_C_PROGRESS);
    SendMessageW(progress, PBM_SETSTEP, 30, 0);
    // Stepping returns the position before the step. From 40 in steps of 30 the bar stands at 70
    // and then 100; the third step would reach 130 and starts over at 30.
    EXPECT_EQ(SendMessageW(progress, PBM_STEPIT, 0, 0), 40);
    EXPECT_EQ(SendMessageW(progress, PBM_STEPIT, 0, 0), 70);
    EXPECT_EQ(SendMessageW(progress, PBM_STEPIT, 0, 0), 100);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 30);  // past the end: from the start again
    DestroyWindow(dialog);
}

// The sample dialog rendered: every control paints where the template puts it.
TEST_F(CommCtrlTest, SampleDialogRendersToPng) {
    HWND dialog = Open();
    // Selection and focus together, as a click would leave them.
    LVITEMW select{0, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0, 0};
    SendDlgItemMessageW(dialog, IDC_C_LIST, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
    // A mask of zero replaces all extended styles at once, so full-row selection has to be named
    // again beside the grid lines.
    SendDlgItemMessageW(dialog, IDC_C_LIST, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    HWND tree = GetDlgItem(dialog, IDC_C_TREE);
    // Opens Fittings so that the picture shows child rows too.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    const std::string path = TempDir() + "/commctrl.png";
    ASSERT_TRUE(trm::RenderWindowToPng(dialog, path));
    // When the variable is set, the picture is copied to the path it names; a copy from an earlier
    // run is overwritten, since the copy would fail otherwise.
    if (const char* keep = std::getenv("TRM_KEEP_COMMCTRL_PNG"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    const trm::Image image = trm::RenderWindow(dialog);
    RECT window;
    GetWindowRect(dialog, &window);
    // Reads the pixel at an offset from a control's top left corner. Both rectangles are in screen
    // coordinates and the image starts at the dialog's own corner, so their difference is the
    // place in the image. The alpha byte is masked off.
    auto at = [&](int id, int dx, int dy) {
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        return image.At(rect.left - window.left + dx, rect.top - window.top + dy) & 0xFFFFFF;
    };
    // A list view without the focus shows its selection differently, so the focus is settled
    // before the highlight is compared.
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDC_C_LIST));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // A COLORREF keeps red in the low byte and the image keeps it in the third, so red and blue
    // change places.
    const DWORD highlightPixel = (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    // One pixel of border, the 19-pixel header and row 0 come first, so this is y 40 inside the
    // list, on row 1. x 150 is in the last column, which shows that the highlight runs across.
    EXPECT_EQ(at(IDC_C_LIST, 150, 1 + 19 + 17 + 3), highlightPixel);  // the selected row, across (full-row)
    // Three rows of 17 end at 1 + 19 + 51 = 71, and y 79 is below them.
    EXPECT_EQ(at(IDC_C_LIST, 150, 1 + 19 + 3 * 17 + 8), 0xFFFFFFu);  // below the rows: the window colour
    EXPECT_EQ(at(kToolbarId, 11, 11), 0xFF0000u);                    // the first tool-bar image
    DestroyWindow(dialog);
}

}  // namespace
