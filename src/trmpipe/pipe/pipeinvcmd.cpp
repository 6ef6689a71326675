// The Inventor-type pipe command: Execute with its pick loop and the monitor's tracking, and
// the preview it owns (the temporary display with its fourteen arrays, the compass).
#include "pipeinvcmd.h"

#include <algorithm>
#include <cmath>

#include "pipe3ddlg.h"
#include "pipecreatedlg.h"
#include "pipedialogs.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/threed.h"
#include "win/module.h"

// Runs one interactive pipe edit and draws its preview. Execute readies the temporary display,
// opens one of the two dialogs and enters RunLoop, where each Step waits for input under the
// prompt and filter of the current state and hands a pick to the open dialog. During a wait
// OnMonitorInput follows the cursor, and Request can change the state and cancel the wait, so that
// the loop prompts anew. The preview outlives a run: PrepareGraphics takes it up again while the
// graphics container is the same.
trmCmd4Inv_Pipe gInvPipeCommand;
// Owning pointers that double as the sign of an open dialog: the loop tests them for null to
// choose whom a pick goes to, so whoever deletes a dialog must null its pointer too.
CPipe3DModifyDialog* gPipe3DModifyDialog = nullptr;
CUniCreatePipe3DDialog* gPipeCreateDialog = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
// The monitor's other answer that finishes the run with OK; Escape (a negative answer) is no such
// answer: it gives the edit up.
constexpr INT kInputFinishAlt = 0x80000;
constexpr DWORD kFilterPoint = 1;
constexpr DWORD kFilterPlane = 0x10000;
constexpr DWORD kFilterLine = 256;
constexpr DWORD kFilterFitting = 0x7FFF03;
constexpr DWORD kFilterCylinder = 0x60000;
// Must not exceed kPreviewSegments, since SizeArrays writes this many labels into an array of that
// size.
constexpr INT kNodeLabelCount = 21;
constexpr INT kCompassTextSize = -10;

// Indexed by InvPreviewArray, so a change in the order of that enum needs the same change here:
// entry 0 is the kind of kArrLines, entry 13 that of kArrCompassLabels.
const INT kArrayKinds[kPreviewArrayCount] = {
    kTrmGeomLineSeg, kTrmGeomArrow, kTrmGeomArrow, kTrmGeomArrow, kTrmGeomArc, kTrmGeomText, kTrmGeomText,
    kTrmGeomPoint,   kTrmGeomPoint, kTrmGeomTorus, kTrmGeomCylinder, kTrmGeomTorus, kTrmGeomCylinder, kTrmGeomText};
const UINT kTriadColours[3] = {255, 65280, 0xFF0000};
// A row whose radius is not above this counts as a corner without a bend.
constexpr double kBendTolerance = 0.001;

// Of the arc's two ends, the one whose direction from `from` is nearer to the direction `towards`.
TmGePoint3d ArcEndTowards(const TmGeCircArc3d& arc, const TmGePoint3d& from, const TmGeVector3d& towards) {
    // Compares the angles only, so the order in which the arc holds its ends does not matter; on
    // equal angles the start point wins.
    const TmGePoint3d a = arc.startPoint(), b = arc.endPoint();
    return (a - from).angleTo(towards) <= (b - from).angleTo(towards) ? a : b;
}

void SetText(trmGeomEnt& entity, LPCWSTR text, const TmGePoint3d& at, const TmGeVector3d& direction, double size) {
    // Create makes the entity a text first; only then can AsText be written through.
    entity.Create(kTrmGeomText);
    *entity.AsText() = trmText(text, u"", at, direction, size, 0, 0);
}

}  // namespace

QuietHostReactor::QuietHostReactor() {
    // GetModuleHandleW neither loads the library nor holds it: when it is absent, the flag stays
    // null and both constructor and destructor do nothing.
    HMODULE module = GetModuleHandleW(u"TRM4I.DLL");
    m_flag = module ? static_cast<BYTE*>(trm::ProcAs<void*>(GetProcAddress(module, "g_fInTransactionReactor")))
                    : nullptr;
    if (m_flag)
        *m_flag = 1;
}

QuietHostReactor::~QuietHostReactor() {
    // Writes 0 and not the value found before, so an inner scope would end the effect of an outer
    // one: do not nest these.
    if (m_flag)
        *m_flag = 0;
}

// ---------------------------------------------------------------------------------------------
// Execute and the loop

