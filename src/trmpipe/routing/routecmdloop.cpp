// The interactive mode loop of the piping command and its straight route: the command tracks
// the cursor as the input monitor's sink, prompts once per pass in the current mode and carries
// out each pick as an edit step, until the wizard (or the monitor's Enter) finishes the run.
#include <algorithm>
#include <cmath>

#include "fittings/fitcatalog.h"
#include "resource.h"
#include "route/pipegeom.h"
#include "route/routecheck.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routepagesettings.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "uxctl/uxctl.h"

namespace {

constexpr INT kFinishAnswer = 1;
constexpr INT kFinishAnswerAlt = 0x80000;
constexpr INT kMonitorFlagParam = 1051;
constexpr INT kHoverTipsParam = 1074;
constexpr INT kRouteScope = 0x8000;
constexpr double kTolerance = 1e-4;
constexpr UINT kStartPointFlags = 0x10004;
constexpr UINT kLockedElement = 0x4;
constexpr INT kRoutingStep = 2;
constexpr INT kPointKind = 1;
constexpr INT kToolShowAllUcs = 1645;
constexpr INT kToolShowAllDimensions = 1658;

struct ModePrompt {
    INT mode;
    UINT textId;
    DWORD filter;
};

// The prompt and pick filter of each mode that prompts; other modes prompt " " for a point.
constexpr ModePrompt kPrompts[] = {
    {kModeSerialBuilding, IDS_PROMPT_SELECT_LENGTH, 0x1},
    {kModeTurnAngle, IDS_PROMPT_TURN_ANGLE, 0x1},
    {kModeBranchSegment, IDS_PROMPT_STRAIGHT_SEGMENT, 0x101},
    {kModeBranchDirection, IDS_PROMPT_DIRECTION, 0x1},
    {kModeContinueFromPoint, IDS_PROMPT_ROUTE_POINT, 0x1},
    {kModeMakeBending, IDS_PROMPT_ROUTE_POINT, 0x1},
    {kModeRemoveBending, IDS_PROMPT_ARC_SEGMENT, 0x201},
    {kModeCombineCollinear, IDS_PROMPT_ROUTE_POINT, 0x1},
    {kModeSeparateSegment, IDS_PROMPT_STRAIGHT_SEGMENT, 0x101},
    {kModeImportSketch3D, IDS_PROMPT_SKETCH3D, 0xF01},
    {kModeBuildToPoint, IDS_PROMPT_TARGET_POINT, 0x7F0201},
    {kModeMoveAlongAxis, IDS_PROMPT_MOVE_ALONG_AXIS, 0x101},
    {kModePlanePick, IDS_PROMPT_SELECT_PLANE, 0x10001},
    {kModePlaneOffset, IDS_PROMPT_PLANE_OFFSET, 0x1},
    {kModeBuildToPlane, IDS_PROMPT_BUILD_TO_PLANE, 0x10001},
    {kModeUcsPlane, IDS_PROMPT_XY_PLANE, 0x10000},
    {kModeUcsXAxis, IDS_PROMPT_X_AXIS, 0x100},
    {kModeUcsFromPoint, IDS_PROMPT_ROUTE_POINT, 0x1},
    {kModeEditDimensions, IDS_PROMPT_DIMENSION, 0x2000001},
    {kModeInsertPointFitting, IDS_PROMPT_FITTING_MARKER, 0x1},
    {kModeInsertAssembledBend, IDS_PROMPT_FITTING_MARKER, 0x1},
    {kModeInsertTubeJoint, IDS_PROMPT_FITTING_MARKER, 0x1},
    {kModeInsertFlangeJoint, IDS_PROMPT_FITTING_MARKER, 0x1},
    {kModeInsertCuttingIn, IDS_PROMPT_FITTING_MARKER, 0x1},
    {kModeSelectPointFitting, IDS_PROMPT_POINT_FITTING, 0x1},
};

bool IsFittingInsert(INT mode) {
    return mode >= kModeInsertPointFitting && mode <= kModeInsertCuttingIn;
}

// The modes that a cancelled prompt leaves for the mode before them. The others stay: the
// building modes, the wizard steps' own modes and the modes that prompt for nothing of their own.
bool CancelGoesBack(INT mode) {
    switch (mode) {
    case kModeBuildToPoint:
    case kModePlanePick:
    case kModeTurnAngle:
    case kModeBranchSegment:
    case kModeBranchDirection:
    case kModeContinueFromPoint:
    case kModeMakeBending:
    case kModeRemoveBending:
    case kModeCombineCollinear:
    case kModeSeparateSegment:
    case kModeUcsPlane:
    case kModeUcsXAxis:
    case kModeUcsFromPoint: return true;
    default: return false;
    }
}

ITmDocument* ActiveDocument() {
    return gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
}

// A route point is joinable with its segments no arcs and at most three lines, or one arc alone.
bool IsJoinable(const TrmArray<TmRouteSegment>& segments) {
    INT lines = 0, arcs = 0;
    for (INT i = 0; i < segments.GetSize(); ++i)
        (segments.GetAt(i).geometry.AsArc() ? arcs : lines) += 1;
    return (arcs == 0 && lines <= 3) || (arcs == 1 && lines == 0);
}

// Exactly two segments, both lines, parallel or anti-parallel.
bool AreTwoParallelLines(const TrmArray<TmRouteSegment>& segments) {
    if (segments.GetSize() != 2)
        return false;
    const TmGeLineSeg3d* a = segments.GetData()[0].geometry.AsLineSeg();
    const TmGeLineSeg3d* b = segments.GetData()[1].geometry.AsLineSeg();
    return a && b && (a->endPoint() - a->startPoint()).isParallelTo(b->endPoint() - b->startPoint());
}

}  // namespace

