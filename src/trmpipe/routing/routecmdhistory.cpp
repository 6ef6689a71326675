// The piping command's edit history: each change of the route is one step wrapped around one
// transaction of the route manager, recorded with the edit state before and after it so that
// Undo and Redo walk back and forth; and the edit operations that are one step each (typed
// values, erase, lock, compass frame, split of a line, import of a host sketch).
#include <algorithm>

#include "route/routecheck.h"
#include "routecmd.h"
#include "route/routeobj.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "win/window.h"

namespace {

constexpr double kGeneralTolerance = 1e-4;
constexpr double kStraightAngle = 180.0;

bool IsNoDimension(const RouteDimensionKey& key) {
    return key.k0 == -1 || key.k1 == -1;
}

bool Contains(const TrmArray<INT>& ids, INT id) {
    for (INT i = 0; i < ids.GetSize(); ++i)
        if (ids.GetAt(i) == id)
            return true;
    return false;
}

}  // namespace

// Every operation of the history works only while the wizard window is shown.
bool trmCmdPiping::WizardShown() {
    return m_wizard && m_wizard->IsVisible();
}

void trmCmdPiping::RefreshHistoryButtons() {
    if (!m_wizard)
        return;
    const INT count = m_history.GetSize();
    m_wizard->RefreshHistoryButtons(count > 0 && m_historyPosition > 0, count > 0 && m_historyPosition < count);
}

void trmCmdPiping::ResetPendingStep() {
    m_pendingStep = CompassChange();
}

void trmCmdPiping::NoteShownSwitches() {
    m_shownAllUcs = m_editState.options[kShowAllUcs];
    m_shownAllDimensions = m_editState.options[kShowAllDimensions];
}

INT trmCmdPiping::GetHistoryCount() {
    return WizardShown() ? m_history.GetSize() : 0;
}

INT trmCmdPiping::GetHistoryPosition() {
    return WizardShown() ? m_historyPosition : 0;
}

bool trmCmdPiping::BeginEdit() {
    if (!WizardShown() || m_stepOpen || m_replaying)
        return false;
    ResetPendingStep();
    m_pendingStep.before = m_editState;
    m_pendingStep.countBefore = m_route.GetHistoryIndex();
    m_stepOpen = 1;
    m_replaying = 0;
    m_route.BeginEdit(m_editState, false);
    return true;
}

INT trmCmdPiping::KeepHistoryState(const CompassState& state) {
    return m_historyStates.Keep(state);
}

// The steps keep their states in the order they were made, so the states of the steps left end
// at the last one's state after.
void trmCmdPiping::DropStepsFrom(INT position) {
    m_history.SetSize(position);
    m_historyStates.Truncate(position > 0 ? m_history.ElementAt(position - 1).after + 1 : 0);
}

// Every commit appends an entry, also one of a step that changed nothing; a commit after an
// Undo drops the undone entries.
bool trmCmdPiping::CommitEdit() {
    if (!WizardShown() || !m_stepOpen)
        return false;
    m_route.CommitEdit();
    if (m_history.GetSize() > m_historyPosition)
        DropStepsFrom(m_historyPosition);
    ++m_historyPosition;
    CompassStep step;
    step.before = KeepHistoryState(m_pendingStep.before);
    step.after = KeepHistoryState(m_editState);
    step.countBefore = m_pendingStep.countBefore;
    step.countAfter = m_route.GetHistoryIndex();
    GrowByHalf(m_history);
    m_history.Add(step);
    ResetPendingStep();
    m_stepOpen = 0;
    RefreshHistoryButtons();
    return true;
}

bool trmCmdPiping::CancelEdit() {
    if (!WizardShown() || !m_stepOpen)
        return false;
    NoteShownSwitches();
    m_editState = m_pendingStep.before;
    m_route.CancelEdit(m_editState);
    ApplyEditState();
    ResetPendingStep();
    m_stepOpen = 0;
    RefreshHistoryButtons();
    return true;
}

