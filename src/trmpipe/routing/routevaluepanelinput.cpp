// The value panel's input: its messages, the tool bar's commands and tips, the preview timer,
// the owner-drawn menu of dimension edit modes, measuring in the drawing, and the keys the
// wizard's keyboard hook sends.
#include "routevaluepanel.h"

#include <cmath>

#include "route/typedvalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-4;
constexpr UINT kPreviewDelay = 100;
constexpr INT kMenuItemHeight = 20;

bool IsEditingKey(WPARAM key) {
    return (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A) || (key >= 0x60 && key <= 0x6F) ||
           key == VK_BACK || key == VK_RETURN || key == VK_SPACE || key == VK_INSERT || key == VK_DELETE ||
           key == 0xBD;
}

// The text a key typed elsewhere starts the value with.
LPCWSTR KeyText(WPARAM key) {
    static const WCHAR digits[10][2] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    if (key >= 0x30 && key <= 0x39)
        return digits[key - 0x30];
    if (key >= 0x60 && key <= 0x69)
        return digits[key - 0x60];
    return key == 0x6D || key == 0xBD ? u"-" : u"";
}

// The edit mode a code chooses from edit mode `e`, and the mode tried when that is refused;
// -1 for none.
struct CodeModes {
    INT mode;
    INT fallback;
};
CodeModes ModesOfCode(INT code, INT e) {
    switch (code) {
    case 6: return {3, -1};
    case 7: return {4, -1};
    case 8: return {5, -1};
    case 9: return e == 8 || e == 10 ? CodeModes{6, 7} : CodeModes{7, 6};
    case 10: return e == 6 || e == 10 ? CodeModes{8, 9} : CodeModes{9, 8};
    case 11: return {1, -1};
    case 13: return e == 6 || e == 8 ? CodeModes{10, 11} : CodeModes{11, 10};
    case 14: return {2, -1};
    default: return {-1, -1};
    }
}

}  // namespace

INT_PTR CALLBACK ValuePanel::ValuePanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* panel = reinterpret_cast<ValuePanel*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        if (!panel || !panel->command) {
            DestroyWindow(window);
            return FALSE;
        }
        panel->window = window;
        panel->OnInitDialog();
        return FALSE;
    }
    auto* panel = reinterpret_cast<ValuePanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return panel && panel->window == window ? panel->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR ValuePanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return FALSE;
    case WM_NOTIFY: return static_cast<INT_PTR>(OnNotify(reinterpret_cast<NMHDR*>(lParam)));
    case WM_TIMER: OnTimer(wParam); return FALSE;
    case WM_MEASUREITEM:
        if (wParam != 0)
            return FALSE;
        MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != 0)
            return FALSE;
        DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case kTypedKey: OnTypedKey(wParam); return FALSE;
    case kKeyInEdit: OnEditKey(wParam); return FALSE;
    default: return FALSE;
    }
}

void ValuePanel::OnCommand(INT id, INT code) {
    if (id == IDC_VP_EDIT) {
        if (code == EN_CHANGE)
            StartTimer();
        return;
    }
    if (code != 0)
        return;
    switch (id) {
    case kSetValueButton: OnSetValue(); break;
    case kChangeSideButton:
        command->ReverseTypedValue();
        OnTimer(timerId);
        break;
    case kEditModeButton: OnNextEditMode(); break;
    case kLockButton:
        if (Locked())
            OnMeasure();
        break;
    default: break;
    }
}

void ValuePanel::OnSetValue() {
    double value = 0.0;
    const bool typed = TypedValue(value);
    const bool applied = typed && command->ApplyTypedValue(value);
    if (typed)
        CheckToolbarButton(toolbar, kLockButton, false);
    if (!applied)
        ShowHeldValue();
}