void trmCmdPiping::SwitchMode(INT mode) {
    if (mode == m_editState.mode)
        return;
    if (!IsTemporaryMode(m_editState.mode))
        m_editState.nextMode = m_editState.mode;
    m_editState.mode = mode;
    m_markerUnderCursor = -1;
    UpdateSegmentPreview();
    if (m_wizard)
        m_wizard->RefreshRoutingPage(mode);
}

void trmCmdPiping::Interrupt() {
    m_interrupted = 1;
    if (m_monitor)
        m_monitor->abortInput();
}

void trmCmdPiping::ToggleBending() {
    m_editState.options[kBendingEnabled] = m_editState.options[kBendingEnabled] ? 0 : 1;
    UpdateSegmentPreview();
}

// The two display toggles of the routing page belong to the command; every other keyword is the
// wizard's.
bool trmCmdPiping::onKeyword(INT itemId, LPCWSTR text) {
    if (itemId == kToolShowAllUcs || itemId == kToolShowAllDimensions) {
        BYTE& option = m_editState.options[itemId == kToolShowAllUcs ? kShowAllUcs : kShowAllDimensions];
        option = option ? 0 : 1;
        if (itemId == kToolShowAllUcs)
            m_route.ShowPointAxes(option != 0, true);
        else
            m_route.ShowAnnotations(option != 0, true);
        NoteShownSwitches();
        return false;
    }
    return m_wizard ? m_wizard->OnKeyword(itemId, text) : false;
}

// Back to the mode before a one-shot mode or a cancelled prompt.
void trmCmdPiping::GoBack(INT promptedMode) {
    SwitchMode(m_editState.mode == promptedMode ? m_editState.nextMode : m_editState.mode);
}

// A cancelled selection returns to a mode that can go on from where the route stands.
void trmCmdPiping::CorrectPreviousMode() {
    if (m_editState.nextMode == kModeMoveAlongAxis && m_editState.currentIds[kTargetPoint] == -1)
        m_editState.nextMode = kModeSerialBuilding;
    if (m_editState.currentIds[kCurrentPoint] == -1)
        m_editState.nextMode = kModeContinueFromPoint;
}

HRESULT trmCmdPiping::StartMonitor() {
    m_monitor = gpTmContext ? static_cast<IEntityMonitor*>(gpTmContext->getDrawContext()) : nullptr;
    if (!m_monitor)
        return E_POINTER;
    m_monitorOptions = PipeEndFlags();
    m_monitorOptions.options = 0x0101;
    m_monitorOptions.mode = 1;
    m_monitorOptions.flag1 = 1;
    if (gpTmDefParamManager && gpTmDefParamManager->getBool(kMonitorFlagParam, kRouteScope))
        m_monitorOptions.options |= 0x10;
    return m_monitor->attachSink(this, m_monitorOptions);
}

// The monitor's option flag is on only in the modes that look at the objects under the cursor
// (fitting steps, target points, fitting selection); the sink is attached again when it changes.
void trmCmdPiping::SyncMonitorOption(INT mode) {
    const BYTE wanted = mode == kModeArmatureStep || mode == kModePlaceFittingsStep || mode == kModeBuildToPoint ||
                        mode == kModeSelectPointFitting;
    if (m_monitorOptions.flag1 == wanted)
        return;
    m_monitorOptions.flag1 = wanted;
    m_monitor->attachSink(this, m_monitorOptions);
}

INT trmCmdPiping::Prompt(LPCWSTR text, DWORD filter) {
    const INT option = text && text[0] == u' ' && text[1] == 0 ? 0 : 1;
    INT kind = 0;
    return m_monitor->getInput(text, filter, &m_inputResult, option, &kind);
}