HRESULT trmCmd4Inv_Pipe::Execute() {
    // The one static instance keeps its fields from run to run, so whatever an earlier run left in
    // the flags, the selection and the picked ids is cleared here.
    toolActive = interrupted = distanceFacePicked = finished = 0;
    selectedNode = -1;
    tools->m_EndPartId = planeObjectId = lineObjectId = trmWorkID();
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document)
        ERRRET(E_POINTER);
    if (!document->isModelDocument())
        return E_NOTIMPL;
    monitor = gpTmContext->getDrawContext();
    // No end flags yet: Wait sets the sink again with the loop's own flags before each prompt.
    monitor->setSink(this, static_cast<const PipeEndFlags*>(nullptr));
    PrepareGraphics();
    tools->m_EditAction = 2;
    HRESULT result = S_OK;
    {
        // The block ends this scope before the result is checked, but after the dialogs are gone,
        // so they have the resources for as long as they live.
        PipeResourceScope resources;
        // Memory running out while the dialog is made ends the run before any pick.
        try {
            result = OpenDialog();
        } catch (...) {
            return EndWithoutDialog(ResString(IDS_DIALOG_INIT_ERROR), 1);
        }
        // A diameter no pipe can have makes every limit of the joining path one too: the
        // person is told that, not that the ends cannot be joined.
        if (result != S_OK) {
            const TrmStringW fault = DiameterFault(*tools);
            // Answers 0, which is S_OK: the person has had the message, and the caller sees no
            // failure. The 1 given above is S_FALSE, which FAILED does not count as one either.
            return EndWithoutDialog(fault.IsEmpty() ? ResString(IDS_AUTO_CONNECT_IMPOSSIBLE) : fault, 0);
        }
        // Set only now, so that the loop starts in free tracking whatever state was left by an
        // earlier run or set while the dialog opened.
        state = kInvFree;
        RunLoop();
        // The result is kept and not acted on yet, since an early return here would leave the
        // dialogs open.
        const HRESULT shown = ShowGraphics(false);
        // Whatever the preview did, the dialogs, the monitor and the resources are given back.
        DropDialogs();
        monitor = TComPtr<IEntityMonitor>();
        result = shown;
    }
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}

// Both ends are linked to nodes: the modify dialog, whose Init refuses a path it cannot join
// (S_FALSE); else the create dialog.
HRESULT trmCmd4Inv_Pipe::OpenDialog() {
    const trmWorkIDArray& links = tools->m_pObject->links;
    // Exactly two links with a second one that is not null; with one link, or a null second one,
    // the create dialog is opened.
    const bool secondLinked = links.GetSize() == 2 && !IsNullObjectId(links.GetData()[1]);
    HWND main = gpTmContext->getMainWindow();
    if (secondLinked) {
        // The global is set before Init runs, so when Init refuses the path, EndWithoutDialog
        // finds the dialog and destroys it.
        gPipe3DModifyDialog = new CPipe3DModifyDialog(CWnd::FromHandle(main), false);
        gPipe3DModifyDialog->Create(IDD_PIPE3D_MODIFY, nullptr);
        if (!gPipe3DModifyDialog->Init(tools->m_Ends))
            return S_FALSE;
        gPipe3DModifyDialog->ShowWindow(SW_SHOW);
        return S_OK;
    }
    return OpenCreateDialog(main);
}

// The dialogs go before the message is shown, so it never appears over a half-opened dialog.
HRESULT trmCmd4Inv_Pipe::EndWithoutDialog(const TrmStringW& message, HRESULT result) {
    DropDialogs();
    monitor = TComPtr<IEntityMonitor>();
    gpTmContext->showMessage(message);
    return result;
}

void trmCmd4Inv_Pipe::DropDialogs() {
    if (gPipe3DModifyDialog) {
        // The window has to go before its C++ object; a dialog whose window was never made, or is
        // already gone, is only deleted.
        if (gPipe3DModifyDialog->m_hWnd)
            gPipe3DModifyDialog->DestroyWindow();
        delete gPipe3DModifyDialog;
        gPipe3DModifyDialog = nullptr;
    }
    DropCreateDialog();
}

// After each step `finished` is looked at first, then `interrupted`, then the result. An
// interrupted step therefore prompts again even if its result is not 0, while a finished run ends
// even if it was interrupted as well.
INT trmCmd4Inv_Pipe::RunLoop() {
    PipeEndFlags flags;
    PipeGeometryItem input;
    for (;;) {
        // Cleared before each step, so one Wake repeats the prompt once and not for ever.
        interrupted = 0;
        m_stepResult = Step(input, flags);
        if (finished)
            return m_stepResult;
        if (interrupted)
            continue;
        if (m_stepResult != 0)
            return m_stepResult;
    }
}

