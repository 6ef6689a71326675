// The routing page's input: base plane and axis buttons, orthogonal or polar values, the
// bending radius, Enter, the measure buttons that also lock a typed value, the keys the
// wizard's hook sends, the tracked values shown, and the colours of the value edits.
#include "routepagedesign.h"

#include <algorithm>
#include <cmath>

#include "route/typedvalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "tmtyp/context.h"
#include "utb/trmstring.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"

namespace {

// Slack for comparing radii. ReadRadius lowers the least bend radius by it, ShowBendRadius lets a
// radius fall short by it, and OnBendingCheck takes a least radius no greater than this as no
// bending.
constexpr double kTolerance = 1e-4;
constexpr double kPi = 3.14159265358979323846;
// The order decides which edit OnTypedKey fills first. The radius button is left out, so
// LockOfEdit gives 0 for the radius edit and OnKeyInEdit sets no lock there.
constexpr INT kLockButtons[5] = {IDC_RW_MEASURE_X, IDC_RW_MEASURE_Y, IDC_RW_MEASURE_Z, IDC_RW_MEASURE_DISTANCE,
                                 IDC_RW_MEASURE_ANGLE};

TrmStringW Fixed(double value) {
    TrmStringW text;
    text.Format(u"%.3lf", value);
    return text;
}

// Picks the keys that count as editing a value, by virtual key code: main-row digits, letters,
// then the numeric pad with its operators. Arrows and Tab fall outside, so walking through the
// edits sets no lock.
bool IsEditingKey(WPARAM key) {
    return (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A) || (key >= 0x60 && key <= 0x6F) ||
           key == VK_BACK || key == VK_RETURN || key == VK_SPACE || key == VK_INSERT || key == VK_DELETE;
}

// The text a typed key starts a value with.
LPCWSTR KeyText(WPARAM key) {
    static const WCHAR digits[10][2] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    if (key >= 0x30 && key <= 0x39)
        return digits[key - 0x30];
    // The numeric pad gives the same text as the main row: 0x67 - 0x60 = 7 gives "7".
    if (key >= 0x60 && key <= 0x69)
        return digits[key - 0x60];
    return key == 0x6D || key == 0xBD ? u"-" : u"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Control helpers

void DesignPage::Enable(HWND control, bool enable) {
    EnableWindow(control, enable ? TRUE : FALSE);
}

void DesignPage::EnableItem(INT id, bool enable) {
    Enable(GetDlgItem(window, id), enable);
}

void DesignPage::CheckItem(INT id, bool check) {
    CheckDlgButton(window, id, check ? BST_CHECKED : BST_UNCHECKED);
}

bool DesignPage::ItemChecked(INT id) const {
    return IsDlgButtonChecked(window, id) == BST_CHECKED;
}

void DesignPage::EnableAxisButtons(bool x, bool y, bool z) {
    EnableToolbarButton(directionBar, ID_PC_AXIS_X, x);
    EnableToolbarButton(directionBar, ID_PC_AXIS_Y, y);
    EnableToolbarButton(directionBar, ID_PC_AXIS_Z, z);
}

void DesignPage::CheckAxisButtons(bool x, bool y, bool z) {
    CheckToolbarButton(directionBar, ID_PC_AXIS_X, x);
    CheckToolbarButton(directionBar, ID_PC_AXIS_Y, y);
    CheckToolbarButton(directionBar, ID_PC_AXIS_Z, z);
}

void DesignPage::EnablePlaneButtons(bool enable) {
    for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id)
        EnableToolbarButton(planeBar, id, enable);
}

// 1 XY, 2 XZ, 3 YZ; 0 none.
void DesignPage::CheckPlaneButtons(INT plane) {
    for (INT i = 1; i <= 3; ++i)
        CheckToolbarButton(planeBar, ID_PC_PLANE_XY + i - 1, plane == i);
}

void DesignPage::EnableValueEdits(bool x, bool y, bool z, bool length, bool angle) {
    Enable(editX, x);
    Enable(editY, y);
    Enable(editZ, z);
    Enable(lengthEdit, length);
    Enable(angleEdit, angle);
}

HWND DesignPage::MeasureBarOf(INT lockButton) const {
    // The six measure button ids must run on from IDC_RW_MEASURE_X in the order X, Y, Z, distance,
    // angle, radius, since the offset is the index here and in EditOfLock. Another id gives null.
    const INT index = lockButton - IDC_RW_MEASURE_X;
    return index >= 0 && index < 6 ? measureBars[index] : nullptr;
}

HWND DesignPage::EditOfLock(INT lockButton) const {
    const HWND edits[6] = {editX, editY, editZ, lengthEdit, angleEdit, radiusEdit};
    const INT index = lockButton - IDC_RW_MEASURE_X;
    return index >= 0 && index < 6 ? edits[index] : nullptr;
}

INT DesignPage::LockOfEdit(HWND edit) const {
    for (INT lock : kLockButtons)
        if (edit && EditOfLock(lock) == edit)
            return lock;
    return 0;
}

double DesignPage::MinBendRadius() const {
    return command->Route().GetPipelineSettings().minBendRadius;
}

bool DesignPage::RouteEmpty() const {
    return command->Route().IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// Plane, direction and input kind

void DesignPage::OnPlane(INT id) {
    CompassState& state = command->EditState();
    if (state.mode == kModeMoveAlongAxis)
        for (INT other = ID_PC_PLANE_XY; other <= ID_PC_PLANE_YZ; ++other)
            if (other != id)
                CheckToolbarButton(planeBar, other, false);
    // The click released the plane. Without one no axis is offered, and state3 = 0 makes
    // UpdateDirection switch the three coordinate edits off.
    if (!IsToolbarButtonChecked(planeBar, id)) {
        EnableAxisButtons(false, false, false);
        CheckAxisButtons(false, false, false);
        state.state3 = 0;
        UpdateDirection();
        return;
    }
    if (command->m_wizard && command->m_wizard->IsVisible()) {
        command->m_wizard->HideValuePanel();
        command->ShowSegmentHandles(false, false);
    }
    const INT plane = id - ID_PC_PLANE_XY + 1;
    // Starts the plane with its first axis pressed and offers the two axes it has. For XZ, plane
    // is 2: X is checked, X and Z are enabled and Y is off.
    CheckAxisButtons(plane != 3, plane == 3, false);
    EnableAxisButtons(plane != 3, plane != 2, plane != 1);
    state.state3 = plane;
    UpdateDirection();
}

// Turns the pressed axis buttons into state2, enables the edits that fit it and the plane, then
// redraws. state2 is 0 for no axis, 1 to 3 for X, Y or Z, 4 for XY, 5 for XZ and 6 for YZ. Callers
// set state3 and the input options beforehand, as both are read here.
void DesignPage::UpdateDirection() {
    CompassState& state = command->EditState();
    const bool x = IsToolbarButtonChecked(directionBar, ID_PC_AXIS_X);
    const bool y = IsToolbarButtonChecked(directionBar, ID_PC_AXIS_Y);
    const bool z = IsToolbarButtonChecked(directionBar, ID_PC_AXIS_Z);
    const INT count = (x ? 1 : 0) + (y ? 1 : 0) + (z ? 1 : 0);
    // A single axis gives the direction; with two or none the former vector stays. Three pressed
    // buttons match no branch, so state2 stays as well.
    if (count == 1) {
        state.state2 = x ? 1 : y ? 2 : 3;
        state.direction = x ? state.axisX : y ? state.axisY : state.axisZ;
    } else if (count == 2) {
        state.state2 = !z ? 4 : !y ? 5 : 6;
    } else if (count == 0) {
        state.state2 = 0;
    }
    const INT axis = state.state2, plane = state.state3;
    const bool orthogonal = state.options[kOrthogonalInput] != 0, polar = state.options[kPolarInput] != 0;
    // With no axis pressed the plane decides: plane 1 (XY) opens X and Y and keeps Z shut, and
    // plane 0 shuts all three.
    if (axis == 0)
        EnableValueEdits(plane && plane != 3, plane && plane != 2, plane && plane != 1, polar, polar);
    else if (axis <= 3)
        EnableValueEdits(orthogonal && axis == 1, orthogonal && axis == 2, orthogonal && axis == 3, polar, polar);
    else
        EnableValueEdits(axis != 6, axis != 5, axis != 4, polar, polar);
    for (HWND edit : {editX, editY, editZ, lengthEdit, angleEdit})
        InvalidateRect(edit, nullptr, TRUE);
    // Reads the new state of the edits, so it follows them, and it precedes the preview, so that
    // an edit just disabled has already lost its lock.
    SyncMeasureButtons();
    command->UpdateSegmentPreview();
    command->UpdateCompass(false);
    state.frameDisplay.enabled = state.options[kPolarInput];
    command->ToggleDial(false, true);
}

// Values above 0 switch a kind on, so (1, -1) gives orthogonal input and (0, 0) neither. (-1, -1)
// takes what the radio buttons show, and (1, 1) is refused.
void DesignPage::SetInputKind(INT orthogonal, INT polar) {
    if (orthogonal == 1 && polar == 1)
        return;
    CompassState& state = command->EditState();
    if (orthogonal < 0 && polar < 0) {
        state.options[kOrthogonalInput] = ItemChecked(IDC_RW_ORTHOGONAL) ? 1 : 0;
        state.options[kPolarInput] = ItemChecked(IDC_RW_POLAR) ? 1 : 0;
    } else {
        state.options[kOrthogonalInput] = orthogonal > 0 ? 1 : 0;
        state.options[kPolarInput] = polar > 0 ? 1 : 0;
        CheckItem(IDC_RW_ORTHOGONAL, orthogonal > 0);
        CheckItem(IDC_RW_POLAR, polar > 0);
    }
    const bool isPolar = state.options[kPolarInput] != 0;
    // A first setting by kind alone; UpdateDirection at the end fits the edits to the axes and the
    // plane.
    Enable(editX, state.options[kOrthogonalInput] != 0);
    Enable(editY, state.options[kOrthogonalInput] != 0);
    Enable(editZ, state.options[kOrthogonalInput] != 0);
    Enable(lengthEdit, isPolar);
    Enable(angleEdit, isPolar);
    // As a check group the axis buttons release each other, which suits the one reference axis of
    // polar input; as plain check buttons two can be pressed for a move in a plane. The loop needs
    // consecutive axis ids.
    for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id)
        SetToolbarButtonStyle(directionBar, id, isPolar ? TBSTYLE_CHECKGROUP : TBSTYLE_CHECK);
    if (isPolar) {
        // One axis of the base plane gives the direction the angle is measured from.
        const INT first = state.state3 == 3 ? ID_PC_AXIS_Y : ID_PC_AXIS_X;
        const INT second = state.state3 == 1 ? ID_PC_AXIS_Y : ID_PC_AXIS_Z;
        const bool a = IsToolbarButtonChecked(directionBar, first), b = IsToolbarButtonChecked(directionBar, second);
        // Two axes may still be pressed from orthogonal input, so the second is released. If
        // neither is pressed, the first one is, so that the angle has a reference.
        if (a)
            CheckToolbarButton(directionBar, second, false);
        else if (!b)
            CheckToolbarButton(directionBar, first, true);
    }
    // Called while the edits still follow the kind alone: the locks of the kind just left are
    // released here, even where UpdateDirection enables the edit again.
    SyncMeasureButtons();
    UpdateDirection();
}

void DesignPage::OnBendingCheck() {
    CompassState& state = command->EditState();
    // The tick counts only with a least bend radius above the tolerance; otherwise the option is 0
    // and the radius edit disabled, whatever the check box shows.
    const bool enabled = MinBendRadius() > kTolerance && ItemChecked(IDC_RW_BENDING);
    state.options[kBendingEnabled] = enabled ? 1 : 0;
    Enable(radiusEdit, enabled);
    SyncMeasureButtons();
    command->UpdateSegmentPreview();
}

// A radius a bend can have: a finite number within the lengths the pipe takes, not less than the
// pipeline's least bend radius.
bool DesignPage::ReadRadius(double& radius) const {
    WCHAR typed[129] = {};
    GetWindowTextW(radiusEdit, typed, 128);
    TrmStringW refusal;
    // The bound is eased by the tolerance: a least radius of 50 is passed as 49.9999. The refusal
    // text is dropped, because this runs while the person types and when the edit is coloured;
    // OnRadiusLeft does the telling.
    return ReadTypedValue({TypedQuantity::kRadius, MinBendRadius() - kTolerance}, typed, radius, refusal);
}

// A radius is taken as it is typed, so that the next bend has it; a text on its way to one
// ("1" of "100") is only shown in red.
void DesignPage::OnRadiusChanged() {
    double radius = 0.0;
    if (ReadRadius(radius))
        command->m_bendRadius = radius;
    // Asks for a repaint on each change, so that EditColour judges the new text.
    InvalidateRect(radiusEdit, nullptr, TRUE);
}

// Leaving the edit with a text that is no radius: the person is told why, naming it, and the
// edit shows the radius the bends keep.
void DesignPage::OnRadiusLeft() {
    double radius = 0.0;
    if (!window || !IsWindowEnabled(radiusEdit) || ReadRadius(radius))
        return;
    WCHAR typed[129] = {};
    GetWindowTextW(radiusEdit, typed, 128);
    const double kept = command->m_bendRadius;
    // Called for its message; the result is not used. The bound is the exact minimum here, so a
    // text that failed the eased bound of ReadRadius fails this one too.
    TakeTypedValue({TypedQuantity::kRadius, MinBendRadius()}, typed, radius);
    SetWindowTextW(radiusEdit, Fixed(kept).GetString());
}

// ---------------------------------------------------------------------------------------------
// Enter, measuring and keys

void DesignPage::OnEnter() {
    CompassState& state = command->EditState();
    double x = 0.0, y = 0.0, z = 0.0, length = 0.0, angle = 0.0;
    // A point is built from every value or from none.
    if (state.options[kOrthogonalInput] && !(ReadValue(IDC_RW_X, x) && ReadValue(IDC_RW_Y, y) && ReadValue(IDC_RW_Z, z)))
        return;
    // Values of a kind not in use stay 0, and the first refused text ends the reading, so one
    // Enter brings one message at most.
    if (state.options[kPolarInput]) {
        if (!ReadValue(IDC_RW_DISTANCE, length) || !ReadValue(IDC_RW_ANGLE, angle))
            return;
        // The edit holds degrees: 90 becomes about 1.5708.
        angle *= kPi / 180.0;
    }
    if (state.mode != kModeBranchDirection) {
        command->ApplyTypedCoordinates(x, y, z, length, angle);
        return;
    }
    // The branch leaves the point along the X axis turned about Y by the typed angle.
    TmGeVector3d direction = state.axisX;
    direction.rotateBy(angle, state.axisY);
    // The preview is cut down to one segment from the origin, as long as the axis vector, which
    // carries the branch direction.
    command->PreviewLines().SetSize(1);
    command->PreviewLines().ElementAt(0) = TmGeLineSeg3d(state.origin, state.origin + direction);
    // Set before StopMonitor, so that the flag already stands when the monitor ends.
    command->m_valueAccepted = 1;
    command->StopMonitor();
}

bool DesignPage::ReadValue(INT id, double& value) const {
    const HWND edit = GetDlgItem(window, id);
    // A disabled edit counts as read, not as refused: with a single axis chosen one coordinate
    // edit at most is enabled, yet OnEnter needs all three reads to succeed.
    if (!IsWindowEnabled(edit)) {
        // The reader of a disabled edit shows the 0 it gives, for every value but the angle.
        ReadDialogDouble(window, id, value, id != IDC_RW_ANGLE);
        return true;
    }
    // Coordinates and the polar length take what the value panel takes; the angle is brought
    // into one turn in degrees before it is turned into radians.
    WCHAR typed[129] = {};
    GetWindowTextW(edit, typed, 128);
    const TypedQuantity kind = id == IDC_RW_ANGLE ? TypedQuantity::kAngle : TypedQuantity::kCoordinate;
    return TakeTypedValue({kind}, typed, value);
}

// Measures into the edit beside the button; the master window makes way for the pick.
void DesignPage::OnMeasure(INT id) {
    const HWND bar = MeasureBarOf(id);
    // Pressing a lock button also measures; the click that releases it stops here. The radius
    // button goes on in either state.
    if (id != IDC_RW_MEASURE_RADIUS && !IsToolbarButtonChecked(bar, id))
        return;
    const bool angle = id == IDC_RW_MEASURE_ANGLE;
    TrmStringW prompt;
    LoadResString(prompt, angle ? IDS_RW_MEASURE_ANGLE : IDS_RW_MEASURE_DISTANCE);
    const HWND master = GetParent(window);
    // No path returns between this and the ShowWindow at the end, so the master window comes back
    // also after a cancelled pick, which leaves the edit as it was.
    ShowWindow(master, SW_HIDE);
    double value = 0.0;
    const bool measured = gpTmContext && gpTmContext->measureValue(value, prompt.GetString(),
                                                                   angle ? kTmMeasureAngle : kTmMeasureDistance, -1) == S_OK;
    if (measured) {
        TrmStringW text;
        // Angles are measured in radians and shown in degrees, so pi / 4 gives "45". %g keeps six
        // significant digits: 1234.5678 becomes "1234.57".
        text.Format(u"%g", angle ? value * 180.0 / kPi : value);
        const HWND edit = EditOfLock(id);
        SetWindowTextW(edit, text.GetString());
        // Equal ends select nothing and just place the caret: a text of 7 characters gets it after
        // the third.
        const INT middle = text.GetLength() / 2;
        SendMessageW(edit, EM_SETSEL, middle, middle);
    }
    ShowWindow(master, SW_SHOW);
}

void DesignPage::OnTypedKey(WPARAM key) {
    // The first enabled edit in table order takes the key; with none enabled the key is dropped.
    for (INT lock : kLockButtons) {
        const HWND edit = EditOfLock(lock);
        if (!IsWindowEnabled(edit))
            continue;
        // The lock keeps ShowCoordinates and ShowPolarValues from writing the tracked value over
        // the one being typed.
        CheckToolbarButton(MeasureBarOf(lock), lock, true);
        SetFocus(edit);
        SetWindowTextW(edit, KeyText(key));
        // The caret goes behind the first character, so that the next one follows it: "1", then
        // "12".
        const INT end = static_cast<INT>(TrmStringW(KeyText(key)).GetLength());
        SendMessageW(edit, EM_SETSEL, end, end);
        return;
    }
}

void DesignPage::OnKeyInEdit(WPARAM key) {
    const bool bothHeld = (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000);
    const INT lock = LockOfEdit(GetFocus());
    if (lock && IsEditingKey(key) && !bothHeld)
        CheckToolbarButton(MeasureBarOf(lock), lock, true);
}

void DesignPage::SyncMeasureButtons() {
    for (INT i = 0; i < 6; ++i) {
        const INT id = IDC_RW_MEASURE_X + i;
        // A disabled edit must not keep a lock, so its button is released as well as disabled. The
        // button of an enabled edit keeps its pressed state.
        const bool enabled = IsWindowEnabled(EditOfLock(id)) != FALSE;
        EnableToolbarButton(measureBars[i], id, enabled);
        if (!enabled)
            CheckToolbarButton(measureBars[i], id, false);
    }
}

void DesignPage::ReleaseMeasureButtons() {
    for (INT i = 0; i < 6; ++i)
        CheckToolbarButton(measureBars[i], IDC_RW_MEASURE_X + i, false);
}

bool DesignPage::LockedText(INT lockButton, TrmStringW& text) {
    const HWND bar = MeasureBarOf(lockButton);
    if (!bar || !IsToolbarButtonChecked(bar, lockButton))
        return false;
    // Cleared before the enabled test, so that a locked but disabled edit does not hand back the
    // caller's old text.
    text = TrmStringW();
    const HWND edit = EditOfLock(lockButton);
    if (!IsWindowEnabled(edit))
        return true;
    WCHAR buffer[129] = {};
    GetWindowTextW(edit, buffer, 128);
    text = TrmStringW(buffer);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Values shown

void DesignPage::ShowCoordinates(double x, double y, double z) {
    const struct {
        HWND edit;
        INT lock;
        double value;
    } fields[] = {{editX, IDC_RW_MEASURE_X, x}, {editY, IDC_RW_MEASURE_Y, y}, {editZ, IDC_RW_MEASURE_Z, z}};
    for (const auto& field : fields) {
        // A locked edit keeps its typed value while the unlocked ones follow the point.
        if (IsToolbarButtonChecked(MeasureBarOf(field.lock), field.lock))
            continue;
        const bool enabled = IsWindowEnabled(field.edit) != FALSE;
        // A disabled edit shows 0.000. An enabled one is then selected whole, so that the next key
        // typed replaces the tracked value.
        SetWindowTextW(field.edit, Fixed(enabled ? field.value : 0.0).GetString());
        if (enabled)
            SendMessageW(field.edit, EM_SETSEL, 0, -1);
        InvalidateRect(field.edit, nullptr, TRUE);
    }
}

// Keeps the same rules as ShowCoordinates. The angle is written unconverted and OnEnter reads it
// back as degrees, so callers pass degrees.
void DesignPage::ShowPolarValues(double length, double angle) {
    const struct {
        HWND edit;
        INT lock;
        double value;
    } fields[] = {{lengthEdit, IDC_RW_MEASURE_DISTANCE, length}, {angleEdit, IDC_RW_MEASURE_ANGLE, angle}};
    for (const auto& field : fields) {
        if (IsToolbarButtonChecked(MeasureBarOf(field.lock), field.lock))
            continue;
        const bool enabled = IsWindowEnabled(field.edit) != FALSE;
        SetWindowTextW(field.edit, Fixed(enabled ? field.value : 0.0).GetString());
        if (enabled)
            SendMessageW(field.edit, EM_SETSEL, 0, -1);
        InvalidateRect(field.edit, nullptr, TRUE);
    }
}

void DesignPage::ShowBendRadius(double radius) {
    // Once the route is not empty the radius can grow but not shrink: with 100 in use, 80 is
    // ignored and 120 taken. On an empty route 80 is taken too.
    if (radius < command->m_bendRadius - kTolerance && !RouteEmpty())
        return;
    SetWindowTextW(radiusEdit, Fixed(radius).GetString());
    // Assigned after the text, so that the full value stands: the edit shows three decimals, and
    // 12.34567 read back from it would be 12.346.
    command->m_bendRadius = radius;
}

void DesignPage::FollowMinBendRadius() {
    double radius = 0.0;
    if (!window || ReadRadius(radius))
        return;
    // With 30 kept and a new minimum of 50 the bends get 50; with 80 kept they stay at 80.
    const double kept = std::max(command->m_bendRadius, MinBendRadius());
    SetWindowTextW(radiusEdit, Fixed(kept).GetString());
    command->m_bendRadius = kept;
}

void DesignPage::ResetValues(bool keepRadius) {
    for (HWND edit : {editX, editY, editZ, lengthEdit, angleEdit})
        SetWindowTextW(edit, Fixed(0.0).GetString());
    SetWindowTextW(radiusEdit, Fixed(keepRadius ? 0.0 : MinBendRadius()).GetString());
}

// A text that is no bending radius (below the minimum, no finite number) shows in red.
LRESULT DesignPage::EditColour(HDC dc, HWND edit) {
    COLORREF colour = textColour;
    double radius = 0.0;
    if (edit == radiusEdit && !ReadRadius(radius))
        colour = warningColour;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, backColour);
    // Windows fills the edit's background with the returned brush and does not free it, so the
    // brush must outlive the painting.
    return reinterpret_cast<LRESULT>(backBrush);
}