HRESULT trmCmdPiping::PromptRouteStart() {
    if (!m_monitor)
        ERRRET(E_FAIL);
    m_editState.mode = kModeRouteStart;
    TmGeVector3d x = TmGeVector3d::kXAxis, y = TmGeVector3d::kYAxis;
    if (m_request.kind == kPipingNewOrEdit) {
        TrmStringW select, ctrl, text;
        LoadResString(select, IDS_SELECT_ROUTE_START);
        LoadResString(ctrl, IDS_CTRL_REVERSES_DIRECTION);
        text.Format(u"%s (%s)", select.GetString(), ctrl.GetString());
        const INT status = Prompt(text, 0x7FFF03);
        if (m_display)
            ShowStartMarker(false, false);
        if (status != 0) {
            m_startCancelled = 1;
            return 1;
        }
        if (m_startDirectionKnown) {
            x = m_startDirection.normal();
            y = x.perpVector().normal();
        }
    } else {
        if (!m_request.params.touchObjectId.IsNull())
            TestTouch(m_request.params.touchObjectId, m_request.params.origin);
        m_startDirectionKnown = 1;
        m_startPoint = m_request.params.origin;
        x = m_request.params.axisX.normal();
        y = m_request.params.axisY.normal();
    }
    const TmGeVector3d z = x.crossProduct(y);
    m_editState.origin = m_startPoint;
    m_editState.direction = x;
    m_editState.axisX = x;
    m_editState.axisY = y;
    m_editState.axisZ = z;
    m_route.SetCoordinateSystem(m_startPoint, x, y, z);
    TakeTouchedSizes();
    SwitchMode(kModeSerialBuilding);
    UpdateSegmentPreview();
    return S_OK;
}

// A route that starts at a pipe goes on in that pipe's kind and sizes, and every pipeline type
// the wizard offers starts from them too.
void trmCmdPiping::TakeTouchedSizes() {
    const TouchResult& touch = m_startTouch;
    if (touch.objectId.IsNull() || touch.pipelineKind == 0 || (touch.B <= 0.0 && touch.passage <= 0.0))
        return;
    const bool threaded = touch.pipelineKind == kCylinderThread;
    const auto take = [&](PipelineSettings& settings, bool passage) {
        if (passage)
            settings.Passage = touch.passage;
        else
            settings.B = touch.B;
        if (touch.s > 0.0)
            settings.s = touch.s;
    };
    for (INT i = 0; i < m_pipelineTypes.GetSize(); ++i) {
        PipelineSettings& type = m_pipelineTypes.ElementAt(i);
        take(type, threaded && type.kind == kCylinderThread);
    }
    PipelineSettings& settings = m_route.GetPipelineSettings();
    take(settings, threaded);
    settings.kind = touch.pipelineKind;
}

HRESULT trmCmdPiping::RunInteractive() {
    ITmDocument* document = ActiveDocument();
    if (!m_sketchGate)
        ERRRET(E_FAIL);
    if (!document)
        ERRRET(E_POINTER);
    if (!document->acceptsRoutes() || (m_hostFlavour == 0x2000 && !m_sketchGate->acceptsDocument(document)))
        return E_NOTIMPL;
    ROUTE_CHECK(StartMonitor());
    ROUTE_CHECK(CreateGraphics());
    const RouteHeader& header = m_route.GetHeader();
    const bool neverStored = header.created.wYear == 0 && header.created.wMonth == 0 && header.created.wDay == 0;
    if (m_route.IsEmpty() && neverStored && PromptRouteStart() != S_OK) {
        ShowAllGraphics(false);
        ClearGraphics();
        m_monitor->attachSink(nullptr, m_monitorOptions);
        return 1;
    }
    // The routing step opens in serial building.
    if (m_editState.mode == kModeIdle)
        SwitchMode(kModeSerialBuilding);
    if (m_wizard)
        m_wizard->Show(header.wizardPage);
    if (!m_route.IsEmpty())
        m_route.RedrawAllPoints(true);
    INT last = 0;
    while (!m_finishRequested) {
        m_interrupted = 0;
        if (last == kFinishAnswer || last == kFinishAnswerAlt) {
            FinishEditing();
            break;
        }
        last = PromptAndAct();
        // Nobody is there to answer any more: the run ends as the wizard's Cancel ends it, since
        // asking again would never end and nobody confirmed the edits.
        if (last == kTmInputAborted) {
            CancelEditing();
            ERRBREAK;
        }
    }
    if (m_wizard)
        m_wizard->Destroy();
    ShowAllGraphics(false);
    ClearGraphics();
    m_monitor->attachSink(nullptr, m_monitorOptions);
    return S_OK;
}