// After a refusal, whose message named the refused text, a dimension's panel shows the value the
// route kept, not a text that looks in force; selected, so the next keystroke types over it.
void ValuePanel::ShowHeldValue() {
    TrmStringW held;
    if (!command || !command->EditedValueText(held))
        return;
    CheckToolbarButton(toolbar, kLockButton, false);
    SetText(held);
    // The route shows the kept value already: nothing to preview.
    KillEditTimer(timerId);
    SetFocus(edit);
}

LRESULT ValuePanel::OnNotify(NMHDR* header) {
    if (header->code == TBN_DROPDOWN) {
        if (reinterpret_cast<NMTOOLBARW*>(header)->iItem == kEditModeButton)
            OnModeMenu();
        return TBDDRET_DEFAULT;
    }
    if (header->code != TTN_GETDISPINFOW)
        return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    static TrmStringW tip;
    if (info->hdr.idFrom == kEditModeButton) {
        const INT code = ShownCode();
        tip = code ? captions.Long(code) : TrmStringW();
    } else if (info->hdr.idFrom == kLockButton) {
        const INT editMode = command ? command->Route().GetEditMode() : 0;
        const bool angular = InMode(kModeEditDimensions) && editMode >= 6 && editMode <= 11;
        tip = angular ? captions.measureAngle : captions.measureDistance;
    } else {
        return ResTextHolder::Load(info);
    }
    info->lpszText = const_cast<LPWSTR>(tip.GetString());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Preview timer

void ValuePanel::StartTimer() {
    timerId = SetTimer(window, timerEvent, kPreviewDelay, nullptr);
}

void ValuePanel::KillEditTimer(UINT_PTR id) {
    if (id != timerId)
        return;
    KillTimer(window, timerEvent);
    timerId = 0;
}

void ValuePanel::OnTimer(UINT_PTR id) {
    if (id != timerId || !command)
        return;
    KillEditTimer(id);
    // Nothing can be tried with a text that is no finite number; Set says so.
    WCHAR typed[256] = {};
    GetWindowTextW(edit, typed, 256);
    double value = 0.0;
    if (ReadFiniteNumber(typed, value))
        command->PreviewTypedValue(value);
}

namespace {

// A limit as the message shows it: with six decimals at most, rounded towards what is allowed
// (an upper limit down, a lower one up) so that no refused value looks allowed, without trailing
// zeros.
TrmStringW LimitText(double limit, bool lower) {
    const double scaled = limit * 1e6;
    const double nearest = std::round(scaled);
    const double kept = std::fabs(scaled - nearest) < 1e-3 ? nearest : lower ? std::ceil(scaled) : std::floor(scaled);
    TrmStringW text;
    text.Format(u"%.6lf", kept / 1e6);
    text.TrimRight(u"0");
    text.TrimRight(u".");
    return text;
}

}  // namespace

// A typed text that is no number ("abc", "nan", "1e999"), none of a size the geometry holds or
// none at all is named to the user in the words of every door, and applied nowhere.
bool ValuePanel::TypedValue(double& value) const {
    WCHAR typed[256] = {};
    GetWindowTextW(edit, typed, 256);
    TrmStringW text;
    const INT editMode = command ? command->Route().GetEditMode() : 0;
    const bool angular = InMode(kModeEditDimensions) && editMode >= 6 && editMode <= 11;
    // A length or a radius beyond what the path's geometry can hold is named with the limit, not
    // left to the route's bare refusal.
    if (ReadTypedValue({angular ? TypedQuantity::kAngle : TypedQuantity::kCoordinate}, typed, value, text)) {
        // A segment's own value (no dimension picked) meets the route's least radius or length.
        TmRouteSegment segment;
        const RouteDimensionKey& picked = command ? command->EditState().previousSelection : RouteDimensionKey();
        const bool own = command && InMode(kModeEditDimensions) && (picked.k0 == -1 || picked.k1 == -1) &&
                         command->Route().GetSegment(command->EditState().currentIds[kPreviousSegment], segment);
        const bool radius = own && segment.geometry.AsArc() && (editMode == 1 || editMode == 2);
        const bool line = own && segment.geometry.AsLineSeg() && editMode >= 3 && editMode <= 5;
        const PipelineSettings* settings = command ? &command->Route().GetPipelineSettings() : nullptr;
        double largest = 0.0;
        if (!angular && LargestRadius(largest) && !RadiusFits(value)) {
            text.Format(ResString(IDS_BEND_RADIUS_TOO_LARGE), typed, LimitText(largest, false).GetString());
        } else if (settings && radius && IsLessTol(value, settings->minBendRadius, kTolerance)) {
            text.Format(ResString(IDS_VP_RADIUS_TOO_SMALL), typed, LimitText(settings->minBendRadius, true).GetString());
        } else if (settings && line && IsLessTol(value, settings->minSegmentLength, kTolerance)) {
            text.Format(ResString(IDS_VP_LENGTH_TOO_SHORT), typed,
                         LimitText(settings->minSegmentLength, true).GetString());
        } else {
            return true;
        }
    }
    if (gpTmContext)
        gpTmContext->showMessage(text.GetString());
    return false;
}

// Whether the bend being typed takes the radius, asked as the route's refit asks it.
bool ValuePanel::RadiusFits(double radius) const {
    const INT segmentId = command->EditState().currentIds[kPreviousSegment];
    return command->Route().BendRadiusFits(segmentId, radius);
}

// The largest radius of the bend whose radius is being typed, where its corner limits it.
bool ValuePanel::LargestRadius(double& largest) const {
    if (!command || !InMode(kModeEditDimensions))
        return false;
    const INT segmentId = command->EditState().currentIds[kPreviousSegment];
    return segmentId != -1 && command->Route().LargestBendRadius(segmentId, largest);
}

void ValuePanel::Redraw() {
    command->Redraw(true);
}

// ---------------------------------------------------------------------------------------------
// Edit modes

void ValuePanel::OnNextEditMode() {
    const CompassState& state = command->EditState();
    TmRouteManager& route = command->Route();
    if (state.currentIds[kPreviousSegment] != -1)
        route.BeginSegmentEdit(state.currentIds[kPreviousSegment], true);
    else if (state.previousSelection.k0 != -1)
        route.BeginDimensionEdit(state.previousSelection, true);
    Layout();
    OnTimer(timerId);
    Redraw();
}

void ValuePanel::OnModeMenu() {
    const INT editMode = command->Route().GetEditMode();
    TrmArray<INT> codes;
    if (InMode(kModeBranchSegment) || InMode(kModeSeparateSegment)) {
        codes.Add(12);
    } else if (InMode(kModeEditDimensions) && (editMode == 1 || editMode == 2)) {
        TmRouteSegment arc;
        const INT segmentId = command->EditState().currentIds[kPreviousSegment];
        const TmGeCircArc3d* geometry =
            segmentId != -1 && command->Route().GetSegment(segmentId, arc) ? arc.geometry.AsArc() : nullptr;
        const bool halfTurn = geometry && std::fabs(geometry->endAng() - geometry->startAng() - kPi) <= kTolerance;
        if (!halfTurn)
            codes.Add(11);
        codes.Add(14);
    } else if (InMode(kModeEditDimensions) && editMode >= 3 && editMode <= 5) {
        codes.Add(6), codes.Add(7), codes.Add(8);
    } else if (InMode(kModeEditDimensions) && editMode >= 6 && editMode <= 11) {
        codes.Add(9), codes.Add(10), codes.Add(13);
    }
    if (codes.GetSize() == 0)
        return;
    const HMENU menu = CreatePopupMenu();
    for (INT i = 0; i < codes.GetSize(); ++i)
        AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(codes.GetAt(i)),
                    reinterpret_cast<LPCWSTR>(static_cast<INT_PTR>(codes.GetAt(i))));
    RECT bar, button{};
    GetWindowRect(toolbar, &bar);
    SendMessageW(toolbar, TB_GETRECT, kEditModeButton, reinterpret_cast<LPARAM>(&button));
    const INT x = bar.right - (button.right - button.left) - 1, y = bar.bottom - 4;
    const INT chosen = static_cast<INT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, window, nullptr));
    DestroyMenu(menu);
    if (chosen > 0)
        ChooseCode(chosen);
}

