// The wizard dialogs' shared pieces: tool bars sized to their rows, the button operations, the
// typed-number reader, the mode predicates and the rich edit's OLE callback with its menu and
// clipboard commands.
#include <gtest/gtest.h>

#include "resource.h"
#include "routecmd_test_support.h"
#include "routing/routedlgtools.h"
#include "trmwinui.h"
#include "win/clipboard.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/richedit.h"
#include "win/text.h"
#include "win/window.h"

namespace {

// Checks the dialog helpers and the rich edit callback on real windows, but without any wizard
// logic. The wizard's template is created modeless with this do-nothing procedure, which accepts
// the default focus and leaves every other message to the system. The base fixture owns that
// dialog and an image list, and Toolbar rebuilds the dialog before putting a bar into it. The
// derived fixture adds a rich edit as a child and a callback pointed at it, whose methods the
// tests call directly. Both must let go of their own objects before the base fixture is torn down.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class RouteDialogTools : public routecmdtest::PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        // GetModuleHandleW finds a module only if it is already loaded, so the base SetUp has to
        // run first. The assertion below stops the test if the template could not be created.
        m_dialog = CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDD_ROUTE_WIZARD), nullptr,
                                      PlainProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1);
    }
    void TearDown() override {
        // The dialog goes first, because a tool bar inside it may still be using the image list.
        DestroyWindow(m_dialog);
        ImageList_Destroy(m_images);
        PipingCommandTest::TearDown();
    }

    // A tool bar of `count` buttons, wrapping after the buttons at the given indexes, in place of
    // the placeholder of a fresh dialog.
    HWND Toolbar(INT count, std::initializer_list<INT> wraps) {
        // An earlier call has already used up the placeholder, so the dialog is made anew. Any
        // tool bar handle from that earlier call is dead afterwards.
        DestroyWindow(m_dialog);
        m_dialog = CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDD_ROUTE_WIZARD), nullptr,
                                      PlainProc, 0);
        std::vector<TBBUTTON> buttons;
        // Button i gets command id 2000 + i, so the tests can address a button by its position.
        for (INT i = 0; i < count; ++i)
            buttons.push_back(ToolbarButton(0, 2000 + i));
        // A wrap makes the next button start a new row. The index must be below count, as nothing
        // checks it.
        for (INT i : wraps)
            buttons[i].fsState |= TBSTATE_WRAP;
        return CreateDialogToolbar(m_dialog, buttons.data(), count, IDC_RW_NAVBAR, m_images, nullptr);
    }

    HWND m_dialog = nullptr;
    HIMAGELIST m_images = nullptr;
};