INT trmCmd4Inv_Pipe::Wait(PipeGeometryItem& input, PipeEndFlags& flags, UINT promptId, DWORD filter) {
    // Raised for the fitting pick alone; the flags must be up to date before the sink is handed
    // over.
    flags.flag1 = state == kInvPickFitting ? 1 : 0;
    monitor->setSink(this, &flags);
    // Starts from an empty item, so that nothing of the previous pick can be read as part of this
    // one.
    input = PipeGeometryItem();
    // A state without a prompt, such as free tracking, passes a single blank and not an empty
    // text.
    const TrmStringW prompt = promptId ? ResString(promptId) : TrmStringW(u" ");
    INT kind = 0;
    m_lastResult = monitor->getInput(prompt, filter, &input, 0, &kind);
    return m_lastResult;
}

// One prompt of the loop: 0 goes on, anything else ends it (unless the step was interrupted).
INT trmCmd4Inv_Pipe::Step(PipeGeometryItem& input, PipeEndFlags& flags) {
    // Both tables are indexed by InvPipeState; entry 0 is a filler because the states begin at 1.
    // State 3, kInvPickAxis, gives IDS_PROMPT_X_AXIS and kFilterLine. A new state needs an entry
    // in each table.
    static const UINT kPrompts[] = {0, 0, IDS_PROMPT_XY_PLANE, IDS_PROMPT_X_AXIS, IDS_PROMPT_FITTING,
                                    IDS_PROMPT_DISTANCE_FACE, IDS_PROMPT_ALIGN_FACE, IDS_PROMPT_CYLINDER,
                                    IDS_PROMPT_CONNECT_DIRECTION, IDS_PROMPT_ALIGN_EDGE};
    static const DWORD kFilters[] = {0, kFilterPoint, kFilterPlane, kFilterLine, kFilterFitting, kFilterPlane,
                                     kFilterPlane, kFilterCylinder, kFilterPoint, kFilterLine};
    UINT prompt = kPrompts[state];
    // Free tracking has no prompt of its own, except while the create dialog extends the last
    // segment.
    if (state == kInvFree && CreateDialogExtends())
        prompt = IDS_PROMPT_EXTEND_LAST;
    const INT result = Wait(input, flags, prompt, kFilters[state]);
    // Request may have set a new state during the wait. Going on would treat the cancelled input
    // as an answer to that state, and the reset at the end would overwrite it with kInvFree.
    if (interrupted || finished)
        return result;
    if (result == kTmInputPicked) {
        OnPick(input);
        return 0;
    }
    // Anything but a pick ends the run from free tracking. As 0 means go on to RunLoop, a result
    // of 0 is turned into 1.
    if (state == kInvFree) {
        EndDistanceTracking();
        OnFreeEnd(result);
        return result == 0 ? 1 : result;
    }
    // Without a modify dialog an alignment state ends on anything but a pick.
    if ((state == kInvPickAlignFace || state == kInvPickAlignEdge) && !gPipe3DModifyDialog)
        return result == 0 ? 1 : result;
    // A fitting pick that found no part leaves the tool buttons released.
    if (state == kInvPickFitting && gPipeCreateDialog)
        gPipeCreateDialog->UncheckOtherTools(0);
    // Giving up a tool pick does not end the command: it falls back to free tracking, and only a
    // further end of input there leaves the loop.
    state = kInvFree;
    toolActive = 0;
    return 0;
}

// The alternative finish answer sends OK to whichever dialog is open; the ordinary one does so
// only with the create dialog. With any other answer the loop ends and Execute drops the dialogs
// without an OK.
void trmCmd4Inv_Pipe::OnFreeEnd(INT result) {
    if (result != kInputFinishAlt && !(result == kTmInputFinished && gPipeCreateDialog))
        return;
    if (gPipeCreateDialog)
        SendCreateDialogOk();
    // SendMessage returns only when the dialog has handled OK, so its work is done before the loop
    // ends and Execute deletes it.
    if (gPipe3DModifyDialog)
        gPipe3DModifyDialog->SendMessage(WM_COMMAND, IDOK, 0);
}

// Serves the modify dialog alone: with the create dialog it returns at once and the flag stays
// set. Clearing the flag first also stops OnMonitorInput from tracking the distance.
void trmCmd4Inv_Pipe::EndDistanceTracking() {
    if (!gPipe3DModifyDialog || !distanceFacePicked)
        return;
    distanceFacePicked = 0;
    ::EnableWindow(gPipe3DModifyDialog->GetDlgItem(IDC_P3D_OFFSET)->m_hWnd, FALSE);
    gPipe3DModifyDialog->UncheckAlignMode();
}