// One pass of the loop: the mode's prompt, then what a pick or a cancel does in that mode.
INT trmCmdPiping::PromptAndAct() {
    const INT mode = m_editState.mode;
    SyncMonitorOption(mode);
    if (mode >= kModeEraseSubroute && mode <= kModeUnlockSubroute)
        return SelectSubroute(mode);
    BeforePrompt(mode);
    TrmStringW text(u" ");
    DWORD filter = 0x1;
    for (const ModePrompt& prompt : kPrompts)
        if (prompt.mode == mode) {
            LoadResString(text, prompt.textId);
            filter = prompt.filter;
        }
    m_valuePanelKept = 0;
    const INT status = Prompt(text, filter);
    // The compass handles were out of the way of a pick on a host object; back as the mode has them.
    if ((mode == kModeBuildToPoint || mode == kModePlanePick) && m_display)
        UpdateCompass(false);
    if (status == kFinishAnswer || status == kFinishAnswerAlt || status == kTmInputAborted)
        return status;
    // A pick on a compass handle switches the routing page's plane or axis and builds nothing.
    if (status == 0 && !m_interrupted && HandleCompassPick()) {
        if (mode == kModeEditDimensions)
            ActOnDimensionPick(false);
        return 0;
    }
    const bool taken = m_valueAccepted && (mode == kModeBranchSegment || mode == kModeBranchDirection ||
                                           mode == kModeSeparateSegment || mode == kModeImportSketch3D);
    if (taken)
        m_valueAccepted = m_interrupted = 0;
    if (m_interrupted) {
        ActOnInterrupt(mode);
        return 0;
    }
    if (status == 0 || taken)
        ActOnPick(mode);
    else if (status < 0)
        ActOnCancel(mode);
    return 0;
}

// A window changed the mode or state while the prompt waited: nothing is built.
void trmCmdPiping::ActOnInterrupt(INT mode) {
    if (mode == kModeBranchSegment || mode == kModeSeparateSegment) {
        if (m_wizard)
            m_wizard->HideValuePanel();
    } else if (mode == kModeEditDimensions && !m_valuePanelKept) {
        ActOnDimensionPick(false);
    }
}

void trmCmdPiping::BeforePrompt(INT mode) {
    switch (mode) {
    case kModeArmatureStep:
    case kModePlaceFittingsStep: m_hoverTooltips = HoverTipsOn() ? 1 : 0; break;
    case kModeBranchSegment:
    case kModeSeparateSegment:
        m_editState.currentIds[kPreviousSegment] = m_editState.currentIds[kPickedSegment];
        m_editState.currentIds[kPickedSegment] = -1;
        m_editState.geometry1 = trmGeomEnt();
        m_editState.value = 0.0;
        break;
    case kModeContinueFromPoint:
    case kModeMakeBending:
    case kModeCombineCollinear:
        m_editState.currentIds[kPickedPoint] = -1;
        break;
    case kModeRemoveBending: m_editState.currentIds[kPickedSegment] = -1; break;
    case kModeBuildToPoint:
        m_targetTouch = TouchResult();
        m_editState.currentIds[kPickedPoint] = m_editState.currentIds[kTargetPoint] = -1;
        m_targetValid = 0;
        ShowTarget(false);
        SetHandlesPickable(false);
        break;
    case kModeMoveAlongAxis:
        if (m_display) {
            InitSegmentHandles();
            SetGuidesPickable(true);
            ShowAxisGuides(true, true);
        }
        break;
    case kModePlanePick:
        m_planePicked = 0;
        m_targetValid = 0;
        ShowTarget(false);
        SetHandlesPickable(false);
        break;
    case kModeBuildToPlane:
        if (m_display) {
            SetGuidesPickable(true);
            ShowPlaneTargets(true, true);
        }
        break;
    case kModeUcsFromPoint: m_editState.currentIds[kPickedPoint] = -1; break;
    case kModeEditDimensions:
        // A panel kept up after a refused value stays on its label, so the next value typed
        // goes where the refused one went.
        if (!m_valuePanelKept) {
            m_editState.currentIds[kPreviousSegment] = m_editState.currentIds[kPickedSegment];
            m_editState.previousSelection = m_editState.selection;
        }
        m_editState.currentIds[kPickedSegment] = -1;
        m_editState.selection = RouteDimensionKey();
        break;
    case kModeSelectPointFitting:
        if (!m_hoveredFitting.IsNull())
            gpTmObjManager->unhighlightObject(m_hoveredFitting);
        m_hoveredFitting = trmWorkID();
        m_selectedFittingPoint = -1;
        break;
    default:
        if (IsFittingInsert(mode))
            m_markerUnderCursor = -1;
        break;
    }
}

