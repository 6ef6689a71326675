// The framework's dialogs, data exchange, application object, message boxes and file dialogs.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

#include "win/afxwin.h"
#include "win/eventlog.h"
#include "win/text.h"

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// An integer resource name carries its id in the pointer value itself, so the cast gets it back. A
// template named by a string, or none at all, gives 0.
UINT CDialog::TemplateId() const {
    if (!m_lpszTemplateName || !IS_INTRESOURCE(m_lpszTemplateName))
        return 0;
    return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName));
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    return Create(MAKEINTRESOURCEW(templateId), parent);
}

// A null parent keeps the one given to the constructor. The template is created with the same
// module it was found in, not simply the default resource module.
BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
    m_lpszTemplateName = templateName;
    if (parent)
        m_pParentWnd = parent;
    HINSTANCE instance = AfxFindResourceHandle(templateName, RT_DIALOG);
    HRSRC resource = FindResourceW(instance, templateName, RT_DIALOG);
    if (!resource)
        return FALSE;
    auto dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, resource)));
    return CreateDlgIndirect(dialogTemplate, m_pParentWnd, instance);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
    if (parent)
        m_pParentWnd = parent;
    return CreateDlgIndirect(dialogTemplate, m_pParentWnd, AfxGetResourceHandle());
}

// Creates nothing: it only keeps the template for a later DoModal. A template name set by a
// constructor is tried first there.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