void trmCmd4Inv_Pipe::OnPick(PipeGeometryItem& input) {
    switch (state) {
    case kInvFree:
        // The click sets a point in the create dialog; in the modify dialog it only ends the
        // tracking of a distance, if one is running.
        if (gPipeCreateDialog)
            OnCreateDialogPoint();
        EndDistanceTracking();
        return;
    case kInvPickPlane:
        // First half of a coordinate system pick: the normal is kept for OnAxisPicked, and the
        // loop goes straight on to ask for the X axis.
        planeNormal = input.plane.normal();
        state = kInvPickAxis;
        return;
    case kInvPickAxis:
        OnAxisPicked(input);
        return;
    case kInvPickAlignFace:
    case kInvPickAlignEdge:
        OnAlignPicked(input);
        return;
    // Fitting, distance face, cylinder and direction picks all go to the create dialog's handler,
    // which also resets the state.
    default:
        OnCreateDialogPick(input);
        return;
    }
}

void trmCmd4Inv_Pipe::OnAxisPicked(const PipeGeometryItem& input) {
    // Starts as a refusal, so the axis is asked for again both when the dialog answers -1 and when
    // no dialog is open. The plane picked before stays valid through the repeat.
    INT result = -1;
    if (gPipeCreateDialog)
        result = CreateDialogSetUcs(input.vector1);
    else if (gPipe3DModifyDialog)
        result = gPipe3DModifyDialog->SetUcs(input.vector1, planeNormal);
    const bool again = result == -1;
    state = again ? kInvPickAxis : kInvFree;
    toolActive = again ? 1 : 0;
}

void trmCmd4Inv_Pipe::OnAlignPicked(const PipeGeometryItem& input) {
    // Without a modify dialog the pick is asked for again.
    if (!gPipe3DModifyDialog)
        return;
    // The state is copied and reset before the dialog is called, so a new state that the dialog
    // asks for during the call is not overwritten afterwards.
    const INT picked = state;
    state = kInvFree;
    toolActive = 0;
    if (picked == kInvPickAlignFace) {
        facePlane = input.plane;
        // AlignToPick takes both a plane and a direction; the one that was not picked is passed as
        // a default value.
        gPipe3DModifyDialog->AlignToPick(input.plane, TmGeVector3d());
    } else {
        gPipe3DModifyDialog->AlignToPick(TmGePlane(), input.vector1);
    }
}

// ---------------------------------------------------------------------------------------------
// Tracking

HRESULT trmCmd4Inv_Pipe::OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void*) {
    if (!input)
        return E_POINTER;
    // The dialogs track the cursor across the plane the input lies in, not along the view.
    const TmGeVector3d normal = input->plane.normal();
    // Follows the cursor only in free tracking with no tool on; the port marker of an earlier
    // fitting pick is hidden first.
    if (gPipeCreateDialog && state == kInvFree && !toolActive) {
        ShowMarker(false);
        CreateDialogTrack(input->pickPoint, normal);
    }
    // Unlike the create dialog, the modify dialog follows the cursor only once a distance face is
    // set.
    if (gPipe3DModifyDialog && state == kInvFree && distanceFacePicked)
        gPipe3DModifyDialog->OnTrack(input->pickPoint, normal);
    const bool planeState = state == kInvPickPlane || state == kInvPickDistanceFace || state == kInvPickAlignFace;
    // Accepts the entity only if its kind fits the state, a plane for the three face states and a
    // line for the axis, and notes its id. In other cases `accept` is left as the caller set it.
    if ((planeState && input->kind == kTrmGeomPlane) || (state == kInvPickAxis && input->kind == kTrmGeomLineSeg)) {
        if (accept)
            *accept = 1;
        (state == kInvPickAxis ? lineObjectId : planeObjectId) = input->objectId;
    }
    if (state == kInvPickFitting)
        return TrackFitting(*input);
    if (state == kInvPickDirection)
        return TrackDirection(*input);
    // The state goes back as the HRESULT; its values of 1 to 9 are positive and so count as
    // success.
    return state;
}

HRESULT trmCmd4Inv_Pipe::onObjectErased(ITmObject* object, INT_PTR, INT_PTR) {
    if (!object)
        return E_INVALIDARG;
    // Only the document that the preview was made for matters; a null id means there is no preview
    // to drop.
    if (!IsNullObjectId(documentId) && object->getWorkID() == documentId) {
        if (gp3dServer)
            gp3dServer->removeTempGraphics(displayId);
        ClearGraphics();
    }
    return S_OK;
}