void trmCmdPiping::ActOnPick(INT mode) {
    if (m_wizard)
        m_wizard->LeaveRoutingPageEdits();
    switch (mode) {
    case kModeSerialBuilding: ApplyTrackedStep(); break;
    case kModeTurnAngle:
        if (ApplyTrackedStep())
            SwitchMode(kModeSerialBuilding);
        break;
    case kModeBranchSegment:
    case kModeSeparateSegment: SplitAtPick(mode); break;
    case kModeBranchDirection:
        SetDirection();
        SwitchMode(kModeSerialBuilding);
        break;
    case kModeContinueFromPoint: ContinueFromPickedPoint(); break;
    case kModeMakeBending: MakeBending(m_editState.currentIds[kPickedPoint]); break;
    case kModeCombineCollinear: CombineCollinearSegments(m_editState.currentIds[kPickedPoint]); break;
    case kModeRemoveBending: RemoveBending(m_editState.currentIds[kPickedSegment]); break;
    case kModeImportSketch3D:
        ImportSketch3D();
        SwitchMode(kModeSerialBuilding);
        break;
    case kModeBuildToPoint:
        if (m_targetValid)
            SwitchMode(kModeMoveAlongAxis);
        break;
    case kModeMoveAlongAxis: ActOnMovePick(); break;
    case kModePlanePick: ActOnPlanePick(); break;
    case kModePlaneOffset: SwitchMode(kModeBuildToPlane); break;
    case kModeBuildToPlane: ApplyTrackedStep(); break;
    default: ActOnFramePick(mode); break;
    }
}

// The frame, dimension and fitting modes.
void trmCmdPiping::ActOnFramePick(INT mode) {
    trmGeomEnt& picked = m_inputResult.geometry;
    switch (mode) {
    case kModeUcsPlane:
        if (const TmGePlane* plane = PickedPlane(m_inputResult)) {
            m_newPlaneNormal = plane->normal();
            m_editState.mode = kModeUcsXAxis;
        }
        break;
    case kModeUcsXAxis:
        if (const TmGeLineSeg3d* line = picked.AsLineSeg()) {
            m_newXAxis = (line->endPoint() - line->startPoint()).normal();
            if (AlignCompassToPlaneAndLine())
                GoBack(mode);
        }
        break;
    case kModeUcsFromPoint:
        if (m_editState.currentIds[kPickedPoint] != -1 && AlignCompassToPoint(false))
            GoBack(mode);
        break;
    case kModeEditDimensions:
        if (!ActOnDimensionPick(true))
            GoBack(mode);
        break;
    case kModeSelectPointFitting:
        SwitchMode(kModePlaceFittingsStep);
        if (m_wizard)
            m_wizard->EndFittingSelection(m_selectedFittingPoint != -1 || !m_hoveredFitting.IsNull());
        break;
    default:
        if (IsFittingInsert(mode))
            InsertFittingAt(mode);
        break;
    }
}

void trmCmdPiping::ActOnCancel(INT mode) {
    // A fitting tool or the selection ends on the place-fittings page, its tools released; the
    // page's own mode is never one to go back to from there.
    if (IsFittingInsert(mode) || mode == kModeSelectPointFitting) {
        SwitchMode(kModePlaceFittingsStep);
        if (m_wizard)
            m_wizard->EndFittingSelection(false);
        return;
    }
    switch (mode) {
    case kModeImportSketch3D:
        CorrectPreviousMode();
        GoBack(mode);
        break;
    case kModeEditDimensions:
        ActOnDimensionPick(false);
        GoBack(mode);
        break;
    default:
        if (CancelGoesBack(mode))
            GoBack(mode);
        break;
    }
}

// The split point tracked on the picked line; in a branch the dial follows for the direction.
void trmCmdPiping::SplitAtPick(INT mode) {
    const INT segmentId = m_editState.currentIds[kPickedSegment];
    if (segmentId == -1 || !m_splitValid)
        return;
    if (!SeparateSegment(segmentId, m_editState.trackPoint, mode == kModeBranchSegment))
        return;
    if (mode == kModeBranchSegment)
        SwitchMode(kModeBranchDirection);
    else
        GoBack(mode);
}

void trmCmdPiping::ContinueFromPickedPoint() {
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!m_route.GetPointWithSegments(m_editState.currentIds[kPickedPoint], point, segments))
        return;
    m_editState.currentIds[kCurrentPoint] = point.id;
    m_editState.currentIds[kCurrentSegment] = segments.GetSize() > 0 ? segments.GetAt(0).id : -1;
    m_editState.geometry0 = segments.GetSize() > 0 ? segments.GetAt(0).geometry : trmGeomEnt();
    m_editState.origin = point.Position();
    m_editState.axisX = point.axisX;
    m_editState.axisY = point.axisY;
    m_editState.axisZ = point.axisZ;
    SwitchMode(kModeSerialBuilding);
}