TEST_F(RouteDialogTools, ToolbarIsAGridOfItsWidestRowAndItsRows) {
    // Wraps at indexes 5 and 8 split thirteen buttons into rows of 6, 3 and 4, so the bar is 6
    // wide and 3 high. With three buttons and a wrap at index 2, the first row holds all three and
    // the empty row after it still counts, giving 3 by 2.
    const struct {
        const char* name;
        INT count;
        std::initializer_list<INT> wraps;
        INT columns, rows;
    } cases[] = {
        {"thirteen, wraps after the 6th and 9th", 13, {5, 8}, 6, 3},
        {"one button", 1, {}, 1, 1},
        {"a wrap on the last button adds an empty row", 3, {2}, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND toolbar = Toolbar(c.count, c.wraps);
        ASSERT_NE(toolbar, nullptr);
        // The message packs the button width into the low word and the height into the high word.
        const DWORD size = static_cast<DWORD>(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
        RECT rect;
        GetWindowRect(toolbar, &rect);
        EXPECT_EQ(rect.right - rect.left, LOWORD(size) * c.columns);
        EXPECT_EQ(rect.bottom - rect.top, HIWORD(size) * c.rows);
        // The style bit is read directly, because IsWindowVisible would also depend on the parent
        // dialog being shown.
        EXPECT_TRUE(GetWindowLongW(toolbar, GWL_STYLE) & WS_VISIBLE);
    }
}

TEST_F(RouteDialogTools, ToolbarRefusesMissingButtonsImagesOrPlaceholder) {
    // Each call spoils one argument of a request that would otherwise do, so a null result can be
    // put down to that argument. No control has the id 4242.
    const TBBUTTON button = ToolbarButton(0, 2000);
    EXPECT_EQ(CreateDialogToolbar(m_dialog, nullptr, 1, IDC_RW_NAVBAR, m_images, nullptr), nullptr);
    EXPECT_EQ(CreateDialogToolbar(m_dialog, &button, 0, IDC_RW_NAVBAR, m_images, nullptr), nullptr);
    EXPECT_EQ(CreateDialogToolbar(m_dialog, &button, 1, IDC_RW_NAVBAR, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDialogToolbar(m_dialog, &button, 1, 4242, m_images, nullptr), nullptr);
}

TEST_F(RouteDialogTools, ButtonOperationsChangeOnlyTheirBits) {
    const HWND toolbar = Toolbar(4, {});
    ASSERT_TRUE(ShowToolbarButton(toolbar, 2001, false));
    EXPECT_FALSE(IsToolbarButtonVisible(toolbar, 2001));
    // Hiding a button must not disable it as a side effect.
    EXPECT_TRUE(IsToolbarButtonEnabled(toolbar, 2001));
    ShowToolbarButton(toolbar, 2001, true);
    EXPECT_TRUE(IsToolbarButtonVisible(toolbar, 2001));
    EXPECT_FALSE(ShowToolbarButton(toolbar, 4242, true));

    for (INT id = 2000; id < 2004; ++id)
        SetToolbarButtonStyle(toolbar, id, TBSTYLE_CHECK);
    EXPECT_EQ(GetToolbarButtonStyle(toolbar, 2002), TBSTYLE_CHECK);
    for (INT id = 2000; id < 2004; ++id)
        CheckToolbarButton(toolbar, id, true);
    // The two ids are single exceptions and not the ends of a range: 2001 and 2002 lie between
    // them and are released.
    UncheckToolbarButtonsExcept(toolbar, 2000, 2003);
    EXPECT_TRUE(IsToolbarButtonChecked(toolbar, 2000));
    EXPECT_FALSE(IsToolbarButtonChecked(toolbar, 2001));
    EXPECT_FALSE(IsToolbarButtonChecked(toolbar, 2002));
    EXPECT_TRUE(IsToolbarButtonChecked(toolbar, 2003));

    EXPECT_FALSE(SetToolbarButtonText(toolbar, 2000, nullptr));
    EXPECT_TRUE(SetToolbarButtonText(toolbar, 2000, u"Next"));
    EXPECT_EQ(GetToolbarButtonCount(toolbar), 4);
}

TEST_F(RouteDialogTools, ReadDialogDoubleTakesBothSeparatorsAndZeroesADisabledEdit) {
    const HWND edit = GetDlgItem(m_dialog, IDC_RW_TITLE);
    // Starts at a value that no case expects, so a reader that leaves it untouched fails.
    double value = -1.0;
    for (LPCWSTR text : {u"2,5", u"2.5"}) {
        SetWindowTextW(edit, text);
        ReadDialogDouble(m_dialog, IDC_RW_TITLE, value, true);
        EXPECT_DOUBLE_EQ(value, 2.5);
    }
    // A disabled edit reads as 0 whatever its text says. The last argument decides whether the
    // text is overwritten too: false leaves "2.5" standing, true writes "0.000". The loop above
    // passed true on an enabled edit and its text stayed.
    EnableWindow(edit, FALSE);
    ReadDialogDouble(m_dialog, IDC_RW_TITLE, value, false);
    EXPECT_EQ(value, 0.0);
    WCHAR text[32];
    GetWindowTextW(edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"2.5");
    ReadDialogDouble(m_dialog, IDC_RW_TITLE, value, true);
    GetWindowTextW(edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"0.000");
}

TEST_F(RouteDialogTools, ModePredicates) {
    std::vector<INT> pick, temporary;
    // Every mode from 0 to 37 is tried, so a mode wrongly added to a predicate fails as surely as
    // one left out. The host pick modes are all temporary as well, while 23, 24 and 26 are
    // neither.
    for (INT mode = 0; mode <= 37; ++mode) {
        if (IsHostPickMode(mode))
            pick.push_back(mode);
        if (IsTemporaryMode(mode))
            temporary.push_back(mode);
    }
    EXPECT_EQ(pick, (std::vector<INT>{16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(temporary, (std::vector<INT>{16, 17, 18, 19, 20, 21, 22, 25, 27, 28}));
}

// ---------------------------------------------------------------------------------------------
// The rich edit's callback

class RichEditCallback : public RouteDialogTools {
protected:
    void SetUp() override {
        RouteDialogTools::SetUp();
        m_edit = CreateWindowExW(0, u"RichEdit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_dialog, nullptr,
                                 nullptr, nullptr);
        // The new object starts with one reference, which belongs to the fixture and is given up
        // in TearDown.
        m_callback = new ITubeRichEditOleCallback();
        m_callback->m_editWindow = m_edit;
    }
    void TearDown() override {
        m_callback->Release();
        RouteDialogTools::TearDown();
    }
    // The menu's item texts with "-" for a disabled one and ">" before a sub-menu.
    static std::vector<std::string> Items(HMENU menu) {
        std::vector<std::string> items;
        // Items are read by position, because a sub-menu has no command id to look it up by.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            WCHAR text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            std::string item = (state & MF_POPUP) ? ">" : "";
            item += (state & MF_GRAYED) ? "-" : "";
            items.push_back(item + trm::ToUtf8(text));
        }
        return items;
    }

    HWND m_edit = nullptr;
    ITubeRichEditOleCallback* m_callback = nullptr;
};

TEST_F(RichEditCallback, AnswersOnlyItsTwoInterfacesAndCountsReferences) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_callback->QueryInterface(IID_IRichEditOleCallback, &object), S_OK);
    EXPECT_EQ(object, static_cast<IRichEditOleCallback*>(m_callback));
    EXPECT_EQ(m_callback->QueryInterface(IID_IUnknown, &object), S_OK);
    constexpr IID kOther{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    EXPECT_EQ(m_callback->QueryInterface(kOther, &object), E_NOINTERFACE);
    // A refused interface must also clear the caller's pointer, which still held the last good
    // answer.
    EXPECT_EQ(object, nullptr);
    // The first reference and two successful queries make three, so this release leaves 2 and the
    // AddRef brings back 3. The two releases below leave the one that TearDown drops.
    EXPECT_EQ(m_callback->Release(), 2u);
    EXPECT_EQ(m_callback->AddRef(), 3u);
    m_callback->Release();
    m_callback->Release();
    EXPECT_EQ(m_callback->GetNewStorage(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_callback->GetDragDropEffect(FALSE, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(m_callback->m_standardValues.GetSize(), 4);
    EXPECT_EQ(m_callback->m_standardValues.GetAt(3), 12000);
}

TEST_F(RichEditCallback, ContextMenuFollowsTheSelection) {
    SetWindowTextW(m_edit, u"6000");
    HMENU menu = nullptr;
    ASSERT_EQ(m_callback->GetContextMenu(SEL_EMPTY, nullptr, nullptr, &menu), S_OK);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"-Cut\tCtrl+X", "-Copy\tCtrl+C", "-Paste\tCtrl+V"}));
    // The caller owns the menu it is handed, so each one is destroyed before the variable is used
    // again.
    DestroyMenu(menu);
    ASSERT_EQ(m_callback->GetContextMenu(SEL_TEXT, nullptr, nullptr, &menu), S_OK);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Cut\tCtrl+X", "Copy\tCtrl+C", "-Paste\tCtrl+V"}));
    DestroyMenu(menu);
    // A read-only edit cannot lose text, so Cut is greyed even with a selection.
    SetWindowLongW(m_edit, GWL_STYLE, GetWindowLongW(m_edit, GWL_STYLE) | ES_READONLY);
    ASSERT_EQ(m_callback->GetContextMenu(SEL_TEXT, nullptr, nullptr, &menu), S_OK);
    EXPECT_EQ(Items(menu)[0], "-Cut\tCtrl+X");
    DestroyMenu(menu);
    EXPECT_EQ(m_callback->GetContextMenu(SEL_OBJECT, nullptr, nullptr, &menu), E_NOTIMPL);
    // The right-button drop flag outweighs the text selection that comes with it: no menu is
    // offered and the pointer ends up null.
    EXPECT_EQ(m_callback->GetContextMenu(GCM_RIGHTMOUSEDROP | SEL_TEXT, nullptr, nullptr, &menu), S_FALSE);
    EXPECT_EQ(menu, nullptr);
}

INT_PTR CALLBACK LengthLimitProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == kAskStandardValues) {
        // A dialog procedure's own return value only says that the message was handled. The answer
        // the sender sees has to be stored in DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(RichEditCallback, StandardValuesComeFirstWhileTheLengthLimitIsEdited) {
    // Swaps the procedure of the live dialog, the parent of the edit, so that it says yes when
    // asked for standard values.
    SetWindowLongPtrW(m_dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(LengthLimitProc));
    HMENU menu = nullptr;
    ASSERT_EQ(m_callback->GetContextMenu(SEL_EMPTY, nullptr, nullptr, &menu), S_OK);
    const std::vector<std::string> items = Items(menu);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], ">Standard values");
    EXPECT_EQ(Items(GetSubMenu(menu, 0)), (std::vector<std::string>{"3000", "6000", "9000", "12000"}));
    // A value's command id is the base plus its index, so 9000, at index 2, has base + 2.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 2), static_cast<UINT>(kStandardValueCommand + 2));
    DestroyMenu(menu);
}

TEST_F(RichEditCallback, CopiesAndPastesTheSelectionAsUnicodeText) {
    SetWindowTextW(m_edit, u"Lmax 6000");
    // Characters 5 up to 9 are "6000", and the returned 4 is the number of characters copied.
    SendMessageW(m_edit, EM_SETSEL, 5, 9);
    EXPECT_EQ(m_callback->CopySelection(), 4);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))), u"6000");
    // The clipboard must be closed again before PasteText, which cannot work while it is held open
    // here.
    CloseClipboard();
    // Selects "Lmax", so the paste replaces it and the text becomes "6000 6000".
    SendMessageW(m_edit, EM_SETSEL, 0, 4);
    EXPECT_EQ(m_callback->PasteText(), 4);
    WCHAR text[32];
    GetWindowTextW(m_edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"6000 6000");
    // A clipboard held elsewhere is not waited for.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(m_callback->PasteText(), 0);
    EXPECT_EQ(m_callback->CopySelection(), 0);
    CloseClipboard();
}

}  // namespace