// Undo takes the entry below the position, Redo the one at it. The route model moves only when
// the step changed it (its two change counters differ).
bool trmCmdPiping::ReplayEntry(INT index, bool undo) {
    NoteShownSwitches();
    if (m_stepOpen)
        CancelEdit();
    const CompassStep& entry = m_history.ElementAt(index);
    m_editState = m_historyStates.GetAt(undo ? entry.before : entry.after);
    m_replaying = 1;
    if (entry.countBefore != entry.countAfter) {
        if (undo)
            m_route.Undo(m_editState);
        else
            m_route.Redo(m_editState);
    }
    ApplyEditState();
    m_historyPosition += undo ? -1 : 1;
    m_replaying = 0;
    RefreshHistoryButtons();
    return true;
}

bool trmCmdPiping::Undo() {
    if (!WizardShown() || m_historyPosition <= 0 || m_replaying)
        return false;
    return ReplayEntry(m_historyPosition - 1, true);
}

bool trmCmdPiping::Redo() {
    if (!WizardShown() || m_historyPosition > m_history.GetSize() - 1 || m_replaying)
        return false;
    return ReplayEntry(m_historyPosition, false);
}

bool trmCmdPiping::ClearEditHistory() {
    if (!WizardShown())
        return false;
    DropEditHistory();
    RefreshHistoryButtons();
    return true;
}

void trmCmdPiping::DropEditHistory() {
    m_history.RemoveAll();
    m_historyStates.RemoveAll();
    m_historyPosition = 0;
    m_stepOpen = 0;
    m_replaying = 0;
    ResetPendingStep();
    m_route.ClearHistory();
}

void trmCmdPiping::StoreCurrentAxes() {
    m_route.SetPointAxes(m_editState.currentIds[kCurrentPoint], m_editState.axisX, m_editState.axisY,
                         m_editState.axisZ);
}

bool trmCmdPiping::ApplyEditState() {
    if (!WizardShown())
        return false;
    if (m_editState.options[kShowAllDimensions] != m_shownAllDimensions)
        m_route.ShowAnnotations(m_editState.options[kShowAllDimensions] != 0, false);
    if (m_editState.options[kShowAllUcs] != m_shownAllUcs)
        m_route.ShowPointAxes(m_editState.options[kShowAllUcs] != 0, false);
    NoteShownSwitches();
    StoreCurrentAxes();
    // The next step starts at the restored compass, not where the preview last started.
    UpdateSegmentPreview();
    m_wizard->RefreshRoutingPage(m_editState.mode);
    if (m_editState.mode == kModeBranchDirection)
        BuildDial();
    // The mode loop prompts again in the restored mode.
    m_interrupted = 1;
    if (gpTmContext && gpTmContext->getDrawContext())
        gpTmContext->getDrawContext()->abortInput();
    return true;
}

// Closes the step of an operation: committed when it went through, rolled back otherwise.
bool trmCmdPiping::FinishStep(bool ok) {
    if (ok)
        CommitEdit();
    else
        CancelEdit();
    return ok;
}

// The edit state follows the current point and segment after the route model changed them.
// The edit state follows the current point and segment after the route model changed them; true
// when the current point moved.
bool trmCmdPiping::TakeCurrentFromRoute() {
    TmRoutePoint point;
    bool moved = false;
    if (m_route.GetPoint(m_editState.currentIds[kCurrentPoint], point) &&
        !point.Position().isEqualTo(m_editState.origin)) {
        m_editState.origin = point.Position();
        m_editState.axisX = point.axisX;
        m_editState.axisY = point.axisY;
        m_editState.axisZ = point.axisZ;
        StoreCurrentAxes();
        moved = true;
    }
    TmRouteSegment segment;
    if (m_route.GetSegment(m_editState.currentIds[kCurrentSegment], segment))
        m_editState.geometry0 = segment.geometry;
    return moved;
}

