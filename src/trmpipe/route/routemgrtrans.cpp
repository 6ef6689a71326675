// Edit transactions of the route manager: the change records of the open transaction, the undo
// history, and the applying of recorded states during cancel, undo and redo.
#include "routemgr.h"

// Records what an edit does to the points and segments of a route and can play it back in either
// direction. Changes gather in current between BeginEdit and CommitEdit, which turns them into one
// history entry; CancelEdit plays them backwards instead. History entries below historyIndex can
// be undone, those from historyIndex on can be redone. ApplyStep works only while applying is set
// and inTransaction is clear, so cancel, undo and redo must close the transaction before they
// apply, and applying in turn keeps BeginEdit out.
void TmRouteManager::ResetCurrent() {
    current.Reset();
    committedStep = -1;
    currentPointIndex.RemoveAll();
    currentSegmentIndex.RemoveAll();
}

// annotationsShown is derived from the compass, so both have to change together here.
void TmRouteManager::TakeCompass(const CompassState& state) {
    compass = state;
    annotationsShown = compass.ShowsSegmentDimensions();
}

bool TmRouteManager::BeginEdit(const CompassState& state, bool geometryOnlyEdit) {
    if (inTransaction || applying)
        return false;
    geometryOnly = geometryOnlyEdit;
    // A geometry-only transaction is cancelled without ApplyStep, so the subroutes are copied now
    // for CancelEdit to swap back.
    if (geometryOnly)
        savedSubroutes = subroutes;
    else
        savedSubroutes.RemoveAll();
    ResetCurrent();
    inTransaction = true;
    TakeCompass(state);
    return true;
}

bool TmRouteManager::CommitEdit() {
    if (!inTransaction)
        return false;
    // An empty transaction leaves the history alone, so steps that can be redone survive it.
    if (current.HasChanges()) {
        // A new step drops the steps that were undone. With 5 entries and historyIndex 3, the size
        // goes to 3 and then 4, the new step lands in entry 3, and historyIndex and committedStep
        // become 4 and 3.
        if (historyIndex != history.GetSize())
            history.SetSize(historyIndex);
        ++historyIndex;
        history.SetSize(historyIndex);
        history.ElementAt(historyIndex - 1).TakeFrom(current);
        committedStep = historyIndex - 1;
        // The last indexes belong to the entry that indexedStep names, so the three change
        // together. The current indexes are left with older content until ResetCurrent empties
        // them at the next BeginEdit.
        lastPointIndex.Swap(currentPointIndex);
        lastSegmentIndex.Swap(currentSegmentIndex);
        indexedStep = committedStep;
    }
    inTransaction = false;
    return true;
}

// After a commit the changes live in the history entry, before it in current. The reference points
// into one of these, so do not hold it across a call that resizes the history.
const RouteChangeSet& TmRouteManager::GetCurrentChanges() const {
    return committedStep >= 0 && committedStep < history.GetSize() ? history.ElementAt(committedStep) : current;
}

bool TmRouteManager::CancelEdit(const CompassState& state) {
    if (!inTransaction)
        return false;
    // Must be cleared before ApplyStep, because ApplyPointChange and ApplySegmentChange refuse to
    // work in an open transaction.
    inTransaction = false;
    if (!current.HasChanges()) {
        geometryOnly = false;
        return true;
    }
    applying = true;
    TakeCompass(state);
    if (geometryOnly) {
        // From the last entry back, so that each element ends where the transaction found it.
        for (INT i = current.pointGeometry.GetSize() - 1; i >= 0; --i) {
            // If a point was saved twice, first as A and later as B, the loop writes B and then A,
            // which is the state at the start.
            const SavedGeometry& saved = current.pointGeometry.ElementAt(i);
            if (TmRoutePoint* point = geometry.points.PLookup(saved.elementId))
                point->geometry = saved.before;
        }
        for (INT i = current.segmentGeometry.GetSize() - 1; i >= 0; --i) {
            const SavedGeometry& saved = current.segmentGeometry.ElementAt(i);
            if (TmRouteSegment* segment = geometry.segments.PLookup(saved.elementId))
                segment->geometry = saved.before;
        }
    } else {
        ApplyStep(current, false);
    }
    // Only now may current be emptied, since it was itself the step being applied.
    ResetCurrent();
    applying = false;
    if (geometryOnly) {
        subroutes.Swap(savedSubroutes);
        savedSubroutes.RemoveAll();
        geometryOnly = false;
    } else {
        CheckSegmentEnds();
    }
    return true;
}

