// The Inventor-type pipe command's side of the create dialog: opening and dropping it, the
// prompt of its extend mode, and the picks and cursor moves the loop hands to it.
#include "pipecreatedlg.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"

namespace {

// Serves the create dialog for the command's pick loop: it opens and drops the dialog, passes
// cursor moves on for tracking and turns each finished pick into a dialog action. Most picks lead
// back to free tracking, but a cylinder pick leads on to a direction pick, which uses the axis
// stored by the first. The loop's state and flags are shared with the rest of the command.
constexpr INT kLayout2PointLimit = 21;

}  // namespace

HRESULT trmCmd4Inv_Pipe::OpenCreateDialog(HWND main) {
    gPipeCreateDialog = new CUniCreatePipe3DDialog(CWnd::FromHandle(main));
    gPipeCreateDialog->Create(IDD_PIPE3D_CREATE, nullptr);
    // The path is filled in before the window is shown, so the dialog never appears empty.
    gPipeCreateDialog->SetPathData(tools->m_Ends);
    gPipeCreateDialog->ShowWindow(SW_SHOW);
    return S_OK;
}

void trmCmd4Inv_Pipe::DropCreateDialog() {
    if (!gPipeCreateDialog)
        return;
    if (gPipeCreateDialog->m_hWnd)
        gPipeCreateDialog->DestroyWindow();
    delete gPipeCreateDialog;
    gPipeCreateDialog = nullptr;
}

bool trmCmd4Inv_Pipe::CreateDialogExtends() const {
    return gPipeCreateDialog && gPipeCreateDialog->ExtendLast;
}

void trmCmd4Inv_Pipe::SendCreateDialogOk() {
    gPipeCreateDialog->SendMessage(WM_COMMAND, IDOK, 0);
}

INT trmCmd4Inv_Pipe::CreateDialogSetUcs(const TmGeVector3d& x) {
    // The normal comes from the plane pick that went before the axis pick.
    return gPipeCreateDialog->SetUcs(x, planeNormal);
}

void trmCmd4Inv_Pipe::CreateDialogTrack(const TmGePoint3d& point, const TmGeVector3d& view) {
    gPipeCreateDialog->OnTrack(point, view);
    if (distanceFacePicked)
        gPipeCreateDialog->ShowFaceDistance(facePlane);
}

// A pick in free tracking commits the tentative point; in the two-segment modes the corner
// first, then the end.
void trmCmd4Inv_Pipe::OnCreateDialogPoint() {
    CUniCreatePipe3DDialog& dialog = *gPipeCreateDialog;
    const bool two = dialog.ConstructionMode >= 4 && dialog.ConstructionMode <= 6;
    const INT rows = tools->m_Rows.GetSize();
    // Checked before the dialog is touched. A two-segment mode adds two points, so it is refused
    // one row earlier: from 21 rows on, against 22 for a single point.
    if (tools->m_Version == 2 && rows > (two ? kLayout2PointLimit - 1 : kLayout2PointLimit)) {
        TrmStringW pattern, text;
        LoadResString(pattern, IDS_TOO_MANY_POINTS);
        text.Format(pattern, kLayout2PointLimit);
        gpTmContext->showMessage(text);
        return;
    }
    if (!two) {
        dialog.AcceptTrackedPoint();
        return;
    }
    dialog.RemoveLastPoint();
    if (dialog.AcceptTrackedPoint()) {
        dialog.SetCurrentPoint();
        dialog.AcceptTrackedPoint();
    }
    // Runs whether or not the corner was accepted, since the last point was removed in both cases.
    dialog.AppendPoint();
}

void trmCmd4Inv_Pipe::OnCreateDialogPick(const PipeGeometryItem& input) {
    // Reset before the dialog is called; only the cylinder branch sets a further state.
    const INT picked = state;
    state = kInvFree;
    toolActive = 0;
    if (!gPipeCreateDialog)
        return;
    if (picked == kInvPickFitting) {
        if (fittingPicked)
            gPipeCreateDialog->ConnectToPart();
        else
            gPipeCreateDialog->UncheckOtherTools(0);
    } else if (picked == kInvPickDistanceFace) {
        facePlane = input.plane;
        gPipeCreateDialog->EnableControls(false);
        // With the state free again, CreateDialogTrack now shows the distance to this face on each
        // cursor move.
        distanceFacePicked = 1;
    } else if (picked == kInvPickCylinder) {
        trmGeomEnt surface = input.geometry;
        const trmCylinder* cylinder = surface.AsCylinder();
        const trmCone* cone = surface.AsCone();
        // Any other surface drops the pick and leaves the loop in free tracking.
        if (!cylinder && !cone)
            return;
        axisVector = cylinder ? cylinder->axis() : cone->axis();
        const TmGePoint3d base = cylinder ? cylinder->baseCenter() : cone->baseCenter();
        // Moves the picked point onto the axis, so the direction starts level with the click and
        // not at the base.
        ProjectPointOnRay(base, axisVector, input.pickPoint, axisPoint);
        state = kInvPickDirection;
    } else if (picked == kInvPickDirection) {
        TmGePoint3d q;
        ProjectPointOnRay(axisPoint, axisVector, input.pickPoint, q);
        const TmGeVector3d d = q - axisPoint;
        // The side of axisPoint that was clicked gives the direction; a click level with it gives
        // a zero vector, which has none, so the axis's own direction is used.
        gPipeCreateDialog->ExtendToAxis(d.isZeroLength() ? axisVector.normal() : d.normal(), axisPoint);
    }
}