// Shared by the modeless Create calls and by DoModal. The creation hook ties the new window to
// this object while Windows is still creating it, which is why m_hWnd can be compared with the
// returned handle afterwards.
BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent, HINSTANCE instance) {
    // One object stands for one window at a time, so a second creation is refused while the first
    // window exists.
    if (!dialogTemplate || m_hWnd)
        return FALSE;
    // Both are set before the window exists because OnInitDialog runs inside the creation call and
    // may already end the dialog. Setting them afterwards would wipe out that result.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    AfxHookWindowCreate(this);
    HWND dialog =
        CreateDialogIndirectParamW(instance, dialogTemplate, parent ? parent->m_hWnd : nullptr, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    // A window that was created but not tied to this object counts as a failure: the flag is taken
    // back and the stray window destroyed.
    if (dialog && dialog == m_hWnd)
        return TRUE;
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (dialog)
        ::DestroyWindow(dialog);
    return FALSE;
}

// Picks the owner (the given parent, else the main window) and blocks the rest of the application.
// What it changes, PostModal must undo: the disabled top window, the count of disabled modeless
// windows and the creation hook.
HWND CDialog::PreModal() {
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    // A child window cannot own a dialog, so a parent such as a button in a frame is replaced by
    // the frame.
    while (owner && (GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    // For an owned popup GetParent returns the owner, so this climbs the chain of owners to its
    // last window.
    HWND top = owner;
    while (top && ::GetParent(top))
        top = ::GetParent(top);
    m_hWndTop = nullptr;
    // Only a window found enabled is disabled and remembered; one that was disabled before stays
    // so after PostModal. When top is the owner itself, DoModal does the disabling.
    if (top && top != owner && ::IsWindowEnabled(top)) {
        m_hWndTop = top;
        ::EnableWindow(top, FALSE);
    }
    AfxHookWindowCreate(this);
    if (CWinApp* app = AfxGetApp())
        app->EnableModeless(FALSE);
    return owner;
}

// Called after the window is destroyed. The top window may have gone while the dialog was open,
// hence the IsWindow test before it is enabled again.
void CDialog::PostModal() {
    AfxUnhookWindowCreate();
    Detach();
    if (m_hWndTop && IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
    if (CWinApp* app = AfxGetApp())
        app->EnableModeless(TRUE);
}

// Sources in order of preference: the named resource, the handle in m_hDialogTemplate, the pointer
// from InitModalIndirect. The caller gets the module and the resource handle back through the
// reference parameters.
LPCDLGTEMPLATEW CDialog::LoadModalTemplate(HINSTANCE& instance, HGLOBAL& resource) {
    LPCDLGTEMPLATEW dialogTemplate = m_lpDialogTemplate;
    resource = m_hDialogTemplate;
    instance = AfxGetResourceHandle();
    if (m_lpszTemplateName) {
        instance = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
        resource = LoadResource(instance, FindResourceW(instance, m_lpszTemplateName, RT_DIALOG));
    }
    if (resource)
        dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LockResource(resource));
    return dialogTemplate;
}

// Returns the value passed to EndDialog, or -1 when there is no template or a CException comes out
// of the creation or the loop. The steps after the try block run in both cases, so the owner is
// not left disabled.
INT_PTR CDialog::DoModal() {
    HINSTANCE instance = nullptr;
    HGLOBAL templateHandle = nullptr;
    LPCDLGTEMPLATEW dialogTemplate = LoadModalTemplate(instance, templateHandle);
    if (!dialogTemplate)
        return -1;

    HWND owner = PreModal();
    // PreModal leaves the hook on. It comes off while the owner is being disabled and goes on
    // again just before the creation.
    AfxUnhookWindowCreate();
    // Remembers whether this call did the disabling. In nested dialogs an owner already disabled
    // by an outer one must not be enabled by the inner one.
    const bool ownerDisabled = owner && ::IsWindowEnabled(owner);
    if (ownerDisabled)
        ::EnableWindow(owner, FALSE);
    try {
        AfxHookWindowCreate(this);
        if (CreateDlgIndirect(dialogTemplate, CWnd::FromHandle(owner), instance)) {
            // The flag is gone if the dialog was ended during its creation, for instance from
            // OnInitDialog; the loop is then skipped and the result stands.
            if (m_nFlags & WF_CONTINUEMODAL)
                RunModalLoop(MLF_SHOWONIDLE | ((GetStyle() & DS_NOIDLEMSG) ? MLF_NOIDLEMSG : 0));
            // The dialog is only hidden here and destroyed further down, once the owner can take
            // the activation.
            if (m_hWnd)
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* exception) {
        // The handler owns the caught exception object and has to release it with Delete.
        exception->Delete();
        m_nModalResult = -1;
    }
    // The owner must be enabled before the dialog is destroyed. Windows does not activate a
    // disabled window, so it would otherwise bring some other application's window to the front.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    // Activation is handed over only if the dialog still has it, so a user who has moved to
    // another window is not pulled back.
    if (owner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    DestroyWindow();
    PostModal();
    // Only a handle that LoadModalTemplate loaded by name is released; the one in
    // m_hDialogTemplate was not loaded here.
    if (m_lpszTemplateName)
        FreeResource(templateHandle);
    return m_nModalResult;
}

// The modal loop belongs to the framework, so the result goes to EndModalLoop, while the system's
// EndDialog hides the window. Testing WF_CONTINUEMODAL as well covers a call made before the loop
// has started.
void CDialog::EndDialog(int result) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

// The result goes back to the dialog manager: TRUE lets it put the focus on the first control,
// FALSE means the handler has set the focus itself.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

// Copies the members into the controls. An override that does not call this version has to fill
// the controls itself.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// When a field is refused the dialog stays open, the user having been told by the exchange
// routine.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// Closes without UpdateData(TRUE), so what was typed since the last exchange does not reach the
// members.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Keys and mouse messages for the dialog or its controls go through the dialog manager (Tab,
// Enter, Esc, arrows).
BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd)
        return FALSE;
    const bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                       (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    // Input for windows outside this dialog is left to the caller's other handling.
    if (!input || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
        return FALSE;
    // TRUE means the dialog manager has already processed the message, so it must not be
    // translated or dispatched again.
    return IsDialogMessageW(m_hWnd, msg);
}

// The last argument, TRUE, marks the first one as a window handle. In NextDlgCtrl and PrevDlgCtrl
// it is 0, and the first one gives the direction: 0 forward, 1 back.
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::NextDlgCtrl() const {
    SendMessage(WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    SendMessage(WM_NEXTDLGCTL, 1, 0);
}

void CDialog::SetDefID(UINT id) {
    SendMessage(DM_SETDEFID, id);
}

// The low word is the id and the high word is DC_HASDEFID; the whole value is 0 when there is no
// default button.
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::MapDialogRect(LPRECT rect) const {
    ::MapDialogRect(m_hWnd, rect);
}

// ---- Data exchange ----

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE moves data from the controls to the members, FALSE the other way. A CUserException from
// Fail or PrepareCtrl ends the exchange and becomes FALSE; other exceptions pass through. Fields
// handled before the failure keep their new values, as nothing is rolled back.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (CUserException* exception) {
        exception->Delete();
        return FALSE;
    }
    return TRUE;
}

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

// Remembers the control as the last one used, which is where Fail puts the focus. A DDV_ check
// must therefore directly follow the DDX_ call for its field. A missing control ends the whole
// exchange.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control) {
        trm::LogEvent("afx", "data exchange: no control " + std::to_string(id));
        AfxThrowUserException();
    }
    m_lastControl = control;
    m_lastIsEdit = false;
    return control;
}

// The edit mark is set after PrepareCtrl because that call clears it.
HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND control = PrepareCtrl(id);
    m_lastIsEdit = true;
    return control;
}

// Does not return: the exception carries control back to UpdateData. When saving, the refused
// field first gets the focus, and an edit control has its whole text selected for retyping.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_lastControl) {
        ::SetFocus(m_lastControl);
        if (m_lastIsEdit)
            SendMessageW(m_lastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString TextOf(HWND control) {
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// The box has to come first, since Fail leaves by an exception.
[[noreturn]] void Refuse(CDataExchange* dx, const CString& prompt) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    dx->Fail();
}

// The whole text (blanks around it allowed) as a number of the kind `parse` reads.
template <class Number, class Parse>
bool ReadNumber(const CString& text, Number& value, Parse parse) {
    const std::string narrow = trm::ToUtf8(text.Str());
    const char* begin = narrow.c_str();
    char* end = nullptr;
    // The strto functions set errno on overflow but do not clear it, so an old ERANGE would refuse
    // a good number.
    errno = 0;
    const auto parsed = parse(begin, &end);
    // An end that has not moved means no number was found, as with an empty field. Blanks may
    // follow the number, so "12 " is read as 12 while "12x" is refused.
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return false;
    // A round trip through the member's type finds values that do not fit: 3000000000 as an int
    // becomes -1294967296, which differs from the parsed value. A NaN is refused here too, as it
    // is not equal to itself.
    const auto narrowed = static_cast<Number>(parsed);
    if (static_cast<decltype(parsed)>(narrowed) != parsed)
        return false;  // out of the member's range: refused, the member keeps its value
    value = narrowed;
    return true;
}

// The member is passed as a std::ref, so formatting reads its current value. When saving, `read`
// stores the number itself, and only if the text is valid.
void ExchangeNumberText(CDataExchange* dx, int id, const WCHAR* format, auto value, auto read, const WCHAR* prompt) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format(format, value.get());
        SetWindowTextW(control, text);
        return;
    }
    if (!read(TextOf(control)))
        Refuse(dx, prompt);
}

}  // namespace