// Each item is tested by itself, because ClearGraphics leaves them all null.
void trmCmd4Inv_Pipe::ShowMarker(bool shown) {
    if (items[kArrMarkerArrow])
        items[kArrMarkerArrow]->show(shown);
    if (items[kArrMarkerPoint])
        items[kArrMarkerPoint]->show(shown);
}

// The pick of a part's port: the port is marked while the cursor is over one.
HRESULT trmCmd4Inv_Pipe::TrackFitting(PipeGeometryItem& input) {
    // Reset on every cursor move, so the flag tells whether the last position was over a port.
    // OnCreateDialogPick reads it to choose between connecting and releasing the tool buttons.
    fittingPicked = 0;
    bool snapped = false;
    if (tools->SnapToPart(input, snapped) == S_OK) {
        fittingPoint = input.pickPoint;
        if (snapped && items[kArrMarkerArrow] && items[kArrMarkerPoint]) {
            *Array(kArrMarkerArrow)->ElementAt(0).AsArrow() = trmArrow(tools->m_SnapPoint, tools->m_SnapDir);
            *Array(kArrMarkerPoint)->ElementAt(0).AsPointOrVector() = tools->m_SnapPoint;
            fittingPicked = 1;
        }
    }
    // Hides the marker again when the cursor leaves the port; the new geometry and visibility show
    // only after the display update.
    ShowMarker(snapped);
    UpdateDisplay();
    return state;
}

// The direction along a picked axis: an arrow from the axis point towards the cursor.
HRESULT trmCmd4Inv_Pipe::TrackDirection(const PipeGeometryItem& input) {
    TmGePoint3d foot;
    // axisPoint and axisVector come from the cylinder pick just before. The cursor is brought onto
    // that axis, so the arrow lies along it whatever the view.
    ProjectPointOnRay(axisPoint, axisVector, input.pickPoint, foot);
    if (items[kArrMarkerArrow]) {
        *Array(kArrMarkerArrow)->ElementAt(0).AsArrow() = trmArrow(axisPoint, foot - axisPoint);
        items[kArrMarkerArrow]->show(true);
    }
    return UpdateDisplay();
}

// The state has to be in place before Wake, since the loop reads it as soon as the cancelled wait
// returns.
void trmCmd4Inv_Pipe::Request(INT newState, bool tool) {
    state = newState;
    toolActive = tool ? 1 : 0;
    Wake();
}

void trmCmd4Inv_Pipe::Wake() {
    // Raised before the cancel: Step tests it right after getInput returns, and without it the
    // cancel would look like the person ending the input. Outside a run there is no monitor to
    // cancel.
    interrupted = 1;
    if (monitor)
        monitor->cancelInput();
}

// ---------------------------------------------------------------------------------------------
// The preview

trmGeomEntArray* trmCmd4Inv_Pipe::Array(INT which) const {
    // Null once the preview is cleared, so callers that can run without one test the item or this
    // result first.
    return items[which] ? items[which]->getGeometry(true) : nullptr;
}

HRESULT trmCmd4Inv_Pipe::UpdateDisplay() {
    return display ? display->update(0, 1) : E_POINTER;
}

HRESULT trmCmd4Inv_Pipe::PrepareGraphics() {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (!document)
        ERRRET(E_POINTER);
    TComQIPtr<ITmGraphicsContainer> current(document->getGraphicsContainer());
    if (!current)
        ERRRET(E_POINTER);
    // Same container and all arrays still found by id: the preview is used as it stands. If either
    // fails, everything is cleared and built anew.
    if (container && container->getKey() == current->getKey() && ReattachGraphics() == S_OK)
        return S_OK;
    container = TComPtr<ITmGraphicsContainer>();
    ClearGraphics();
    display = gpTmContext->createTempDisplay();
    if (!display)
        ERRRET(E_FAIL);
    if (FAILED(display->attach(current.p, -1, -1)))
        ERRRET(E_FAIL);
    // Kept only after a successful attach, so a failed attempt cannot pass for a reusable preview
    // next time.
    container = current.p;
    HRESULT result = S_OK;
    // ClearGraphics has nulled the id, so new arrays are made as a rule; the other branch is met
    // only if an exception cut the clearing short before it reached the ids.
    if (IsNullObjectId(displayId)) {
        documentId = document->getWorkID();
        result = CreateArrays();
    } else {
        result = ReattachGraphics();
    }
    if (FAILED(result))
        ERRRET(result);
    // Needs the compass arrays, so it comes after their creation. It skips its own redraw because
    // ShowGraphics updates the display next.
    BuildCompass(false);
    result = ShowGraphics(false);
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}