// Each record becomes a pair of states, from and to, and an id of -1 means that the element does
// not exist in that state. For an added point 7 the pair is (-1, 7) forward, which inserts it, and
// (7, -1) backward, which removes it. A record that cannot be applied does not stop the others.
void TmRouteManager::ApplyStep(const RouteChangeSet& step, bool forward) {
    // Points first: a point record restores whole segment-id lists, which the segment records
    // then only complete.
    for (INT i = 0; i < step.points.GetSize(); ++i) {
        const RoutePointChange& change = step.points.ElementAt(i);
        const TmRoutePoint& before = step.Before(change);
        ApplyPointChange(forward ? before : change.after, forward ? change.after : before);
    }
    for (INT i = 0; i < step.segments.GetSize(); ++i) {
        const RouteSegmentChange& change = step.segments.ElementAt(i);
        const TmRouteSegment& before = step.Before(change);
        ApplySegmentChange(forward ? before : change.after, forward ? change.after : before);
    }
}

bool TmRouteManager::Undo(const CompassState& state) {
    if (historyIndex <= 0 || applying)
        return false;
    // The open edit is cancelled and the last committed step is undone as well, both in one call.
    if (inTransaction)
        CancelEdit(state);
    TakeCompass(state);
    applying = true;
    // Applying never changes the history, so the step is used where it stands.
    ApplyStep(history.ElementAt(historyIndex - 1), false);
    // The entry stays in the history for Redo. With 3 entries and historyIndex 3, undo applies
    // entry 2 and leaves 2; redo applies entry 2 again and returns to 3.
    --historyIndex;
    applying = false;
    CheckSegmentEnds();
    return true;
}

bool TmRouteManager::Redo(const CompassState& state) {
    if (historyIndex >= history.GetSize() || applying)
        return false;
    // CancelEdit leaves historyIndex and the history as they are, so the range check above still
    // holds.
    if (inTransaction)
        CancelEdit(state);
    TakeCompass(state);
    applying = true;
    ApplyStep(history.ElementAt(historyIndex), true);
    ++historyIndex;
    applying = false;
    CheckSegmentEnds();
    return true;
}