// Modes 16 to 18 select the subroute with the object manager, not with the monitor. Only the
// elements the action may touch are offered: a protected element is never erased, a locked one
// never locked again, a fixed lock never cleared (an empty filter offers nothing).
INT trmCmdPiping::SelectSubroute(INT mode) {
    TrmStringW prompt;
    LoadResString(prompt, IDS_PROMPT_SUBROUTE);
    const INT action = mode == kModeEraseSubroute ? 1 : mode == kModeLockSubroute ? 2 : 3;
    trmWorkIDArray offered;
    m_route.CollectElementObjects(action, offered);
    TrmHashsetEx<trmWorkID> filter(10, true);
    for (INT i = 0; i < offered.GetSize(); ++i)
        filter.SetAt(offered.GetAt(i), offered.GetAt(i));
    trmWorkIDArray picked;
    if (FAILED(gpTmObjManager->selectWithFilter(picked, prompt, &filter)) || picked.GetSize() == 0) {
        CorrectPreviousMode();
        GoBack(mode);
        return 0;
    }
    TrmArray<INT> points, segments;
    for (INT i = 0; i < picked.GetSize(); ++i) {
        RouteElementRef element;
        if (!m_route.FindElementByEntity(picked.GetAt(i), element) && !FindSketchElement(picked.GetAt(i), element))
            continue;
        if (element.drawnKind == kPointKind)
            points.Add(element.elementId);
        else if (element.drawnKind == 256 || element.drawnKind == 512)
            segments.Add(element.elementId);
    }
    if (mode == kModeEraseSubroute)
        EraseSubroute(points, segments);
    else
        LockSubroute(mode == kModeLockSubroute, points, segments);
    return 0;
}

// The route element that a host sketch item stands for.
bool trmCmdPiping::FindSketchElement(const trmWorkID& sketchId, RouteElementRef& element) {
    const auto take = [&](INT, const TmRouteObject& candidate) {
        if (element.elementId != -1 || !(candidate.sketchIdA == sketchId))
            return;
        element.elementId = candidate.id;
        element.drawnKind = candidate.geometry.kind;
    };
    element = RouteElementRef();
    ForEachEntry(m_route.GetGeometry().points, take);
    ForEachEntry(m_route.GetGeometry().segments, take);
    return element.elementId != -1;
}

HRESULT trmCmdPiping::BuildStraightRoute() {
    ITmDocument* document = ActiveDocument();
    if (!m_sketchGate)
        ERRRET(E_FAIL);
    if (!document)
        ERRRET(E_POINTER);
    if (!m_sketchGate->acceptsDocument(document))
        return E_NOTIMPL;
    // A straight pipeline is built of the tube its request names and of nothing else.
    if (FindPipelineEntry(m_request.params.nominalSize) < 0)
        return E_INVALIDARG;
    SelectReferenceForDn();
    ApplyTubeBendRadius();
    PipelineSettings& settings = m_route.GetPipelineSettings();
    if (IsLessTol(settings.minSegmentLength, settings.minBendRadius, kTolerance))
        settings.minSegmentLength = settings.minBendRadius;
    const TmGeVector3d x = m_request.params.axisX.normal(), y = m_request.params.axisY.normal();
    const TmGeVector3d z = x.crossProduct(y);
    const TmGePoint3d start = m_request.params.origin, end = start + x * m_request.params.length;
    m_editState.origin = start;
    m_editState.axisX = x;
    m_editState.axisY = y;
    m_editState.axisZ = z;
    m_route.SetCoordinateSystem(start, x, y, z);
    TmRoutePoint first = NewPointAt(start, kStartPointFlags), second = NewPointAt(end, 0);
    if (!m_route.AddPoint(first) || !m_route.AddPoint(second))
        ERRRET(E_FAIL);
    TmRouteSegment line;
    line.geometry.SetLineSeg(TmGeLineSeg3d(start, end));
    line.startPointId = first.id;
    line.endPointId = second.id;
    line.flags = kLockedElement;
    if (!m_route.AddSegment(line))
        ERRRET(E_FAIL);
    ROUTE_CHECK(CommitToSketch());
    m_route.RebuildPointLinks();
    if (PipingFittings() && !PipingFittings()->BuildTubes(*this))
        return E_FAIL;
    trmWorkIDArray tubes;
    m_route.ListTubeObjects(tubes);
    if (tubes.GetSize() > 0)
        m_request.tubeObjectId = tubes.GetAt(0);
    if (m_routeEntity)
        m_request.routeEntityId = m_entityObject->getWorkID();
    RouteHeader& header = m_route.GetHeader();
    header.wizardPage = kRoutingStep;
    header.activePointId = second.id;
    header.activeSegmentId = line.id;
    gpTmObjManager->regenAll();
    m_commitRequested = 1;
    return S_OK;
}