HRESULT trmCmd4Inv_Pipe::CreateArrays() {
    for (INT i = 0; i < kPreviewArrayCount; ++i) {
        ITmTempDisplayItem* item = nullptr;
        if (FAILED(display->createEntityArray(kArrayKinds[i], &item)) || !item)
            ERRRET(E_FAIL);
        // Written straight to the raw pointer, which adds no reference: the item takes over the
        // one it was created with. The slot must be empty beforehand, as ClearGraphics leaves it.
        items[i].p = item;
        // Kept so that ReattachGraphics can find each array again in a later run.
        arrayIds[i] = item->getWorkID();
    }
    displayId = display->getWorkID();
    if (gp3dServer)
        gp3dServer->addTempGraphics(displayId);
    SizeArrays();
    return S_OK;
}

void trmCmd4Inv_Pipe::SizeArrays() {
    for (INT which : {kArrAxisArrowsA, kArrAxisArrowsB, kArrAxisLabels}) {
        Array(which)->init(3, kArrayKinds[which]);
        for (INT i = 0; i < 3; ++i)
            Array(which)->ElementAt(i).color = kTriadColours[i];
    }
    static const LPCWSTR kAxes[3] = {u"X", u"Y", u"Z"};
    for (INT i = 0; i < 3; ++i)
        SetText(Array(kArrAxisLabels)->ElementAt(i), kAxes[i], TmGePoint3d(), TmGeVector3d(1, 0, 0), 0);
    Array(kArrMarkerArrow)->init(1, kTrmGeomArrow);
    Array(kArrMarkerPoint)->init(1, kTrmGeomPoint);
    Array(kArrMarkerArrow)->setColor(255);
    Array(kArrMarkerPoint)->setColor(255);
    // These six share one size because DrawSegment and GrowGraphics treat them as parallel; they
    // must be sized before any element is reached.
    for (INT which : {kArrLines, kArrArcs, kArrCylinders, kArrTori, kArrNodePoints, kArrNodeLabels})
        Array(which)->init(kPreviewSegments, kArrayKinds[which]);
    for (INT i = 0; i < kNodeLabelCount; ++i) {
        TrmStringW label;
        // Labels count from 1 while the array counts from 0, so element 0 reads "1".
        label.Format(u"%d", i + 1);
        SetText(Array(kArrNodeLabels)->ElementAt(i), label, TmGePoint3d(), TmGeVector3d(1, 0, 0), 0);
    }
}

HRESULT trmCmd4Inv_Pipe::ClearGraphics() {
    // Stands outside the try, so the reactor stays quiet for the whole removal, and its byte is
    // reset on return even after an exception.
    QuietHostReactor quiet;
    try {
        // The server needs the id, so the removal comes before the ids are cleared.
        if (gp3dServer && !IsNullObjectId(displayId))
            gp3dServer->removeTempGraphics(displayId);
        documentId = displayId = trmWorkID();
        for (TComPtr<ITmTempDisplayItem>& item : items)
            item = TComPtr<ITmTempDisplayItem>();
        display = TComPtr<ITmTempDisplay>();
        container = TComPtr<ITmGraphicsContainer>();
    } catch (...) {
        TrmTraceW(u"EXCEPTION in trmCmd4Inv_Pipe::ClearGraphics", kTrmKindWarning, kTrmColourWarning, __FILE__,
                  __LINE__);
    }
    return S_OK;
}

HRESULT trmCmd4Inv_Pipe::ShowGraphics(bool visible) {
    if (!display)
        ERRRET(E_POINTER);
    for (INT i = 0; i < kPreviewArrayCount; ++i) {
        // The three compass arrays keep their own visibility, set by BuildCompass from the compass
        // settings; hiding the path does not switch the compass off.
        if (i != kArrCompassRing && i != kArrCompassTicks && i != kArrCompassLabels && items[i])
            items[i]->show(visible);
    }
    if (FAILED(display->update(0, 1)))
        ERRRET(E_FAIL);
    return S_OK;
}

// Adds one element to each per-segment array. All six are checked before the first is touched, so
// a missing one cannot leave them with different lengths.
HRESULT trmCmd4Inv_Pipe::GrowGraphics() {
    static const INT kGrown[] = {kArrLines, kArrArcs, kArrCylinders, kArrTori, kArrNodePoints, kArrNodeLabels};
    for (INT which : kGrown) {
        if (!items[which])
            return E_FAIL;
    }
    for (INT which : kGrown) {
        trmGeomEnt entity;
        entity.Create(kArrayKinds[which]);
        Array(which)->Add(entity);
    }
    return S_OK;
}

