// The preview of the piping command as a model: which groups of the preview each mode shows,
// and the rotation dial (its divisions, degree labels and orientation) built from the route
// display settings.
#include <cmath>

#include "pipeoptions.h"
#include "routecmd.h"

namespace {

constexpr double kTolerance = 1e-4;
constexpr LPCWSTR kRoutingTextStyle = u"tmRouting_TextStyle_Drawing";

bool IsBuildingMode(INT mode) {
    return mode == kModeSerialBuilding || mode == kModeMoveAlongAxis || mode == kModeBuildToPlane ||
           mode == kModeTurnAngle;
}

}  // namespace

void trmCmdPiping::ApplyModeVisibility() {
    const INT m = m_editState.mode;
    PreviewVisibility& shown = m_previewShown;
    shown.segmentHandles = m == kModeBranchSegment || m == kModeSeparateSegment;
    shown.guideMarkers = false;
    shown.axisGuides = m == kModeMoveAlongAxis;
    shown.planeTargets = m == kModeBuildToPlane;
    shown.segmentPreview = IsBuildingMode(m);
    shown.compass = IsBuildingMode(m) || (m >= 25 && m <= 27);
    const bool dialOn = m_editState.frameDisplay.enabled != 0;
    shown.dial = m == kModeBranchDirection ? dialOn : dialOn && IsBuildingMode(m);
    shown.startMarker = (m == 1 || m == 2) && m_route.IsEmpty();
}

// The divisions start at the zero direction and go round the normal by the step; a label above
// 180 degrees reads as its negative.
void trmCmdPiping::BuildDial() {
    FrameDisplaySettings& dial = m_editState.frameDisplay;
    dial.color = static_cast<UINT>(gPipeOptions.compassColor);
    dial.diameter = gPipeOptions.compassDiameter;
    dial.showText = gPipeOptions.compassLabels ? 1 : 0;
    dial.snap = gPipeOptions.compassSnap ? 1 : 0;
    dial.tickStep = std::min(std::max(static_cast<double>(gPipeOptions.compassStep), 1.0), 180.0);
    const INT count = static_cast<INT>(360.0 / dial.tickStep);
    dial.tickAngles.RemoveAll();
    m_dialLabels.RemoveAll();
    TmGeVector3d r = dial.refDirection.normal();
    const double t = dial.tickRadius;
    const double height = gRouteDisplay.Get(kOptRouteTextHeight) > 0 ? gRouteDisplay.Get(kOptRouteTextHeight) : 20.0;
    for (INT i = 0; i < count; ++i) {
        const double degrees = i * dial.tickStep;
        dial.tickAngles.Add(degrees * M_PI / 180.0);
        const double shown = IsGreaterTol(degrees, 180.0, kTolerance) ? degrees - 360.0 : degrees;
        TrmStringW text;
        text.Format(u"%g", shown);
        const TmGePoint3d base = dial.origin + r * (dial.diameter / 2 - 3 * t);
        trmText label(text, nullptr, base + r * (8 * t), r, 0.0, -10.0, 0.0);
        label.SetStyleName(kRoutingTextStyle);
        label.SetNumber(height);
        trmGeomEnt value;
        value.SetText(label);
        m_dialLabels.Add(value);
        r.rotateBy(dial.tickStep * M_PI / 180.0, dial.normal);
    }
}

// The dial lies in the base plane about the compass origin, its zero on the plane's first axis
// unless that is the one chosen to build along.
void trmCmdPiping::ToggleDial(bool toggle) {
    CompassState& s = m_editState;
    FrameDisplaySettings& dial = s.frameDisplay;
    if (toggle)
        dial.enabled = dial.enabled ? 0 : 1;
    dial.origin = s.origin;
    switch (s.state3) {
    case 1:
        dial.normal = s.axisZ;
        dial.refDirection = s.state2 == 1 ? s.axisX : s.axisY;
        break;
    case 2:
        dial.normal = s.axisY;
        dial.refDirection = s.state2 == 1 ? s.axisX : s.axisZ;
        break;
    case 3:
        dial.normal = s.axisX;
        dial.refDirection = s.state2 == 2 ? s.axisY : s.axisZ;
        break;
    default: break;
    }
    BuildDial();
}