// Attaches the object at the first exchange; later UpdateData calls find m_hWnd set and return
// without changing the last control.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(window)) {
        trm::LogEvent("afx", "data exchange: control " + std::to_string(id) + " has an object already");
        AfxThrowUserException();
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetWindowTextW(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    ExchangeNumberText(
        dx, id, u"%d", std::ref(value),
        [&](const CString& text) {
            return ReadNumber(text, value, [](const char* s, char** e) { return std::strtoll(s, e, 10); });
        },
        u"Please enter an integer.");
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    ExchangeNumberText(
        dx, id, u"%u", std::ref(value),
        [&](const CString& text) {
            // strtoull accepts a minus sign and wraps the value: "-18446744073709551615" would
            // come out as 1 and pass the range check. Hence any text with a minus is refused
            // first.
            return text.Find(u'-') < 0 &&
                   ReadNumber(text, value, [](const char* s, char** e) { return std::strtoull(s, e, 10); });
        },
        u"Please enter a positive integer.");
}

// Shows at most 15 significant digits, so 0.30000000000000004 appears as 0.3, and that is what a
// later save reads back.
void DDX_Text(CDataExchange* dx, int id, double& value) {
    ExchangeNumberText(
        dx, id, u"%.15g", std::ref(value),
        [&](const CString& text) {
            return ReadNumber(text, value, [](const char* s, char** e) { return std::strtod(s, e); });
        },
        u"Please enter a number.");
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
        return;
    }
    // The button states are 0 unchecked, 1 checked and 2 indeterminate. Any other value is reset
    // to 0 in the member as well.
    if (value < 0 || value > 2)
        value = 0;
    SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The radio buttons of the group that starts at `id`, up to the next control with WS_GROUP.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    // Stays -1 when no button of the group is checked. In the other direction, a value of -1
    // unchecks them all.
    if (dx->m_bSaveAndValidate)
        value = -1;
    // Counts radio buttons only: in a group of radio, label, radio the last control has index 1.
    int index = 0;
    do {
        const auto style = GetWindowLongPtrW(control, GWL_STYLE);
        const auto kind = style & BS_TYPEMASK;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            if (!dx->m_bSaveAndValidate)
                SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            else if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
            ++index;
        }
        // The next control in z-order, which for a dialog is the template's order. The WS_GROUP
        // test comes at the end of the loop because the first button normally has that style
        // itself.
        control = GetWindow(control, GW_HWNDNEXT);
    } while (control && !(GetWindowLongPtrW(control, GWL_STYLE) & WS_GROUP));
}

// No selection is -1 in both directions: CB_GETCURSEL returns it as CB_ERR, and setting it clears
// the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
    else
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = TextOf(control);
        return;
    }
    // A start index of -1 searches the list from its top. CB_SELECTSTRING takes the first item
    // that begins with the text, ignoring case; if there is none, the text goes into the edit
    // part.
    const WPARAM all = static_cast<WPARAM>(-1);
    if (SendMessageW(control, CB_SELECTSTRING, all, reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        SetWindowTextW(control, value);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0));
    else
        SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// When loading, it limits typing in the last prepared control, so it must follow that field's