// The settings page's rule without its window: Rmin at least the tube's own bend radius and the
// main size.
void trmCmdPiping::ApplyTubeBendRadius() {
    PipelineTypePage page;
    PipelineTypePage::AttachCommand(page, this);
    page.entryIndex = FindPipelineEntry(m_request.params.nominalSize);
    page.ApplyMinBendRadius();
}

// ---------------------------------------------------------------------------------------------
// Monitor input

HRESULT trmCmdPiping::OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void*) {
    if (!input)
        return S_OK;
    BYTE ignored = 1;
    BYTE& accepted = accept ? *accept : ignored;
    m_hoveredHandle = trmWorkID();
    if (CompassHandleOf(input->objectId) >= 0) {
        m_hoveredHandle = input->objectId;
        accepted = 1;
        return S_OK;
    }
    const TmGeVector3d view = input->view ? input->view->getViewDirection() : TmGeVector3d(0, 0, -1);
    switch (m_editState.mode) {
    case kModeBuildToPoint: TrackTarget(*input, accepted); break;
    case kModeMoveAlongAxis: TrackMoveAlongAxis(*input, view, accepted); break;
    case kModePlanePick: {
        const TmGePlane* plane = PickedPlane(*input);
        m_planePicked = plane ? 1 : 0;
        if (plane) {
            m_pickedPlane = *plane;
            accepted = 1;
        }
        break;
    }
    case kModePlaneOffset: TrackPlaneOffset(*input); break;
    case kModeBuildToPlane: TrackBuildToPlane(*input, view, accepted); break;
    case kModeUcsFromPoint: accepted = AcceptAnyPoint(*input) ? 1 : 0; break;
    case kModeEditDimensions: accepted = AcceptDimension(*input) ? 1 : 0; break;
    case kModeInsertPointFitting:
    case kModeInsertAssembledBend:
    case kModeInsertTubeJoint:
    case kModeInsertFlangeJoint:
    case kModeInsertCuttingIn: accepted = AcceptFittingMarker(*input) ? 1 : 0; break;
    case kModeSelectPointFitting: accepted = AcceptPointFitting(*input) ? 1 : 0; break;
    case kModeRouteStart: TrackRouteStart(*input, view); break;
    case kModeArmatureStep:
    case kModePlaceFittingsStep: TrackHoverTip(*input); break;
    case kModeSerialBuilding:
        if (RouteElementUnder(*input, nullptr)) {
            accepted = 0;
            break;
        }
        [[fallthrough]];
    case kModeTurnAngle:
    case kModeBranchDirection: TrackPoint(input->cursorPoint, view, input->objectId); break;
    case kModeBranchSegment:
    case kModeSeparateSegment: accepted = TrackSplitPoint(*input, view) ? 1 : 0; break;
    case kModeContinueFromPoint:
    case kModeMakeBending:
    case kModeCombineCollinear: accepted = AcceptPoint(*input) ? 1 : 0; break;
    case kModeRemoveBending: accepted = AcceptArc(*input) ? 1 : 0; break;
    default: break;
    }
    const INT mode = m_editState.mode;
    if (m_display && (mode == kModeRouteStart || mode == kModeBuildToPoint))
        m_display->redraw(0, true);
    return S_OK;
}

bool trmCmdPiping::RouteElementUnder(const PipeGeometryItem& input, RouteElementRef* element) {
    RouteElementRef found;
    if (input.objectId.IsNull() || !m_route.FindElementByEntity(input.objectId, found))
        return false;
    if (element)
        *element = found;
    return true;
}

// The start of a new route: a point (with the host object's normal as direction), an arc's
// centre and normal, or the nearer end of a line.
bool HoverTipsOn() {
    return gpTmDefParamManager && gpTmDefParamManager->getBool(kHoverTipsParam, kRouteScope);
}

// The tip follows the cursor over the same object; another object shows its own name, and an
// object without one leaves no tip behind.
void trmCmdPiping::TrackHoverTip(const PipeGeometryItem& input) {
    POINT cursor{};
    GetCursorPos(&cursor);
    if (m_hoverTooltips && !input.objectId.IsNull() && input.objectId == m_tooltipObject) {
        TRM_TrackToolTip(cursor, m_tooltipText, m_tooltipObject, 0);
        return;
    }
    const bool shown = !m_tooltipObject.IsNull();
    m_tooltipText.Empty();
    m_tooltipObject = trmWorkID();
    ITmObject* object = input.objectId.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(input.objectId);
    TrmStringW name;
    if (m_hoverTooltips && object && SUCCEEDED(GetObjectName(object, name)) && !name.IsEmpty()) {
        m_tooltipText = name;
        m_tooltipObject = input.objectId;
        TRM_TrackToolTip(cursor, m_tooltipText, m_tooltipObject, 0);
    } else if (shown) {
        TRM_TrackToolTip(cursor, u"", trmWorkID(), 0);
    }
}