HRESULT trmCmd4Inv_Pipe::ReattachGraphics() {
    if (!display)
        return E_POINTER;
    if (!display->isAlive())
        return E_FAIL;
    for (INT i = 0; i < kPreviewArrayCount; ++i) {
        ITmTempDisplayItem* item = nullptr;
        if (FAILED(display->getEntityArray(&item, arrayIds[i])) || !item)
            return E_FAIL;
        // Releases the old reference first: the raw assignment that follows would not do it.
        items[i] = TComPtr<ITmTempDisplayItem>();
        items[i].p = item;
    }
    return S_OK;
}

HRESULT trmCmd4Inv_Pipe::BuildCompass(bool update) {
    if (!display)
        ERRRET(E_POINTER);
    if (!items[kArrCompassRing] || !items[kArrCompassTicks] || !items[kArrCompassLabels])
        ERRRET(E_POINTER);
    compass.color = static_cast<UINT>(gPipeOptions.compassColor);
    compass.diameter = gPipeOptions.compassDiameter;
    // The bounds keep the division below away from zero and the number of ticks between 2 and 360.
    compass.tickStep = std::clamp(static_cast<double>(gPipeOptions.compassStep), 1.0, 180.0);
    compass.showText = gPipeOptions.compassLabels;
    compass.snap = gPipeOptions.compassSnap;
    // Rounded down: a step of 50 gives 7 ticks, at 0 to 300 degrees, and a last gap of 60.
    const INT count = static_cast<INT>(360 / compass.tickStep);
    trmGeomEntArray& ring = *Array(kArrCompassRing);
    trmGeomEntArray& ticks = *Array(kArrCompassTicks);
    trmGeomEntArray& labels = *Array(kArrCompassLabels);
    ring.init(1, kTrmGeomTorus);
    ticks.init(count, kTrmGeomCylinder);
    labels.init(count, kTrmGeomText);
    const double d = compass.tickRadius;
    // Without a reference direction the first tick lies along X; `u` is a unit vector, so the
    // distances below are true lengths.
    TmGeVector3d u = compass.refDirection.isZeroLength() ? TmGeVector3d(1, 0, 0) : compass.refDirection.normal();
    compass.tickAngles.RemoveAll();
    for (INT i = 0; i < count; ++i) {
        // Each tick straddles the ring. With diameter 100 and tick radius 1 it starts at 47 and is
        // 6 long, so it ends at 53; the label sits at 55.
        const TmGePoint3d base = compass.origin + u * (compass.diameter / 2 - 3 * d);
        ticks.ElementAt(i).AsCylinder()->setData(base, u, d, 6 * d);
        const double e = i * compass.tickStep;
        // Stored in radians, while the labels are in degrees; the index is the same as the tick's.
        compass.tickAngles.Add(e * kDegree);
        TrmStringW label;
        // Angles past 180 are shown as negative: with a step of 15, tick 13 is at 195 and reads
        // -165, while 180 itself stays 180.
        label.Format(u"%g", e > 180 ? e - 360 : e);
        SetText(labels.ElementAt(i), label, base + u * (8 * d), u, kCompassTextSize);
        // Turns the direction on by one step for the next tick, about the compass normal.
        u.rotateBy(compass.tickStep * kDegree, compass.normal);
    }
    ring.ElementAt(0).AsTorus()->setData(compass.origin, compass.normal, compass.diameter / 2, d);
    ring.setColor(compass.color);
    ticks.setColor(compass.color);
    labels.setColor(compass.color);
    items[kArrCompassRing]->show(compass.enabled);
    items[kArrCompassTicks]->show(compass.enabled);
    items[kArrCompassLabels]->show(compass.enabled && compass.showText);
    if (update && FAILED(display->update(0, 1)))
        ERRRET(E_FAIL);
    return S_OK;
}

void trmCmd4Inv_Pipe::HighlightNode(INT index) {
    if (!gPipe3DModifyDialog || index < 0 || !items[kArrNodePoints] || !items[kArrNodeLabels])
        return;
    trmGeomEntArray& points = *Array(kArrNodePoints);
    trmGeomEntArray& labels = *Array(kArrNodeLabels);
    if (index >= points.GetSize() || index >= labels.GetSize())
        return;
    // The old node gets its plain colour back before the new one is coloured, so picking the same
    // node twice leaves it highlighted. The old index is checked again because the arrays may have
    // been sized anew since.
    if (selectedNode >= 0 && selectedNode < points.GetSize() && selectedNode < labels.GetSize()) {
        points.ElementAt(selectedNode).color = kNodeColor;
        labels.ElementAt(selectedNode).color = kNodeColor;
    }
    points.ElementAt(index).color = kNodeHighlightColor;
    labels.ElementAt(index).color = kNodeHighlightColor;
    selectedNode = index;
    UpdateDisplay();
}

