/*
 * Exercises the framework classes on the platform layer: strings and arrays, module states,
 * dialogs, controls, menus, file dialogs and drawing. Dialog tests queue a script or register a
 * handler first and then call DoModal, which runs until that input ends the dialog; the members
 * are checked afterwards. Small derived classes record the calls they receive, so the tests can
 * compare order and number as well as results. The fixture makes the sample module the resource
 * source, and the dialog and menu templates come from there unless a test builds its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/restest.h"
#include "sampledialog.h"
#include "win/afxwin.h"
#include "win/text.h"

namespace {

using trm::test::SampleModule;

// Every test runs with the sample module as the framework's resources.
class AfxTest : public trm::test::WindowTest {
protected:
    // The handle is set after the base set-up, so that the set-up can't replace it.
    void SetUp() override {
        WindowTest::SetUp();
        AfxSetResourceHandle(SampleModule());
    }
};

// ---- CString ----

TEST(AfxStringTest, FormatsWithThePlatformPatterns) {
    // Each case builds its string in a function without captures, so the table can hold plain
    // function pointers.
    struct Case {
        CString (*make)();
        const char16_t* expected;
    };
    // In the first case 2.25 lies exactly between two results; it rounds to the even 2.2 and is
    // padded to five places. The third mixes a narrow string into a wide pattern and prints 2 to
    // the power 40, which needs 64 bits.
    const Case cases[] = {
        {[] { CString s; s.Format(u"%d|%5.1f|%s", -7, 2.25, u"ok"); return s; }, u"-7|  2.2|ok"},
        {[] { CString s; s.Format(u"%-4s|%04x|%c", u"ab", 255u, u'Ж'); return s; }, u"ab  |00ff|Ж"},
        {[] { CString s; s.Format(u"%hs %I64d", "narrow", 1LL << 40); return s; }, u"narrow 1099511627776"},
        {[] { CString s(u"x="); s.AppendFormat(u"%.3lf", 1.0 / 3); return s; }, u"x=0.333"},
        // The pattern may be the string itself.
        {[] { CString s(u"%d%%"); s.Format(s, 50); return s; }, u"50%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make(), c.expected);
}

TEST(AfxStringTest, EditsSearchesAndCompares) {
    CString s(u"  Труба 50x3  ");
    s.Trim();
    EXPECT_EQ(s, u"Труба 50x3");
    // Five letters and a space come before 50, so it starts at 6 and the x at 8.
    EXPECT_EQ(s.Find(u"50"), 6);
    EXPECT_EQ(s.Find(u'q'), -1);
    EXPECT_EQ(s.ReverseFind(u'x'), 8);
    EXPECT_EQ(s.Left(5), u"Труба");
    EXPECT_EQ(s.Mid(6, 2), u"50");
    EXPECT_EQ(s.Right(1), u"3");
    EXPECT_EQ(s.Mid(40), u"");  // out of range gives empty, never a fault
    // Replace and Remove return how many places they changed. The lengths of 50 and 57 agree, so
    // only the removed space shortens the text.
    EXPECT_EQ(s.Replace(u"50", u"57"), 1);
    EXPECT_EQ(s.Remove(u' '), 1);
    EXPECT_EQ(s, u"Труба57x3");
    EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
    EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
    // Case is ignored for Cyrillic letters too, not just for ASCII.
    EXPECT_EQ(CString(u"ТРУБА").CompareNoCase(u"труба"), 0);

    CString buffer;
    const WCHAR text[] = u"from a C API";
    // The copy includes the terminator, so 13 characters go into the 32 requested. ReleaseBuffer
    // without a length looks for that terminator and finds 12.
    std::copy(std::begin(text), std::end(text), buffer.GetBuffer(32));
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer.GetLength(), 12);
}

TEST_F(AfxTest, StringsLoadFromTheCurrentResourceHandle) {
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_ROUTE));
    EXPECT_EQ(text, u"Route");
    // Without a resource handle the load must fail and also empty the string, which still holds
    // Route from the first load.
    AfxSetResourceHandle(nullptr);
    EXPECT_FALSE(text.LoadString(IDS_ROUTE));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(AfxArrayTest, GrowsInsertsAndRemoves) {
    CArray<int> numbers;
    numbers.Add(1);
    numbers.Add(3);
    numbers.InsertAt(1, 2);
    // Writing at index 4 of a three-element array grows it to five, and the gap at index 3 is
    // filled with 0. Removing the gap leaves 1, 2, 3, 5.
    numbers.SetAtGrow(4, 5);
    EXPECT_EQ(numbers.GetSize(), 5);
    EXPECT_EQ(numbers[3], 0);
    numbers.RemoveAt(3);
    // Copying through the raw pointer also checks that the elements lie in one block.
    const std::vector<int> held(numbers.GetData(), numbers.GetData() + numbers.GetSize());
    EXPECT_EQ(held, (std::vector<int>{1, 2, 3, 5}));

    CStringArray texts;
    texts.Add(u"a");
    texts.Add(u"b");
    EXPECT_EQ(texts.GetAt(1), u"b");
    EXPECT_EQ(texts.GetUpperBound(), 1);
}

// ---- Module states ----

const HINSTANCE kHostResources = reinterpret_cast<HINSTANCE>(0x1000);
// The two handles are made-up values; these tests need them only to differ.
const HINSTANCE kLibrary = reinterpret_cast<HINSTANCE>(0x2000);

// The way out a plug-in's export takes must not matter: the caller's state comes back.
HINSTANCE RunInLibrary(bool leaveEarly) {
    // The macro declares a local object that switches the module state and puts the old one back
    // in its destructor, so both returns below restore the caller's state.
    AFX_MANAGE_STATE(AfxModuleStateOf(kLibrary));
    const HINSTANCE seen = AfxGetResourceHandle();
    if (leaveEarly)
        return seen;
    {
        AFX_MANAGE_STATE(AfxGetAppModuleState());  // nested scopes unwind in order
        // The inner scope must see the host's handle. A null result would fail the caller's
        // comparison with the library's handle.
        if (AfxGetResourceHandle() != kHostResources)
            return nullptr;
    }
    return seen;
}

TEST_F(AfxTest, ManagedStateComesBackOnEveryWayOut) {
    // Sets the handle in the state that is current here, the application's. The library's state
    // has its own, so the switch shows in the value read back.
    AfxSetResourceHandle(kHostResources);
    for (bool leaveEarly : {true, false}) {
        EXPECT_EQ(RunInLibrary(leaveEarly), kLibrary);
        EXPECT_EQ(AfxGetResourceHandle(), kHostResources);
    }
    {
        AFX_MANAGE_STATE(AfxModuleStateOf(kLibrary));
        {
            AFX_MANAGE_STATE(AfxGetAppModuleState());
            EXPECT_EQ(AfxGetResourceHandle(), kHostResources);
        }
        EXPECT_EQ(AfxGetResourceHandle(), kLibrary);
        EXPECT_EQ(AfxGetInstanceHandle(), kLibrary);
    }
    EXPECT_EQ(AfxGetResourceHandle(), kHostResources);
}

TEST_F(AfxTest, ResourcesAreFoundInTheModuleThatHasThem) {
    AFX_MANAGE_STATE(AfxModuleStateOf(kLibrary));
    // The library's state is current, so AfxSetResourceHandle would change the wrong one. The
    // application's state is therefore written directly.
    AfxGetAppModuleState()->m_hCurrentResourceHandle = SampleModule();
    // The library has no such dialog, so the search must go on to the application's resources.
    // When no module has the resource, the current handle comes back.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(IDD_SAMPLE), RT_DIALOG), SampleModule());
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(9999), RT_DIALOG), kLibrary);
}

// ---- A dialog with data exchange ----

class CSampleDialog : public CDialog {
public:
    explicit CSampleDialog(CWnd* parent = nullptr) : CDialog(IDD_SAMPLE, parent) {}

    // These starting values are loaded into the controls when the dialog opens, and the tests rely
    // on them.
    CString m_name = u"Pipe";
    int m_count = 3;
    int m_enabled = BST_CHECKED;
    int m_kind = 1;
    // Position within the radio group that starts at IDC_S_FAST: 0 is the fast button, 1 the slow
    // one.
    int m_mode = 1;
    int m_okCalls = 0;
    int m_cancelCalls = 0;
    std::vector<UINT> m_keys;          // WM_KEYDOWN seen by PreTranslateMessage
    std::vector<std::string> m_notes;  // handlers of the table, in order

protected:
    // Serves both directions. Each DDV check directly follows the DDX call of its control, because
    // a refusal sets the focus to the control exchanged last. A refusal also ends the exchange, so
    // the members below it keep their values.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_S_NAME, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, IDC_S_COUNT, m_count);
        DDV_MinMaxInt(dx, m_count, 1, 10);
        DDX_Check(dx, IDC_S_ENABLED, m_enabled);
        DDX_CBIndex(dx, IDC_S_KIND, m_kind);
        DDX_Radio(dx, IDC_S_FAST, m_mode);
    }
    BOOL OnInitDialog() override {
        // The entries must be in the combo box before the base call, which loads the members into
        // the controls; index 1 can't be selected in an empty list.
        for (const char16_t* kind : {u"Steel", u"Copper", u"Plastic"})
            SendDlgItemMessage(IDC_S_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
        return CDialog::OnInitDialog();
    }
    void OnOK() override {
        // Counted before the base call validates, so refused attempts are included.
        ++m_okCalls;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++m_cancelCalls;
        CDialog::OnCancel();
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // Recorded before the base call, which may use the key up: that is where Esc becomes
        // Cancel.
        if (msg->message == WM_KEYDOWN)
            m_keys.push_back(static_cast<UINT>(msg->wParam));
        return CDialog::PreTranslateMessage(msg);
    }
    void OnNameChanged() { m_notes.push_back("name changed"); }
    void OnEnabledClicked() { m_notes.push_back("enabled clicked"); }
    LRESULT OnPrivate(WPARAM wParam, LPARAM) {
        m_notes.push_back("private " + std::to_string(wParam));
        return 77;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSampleDialog, CDialog)
    ON_EN_CHANGE(IDC_S_NAME, OnNameChanged)
    ON_BN_CLICKED(IDC_S_ENABLED, OnEnabledClicked)
    ON_MESSAGE(WM_USER + 5, OnPrivate)
END_MESSAGE_MAP()

// The values go into the controls when the dialog opens, come back at OK after validation,
// and a refused value keeps the dialog open with the framework's message.
TEST_F(AfxTest, ModalDialogExchangesAndValidatesItsData) {
    // The first OK is refused because 42 lies outside 1 to 10. The script answers the message,
    // enters 7 and changes the other controls before the second OK.
    Script(R"(
        dialog 500
          set 1102 "Tube"
          set 1103 "42"
          click ok
          answer "between 1 and 10" ok
          set 1103 "7"
          check 1106 off
          choose 1104 2
          check 1109 on
          click ok
        end
    )");
    CSampleDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One refused and one accepted OK.
    EXPECT_EQ(dialog.m_okCalls, 2);
    EXPECT_EQ(dialog.m_name, u"Tube");
    EXPECT_EQ(dialog.m_count, 7);
    EXPECT_EQ(dialog.m_enabled, BST_UNCHECKED);
    EXPECT_EQ(dialog.m_kind, 2);
    // Button 1109 is the first of its group, hence 0.
    EXPECT_EQ(dialog.m_mode, 0);
    // Loading the name into its edit notifies as a person's typing does.
    EXPECT_EQ(dialog.m_notes, (std::vector<std::string>{"name changed", "name changed", "enabled clicked"}));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// UpdateData(FALSE) puts the members into the controls; a text that is no number is refused
// with the focus on its edit, and the members keep what they had.
TEST_F(AfxTest, UpdateDataWorksBothWays) {
    // The handler types a number too large for an int, which counts as no integer, and then
    // presses Cancel.
    Driver().OnDialog(IDD_SAMPLE, [](trm::IDriverTarget& window) {
        std::string error;
        window.Perform({"set", {{u"1103", false}, {u"99999999999", true}}}, error);
        window.Perform({"click", {{u"2", false}}}, error);
    });
    struct Probe : CSampleDialog {
        BOOL OnInitDialog() override {
            // The base call loads the controls, so the values are read back after it.
            CSampleDialog::OnInitDialog();
            GetDlgItemText(IDC_S_NAME, loadedName);
            // Packs two check states into one number: 11 means that both the check box and the
            // slow button are set.
            loadedChecks = IsDlgButtonChecked(IDC_S_ENABLED) * 10 + IsDlgButtonChecked(IDC_S_SLOW);
            return TRUE;
        }
        void OnCancel() override {
            // Runs before the base call ends the dialog, while the controls and the focus can
            // still be read.
            refused = !UpdateData(TRUE);
            focusOnCount = ::GetFocus() == ::GetDlgItem(m_hWnd, IDC_S_COUNT);
            CSampleDialog::OnCancel();
        }
        CString loadedName;
        UINT loadedChecks = 0;
        bool refused = false;
        bool focusOnCount = false;
    } dialog;
    // Queued before DoModal, because the message box appears inside it.
    Script(R"(answer "Please enter an integer." ok)");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.loadedName, u"Pipe");
    EXPECT_EQ(dialog.loadedChecks, 11u);
    EXPECT_TRUE(dialog.refused);
    EXPECT_TRUE(dialog.focusOnCount);
    EXPECT_EQ(dialog.m_count, 3);
    EXPECT_EQ(dialog.m_cancelCalls, 1);
}

// Keys the driver types reach PreTranslateMessage before the dialog manager, which turns Esc
// into Cancel; a message of the table answers through SendMessage.
TEST_F(AfxTest, PreTranslateMessageSeesTheDriversKeys) {
    Script(R"(
        dialog 500
          key F1
          key Esc
        end
    )");
    struct Probe : CSampleDialog {
        BOOL OnInitDialog() override {
            // Sent before the base call loads the controls, which is why the private note comes
            // ahead of the name change. The handler's 77 must come back as the result of
            // SendMessage.
            privateAnswer = SendMessage(WM_USER + 5, 9);
            return CSampleDialog::OnInitDialog();
        }
        LRESULT privateAnswer = 0;
    } dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // F1 does nothing in this dialog but must still be seen, and Esc must be seen before it
    // cancels.
    EXPECT_EQ(dialog.m_keys, (std::vector<UINT>{VK_F1, VK_ESCAPE}));
    EXPECT_EQ(dialog.m_cancelCalls, 1);
    EXPECT_EQ(dialog.m_okCalls, 0);
    EXPECT_EQ(dialog.privateAnswer, 77);
    EXPECT_EQ(dialog.m_notes, (std::vector<std::string>{"private 9", "name changed"}));
}

TEST_F(AfxTest, MissingTemplateGivesMinusOneWithoutAWindow) {
    CDialog dialog(9999);
    EXPECT_EQ(dialog.DoModal(), -1);
}

// A template built in memory in the older form, without a font: the dialog procedure's first
// message is WM_INITDIALOG itself.
class TemplateWriter {
public:
    // Writes the header in its fixed order: style, extended style, item count, position, size,
    // menu, class and title. No font follows, so the style must not contain DS_SETFONT. The count
    // must equal the number of Button calls that follow.
    TemplateWriter(DWORD style, const char16_t* caption, WORD controls, short cx, short cy) {
        Dword(style);
        Dword(0);
        m_words.push_back(controls);
        for (short value : {short{0}, short{0}, cx, cy})
            m_words.push_back(static_cast<WORD>(value));
        m_words.push_back(0);  // no menu
        m_words.push_back(0);  // the dialog class
        Text(caption);
    }
    void Button(WORD id, DWORD style, const char16_t* text, short x, short y) {
        // The header with the title Built takes 17 words, so one word of padding puts the first
        // item at word 18.
        if (m_words.size() % 2)
            m_words.push_back(0);  // items are DWORD aligned
        Dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style);
        Dword(0);
        for (short value : {x, y, short{50}, short{14}})
            m_words.push_back(static_cast<WORD>(value));
        m_words.push_back(id);
        // 0xFFFF says that a class number follows instead of a name, and 0x0080 is the number of
        // the button class.
        m_words.push_back(0xFFFF);
        m_words.push_back(0x0080);
        Text(text);
        m_words.push_back(0);  // no creation data
    }
    // Points into the vector, so another Button call may invalidate it, and the writer must
    // outlive the dialog's use of the template.
    LPCDLGTEMPLATEW Get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()); }

private:
    void Dword(DWORD value) {
        m_words.push_back(LOWORD(value));
        m_words.push_back(HIWORD(value));
    }
    void Text(const char16_t* text) {
        for (; *text; ++text)
            m_words.push_back(*text);
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
};

TEST_F(AfxTest, ModalDialogFromAnInMemoryTemplate) {
    TemplateWriter writer(DS_MODALFRAME | WS_POPUP | WS_CAPTION, u"Built", 2, 120, 40);
    writer.Button(IDOK, BS_DEFPUSHBUTTON, u"OK", 5, 20);
    writer.Button(IDCANCEL, BS_PUSHBUTTON, u"Cancel", 60, 20);
    struct Probe : CDialog {
        BOOL OnInitDialog() override {
            // The object must be tied to its window by the time WM_INITDIALOG arrives, or its
            // overrides could not serve that message.
            initialised = CWnd::FromHandlePermanent(m_hWnd) == this;
            return CDialog::OnInitDialog();
        }
        bool initialised = false;
    } dialog;
    // The dialog keeps the pointer and reads the template in DoModal; the writer above is still
    // alive then.
    ASSERT_TRUE(dialog.InitModalIndirect(writer.Get()));
    Script(R"(
        dialog "Built"
          click cancel
        end
    )");
    // The script finds this dialog by its caption, as a template from memory has no resource id.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.initialised);
}

// ---- Modeless ----

class CInnerDialog : public CDialog {
public:
    CString m_text;
    double m_value = 0;
    // Chooses which member is tied to the single edit. It must be set before Create, which already
    // runs an exchange.
    bool m_exchangeNumber = false;
    int m_destroyed = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        if (m_exchangeNumber)
            DDX_Text(dx, IDC_S_INNER_TEXT, m_value);
        else
            DDX_Text(dx, IDC_S_INNER_TEXT, m_text);
    }
    // Only counts. The tests keep the object on the stack, so it must not delete itself here.
    void PostNcDestroy() override { ++m_destroyed; }
};

TEST_F(AfxTest, ModelessDialogLivesUntilItIsDestroyed) {
    CInnerDialog dialog;
    dialog.m_text = u"start";
    ASSERT_TRUE(dialog.Create(IDD_SAMPLE_INNER));
    dialog.ShowWindow(SW_SHOW);  // the template is not WS_VISIBLE
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    EXPECT_EQ(trm::DialogTemplateId(dialog.m_hWnd), static_cast<UINT>(IDD_SAMPLE_INNER));
    // The text start has five characters, so the member reached the control during Create.
    EXPECT_EQ(dialog.GetDlgItem(IDC_S_INNER_TEXT)->GetWindowTextLength(), 5);

    Script(R"(
        dialog 501
          set 1120 "typed"
          click ok
        end
    )");
    INT_PTR result = 0;
    // No modal loop runs here, so the test lets the driver act step by step and delivers the
    // messages after each step. It stops when the dialog has ended or when the driver has nothing
    // left to do, so a stuck script can't hang it.
    while (!trm::DialogEnded(dialog.m_hWnd, &result) && trm::DriverIdle(dialog.m_hWnd, false) == trm::IdleAnswer::Acted)
        trm::PumpMessages();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_text, u"typed");
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));  // ended and hidden, not destroyed
    EXPECT_FALSE(dialog.IsWindowVisible());

    // Kept aside because DestroyWindow clears the member, and the old handle is needed to show
    // that the map has let go of it.
    HWND window = dialog.m_hWnd;
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_destroyed, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST_F(AfxTest, NumbersGoBothWaysAndBadTextIsRefused) {
    CInnerDialog dialog;
    // Both members are set before Create, so the first exchange already writes 2.5 into the edit.
    dialog.m_exchangeNumber = true;
    dialog.m_value = 2.5;
    ASSERT_TRUE(dialog.Create(IDD_SAMPLE_INNER));
    CString text;
    dialog.GetDlgItemText(IDC_S_INNER_TEXT, text);
    EXPECT_EQ(text, u"2.5");

    // Blanks around the number and an exponent are accepted: 1e3 becomes 1000.
    dialog.SetDlgItemText(IDC_S_INNER_TEXT, u" 1e3 ");
    EXPECT_TRUE(dialog.UpdateData());
    EXPECT_DOUBLE_EQ(dialog.m_value, 1000);

    Script(R"(answer "Please enter a number." ok)");
    // The text is refused and the member keeps the 1000 from the exchange before.
    dialog.SetDlgItemText(IDC_S_INNER_TEXT, u"12,5 mm");
    EXPECT_FALSE(dialog.UpdateData());
    EXPECT_DOUBLE_EQ(dialog.m_value, 1000);
}

// ---- A dialog that runs the modal loop itself ----

// An owner window that counts its idle messages.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The count lives in the window's own user data, so each owner starts at zero and a test can
    // read it without a global.
    if (message == WM_ENTERIDLE)
        SetWindowLongPtrW(window, GWLP_USERDATA, GetWindowLongPtrW(window, GWLP_USERDATA) + 1);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeOwner() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.lpszClassName = u"AfxTestOwner";
    RegisterClassW(&windowClass);
    // The caption Host is read back by the test of temporary objects.
    return CreateWindowExW(0, u"AfxTestOwner", u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                           nullptr, nullptr, nullptr);
}

// Leaves the modal loop to let the user work elsewhere and comes back to the same window: the
// modal internals of CDialog driven by a derived DoModal, as a plug-in's dialog base does it.
class CPickingDialog : public CDialog {
public:
    CPickingDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    HWND m_hOwner = nullptr;
    // Set when this dialog disabled the owner itself, so an owner that was already disabled is not
    // enabled at the end.
    int m_bOwnerDisabled = 0;
    // True from BeginPick to EndPick.
    bool m_bPicking = false;
    // Tells RunLoops that the modal loop ended for a pick and not for OK or Cancel. It stays set
    // after the pick has ended, until the next round.
    bool m_bPickStarted = false;
    int m_loops = 0;
    int m_kicks = 0;
    int m_pickAfterKicks = 0;  // > 0: the pick goes on after the handler until that many kicks
    std::vector<bool> m_ownerEnabledDuringPick;

    // Follows the framework's sequence by hand: load the template, disable the owner, create the
    // dialog, run the loops, then undo the steps. Only the loop differs, since RunLoops may enter
    // it several times for one window.
    INT_PTR DoModal() override {
        HINSTANCE instance = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
        HGLOBAL handle = LoadResource(instance, FindResourceW(instance, m_lpszTemplateName, RT_DIALOG));
        auto dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LockResource(handle));
        if (!dialogTemplate)
            return -1;
        m_hOwner = PreModal();
        // PreModal leaves the creation hook set. It is taken off while the owner is disabled and
        // set again just before the dialog is created, so that no other window made in between is
        // tied to this object.
        AfxUnhookWindowCreate();
        m_bOwnerDisabled = 0;
        if (m_hOwner && ::IsWindowEnabled(m_hOwner)) {
            ::EnableWindow(m_hOwner, FALSE);
            m_bOwnerDisabled = 1;
        }
        AfxHookWindowCreate(this);
        if (CreateDlgIndirect(dialogTemplate, CWnd::FromHandle(m_hOwner), instance)) {
            // The flag is already cleared when the dialog ended itself during its initialisation,
            // and then no loop may run.
            if (m_nFlags & WF_CONTINUEMODAL)
                RunLoops(MLF_SHOWONIDLE | ((GetStyle() & DS_NOIDLEMSG) ? MLF_NOIDLEMSG : 0));
            // The dialog is hidden without touching size, position, order or activation, so the
            // code below decides which window becomes active.
            if (m_hWnd)
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
        // The owner is enabled before the dialog is destroyed; otherwise the system could not
        // activate it and would pick another window.
        if (m_bOwnerDisabled)
            ::EnableWindow(m_hOwner, TRUE);
        if (m_hOwner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(m_hOwner);
        DestroyWindow();
        // Comes after the window is gone and undoes what PreModal set up.
        PostModal();
        return m_nModalResult;
    }

    // Called from a handler inside the modal loop. EndModalLoop only marks the loop as finished,
    // so the loop is left after the handler returns, and both flags must be set by then.
    void BeginPick() {
        m_bPicking = m_bPickStarted = true;
        EndModalLoop(IDOK);
        if (m_bOwnerDisabled)
            ::EnableWindow(m_hOwner, TRUE);
        if (m_hWndTop && IsWindow(m_hWndTop))
            ::EnableWindow(m_hWndTop, TRUE);
        // The window is enabled already; clearing the handle keeps PostModal from enabling it
        // again.
        m_hWndTop = nullptr;
        // There may be no application object, as in the second pick test.
        if (CWinApp* app = AfxGetApp())
            app->EnableModeless(TRUE);
    }

    // Takes the owner back before the loop runs again. The picking flag is cleared last, which
    // lets the waiting loop in RunLoops go on.
    void EndPick() {
        if (m_hOwner && ::IsWindowEnabled(m_hOwner)) {
            ::EnableWindow(m_hOwner, FALSE);
            m_bOwnerDisabled = 1;
        }
        EnableWindow(TRUE);
        m_bPicking = false;
    }

private:
    void RunLoops(DWORD flags) {
        for (;;) {
            // Cleared before each round, so that after the loop it speaks of this round alone.
            m_bPickStarted = false;
            ++m_loops;
            RunModalLoop(flags);
            // Skipped when the pick ended inside its handler. The started flag is still set then,
            // so the outer loop goes round again.
            while (m_bPicking) {
                m_bPickStarted = true;
                if (!(flags & MLF_NOIDLEMSG) && m_hOwner)
                    ::SendMessageW(m_hOwner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
                // The pick ends in the handler of this message. Nothing else in the loop can clear
                // the flag, so without this call it would not stop.
                SendMessage(WM_KICKIDLE, 0, 1);
            }
            // No pick in this round means that OK or Cancel ended the loop.
            if (!m_bPickStarted)
                return;
        }
    }

    // The "Nested" button picks: a question stands for the work in the drawing.
    void OnPick() {
        BeginPick();
        ShowWindow(SW_HIDE);
        // Taken during the pick, when BeginPick must already have enabled the owner.
        m_ownerEnabledDuringPick.push_back(::IsWindowEnabled(m_hOwner));
        AfxMessageBox(u"Pick a point", MB_OKCANCEL);
        // Leaves the dialog hidden and the pick open; OnKickIdle shows the dialog and ends the
        // pick later.
        if (m_pickAfterKicks > 0)
            return;
        ShowWindow(SW_SHOW);
        EndPick();
    }
    LRESULT OnKickIdle(WPARAM, LPARAM) {
        ++m_kicks;
        // The count covers every kick the dialog has received, also those outside a pick, so the
        // tests ask for a minimum and not an exact number.
        if (m_bPicking && m_kicks >= m_pickAfterKicks) {
            ShowWindow(SW_SHOW);
            EndPick();
        }
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPickingDialog, CDialog)
    ON_BN_CLICKED(IDC_S_NESTED, OnPick)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

// Two picks inside their handlers: the loop is entered three times and one OK ends the dialog.
TEST_F(AfxTest, DerivedModalLoopLeavesAndReentersTheSameDialog) {
    HWND owner = MakeOwner();
    // BeginPick finds this object through AfxGetApp and switches its modeless state on.
    CWinApp app(u"Test host");
    Script(R"(
        dialog 500
          click 1114
          answer "Pick a point" ok
          click 1114
          answer "Pick a point" ok
          click ok
        end
    )");
    CPickingDialog dialog(IDD_SAMPLE, CWnd::FromHandle(owner));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One entry at the start and one after each of the two picks.
    EXPECT_EQ(dialog.m_loops, 3);
    EXPECT_EQ(dialog.m_ownerEnabledDuringPick, (std::vector<bool>{true, true}));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(app.IsModeless());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// A pick that outlives its handler: the owner gets WM_ENTERIDLE and the dialog WM_KICKIDLE
// until the pick ends, then the loop runs again.
TEST_F(AfxTest, PickThatOutlivesItsHandlerIsKeptAliveByIdleMessages) {
    HWND owner = MakeOwner();
    Script(R"(
        dialog 500
          click 1114
          answer "Pick a point" ok
          click cancel
        end
    )");
    CPickingDialog dialog(IDD_SAMPLE, CWnd::FromHandle(owner));
    // Keeps the pick open after its handler until the third kick has arrived.
    dialog.m_pickAfterKicks = 3;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The first loop ends for the pick, the second for Cancel.
    EXPECT_EQ(dialog.m_loops, 2);
    EXPECT_GE(dialog.m_kicks, 3);
    EXPECT_GE(GetWindowLongPtrW(owner, GWLP_USERDATA), 2);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// The framework's own DoModal disables the owner for the dialog and enables it afterwards.
TEST_F(AfxTest, ModalDialogDisablesItsOwnerWhileItRuns) {
    HWND owner = MakeOwner();
    // The handler runs while the dialog is open, so it can see the owner disabled; the check after
    // DoModal sees it enabled again.
    Driver().OnDialog(IDD_SAMPLE, [owner](trm::IDriverTarget& window) {
        EXPECT_FALSE(IsWindowEnabled(owner));
        std::string error;
        window.Perform({"click", {{u"1", false}}}, error);
    });
    CSampleDialog dialog(CWnd::FromHandle(owner));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// ---- Controls ----

// An edit subclassed through DDX_Control: its own table sees its keys and its change
// notification before the dialog does; the object lets go of the window when it is destroyed.
class CCountingEdit : public CEdit {
public:
    std::vector<UINT> m_keys;
    int m_changes = 0;

protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags) {
        // Recorded first and then passed on, so the edit still treats the key as its own.
        m_keys.push_back(key);
        CEdit::OnKeyDown(key, repeat, flags);
    }
    BOOL OnChange() {
        ++m_changes;
        return FALSE;  // the dialog hears of it as well
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingEdit, CEdit)
    ON_WM_KEYDOWN()
    ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

class CEditDialog : public CSampleDialog {
public:
    CCountingEdit m_edit;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        // The edit is bound before the base exchange loads its text, so the object already
        // receives the change notification of that first load.
        DDX_Control(dx, IDC_S_NAME, m_edit);
        CSampleDialog::DoDataExchange(dx);
    }
};

TEST_F(AfxTest, SubclassedEditHandlesItsOwnMessagesFirst) {
    Script(R"(
        dialog 500
          focus 1102
          key A
          key B
          set 1102 "xyz"
          click ok
        end
    )");
    CEditDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_edit.m_keys, (std::vector<UINT>{'A', 'B'}));
    EXPECT_EQ(dialog.m_edit.m_changes, 4);  // loaded, two keys, set
    EXPECT_EQ(dialog.m_notes.size(), 4u);   // the dialog's ON_EN_CHANGE too
    EXPECT_EQ(dialog.m_name, u"xyz");
    // The object outlives the window and must have let go of it, or its destructor would deal with
    // a dead handle.
    EXPECT_EQ(dialog.m_edit.m_hWnd, nullptr);
}

// An edit with fixed colours answers its own control-colour message; the dialog sees those
// of the other controls only.
class CColourEdit : public CEdit {
public:
    CColourEdit() : m_brush(RGB(240, 240, 240)) {}
    std::vector<UINT> m_asked;

protected:
    // The returned brush ends the search for an answer, so the dialog is not asked. The brush is a
    // member because the control still paints with it after this function has returned.
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) {
        m_asked.push_back(ctlColor);
        dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        dc->SetBkColor(RGB(240, 240, 240));
        return m_brush;
    }
    CBrush m_brush;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CColourDialog : public CDialog {
public:
    CColourEdit m_edit;
    std::vector<UINT> m_asked;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_S_INNER_TEXT, m_edit); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor) {
        m_asked.push_back(ctlColor);
        return CDialog::OnCtlColor(dc, window, ctlColor);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourDialog, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(AfxTest, ControlColourIsAnsweredByTheControlItself) {
    CColourDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_SAMPLE_INNER));
    dialog.ShowWindow(SW_SHOW);
    // Marks the edit for painting and paints it at once, so its colour is asked for before the
    // checks. The dialog has to be shown first, as a hidden control is not painted.
    dialog.m_edit.Invalidate();
    dialog.m_edit.UpdateWindow();
    EXPECT_EQ(dialog.m_edit.m_asked, (std::vector<UINT>{CTLCOLOR_EDIT}));
    const trm::DisplayList* picture = trm::WindowPicture(dialog.m_edit);
    ASSERT_NE(picture, nullptr);
    // A fill in the brush's colour proves that the answer was used for painting and not just
    // requested.
    const bool filled = std::any_of(picture->begin(), picture->end(), [](const trm::DrawItem& item) {
        return item.kind == trm::DrawItem::Kind::Fill && item.brushColor == RGB(240, 240, 240);
    });
    EXPECT_TRUE(filled);

    dialog.GetDlgItem(IDOK)->Invalidate();
    dialog.GetDlgItem(IDOK)->UpdateWindow();
    // The edit was painted too, yet the dialog's record holds the button alone.
    EXPECT_EQ(dialog.m_asked, (std::vector<UINT>{CTLCOLOR_BTN}));
}

TEST_F(AfxTest, TemporaryObjectsStandForWindowsNoObjectHolds) {
    HWND owner = MakeOwner();
    // A window without an object gets a temporary one. Asking again must give the same object, and
    // the permanent map must not know it.
    CWnd* temporary = CWnd::FromHandle(owner);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(CWnd::FromHandle(owner), temporary);
    EXPECT_EQ(CWnd::FromHandlePermanent(owner), nullptr);
    CString caption;
    temporary->GetWindowText(caption);
    EXPECT_EQ(caption, u"Host");

    CWnd permanent;
    EXPECT_TRUE(permanent.Attach(owner));
    // Once an object is attached, it takes precedence over the temporary one.
    EXPECT_EQ(CWnd::FromHandle(owner), &permanent);
    EXPECT_FALSE(CWnd().Attach(owner));  // one object per window
    // Detached before the object goes out of scope, because its destructor would destroy a window
    // it still holds.
    EXPECT_EQ(permanent.Detach(), owner);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

// ---- Menus ----

class CMenuOwner : public CWnd {
public:
    std::vector<UINT> m_commands;

protected:
    void OnDelete() { m_commands.push_back(ID_S_DELETE); }
    void OnCopy() { m_commands.push_back(ID_S_COPY); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_COMMAND(ID_S_DELETE, OnDelete)
    ON_COMMAND(ID_S_COPY, OnCopy)
END_MESSAGE_MAP()

TEST_F(AfxTest, PopupMenuChoiceComesFromTheDriver) {
    CMenuOwner owner;
    // The window is tied to the object so that menu commands sent to it reach the message map
    // above.
    ASSERT_TRUE(owner.SubclassWindow(MakeOwner()));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_SAMPLE));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 4);
    CString text;
    popup->GetMenuString(ID_S_PASTE, text, MF_BYCOMMAND);
    EXPECT_EQ(text, u"&Paste");
    // The state holds several flags, so only the grey one is compared.
    EXPECT_EQ(popup->GetMenuState(ID_S_PASTE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    popup->EnableMenuItem(ID_S_PASTE, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_EQ(popup->GetMenuState(ID_S_PASTE, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // The first choice names the item by its command id, the second by its caption.
    Script(R"(
        menu 40003
        menu "Copy"
    )");
    // With TPM_RETURNCMD the chosen id is the return value and no command is sent, so Delete must
    // not appear in the owner's record.
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTBUTTON, 10, 10, &owner), static_cast<BOOL>(ID_S_DELETE));
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTBUTTON, 10, 10, &owner));
    // Without that flag the command is posted to the owner and arrives only when the messages are
    // delivered.
    trm::PumpMessages();
    EXPECT_EQ(owner.m_commands, (std::vector<UINT>{ID_S_COPY}));
}

// ---- Message boxes, file dialogs ----

TEST_F(AfxTest, MessageBoxesTellTheDriverTheirStringId) {
    CWinApp app(u"Tormeld");
    // The first box is matched by its string id, which works only if AfxMessageBox passes the id
    // on. The second is matched by a part of its text.
    Script(R"(
        answer 57794 yes
        answer "free text" no
    )");
    EXPECT_EQ(AfxMessageBox(IDS_ROUTE, MB_YESNO), IDYES);
    EXPECT_EQ(AfxMessageBox(u"A free text", MB_YESNO), IDNO);
}

TEST_F(AfxTest, FileDialogReturnsTheChosenPath) {
    // The dialogs take the answers in order: a path for the save dialog, then a cancel for the
    // open one. The doubled backslashes are the script's own escapes and stand for single ones in
    // the path.
    Script(R"(
        file "C:\\Specs\\sheet.dbf"
        file cancel
    )");
    CFileDialog save(FALSE, u"dbf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     u"Specification files(*.dbf)|*.dbf||");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), u"C:\\Specs\\sheet.dbf");
    EXPECT_EQ(save.GetFileName(), u"sheet.dbf");
    EXPECT_EQ(save.GetFileExt(), u"dbf");
    // The title is the file name without its extension.
    EXPECT_EQ(save.GetFileTitle(), u"sheet");
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
}

// ---- Drawing ----

TEST_F(AfxTest, DeviceContextObjectsDrawOnTheRecordingContext) {
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    CPen pen(PS_DASH, 2, RGB(100, 100, 100));
    // The earlier pen is kept and selected again below, because the new pen is destroyed before
    // the device context and must not be selected in it then.
    CPen* old = memory.SelectObject(&pen);
    memory.MoveTo(1, 2);
    memory.LineTo(30, 2);
    memory.FillSolidRect(CRect(0, 0, 4, 4), RGB(228, 228, 224));
    memory.SelectObject(old);
    const trm::DisplayList* drawn = trm::RecordingOf(memory);
    ASSERT_NE(drawn, nullptr);
    // One line and one fill at least. The line was drawn first, so it is at the front and carries
    // the pen's style and width.
    ASSERT_GE(drawn->size(), 2u);
    EXPECT_EQ(drawn->front().kind, trm::DrawItem::Kind::Line);
    EXPECT_EQ(drawn->front().penStyle, PS_DASH);
    EXPECT_EQ(drawn->front().penWidth, 2);
    EXPECT_EQ(memory.GetTextExtent(CString(u"WW")).cx, 12);
}

}  // namespace
