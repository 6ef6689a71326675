// The route wizard's master window: opening and closing, its tool bars and size grip, the step
// changes with the piping command's checks, help, and the keyboard hook that routes keys typed
// while the host keeps the focus.
#include "routewiz.h"

#include <algorithm>

#include "resource.h"
#include "routedlgtools.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/notificator.h"
#include "tmtyp/settings.h"
#include "utb/dlgcenter.h"
#include "utb/services.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/module.h"
#include "trmwinui.h"

// The RouteWizard constructor fills the two margins; the minimum sizes and the preview size come
// from OnInitDialog. The 200 holds only until then, when the preview takes the master's minimum
// height.
INT gWizardMargin = 0;
INT gWizardWideMargin = 0;
INT gWizardMinWidth = 0;
INT gWizardMinHeight = 0;
INT gWizardPreviewSize = 200;

namespace {

// A mask over the top six bits of the route header's state; a single one of them, 0x04000000 for
// instance, is enough to bring up the warning button.
constexpr UINT kProblemBits = 0xFC000000;
constexpr INT kMasterIcon = 101;
constexpr INT kHelpCommand = 57670;
constexpr INT kTraceKind = 0x8040002;
constexpr INT kNotifyLevel = 1;
constexpr LPCWSTR kPlacementKey = u"RouteWizardDialog";
constexpr LPCWSTR kScriptGroup = u"Main";

// Piping modes the fixed steps set on entry.
constexpr INT kModeFittingTypesStep = 1;
constexpr INT kModePipelineSettingsStep = 2;


// A null help means the step has no topic, and ShowHelp then does nothing.
struct StepInfo {
    UINT caption;
    LPCWSTR help;
};
// Indexed directly by m_step, so the rows must stay in the order of the step constants and of the
// page list in PageWindow.
constexpr StepInfo kSteps[kStepCount] = {
    {IDS_RW_CAPTION_TYPES, nullptr},
    {IDS_RW_CAPTION_SETTINGS, u"TRM_HELP_ROUTE_MASTER_DLG_PAGE_1"},
    {IDS_RW_CAPTION_ROUTING, u"TRM_HELP_ROUTE_MASTER_DLG_PAGE_2"},
    {IDS_RW_CAPTION_ARMATURE, u"TRM_HELP_ROUTE_MASTER_DLG_PAGE_3"},
    {IDS_RW_CAPTION_PLACE, u"TRM_HELP_ROUTE_MASTER_DLG_PAGE_4"},
};

// GetModuleHandleW takes no reference on the DLL, so the handle must not be freed.
HINSTANCE PipeModule() {
    return GetModuleHandleW(u"TrmPipe.dll");
}

// The caller owns the returned section and calls Release on it; without a host context there is
// none, and the placement is neither restored nor saved.
ITmSettingsSection* PipeSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"TRM_TRMPipe") : nullptr;
}

// The top left corner of a control in its dialog's client coordinates.
POINT ControlCorner(HWND dialog, INT id) {
    // Zeroed because GetWindowRect leaves it untouched when the dialog has no such control; the
    // result is then the screen origin in client coordinates.
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    return corner;
}

}  // namespace

RouteWizard::RouteWizard() {
    // With a dialog frame of 3 pixels the margins are 6 and 12. OnInitDialog and CreatePages both
    // use the first, so it has to be set before the window opens.
    gWizardMargin = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    gWizardWideMargin = 4 * GetSystemMetrics(SM_CXDLGFRAME);
}