bool trmCmdPiping::SetDimensionValue(double value) {
    // A step of someone else's must not be committed or cancelled by this one.
    if (!BeginEdit())
        return false;
    bool applied = false;
    if (IsNoDimension(m_editState.previousSelection)) {
        const INT segmentId = m_editState.currentIds[kPreviousSegment];
        applied = segmentId != -1 && m_route.ApplySegmentValue(segmentId, value);
    } else {
        applied = m_route.ApplyDimensionValue(m_editState.previousSelection, value);
        // The two segments of a straight angle are one run now: the dimension and its value go.
        if (applied && IsEqualTol(value, kStraightAngle, kGeneralTolerance)) {
            m_editState.previousSelection.Reset();
            if (m_wizard)
                m_wizard->HideValuePanel();
        }
    }
    if (applied) {
        if (TakeCurrentFromRoute() && m_display)
            UpdateCompass(false);
        CommitEdit();
    } else {
        CancelKeepingValuePanel();
    }
    if (m_display)
        ShowValuePreview(false, true);
    return applied;
}

// A refused value leaves the value panel where the user typed it, even when the cancelled step
// took it down.
void trmCmdPiping::CancelKeepingValuePanel() {
    const HWND panel = m_wizard ? m_wizard->ValuePanelWindow() : nullptr;
    const bool shown = panel && IsWindowVisible(panel);
    RECT place{};
    if (shown)
        GetWindowRect(panel, &place);
    CancelEdit();
    m_valuePanelKept = shown ? 1 : 0;
    if (!shown || IsWindowVisible(panel))
        return;
    ShowWindow(panel, SW_SHOWNOACTIVATE);
    SetWindowPos(panel, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool trmCmdPiping::EraseSubroute(const TrmArray<INT>& pointIds, const TrmArray<INT>& segmentIds) {
    if (!WizardShown())
        return false;
    const RouteGeometry& geometry = m_route.GetGeometry();
    if (geometry.segments.GetCount() - segmentIds.GetSize() < 1 ||
        geometry.points.GetCount() - pointIds.GetSize() < 1) {
        TrmStringW text;
        LoadResString(text, IDS_WHOLE_GEOMETRY_ERASING);
        gpTmContext->showMessage(text);
        return false;
    }
    if (!BeginEdit())
        return false;
    for (INT i = 0; i < pointIds.GetSize(); ++i) {
        TmRoutePoint point;
        TrmArray<TmRouteSegment> attached;
        const INT id = pointIds.GetAt(i);
        if (!m_route.GetPointWithSegments(id, point, attached))
            continue;
        bool keep = false;
        for (INT k = 0; k < attached.GetSize() && !keep; ++k)
            keep = !Contains(segmentIds, attached.GetAt(k).id);
        if (!keep && m_route.ErasePoint(id))
            ClearCurrentPointIf(id);
    }
    for (INT i = 0; i < segmentIds.GetSize(); ++i) {
        const INT id = segmentIds.GetAt(i);
        if (m_route.EraseSegment(id) && id == m_editState.currentIds[kCurrentSegment])
            m_editState.currentIds[kCurrentSegment] = -1;
    }
    m_route.CheckSegmentEnds();
    CommitEdit();
    return true;
}

// An erased current point gives way to the end of the route's start segment.
void trmCmdPiping::ClearCurrentPointIf(INT pointId) {
    if (pointId == m_editState.currentIds[kTargetPoint])
        m_editState.currentIds[kTargetPoint] = -1;
    if (pointId != m_editState.currentIds[kCurrentPoint])
        return;
    m_editState.currentIds[kCurrentPoint] = -1;
    INT segmentId = -1, startId = -1, endId = -1;
    TmRoutePoint end;
    if (!m_route.FindStartSegment(segmentId, startId, endId) || !m_route.GetPoint(endId, end))
        return;
    m_editState.currentIds[kCurrentSegment] = segmentId;
    m_editState.currentIds[kCurrentPoint] = endId;
    m_editState.origin = end.Position();
    m_editState.axisX = end.axisX;
    m_editState.axisY = end.axisY;
    m_editState.axisZ = end.axisZ;
    StoreCurrentAxes();
}

bool trmCmdPiping::LockSubroute(bool lock, const TrmArray<INT>& pointIds, const TrmArray<INT>& segmentIds) {
    if (!BeginEdit())
        return false;
    for (INT i = 0; i < pointIds.GetSize(); ++i)
        m_route.SetPointState4(pointIds.GetAt(i), lock);
    for (INT i = 0; i < segmentIds.GetSize(); ++i)
        m_route.SetSegmentState4(segmentIds.GetAt(i), lock);
    CommitEdit();
    return true;
}

bool trmCmdPiping::FirstPreviewLine(TmGeLineSeg3d& line) const {
    if (m_previewLines.GetSize() == 0 || !m_previewLines.GetAt(0).AsLineSeg())
        return false;
    line = *m_previewLines.GetAt(0).AsLineSeg();
    return true;
}

// The frame keeps Y = X x Z, X first: points built on it have always had this handedness.
bool trmCmdPiping::SetDirection() {
    if (!BeginEdit())
        return false;
    m_editState.geometry0 = trmGeomEnt();
    m_editState.currentIds[kCurrentSegment] = -1;
    TmGeLineSeg3d line;
    if (FirstPreviewLine(line) && (line.endPoint() - line.startPoint()).length() > 0.0)
        m_editState.axisX = (line.endPoint() - line.startPoint()).normal();
    m_editState.axisZ = m_editState.frameDisplay.normal;
    m_editState.axisY = m_editState.axisX.crossProduct(m_editState.axisZ);
    StoreCurrentAxes();
    CommitEdit();
    return true;
}

bool trmCmdPiping::SetCompassFrame(const TmGePoint3d& origin, const TmGeVector3d& x, const TmGeVector3d& y,
                                   const TmGeVector3d& z) {
    if (!BeginEdit())
        return false;
    m_editState.origin = origin;
    m_editState.axisX = x;
    m_editState.axisY = y;
    m_editState.axisZ = z;
    StoreCurrentAxes();
    CommitEdit();
    return true;
}

bool trmCmdPiping::SeparateSegment(INT segmentId, const TmGePoint3d& splitPoint, bool dial) {
    if (!BeginEdit())
        return false;
    TmGePoint3d oldEnd;
    if (!SeparateSteps(segmentId, splitPoint, oldEnd))
        return FinishStep(false);
    if (dial)
        PrepareSplitDial(splitPoint, oldEnd);
    return FinishStep(true);
}

// Splits the line at the point: the line keeps its start and ends at a new point there, and a
// new line runs on from it to the old end point.
bool trmCmdPiping::SeparateSteps(INT segmentId, const TmGePoint3d& splitPoint, TmGePoint3d& oldEnd) {
    TmRouteSegment segment;
    TmRoutePoint start, end;
    if (!m_route.GetSegment(segmentId, segment) || !m_route.GetPoint(segment.startPointId, start) ||
        !m_route.GetPoint(segment.endPointId, end))
        return false;
    TmGePoint3d from, to;
    if (const TmGeLineSeg3d* line = segment.geometry.AsLineSeg()) {
        from = line->startPoint();
        to = line->endPoint();
    } else {
        return false;
    }
    oldEnd = to;
    TrmArray<INT> moved;
    moved.Add(segmentId);
    INT newId = -1;
    if (!m_route.SplitPoint(end.id, newId, moved))
        return false;
    TmRoutePoint split;
    if (!m_route.GetPoint(newId, split))
        return false;
    split.SetPosition(splitPoint);
    if (!m_route.UpdatePoint(newId, split) || !m_route.GetSegment(segmentId, segment))
        return false;
    segment.geometry.SetLineSeg(TmGeLineSeg3d(from, splitPoint));
    if (!m_route.UpdateSegment(segmentId, segment))
        return false;
    TmRouteSegment added;
    added.geometry.SetLineSeg(TmGeLineSeg3d(splitPoint, to));
    added.startPointId = newId;
    added.endPointId = end.id;
    if (!m_route.AddSegment(added))
        return false;
    m_editState.currentIds[kCurrentPoint] = newId;
    m_route.CheckSegmentEnds();
    m_route.RedrawSegment(added.id, true);
    m_route.RedrawPoint(newId, true);
    m_editState.origin = splitPoint;
    m_editState.axisX = end.axisX;
    m_editState.axisY = end.axisY;
    m_editState.axisZ = end.axisZ;
    StoreCurrentAxes();
    return true;
}

// The dial of a branch stands at the split point, normal along the line towards its old end;
// its zero direction is the first compass axis that lies in the dial's plane.
void trmCmdPiping::PrepareSplitDial(const TmGePoint3d& splitPoint, const TmGePoint3d& oldEnd) {
    FrameDisplaySettings& dial = m_editState.frameDisplay;
    dial.enabled = 1;
    m_editState.trackPoint = splitPoint;
    dial.origin = splitPoint;
    dial.normal = (oldEnd - splitPoint).normal();
    const TmGeVector3d axes[3] = {m_editState.axisX, m_editState.axisY, m_editState.axisZ};
    TmGeVector3d projected[3];
    for (INT i = 0; i < 3; ++i)
        projected[i] = axes[i] - dial.normal * axes[i].dotProduct(dial.normal);
    const TmGeVector3d* zero = nullptr;
    for (INT i = 0; i < 3 && !zero; ++i)
        if (IsEqualTol(projected[i].length(), 1.0, kGeneralTolerance))
            zero = &projected[i];
    for (INT i = 0; i < 3 && !zero; ++i)
        if (projected[i].length() > kGeneralTolerance)
            zero = &projected[i];
    dial.refDirection = zero ? zero->normal() : dial.normal.perpVector().normal();
    BuildDial();
    // Undoing the split keeps the dial.
    m_pendingStep.before.frameDisplay = dial;
}

bool trmCmdPiping::ImportSketch3D() {
    if (!WizardShown())
        return false;
    if (!BeginEdit())
        return true;
    if (!ImportSketchSteps()) {
        CancelEdit();
        return true;
    }
    CommitEdit();
    m_route.CheckSegmentEnds();
    m_route.RedrawAllPoints(true);
    return true;
}

// The sketch's own ids only tie its segments to its points: each element gets the id the route
// model gives it, and the segments are added with their ends mapped to those ids.
bool trmCmdPiping::ImportSketchSteps() {
    IEntityMonitor* monitor = gpTmContext ? gpTmContext->getDrawContext() : nullptr;
    ITmObject* picked = monitor ? monitor->getPickedObject() : nullptr;
    if (!picked || !m_sketchGate)
        return false;
    TmGeMatrix3d matrix;
    TrmArray<RouteSketchPoint> points;
    TrmArray<RouteSketchSegment> segments;
    TrmStringW text;
    if (FAILED(m_sketchGate->readSketch(picked->getWorkID(), matrix, points, segments, text))) {
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return false;
    }
    const TmGeVector3d x(matrix.entry[0][0], matrix.entry[1][0], matrix.entry[2][0]);
    const TmGeVector3d y(matrix.entry[0][1], matrix.entry[1][1], matrix.entry[2][1]);
    const TmGeVector3d z = x.crossProduct(y);
    TrmMapEx<INT, INT, INT, INT> assigned{10};
    for (INT i = 0; i < points.GetSize(); ++i) {
        TmRoutePoint point;
        point.SetPosition(points.GetAt(i).position);
        point.axisX = x;
        point.axisY = y;
        point.axisZ = z;
        if (!m_route.AddPoint(point))
            return false;
        assigned.SetAt(points.GetAt(i).elementId, point.id);
    }
    for (INT i = 0; i < segments.GetSize(); ++i) {
        const INT* start = assigned.PLookup(segments.GetAt(i).startPointId);
        const INT* end = assigned.PLookup(segments.GetAt(i).endPointId);
        if (!start || !end)
            return false;
        TmRouteSegment segment;
        segment.geometry = segments.GetAt(i).geometry;
        segment.startPointId = *start;
        segment.endPointId = *end;
        if (!m_route.AddSegment(segment))
            return false;
    }
    return true;
}