// The model is not touched: changes of an open transaction stay in it but can no longer be
// cancelled or undone.
bool TmRouteManager::ClearHistory() {
    history.RemoveAll();
    historyIndex = 0;
    indexedStep = -1;
    lastPointIndex.RemoveAll();
    lastSegmentIndex.RemoveAll();
    inTransaction = false;
    applying = false;
    ResetCurrent();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Recording

bool TmRouteManager::RecordPointChange(const TmRoutePoint& before, const TmRoutePoint& after) {
    if (!inTransaction)
        return false;
    RecordPoint(before, after);
    return true;
}

bool TmRouteManager::RecordSegmentChange(const TmRouteSegment& before, const TmRouteSegment& after) {
    if (!inTransaction)
        return false;
    RecordSegment(before, after);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Applying

void TmRouteManager::RefreshAppliedPoint(TmRoutePoint& point) {
    // A recorded state may carry the selection of its time, which must not come back with it.
    point.flags &= ~(kRouteElementSelected | kRouteElementHighlighted);
    if (!drawContext)
        return;
    if (!point.drawnObject)
        CreateDrawnObjects(point);
    RebuildDrawnObject(point);
    RebuildAxesObject(point);
    RebuildMarker(point);
    DrawElement(point, true);
}

// Drawing works on the element that Store returns, so the record in the history is not altered.
bool TmRouteManager::InsertAppliedPoint(const TmRoutePoint& point) {
    TmRoutePoint& stored = geometry.Store(point);
    MarkChanged();
    RefreshAppliedPoint(stored);
    return true;
}

bool TmRouteManager::ApplyPointChange(const TmRoutePoint& from, const TmRoutePoint& to) {
    if (!applying || inTransaction)
        return false;
    if (from.id == -1)
        return to.id != -1 && InsertAppliedPoint(to);
    if (to.id == -1) {
        TmRoutePoint* stored = geometry.points.PLookup(from.id);
        if (!stored)
            return false;
        // The drawn objects go first, because stored is no longer valid after RemoveKey.
        ForgetDrawn(*stored);
        geometry.points.RemoveKey(from.id);
        MarkChanged();
        return true;
    }
    if (from.id != to.id)
        return false;
    // Only a move beyond the tolerance marks a change here; different flags or segment lists alone
    // do not.
    if (!from.Position().isEqualTo(to.Position(), TmGeTol()))
        MarkChanged();
    // A state of a point the model no longer holds has nothing to go to: nothing is lost.
    TmRoutePoint* stored = geometry.points.PLookup(from.id);
    if (!stored)
        return true;
    // The fields are copied one by one so that the stored point keeps its own drawnObject instead
    // of taking the record's.
    stored->geometry = to.geometry;
    stored->sketchIdA = to.sketchIdA;
    stored->sketchIdB = to.sketchIdB;
    stored->axisX = to.axisX;
    stored->axisY = to.axisY;
    stored->axisZ = to.axisZ;
    stored->startingSegments = to.startingSegments;
    stored->endingSegments = to.endingSegments;
    stored->flags = to.flags;
    RefreshAppliedPoint(*stored);
    return true;
}

bool TmRouteManager::InsertAppliedSegment(const TmRouteSegment& segment) {
    TmRouteSegment& stored = geometry.Store(segment);
    stored.flags &= ~(kRouteElementSelected | kRouteElementHighlighted);
    // The end points are already in place here, as ApplyStep handles all point records before the
    // segments.
    LinkSegmentToPoints(stored);
    addedSegments.Add(segment.id);
    MarkChanged();
    if (drawContext) {
        CreateDrawnObjects(stored);
        DrawElement(stored, true);
    }
    return true;
}

bool TmRouteManager::ApplySegmentChange(const TmRouteSegment& from, const TmRouteSegment& to) {
    if (!applying || inTransaction)
        return false;
    if (from.id == -1)
        return to.id != -1 && InsertAppliedSegment(to);
    if (to.id == -1) {
        TmRouteSegment* stored = geometry.segments.PLookup(from.id);
        if (!stored)
            return false;
        // Unlinking and forgetting both need the stored segment, so they come before RemoveKey.
        UnlinkSegmentFromPoints(*stored);
        ForgetDrawn(*stored);
        erasedSegments.Add(from.id);
        geometry.segments.RemoveKey(from.id);
        MarkChanged();
        return true;
    }
    // A record that changes the id or the kind of curve is refused before anything is altered.
    if (from.id != to.id || from.geometry.kind != to.geometry.kind || !IsCurveKind(to.geometry.kind))
        return false;
    if (!SameCurve(from.geometry, to.geometry)) {
        reshapedSegments.Add(from.id);
        MarkChanged();
    }
    TmRouteSegment* stored = geometry.segments.PLookup(from.id);
    if (!stored)
        return true;
    stored->geometry = to.geometry;
    stored->sketchIdA = to.sketchIdA;
    stored->sketchIdB = to.sketchIdB;
    // The ends are set without relinking, because the segment lists of the points come from the
    // point records.
    stored->startPointId = to.startPointId;
    stored->endPointId = to.endPointId;
    stored->flags = to.flags & ~(kRouteElementSelected | kRouteElementHighlighted);
    if (drawContext) {
        RebuildDrawnObject(*stored);
        DrawElement(*stored, true);
        RebuildDimensionArrows(*stored);
    }
    return true;
}