// The chosen code becomes an edit mode of the highlighted segment or dimension; an angular
// choice the route refuses falls back to the other side of its pair.
void ValuePanel::ChooseCode(INT code) {
    TmRouteManager& route = command->Route();
    const CodeModes modes = ModesOfCode(code, route.GetEditMode());
    if (modes.mode < 0)
        return;
    const CompassState& state = command->EditState();
    if (state.currentIds[kPreviousSegment] != -1) {
        route.SetEditMode(modes.mode, state.currentIds[kPreviousSegment]);
    } else if (state.previousSelection.k0 != -1) {
        if (!route.SetDimensionEditMode(modes.mode, state.previousSelection) && modes.fallback >= 0)
            route.SetDimensionEditMode(modes.fallback, state.previousSelection);
    }
    if (route.GetEditMode() == modes.mode)
        Layout();
    StartTimer();
    Redraw();
}

void ValuePanel::MeasureMenuItem(MEASUREITEMSTRUCT* item) {
    const INT code = static_cast<INT>(item->itemData);
    const HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    const TrmStringW& text = captions.Long(code);
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    item->itemHeight = kMenuItemHeight;
    item->itemWidth = static_cast<UINT>(size.cx + 20);
}

void ValuePanel::DrawMenuItem(const DRAWITEMSTRUCT* item) {
    const INT code = static_cast<INT>(item->itemData);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT area = item->rcItem;
    FillRect(item->hDC, &area, menuBrush);
    if (selected) {
        RECT marked = area;
        marked.left += 18;
        FillRect(item->hDC, &marked, highlightBrush);
    }
    ImageList_Draw(imageList, code, item->hDC, area.left + 1, area.top + 1, ILD_TRANSPARENT);
    SetTextColor(item->hDC, selected ? highlightTextColour : menuTextColour);
    SetBkColor(item->hDC, selected ? highlightColour : menuColour);
    RECT text = area;
    text.left += 21;
    const TrmStringW& caption = captions.Long(code);
    DrawTextW(item->hDC, caption.GetString(), caption.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------------------------
// Measuring and keys

void ValuePanel::OnMeasure() {
    const bool angle = command->EditState().previousSelection.k0 != -1;
    const HWND master = command->m_wizard ? command->m_wizard->Window() : nullptr;
    ShowWindow(window, SW_HIDE);
    ShowWindow(master, SW_HIDE);
    double value = 0.0;
    const TrmStringW& prompt = angle ? captions.measureAngle : captions.measureDistance;
    const bool measured = gpTmContext && gpTmContext->measureValue(value, prompt.GetString(),
                                                                   angle ? kTmMeasureAngle : kTmMeasureDistance, -1) == S_OK;
    if (measured) {
        TrmStringW text;
        text.Format(u"%g", angle ? value * 180.0 / kPi : value);
        SetWindowTextW(edit, text.GetString());
        RECT rect;
        GetWindowRect(edit, &rect);
        SetCursorPos(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
        if (InMode(kModeEditDimensions))
            CheckToolbarButton(toolbar, kLockButton, false);
    }
    ShowWindow(window, SW_SHOW);
    ShowWindow(master, SW_SHOW);
    SetFocus(edit);
}

void ValuePanel::OnTypedKey(WPARAM key) {
    if (!IsWindowEnabled(edit))
        return;
    if (!Locked())
        CheckToolbarButton(toolbar, kLockButton, true);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(KeyText(key)));
}

void ValuePanel::OnEditKey(WPARAM key) {
    const bool bothHeld = (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000);
    if (IsEditingKey(key) && !bothHeld && IsWindowEnabled(edit) && !Locked())
        CheckToolbarButton(toolbar, kLockButton, true);
}