// The start touches a part where the cursor is on its port, or where the start found in the
// part's geometry (`found`) was snapped onto its port: a start snapped there is tied to the port
// as a pick on it is.
bool trmCmdPiping::TakeStartTouch(const PipeGeometryItem& input, bool found) {
    const TmGePoint3d& probe = input.cursorPoint;
    const TmGePoint3d snapped = m_startPoint;
    const bool touched = !input.objectId.IsNull() &&
                         (TestTouch(input.objectId, probe) ||
                          (found && !snapped.isEqualTo(probe) && TestTouch(input.objectId, snapped)));
    if (!touched) {
        m_startTouch = TouchResult();
        return false;
    }
    m_startPoint = m_startTouch.point;
    m_startDirection = m_startTouch.direction;
    m_startDirectionKnown = 1;
    return true;
}

// A value typed in the value panel: in the split modes the distance of the split point, kept as
// typed (never read back from a rounded text); in the dimension mode the dimension's value.
bool trmCmdPiping::ApplyTypedValue(double value) {
    const INT mode = m_editState.mode;
    if (mode == kModeEditDimensions)
        return SetDimensionValue(value);
    if (mode == kModeMoveAlongAxis) {
        m_nearestDistance = value;
        m_typedValueActive = 1;
        ApplyTypedMove(value);
        m_nearestDistance = 1e308;
        m_typedValueActive = 0;
        return true;
    }
    if (mode == kModePlaneOffset) {
        SetTargetPlane(value, true);
        SwitchMode(kModeBuildToPlane);
        Interrupt();
        return true;
    }
    if (mode != kModeBranchSegment && mode != kModeSeparateSegment)
        return false;
    const TmGeLineSeg3d* line = m_editState.geometry1.AsLineSeg();
    if (m_editState.currentIds[kPickedSegment] == -1 || !line)
        return false;
    const TmGeVector3d d = (line->endPoint() - line->startPoint()).normal();
    const bool fromStart = m_editState.options[kMeasureFromStart] != 0;
    PipeGeometryItem input;
    input.kind = kTrmGeomPoint;
    input.cursorPoint = fromStart ? line->startPoint() + d * value : line->endPoint() - d * value;
    input.pickPoint = input.cursorPoint;
    input.geometry.SetPoint(input.cursorPoint);
    BYTE accept = 1;
    OnMonitorInput(&input, &accept, nullptr);
    m_valueAccepted = 1;
    StopMonitor();
    return m_splitValid != 0;
}

// The target moved by a typed distance along the last tracked axis direction, built as a step;
// the preview comes back as it was when the step fails.
void trmCmdPiping::ApplyTypedMove(double value) {
    const TrmArray<trmGeomEnt> lines = m_previewLines, arcs = m_previewArcs;
    const TmGePoint3d point = m_targetPoint + m_moveDirection * value;
    const bool applied = BuildTypedStep(point);
    if (!applied) {
        m_previewLines = lines;
        m_previewArcs = arcs;
    }
    if (m_display)
        ShowSegmentPreview(true, true);
    INT* ids = m_editState.currentIds;
    if (!applied || !m_targetPending || ids[kPickedPoint] != ids[kTargetPoint])
        return;
    // The route reached the target point: the move is over and the loop prompts again.
    m_targetPending = 0;
    ids[kTargetPoint] = -1;
    SwitchMode(kModeSerialBuilding);
    Interrupt();
}

// A route point the mode can work on becomes the picked point.
bool trmCmdPiping::AcceptPoint(const PipeGeometryItem& input) {
    RouteElementRef element;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!RouteElementUnder(input, &element) || element.drawnKind != kPointKind ||
        !m_route.GetPointWithSegments(element.elementId, point, segments))
        return false;
    bool accepted = false;
    switch (m_editState.mode) {
    case kModeContinueFromPoint:
        accepted = !(point.flags & kRoutePointCheckLink) && (segments.GetSize() == 0 || IsJoinable(segments));
        break;
    case kModeMakeBending: {
        BendRequest request;
        request.pointId = point.id;
        request.radius = m_bendRadius;
        request.minLength = m_route.GetPipelineSettings().minSegmentLength;
        accepted = PrepareBending(request);
        break;
    }
    case kModeCombineCollinear: accepted = AreTwoParallelLines(segments); break;
    default: break;
    }
    if (accepted)
        m_editState.currentIds[kPickedPoint] = point.id;
    return accepted;
}

bool trmCmdPiping::AcceptArc(const PipeGeometryItem& input) {
    RouteElementRef element;
    if (!RouteElementUnder(input, &element) || element.drawnKind != 512)
        return false;
    UnbendRequest request;
    request.arcId = element.elementId;
    if (!PrepareUnbending(request))
        return false;
    m_editState.currentIds[kPickedSegment] = element.elementId;
    return true;
}
