// The rotation dial of the piping command's preview: its divisions, degree labels and
// orientation, built from the route display settings; the page that edits those settings.
#include <cmath>

#include "fittings/fitsettings.h"
#include "route/pipeoptions.h"
#include "routecmd.h"

namespace {

constexpr double kTolerance = 1e-4;
constexpr LPCWSTR kRoutingTextStyle = u"tmRouting_TextStyle_Drawing";

}  // namespace

// The divisions start at the zero direction and go round the normal by the step; a label above
// 180 degrees reads as its negative.
void trmCmdPiping::BuildDial(bool update) {
    FrameDisplaySettings& dial = m_editState.frameDisplay;
    dial.color = static_cast<UINT>(gPipeOptions.compassColor);
    dial.diameter = gPipeOptions.compassDiameter;
    dial.showText = gPipeOptions.compassLabels ? 1 : 0;
    dial.snap = gPipeOptions.compassSnap ? 1 : 0;
    dial.tickStep = std::min(std::max(static_cast<double>(gPipeOptions.compassStep), 1.0), 180.0);
    const INT count = static_cast<INT>(360.0 / dial.tickStep);
    dial.tickAngles.RemoveAll();
    m_dialLabels.RemoveAll();
    trmGeomEntArray ticks;
    ticks.SetSize(count);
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
        ticks.ElementAt(i).Create(kTrmGeomCylinder);
        ticks.ElementAt(i).AsCylinder()->setData(base, r, t, 6 * t);
        r.rotateBy(dial.tickStep * M_PI / 180.0, dial.normal);
    }
    if (!m_items[kItemDialRing] || !m_items[kItemDialTicks] || !m_items[kItemDialLabels])
        return;
    trmGeomEntArray* ring = m_items[kItemDialRing]->getGeometry(true);
    ring->init(1, kTrmGeomTorus);
    ring->ElementAt(0).AsTorus()->setData(dial.origin, dial.normal, dial.diameter / 2, t);
    *m_items[kItemDialTicks]->getGeometry(true) = ticks;
    *m_items[kItemDialLabels]->getGeometry(true) = m_dialLabels;
    for (const INT item : {kItemDialRing, kItemDialTicks, kItemDialLabels})
        m_items[item]->setColor(dial.color);
    ShowDial(dial.enabled != 0, update);
}

// The dial lies in the base plane about the compass origin, its zero on the plane's first axis
// unless that is the one chosen to build along.
void trmCmdPiping::ToggleDial(bool toggle, bool update) {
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
    BuildDial(update);
}

// The route display settings page; confirmed, the preview takes the settings read anew.
void trmCmdPiping::EditDisplaySettings() {
    HWND owner = m_wizard ? m_wizard->Window() : nullptr;
    if (ShowSettingsPage(owner, u"15003", 0) != 1)
        return;
    if (ReloadRouteSettings())
        ApplyColours();
    if (m_previewShown.dial)
        BuildDial(false);
    Redraw(true);
}