// ---------------------------------------------------------------------------------------------
// The path in the per-segment arrays

double trmCmd4Inv_Pipe::DrawPath(const TrmArray<TmGePoint3d>& points, const TrmArray<PathSectionRow>& rows,
                                 INT current, double dn, double minStraight, INT& shortSegment) {
    shortSegment = -1;
    // Hidden and not shown again here: the caller decides what becomes visible and when the
    // display is updated.
    for (INT which : {kArrTori, kArrArcs, kArrLines, kArrCylinders, kArrNodeLabels, kArrNodePoints}) {
        if (items[which])
            items[which]->show(false);
    }
    PathDrawing drawing;
    drawing.points = points.GetData();
    drawing.rows = rows.GetData();
    // Reads only as far as both arrays reach. With fewer than two points no segment is drawn and
    // the length is 0.
    drawing.count = std::min(points.GetSize(), rows.GetSize());
    drawing.current = current;
    drawing.dn = dn;
    for (INT j = 1; j < drawing.count; ++j) {
        const double straight = DrawSegment(drawing, j);
        if (straight < minStraight && shortSegment < 0)
            shortSegment = j;
    }
    return drawing.length;
}

// Segment j runs from point j to point j + 1 (numbers from 1), from bend to bend; its length
// without the bends.
double trmCmd4Inv_Pipe::DrawSegment(PathDrawing& drawing, INT j) {
    const TmGePoint3d* points = drawing.points;
    TmGePoint3d p = points[j - 1], q = points[j];
    // Begins where the previous bend ended. That point was left by the call for segment j - 1, so
    // segments must be drawn in rising order.
    if (drawing.rows[j - 1].radius > kBendTolerance && j > 1)
        p = drawing.arcEnd;
    trmGeomEntArray* arcs = Array(kArrArcs);
    // The last point takes no bend, as a fillet needs the point after it; the test also keeps
    // points[j + 1] within range.
    if (drawing.rows[j].radius > kBendTolerance && j + 1 < drawing.count && arcs && drawing.arcs < arcs->GetSize()) {
        TmGeCircArc3d arc;
        if (FilletTangentPoints(points[j - 1], points[j], points[j + 1], drawing.rows[j].radius, arc)) {
            trmGeomEnt& arcEntity = arcs->ElementAt(drawing.arcs);
            arcEntity.SetArc(arc);
            arcEntity.color = 0;
            arcEntity.SetProperty259(true);
            trmGeomEnt& torus = Array(kArrTori)->ElementAt(drawing.arcs);
            torus.Create(kTrmGeomTorus);
            torus.AsTorus()->setData(arc.center(), arc.normal(), arc.radius(), drawing.dn / 2);
            torus.color = 0xFFFF;
            torus.SetProperty259(true);
            ++drawing.arcs;
            // The near end closes this straight and the far end opens the next. For (0,0),
            // (100,0), (100,100) with radius 20, the first straight ends at (80,0) and the second
            // starts at (100,20): 80 + 31.4 + 80 makes a length of 191.4.
            q = ArcEndTowards(arc, points[j], p - points[j]);
            drawing.arcEnd = ArcEndTowards(arc, points[j], points[j + 1] - points[j]);
            drawing.length += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
        }
    }
    const double straight = p.distanceTo(q);
    drawing.length += straight;
    trmGeomEntArray* lines = Array(kArrLines);
    if (!lines)
        return straight;
    // Grows one ahead of need, for segments and bends alike: with 22 elements, segment 21 is the
    // first to add one.
    if (j >= lines->GetSize() - 1 || drawing.arcs >= lines->GetSize() - 1)
        GrowGraphics();
    const bool current = j == drawing.current;
    trmGeomEnt& line = lines->ElementAt(j - 1);
    line.SetLineSeg(TmGeLineSeg3d(p, q));
    line.color = current ? 0xFFFFFF : 0;
    line.SetProperty259(true);
    trmGeomEnt& cylinder = Array(kArrCylinders)->ElementAt(j - 1);
    cylinder.Create(kTrmGeomCylinder);
    // The tube runs from p along the straight, with `dn` taken as its diameter.
    cylinder.AsCylinder()->setData(p, q - p, drawing.dn / 2, straight);
    cylinder.color = current ? 0xFF0000 : 0xFFFF;
    cylinder.SetProperty259(true);
    return straight;
}