// DDX_Text. The limit does not hold for text set by the program, so the length is checked again
// when saving.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (!dx->m_bSaveAndValidate) {
        if (dx->LastControl())
            SendMessageW(dx->LastControl(), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (value.GetLength() <= maxChars)
        return;
    CString prompt;
    prompt.Format(u"Please enter no more than %d characters.", maxChars);
    Refuse(dx, prompt);
}

// Both bounds are allowed values. Only saving checks them, and by then DDX_Text has already stored
// the number, so a refused value remains in the member.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    CString prompt;
    prompt.Format(u"Please enter an integer between %d and %d.", minValue, maxValue);
    Refuse(dx, prompt);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    CString prompt;
    prompt.Format(u"Please enter an integer between %u and %u.", minValue, maxValue);
    Refuse(dx, prompt);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    CString prompt;
    prompt.Format(u"Please enter a number between %.15g and %.15g.", minValue, maxValue);
    Refuse(dx, prompt);
}

// ---- The application ----

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) {
    // Registers the object as its module's application, which is how AfxGetApp finds it; the one
    // constructed last takes the place.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    m_hInstance = state->m_hCurrentInstanceHandle;
}

// Clears a registration only where it still points to this object, so another application object
// registered since is left alone.
CWinApp::~CWinApp() {
    for (AFX_MODULE_STATE* state : {AfxGetModuleState(), AfxGetAppModuleState()}) {
        if (state->m_pCurrentWinApp == this)
            state->m_pCurrentWinApp = nullptr;
    }
}

// Calls nest: after two disables, one enable still leaves the count at 1. Surplus enables are
// ignored and the count does not go below zero.
void CWinApp::EnableModeless(BOOL enable) {
    if (!enable)
        ++m_disableCount;
    else if (m_disableCount > 0)
        --m_disableCount;
}

// The current module's own object comes first; a module without one uses the application's.
CWinApp* AfxGetApp() {
    CWinApp* app = AfxGetModuleState()->m_pCurrentWinApp;
    return app ? app : AfxGetAppModuleState()->m_pCurrentWinApp;
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

namespace {

// The active window is preferred, so a box raised from a dialog belongs to that dialog and not to
// the main window behind it.
HWND MessageBoxOwner() {
    if (HWND active = GetActiveWindow())
        return active;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

const WCHAR* MessageBoxCaption() {
    const CWinApp* app = AfxGetApp();
    return app && !app->m_pszAppName.IsEmpty() ? app->m_pszAppName.GetString() : nullptr;
}

}  // namespace

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    return trm::ShowMessageBox(MessageBoxOwner(), trm::View(text), MessageBoxCaption(), type);
}

// A string that cannot be loaded leaves the text empty, and the box is still shown.
int AfxMessageBox(UINT promptId, UINT type, UINT) {
    CString text;
    text.LoadString(promptId);
    return trm::ShowMessageBox(MessageBoxOwner(), text.Str(), MessageBoxCaption(), type, promptId);
}

// ---- File dialogs ----

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog), m_filter(trm::View(filter)), m_defaultExt(trm::View(defaultExt)) {
    // The system wants the filter as zero-separated pairs of label and pattern, so "Text|*.txt||"
    // has each bar turned into a zero.
    for (WCHAR& c : m_filter) {
        if (c == u'|')
            c = 0;
    }
    if (!m_filter.empty())
        m_filter.append(2, 0);  // a list ended by "||" already ends in zeros; more do no harm
    const std::u16string_view name = trm::View(fileName);
    // A longer name is cut so that the last place in the buffer is not written.
    name.copy(m_file, std::min(name.size(), std::size(m_file) - 1));
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    // The structure keeps pointers into m_filter, m_file and m_defaultExt, so these must stay in
    // place and unchanged until the dialog has closed.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = static_cast<DWORD>(std::size(m_file));
    m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
    m_ofn.Flags = flags | OFN_EXPLORER;
}

// The owner is looked up only now, when the active window is the one the user is working in.
// IDCANCEL also covers a dialog that failed.
INT_PTR CFileDialog::DoModal() {
    if (!m_ofn.hwndOwner)
        m_ofn.hwndOwner = MessageBoxOwner();
    const BOOL chosen = m_open ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return CString(m_file);
}

CString CFileDialog::GetFileName() const {
    const CString path(m_file);
    // ReverseFind gives -1 when there is no slash, so Mid then starts at 0 and returns the whole
    // name. In "C:\a\b.txt" the last slash is at 4 and Mid(5) gives "b.txt".
    const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    return path.Mid(slash + 1);
}

// Only the last dot counts: "a.tar.gz" has the extension "gz" and the title "a.tar". Without a dot
// the extension is empty and the title is the whole name.
CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}