RouteWizard::~RouteWizard() {
    // DestroyWindow runs OnDestroy before it returns, and that calls into the command; a wizard
    // destroyed with its window open therefore needs its command still alive.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

INT ShowRouteWizard(RouteWizard& wizard, trmCmdPiping* command, HWND owner, INT firstStep) {
    if (!command)
        return -1;
    // Everything the dialog reads is set before CreateDialogParamW, because WM_INITDIALOG arrives
    // inside that call and OnInitDialog already shows the first step.
    wizard.m_fittingCodesEnabled = TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0) != 0;
    wizard.m_step = firstStep;
    // Equal steps mark the first showing: RefreshView redraws the route when both are the same,
    // whichever step the wizard opens on.
    wizard.m_previousStep = firstStep;
    wizard.m_routingMode = 0;
    wizard.m_command = command;
    // Keeps RestoreVisibility from showing the half-built window while OnInitDialog goes through
    // ShowStep.
    wizard.m_shown = false;
    CreateDialogParamW(PipeModule(), MAKEINTRESOURCEW(IDD_ROUTE_WIZARD), owner, RouteWizard::MasterProc,
                       reinterpret_cast<LPARAM>(&wizard));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// IPipingWizard

bool RouteWizard::IsVisible() {
    return IsWindow(m_window) && IsWindowVisible(m_window);
}

void RouteWizard::Show(INT step) {
    // An open wizard keeps its step; the argument counts only when the window has to be created
    // again, with the command of the last opening.
    if (!IsWindow(m_window))
        ShowRouteWizard(*this, m_command, gpTmContext ? gpTmContext->getMainWindow() : nullptr, step);
}

void RouteWizard::Destroy() {
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

void RouteWizard::RefreshHistoryButtons(bool canUndo, bool canRedo) {
    EnableToolbarButton(m_designPage.toolsBar, ID_RW_UNDO, canUndo);
    EnableToolbarButton(m_designPage.toolsBar, ID_RW_REDO, canRedo);
}

// The command switched modes or replayed an edit step: the routing page follows; a mode the
// command asks for but is not in yet goes through the page's own switch.
void RouteWizard::RefreshRoutingPage(INT mode) {
    if (!IsWindow(m_designPage.window))
        return;
    if (m_command->EditState().mode != mode)
        m_designPage.SetMode(mode);
    else
        m_designPage.ApplyMode(mode);
    m_designPage.SyncWithEditState();
}

bool RouteWizard::LockedText(INT lockButton, TrmStringW& text) {
    if (lockButton == ValuePanel::kLockButton)
        return m_panel.LockedText(text);
    return m_designPage.LockedText(lockButton, text);
}

void RouteWizard::ShowTrackedValues(const TmGeVector3d& coordinates, double distance, double angle) {
    if (!m_designPage.window)
        return;
    m_designPage.ShowCoordinates(coordinates.x, coordinates.y, coordinates.z);
    m_designPage.ShowPolarValues(distance, angle);
}

// The command's view of the plane (1061-1063) and axis (1064-1066) buttons.
static HWND ToolBarOf(const DesignPage& page, INT id) {
    // Id 1062 gives the plane bar and 1065 the direction bar; an id outside the plane range falls
    // to the direction bar as well.
    return id >= ID_PC_PLANE_XY && id <= ID_PC_PLANE_YZ ? page.planeBar : page.directionBar;
}

bool RouteWizard::ToolEnabled(INT id) {
    return IsToolbarButtonEnabled(ToolBarOf(m_designPage, id), id);
}

bool RouteWizard::ToolPressed(INT id) {
    return IsToolbarButtonChecked(ToolBarOf(m_designPage, id), id);
}

bool RouteWizard::ToolsGrouped(INT firstId) {
    // The whole style is compared, so a button carrying further style bits besides check and group
    // does not count as grouped.
    return GetToolbarButtonStyle(ToolBarOf(m_designPage, firstId), firstId) == TBSTYLE_CHECKGROUP;
}

void RouteWizard::PressTool(INT id, bool pressed) {
    CheckToolbarButton(ToolBarOf(m_designPage, id), id, pressed);
}

void RouteWizard::RunTool(INT id) {
    // Sent, not posted, so the page has handled the tool by the time this returns. The zero high
    // word makes it look like an ordinary click.
    SendMessageW(m_designPage.window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void RouteWizard::HideValuePanel() {
    if (IsWindow(m_valuePanel))
        m_panel.Show(false);
}

// A tracked value: the panel shows it, and opens beside the cursor when it was hidden.
bool RouteWizard::ShowValueText(const TrmStringW& text) {
    if (!IsWindow(m_valuePanel))
        return false;
    m_panel.SetText(text);
    // A panel already on screen only gets the new text; Show is called just for a hidden one, so a
    // tracked value does not keep reopening it.
    return IsWindowVisible(m_valuePanel) || m_panel.Show(true);
}

bool RouteWizard::ShowValueOfPick(const TrmStringW& text) {
    // Unlike ShowValueText this calls Show even for a visible panel, and sets the text only once
    // that has succeeded.
    if (!IsWindow(m_valuePanel) || !m_panel.Show(true))
        return false;
    m_panel.SetText(text);
    return true;
}

void RouteWizard::ReloadFittingChoices(bool all) {
    if (all)
        m_armaturePage.Reload();
    else
        m_armaturePage.RefreshParameters();
}

bool RouteWizard::ChoosePointFittingKey(INT pointId, INT& code, double& key) {
    return m_manualPage.ChooseFittingAtPoint(pointId, code, key);
}

void RouteWizard::EndFittingSelection(bool selected) {
    // The page goes back to its placing mode first, and its buttons are then set for the outcome
    // of the selection.
    m_manualPage.SetMode(kModePlaceFittingsStep);
    m_manualPage.UpdateButtons(selected);
}

PipelineSettings* RouteWizard::PipelineEntry(trmCmdPiping& command, INT index) {
    TrmArray<PipelineSettings>& types = command.m_pipelineTypes;
    // The pointer leads into the command's own array, so a change made through it changes the
    // command's entry. An index out of range gives null.
    return index >= 0 && index < types.GetSize() ? &types.ElementAt(index) : nullptr;
}

HWND RouteWizard::PageWindow(INT step) const {
    // The array position is the step number. Pages closed by OnDestroy have a null window, so
    // callers must expect null for a valid step too.
    const RouteWizardPage* pages[kStepCount] = {&m_typesPage, &m_settingsPage, &m_designPage, &m_armaturePage,
                                                &m_manualPage};
    return step >= 0 && step < kStepCount ? pages[step]->window : nullptr;
}

bool RouteWizard::IsPageWindow(HWND window) const {
    // The null test matters: closed pages have null windows, and a null argument would otherwise
    // match one of them.
    for (INT step = 0; step < kStepCount; ++step)
        if (window && PageWindow(step) == window)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Messages

INT_PTR CALLBACK RouteWizard::MasterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* wizard = reinterpret_cast<RouteWizard*>(lParam);
        // Later messages find the wizard through this value. Those sent before WM_INITDIALOG, such
        // as WM_SETFONT, find zero and are left to the dialog manager.
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        if (!wizard || !wizard->m_command) {
            DestroyWindow(window);
            return FALSE;
        }
        wizard->m_window = window;
        wizard->OnInitDialog();
        // FALSE tells the dialog manager not to set the default focus, since ShowStep has already
        // placed it.
        return FALSE;
    }
    auto* wizard = reinterpret_cast<RouteWizard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return wizard ? wizard->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR RouteWizard::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_CLOSE: DestroyWindow(m_window); return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Stops the user from dragging the window smaller than the size taken from the template,
        // which the fixed-size pages need.
        info->ptMinTrackSize = {m_minWidth, m_minHeight};
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Tool tip texts are loaded from the resources only when a tip is about to appear.
        if (header->code == TTN_GETDISPINFOW)
            ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return TRUE;
    }
    case WM_HELP: ShowHelp(); return TRUE;
    case WM_MOVE: FollowWithPreview(); return TRUE;
    case WM_COMMAND:
        // Menu picks and button clicks have a zero high word; accelerators and other control
        // notifications do not, and are dropped here while still reported as handled.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return TRUE;
    case kRelayout: Relayout(); return TRUE;
    default: return FALSE;
    }
}

void RouteWizard::OnCommand(INT id) {
    switch (id) {
    case ID_RW_NEXT: GoNext(); break;
    case ID_RW_BACK: GoBack(); break;
    case ID_RW_OK:
        // OK goes through only when the command does not refuse the route. Neither OK nor Cancel
        // destroys the window here; both just tell the command.
        if (!m_command->RefusesRouteOfNoLine())
            m_command->FinishEditing();
        break;
    case ID_RW_CANCEL: m_command->CancelEditing(); break;
    case ID_RW_WARNING: m_command->ReportBuildProblems(); break;
    case kHelpCommand: ShowHelp(); break;
    default: break;
    }
}

void RouteWizard::ShowHelp() {
    if (kSteps[m_step].help && gpTmContext)
        gpTmContext->showHelp(kSteps[m_step].help, m_window);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

// A placement stored by an earlier, narrower wizard would cut its pages, which keep their size.
void RouteWizard::KeepMinimumSize() {
    RECT rect;
    GetWindowRect(m_window, &rect);
    // With a minimum of 520 by 400, a restored size of 450 by 600 becomes 520 by 600: each side is
    // raised on its own, and the position stays.
    const INT width = std::max<INT>(rect.right - rect.left, m_minWidth);
    const INT height = std::max<INT>(rect.bottom - rect.top, m_minHeight);
    if (width != rect.right - rect.left || height != rect.bottom - rect.top)
        SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void RouteWizard::OnInitDialog() {
    // Pairs with the removal at the start of OnDestroy.
    InstallWizardKeyboardHook(this);
    RECT rect;
    GetWindowRect(m_window, &rect);
    // The minimum is the template's outer size less one margin: 526 pixels with a margin of 6 give
    // 520. The window is shrunk to it before the size grip is placed from the client area.
    m_minWidth = rect.right - rect.left - gWizardMargin;
    m_minHeight = rect.bottom - rect.top - gWizardMargin;
    SetWindowPos(m_window, nullptr, 0, 0, m_minWidth, m_minHeight, SWP_NOMOVE | SWP_NOZORDER);
    gWizardMinWidth = m_minWidth;
    gWizardMinHeight = m_minHeight;
    gWizardPreviewSize = m_minHeight;
    CreateSizeGrip();
    CreateToolbars();
    CreatePages();
    ShowValuePanel(m_panel, m_command, gpTmContext ? gpTmContext->getMainWindow() : nullptr);
    m_valuePanel = m_panel.window;
    TrmStringW caption;
    LoadResString(caption, IDS_RW_MASTER_CAPTION);
    SetWindowTextW(m_window, caption.GetString());
    if (gpTmContext)
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpTmContext->getIcon(kMasterIcon)));
    // Restoring comes after the minimum is known, so that KeepMinimumSize can correct a stored
    // size that is too small.
    if (ITmSettingsSection* section = PipeSection()) {
        section->restoreWindowPlacement(kPlacementKey, m_window);
        section->Release();
    }
    KeepMinimumSize();
    // All pages share one control id. HostCurrentPage keeps only the current page under the
    // master, so looking up IDC_RW_PAGE there finds the page being shown.
    for (INT step = 0; step < kStepCount; ++step)
        SetDlgCtrlID(PageWindow(step), IDC_RW_PAGE);
    ShowStep();
    // With no page found under the master the window becomes fixed in size: the grip is hidden,
    // and the sizing frame and maximize box are taken off.
    if (GetDlgItem(m_window, IDC_RW_PAGE)) {
        gpSmartDlgCenter->activateDialog(m_window, IDD_ROUTE_WIZARD, 1, kScriptGroup, 1, 1, 0);
    } else {
        ShowWindow(m_sizeGrip, SW_HIDE);
        SetWindowLongW(m_window, GWL_STYLE, GetWindowLongW(m_window, GWL_STYLE) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    }
    ShowWarningButton();
    m_command->ReportBuildProblems();
    // The restored placement may have changed the client area since the grip and the bars were
    // created.
    Relayout();
    ShowWindow(m_window, SW_SHOW);
    // Set last; from here on RestoreVisibility may bring the window back.
    m_shown = true;
}

void RouteWizard::CreateSizeGrip() {
    const INT size = GetSystemMetrics(SM_CXHSCROLL);
    RECT client;
    GetClientRect(m_window, &client);
    // A square in the bottom right corner: a client area of 500 by 400 with a size of 17 puts it
    // at 483, 383. Relayout repeats this sum after a size change.
    m_sizeGrip = CreateWindowExW(0, u"SCROLLBAR", nullptr,
                                 WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                                 client.right - size, client.bottom - size, size, size, m_window, nullptr,
                                 PipeModule(), nullptr);
}

void RouteWizard::CreateToolbars() {
    // The warning button starts hidden, and ShowWarningButton reveals it when the route has
    // problems.
    const TBBUTTON help[] = {ToolbarButton(0, kHelpCommand), ToolbarButton(1, ID_RW_WARNING, TBSTATE_ENABLED | TBSTATE_HIDDEN)};
    const TBBUTTON navigation[] = {ToolbarButton(0, ID_RW_BACK), ToolbarButton(1, ID_RW_NEXT), ToolbarButton(2, ID_RW_OK),
                                   ToolbarButton(3, ID_RW_CANCEL)};
    // A toolbar does not free an image list given to it, so both lists are kept in members and
    // destroyed in OnDestroy.
    m_helpImages = LoadToolbarImages(IDB_RW_HELP, 16, 16);
    m_helpBar = CreateDialogToolbar(m_window, help, 2, IDC_RW_HELPBAR, m_helpImages, nullptr);
    m_navigationImages = LoadToolbarImages(IDB_RW_NAVIGATION, 32, 16);
    m_navigationBar = CreateDialogToolbar(m_window, navigation, 4, IDC_RW_NAVBAR, m_navigationImages, nullptr);
}

void RouteWizard::CreatePages() {
    ShowFittingTypesPage(m_typesPage, m_command, m_window);
    ShowPipelineTypePage(m_settingsPage, m_command, m_window);
    ShowDesignPage(m_designPage, m_command, m_window);
    ShowArmaturePage(m_armaturePage, m_command, m_window);
    ShowManualControlPage(m_manualPage, m_command, m_window);
    // The pages keep their own size and are placed one margin inside the page area. They stay
    // hidden until HostCurrentPage shows one.
    const POINT corner = ControlCorner(m_window, IDC_RW_PAGE_AREA);
    for (INT step = 0; step < kStepCount; ++step)
        SetWindowPos(PageWindow(step), nullptr, corner.x + gWizardMargin, corner.y + gWizardMargin, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
}

void RouteWizard::Relayout() {
    const INT size = GetSystemMetrics(SM_CXHSCROLL);
    // Only positions are set below; the grip and the bars keep their sizes and stacking order.
    RECT client;
    GetClientRect(m_window, &client);
    SetWindowPos(m_sizeGrip, nullptr, client.right - size, client.bottom - size, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const POINT help = ControlCorner(m_window, IDC_RW_HELPBAR);
    SetWindowPos(m_helpBar, nullptr, help.x, help.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const POINT navigation = ControlCorner(m_window, IDC_RW_NAVBAR);
    SetWindowPos(m_navigationBar, nullptr, navigation.x, navigation.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The armature preview stays beside the master window: on the right while it fits there and
// was not on the left, else on the left, never off the work area's left edge.
void RouteWizard::FollowWithPreview() {
    const HWND preview = m_armaturePage.preview.window;
    if (!IsWindow(preview) || !IsWindowVisible(preview))
        return;
    RECT master, shown, work{};
    GetWindowRect(m_window, &master);
    GetWindowRect(preview, &shown);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Take a preview 200 wide and a work area of 1920 from zero. A master from 100 to 700 puts it
    // at 700, as the left side would be -100. A master from 100 to 1800 leaves no room on the
    // right, so it goes to 0.
    const INT width = shown.right - shown.left;
    const INT left = master.left - width, right = master.right;
    INT x = left < 0 ? 0 : left;
    if (right + width <= work.right - work.left)
        x = shown.left > master.right || left < 0 ? right : left;
    // Not activating the preview leaves the focus where it is while the master window is dragged.
    SetWindowPos(preview, nullptr, x, master.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RouteWizard::OnDestroy() {
    // Goes first, so that no key is routed to a wizard whose pages are being destroyed.
    RemoveWizardKeyboardHook();
    DestroyWindow(m_valuePanel);
    m_valuePanel = nullptr;
    // The placement has to be read while the master window still exists.
    if (ITmSettingsSection* section = PipeSection()) {
        section->saveWindowPlacement(kPlacementKey, m_window);
        section->Release();
    }
    // Elements added on the settings page last only if a commit was requested. They are dropped
    // before the page's window goes.
    if (m_command && !m_command->CommitRequested())
        m_settingsPage.DropAddedElements();
    // The pages need destroying by hand: HostCurrentPage moves the hidden ones under the host's
    // main window, so they would outlive the master.
    for (INT step = 0; step < kStepCount; ++step)
        DestroyWindow(PageWindow(step));
    m_typesPage.window = m_settingsPage.window = m_designPage.window = nullptr;
    m_armaturePage.window = m_manualPage.window = nullptr;
    // The list is detached first, so the bar never refers to destroyed images.
    SendMessageW(m_navigationBar, TB_SETIMAGELIST, 0, 0);
    ImageList_Destroy(m_navigationImages);
    DestroyWindow(m_navigationBar);
    SendMessageW(m_helpBar, TB_SETIMAGELIST, 0, 0);
    ImageList_Destroy(m_helpImages);
    DestroyWindow(m_helpBar);
    DestroyWindow(m_sizeGrip);
    m_navigationImages = m_helpImages = nullptr;
    m_navigationBar = m_helpBar = m_sizeGrip = nullptr;
    // Cleared before the command is told, so that a call back into Destroy or IsVisible finds no
    // window and does not start a second destruction.
    m_window = nullptr;
    if (m_command)
        m_command->CancelEditing();
}

// ---------------------------------------------------------------------------------------------
// Steps

bool RouteWizard::ShowWarningButton() {
    const bool problems = (m_command->Route().GetHeader().state & kProblemBits) != 0;
    ShowToolbarButton(m_helpBar, ID_RW_WARNING, problems);
    return problems;
}

INT RouteWizard::GoNext() {
    if (m_step >= kStepPlaceFittings)
        return -1;
    return ChangeStep(m_step + 1) ? 0 : -1;
}

INT RouteWizard::GoBack() {
    // Without fitting codes the pipeline settings are the first step, and there is nothing to go
    // back to.
    if (m_step == kStepFittingTypes || (m_step == kStepPipelineSettings && !FittingCodesEnabled()))
        return -1;
    return ChangeStep(m_step - 1) ? 0 : -1;
}

// The step changes only once the new page could be shown; a refused page leaves the wizard on
// the step it shows, so that what finishing stores is the page the user saw.
bool RouteWizard::ChangeStep(INT target) {
    if (!CanChangeStep(m_step, target))
        return false;
    const INT step = m_step, previous = m_previousStep;
    // Read before ShowStep, because entering the next step switches the command to another mode.
    // EnterStep picks this one up when the user returns.
    if (m_step == kStepRouting)
        m_routingMode = m_command->EditState().mode;
    // Both steps are set before the page is shown, since ShowStep uses the pair to decide what to
    // clean up and redraw.
    m_previousStep = m_step;
    m_step = target;
    if (ShowStep() == 0)
        return true;
    m_step = step;
    m_previousStep = previous;
    return false;
}

bool RouteWizard::CanChangeStep(INT from, INT to) {
    // Only these four moves do any work. Others, such as going back from routing to the settings,
    // are agreed to at once, and UpdateChangedParts has no say in the result.
    bool agreed = true;
    if (from == kStepPlaceFittings && to == kStepArmature)
        m_command->UpdateChangedParts();
    else if (from == kStepPipelineSettings && to == kStepRouting)
        agreed = m_command->ApplySettingChanges();
    else if (from == kStepRouting && to == kStepArmature)
        agreed = m_command->RebuildChangedRoute(true);
    else if (from == kStepArmature && to == kStepPlaceFittings)
        agreed = m_command->ClearFittingKeyChange();
    // Refreshed after a refusal too, as the checks above may have changed the route's state.
    ShowWarningButton();
    return agreed;
}

INT RouteWizard::ShowStep() {
    trmCmdPiping& command = *m_command;
    const bool stored = !command.Route().GetHeader().objectId.IsNull();
    // The last two steps need a stored sketch. A null object id means there is none yet, and if
    // the commit returns anything but S_OK the wizard shows the routing step instead and still
    // reports success.
    if (!stored && (m_step == kStepArmature || m_step == kStepPlaceFittings) && command.CommitToSketch() != S_OK)
        m_step = kStepRouting;
    // Kind 0 is taken as no snapshot yet; it is saved before the step can change any settings.
    if (command.m_snapshot.kind == 0)
        command.SaveSettingsSnapshot();
    // Comes before HostCurrentPage, so a step that cannot be entered leaves the old page on screen
    // for ChangeStep to fall back to.
    if (!EnterStep(m_step))
        return -1;
    ShowWarningButton();
    HostCurrentPage();
    if (m_previousStep == kStepRouting)
        LeaveRoutingStep();
    RefreshView();
    RestoreVisibility();
    ShowTitle();
    SetFocus(m_window);
    command.Interrupt();
    return 0;
}

void RouteWizard::EnableNavigation(bool back, bool next) {
    EnableToolbarButton(m_navigationBar, ID_RW_BACK, back);
    EnableToolbarButton(m_navigationBar, ID_RW_NEXT, next);
}

// What a step sets on entry; false when the step cannot be shown.
bool RouteWizard::EnterStep(INT step) {
    trmCmdPiping& command = *m_command;
    switch (step) {
    case kStepFittingTypes:
        EnableNavigation(false, true);
        command.SwitchMode(kModeFittingTypesStep);
        return true;
    case kStepPipelineSettings:
        // Taken anew on each entry, even when ShowStep has just saved one.
        command.SaveSettingsSnapshot();
        EnableNavigation(FittingCodesEnabled(), true);
        command.SwitchMode(kModePipelineSettingsStep);
        RestoreFittingParts();
        return true;
    case kStepRouting: {
        EnableNavigation(true, true);
        // Back from another step the page keeps the mode chosen on it, so that a pick goes on
        // as it went; the bend radius follows a least radius raised meanwhile.
        const INT kept = m_routingMode;
        // Decides the mode only when no lasting mode was kept: an empty route, or a request of
        // kind 2, starts in serial building, others in idle.
        const bool building = command.Route().IsEmpty() || command.Request().kind == 2;
        if (kept > kModeIdle && !IsTemporaryMode(kept))
            m_designPage.SetMode(kept);
        else
            m_designPage.SetMode(building ? kModeSerialBuilding : kModeIdle);
        m_designPage.FollowMinBendRadius();
        TmRouteManager& route = command.Route();
        // Suppressed fittings do not block the step; the user is only notified.
        if ((route.HasReferences() || route.HasLinks()) && route.GetReferences().fittingsSuppressed) {
            TrmStringW text;
            LoadResString(text, IDS_RW_UNSUPPRESS_FIRST);
            command.Notify(text, kNotifyLevel, 0);
        }
        return true;
    }
    case kStepArmature: return EnterArmatureStep();
    case kStepPlaceFittings: EnterPlaceFittingsStep(); return true;
    default: return false;
    }
}

bool RouteWizard::EnterArmatureStep() {
    trmCmdPiping& command = *m_command;
    m_armaturePage.typeIndex = command.PipelineTypeIndex(command.Route().GetPipelineSettings().kind);
    // A pipeline kind the command does not list refuses the step before the buttons or the mode
    // have been touched.
    if (m_armaturePage.typeIndex < 0)
        return false;
    // The page lists the fittings of the pipeline kind and size chosen since it was last shown;
    // with a required category left without a part there is no going on.
    EnableNavigation(true, command.UpdateFittingParameters());
    command.SwitchMode(kModeArmatureStep);
    RestoreFittingParts();
    return true;
}

void RouteWizard::EnterPlaceFittingsStep() {
    trmCmdPiping& command = *m_command;
    command.UpdateFittingParameters();
    command.CheckThroughPassFittings();
    EnableNavigation(true, false);
    m_manualPage.SetMode(kModePlaceFittingsStep);
    m_manualPage.UpdateWeldButtons();
    const trmWorkID& sketch = command.Route().GetHeader().objectId;
    // The flag follows the sketch as it is on entry. With no gate or no stored sketch it keeps its
    // earlier value.
    if (command.m_sketchGate && !sketch.IsNull())
        command.m_suppressedAtStart = command.m_sketchGate->getFittingsSuppressed(sketch) ? 1 : 0;
    if (command.m_suppressedAtStart && gpTmContext) {
        TrmStringW text;
        LoadResString(text, IDS_RW_UNCHECK_SUPPRESS);
        gpTmContext->showMessage(text.GetString());
    }
    // Comes last, since the flag may just have been read from the sketch.
    m_manualPage.ApplySuppressState();
}

// Parts switched off for an earlier step come back when the route does not suppress them.
void RouteWizard::RestoreFittingParts() {
    trmCmdPiping& command = *m_command;
    // Nothing to do when the parts are already active, when the route suppresses them, or when
    // there is no fittings service.
    if (command.m_partsActive || command.Route().GetReferences().fittingsSuppressed || !PipingFittings())
        return;
    PipingFittings()->SetRoutePartsState(command, 1);
}

void RouteWizard::HostCurrentPage() {
    const HWND host = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    // All pages are first hidden and handed to the host, the current one included; it alone then
    // comes back under the master.
    for (INT step = 0; step < kStepCount; ++step) {
        ShowWindow(PageWindow(step), SW_HIDE);
        SetParent(PageWindow(step), host);
    }
    SetParent(PageWindow(m_step), m_window);
    ShowWindow(PageWindow(m_step), SW_SHOW);
    // The shared page id now stands for another window, so the script group is bound again.
    if (GetDlgItem(m_window, IDC_RW_PAGE))
        gpSmartDlgCenter->bindScriptGroup(m_window, IDD_ROUTE_WIZARD, 1, 1, 1, kScriptGroup, 0, 1, 1, 0);
}

// Leaving the routing step takes the all-frames and all-dimensions views and the value panel
// away with it.
void RouteWizard::LeaveRoutingStep() {
    trmCmdPiping& command = *m_command;
    CompassState& state = command.EditState();
    // The option, its button and the drawing are reset together; otherwise the button would still
    // look pressed when the user returns.
    if (state.options[kShowAllUcs]) {
        state.options[kShowAllUcs] = 0;
        CheckToolbarButton(m_designPage.toolsBar, ID_RW_SHOW_ALL_UCS, false);
        command.Route().ShowPointAxes(false, false);
    }
    if (state.options[kShowAllDimensions]) {
        state.options[kShowAllDimensions] = 0;
        CheckToolbarButton(m_designPage.toolsBar, ID_RW_SHOW_ALL_DIMENSIONS, false);
        command.Route().ShowAnnotations(false, false);
    }
    HideValuePanel();
}

void RouteWizard::RefreshView() {
    trmCmdPiping& command = *m_command;
    // Going from routing to armature passes this test through the previous step. Going back from
    // placing fittings to armature does not, and gets only the marker refresh below.
    if (m_step == kStepRouting || m_previousStep == kStepRouting || m_step == m_previousStep) {
        command.ApplyModeVisibility();
        command.Redraw(true);
    }
    if (m_previousStep == kStepPlaceFittings) {
        command.Route().RefreshPointMarkers(false, false, 1);
        command.Redraw(true);
    }
}

// A host that hid or disabled the window in between gets it back.
void RouteWizard::RestoreVisibility() {
    // Nothing to do before the first showing, or while the window is both visible and enabled.
    if (!m_shown || (IsWindowVisible(m_window) && IsWindowEnabled(m_window)))
        return;
    TrmTraceW(u"Restore MasterDialog visibility...", kTraceKind, kTrmColourSelfInsert, __FILE__, __LINE__);
    ShowWindow(m_window, SW_SHOW);
    EnableWindow(m_window, TRUE);
}

void RouteWizard::ShowTitle() {
    TrmStringW pattern, caption, title;
    LoadResString(pattern, IDS_RW_STEP_TITLE);
    LoadResString(caption, kSteps[m_step].caption);
    // Steps count from zero, so the total shown is the last step's number: with five steps, the
    // step at index 2 is given as 2 and 4.
    title.Format(pattern.GetString(), m_step, kStepCount - 1);
    title += caption.GetString();
    SetDlgItemTextW(m_window, IDC_RW_TITLE, title.GetString());
}
